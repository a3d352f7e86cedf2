// The framing's sequence over whole jobs: which headers and footers each page gets,
// how N-up cells and duplex sides are counted, and when a sheet ends early.
#include "framing_fixture.h"
#include "sheet.h"

using namespace framingtest;

namespace {
constexpr const char* kFirstPageHeader =
    "ESC%0A ESC&l2a0o6d1E ESC&l0S ESC&a0P ESC*pxY ESC*c5880x7680y0T ESC&l1G ESC&l1H ESC*r0F ESC%0B "
    "SC0,4900,0,6400,1,0,0; IP0,10837,8297,0; ESC%0A";
}

TEST_F(FramingTest, TwoPageSimplexJob) {
  Page("ONE");
  Page("TWO");
  EndDoc();
  const std::string expected = std::string(
      "UEL @PJL @PJL COMMENT Quadrelle PCL5e Driver Version 2.2.0784 on NT "
      "@PJL COMMENT for QLX at 600 by 600 DPI @PJL COMMENT PDD Version: 1.4.2 "
      "@PJL COMMENT Driver Release: 041902 @PJL COMMENT App Vers: <Unknown App> 0.0  "
      "@PJL SET ORIENTATION=PORTRAIT @PJL SET RESOLUTION=600 "
      "@PJL ENTER LANGUAGE=PCL ESCE ESC%0A ESC&u600D ESC*t600R ESC*c1F "
      "ESC%0B WU0 LT0,10,1; LT PW0 TR0 CF2 LA1,1 LA2,2 LA3,10 LO21 DT3,1 PP1 ESC%0A ESC&l1X ") +
      kFirstPageHeader +
      " \"ONE\" ESC%0A ESC%0A FF "
      // The second side repeats neither the page select, the duplex mode nor the tray.
      "ESC%0A ESC&a0P ESC*pxY ESC*c5880x7680y0T ESC&l1G ESC*r0F ESC%0B SC0,4900,0,6400,1,0,0; "
      "IP0,10837,8297,0; ESC%0A \"TWO\" ESC%0A ESC%0A FF "
      "ESC*c1F ESCE UEL";
  EXPECT_EQ(Tokens(), expected);
}

TEST_F(FramingTest, DocumentWithoutPagesWritesNothing) {
  EndDoc();
  EXPECT_EQ(Tokens(), "");
}

TEST_F(FramingTest, PageFooterWaitsForTheNextPage) {
  Page("ONE");
  std::string first = Tokens();
  EXPECT_EQ(Count(first, "FF"), 0u);
  WritePageFooter(data_);
  EXPECT_EQ(Tokens(), "ESC%0A ESC%0A FF");
  // A second call finds no sub-page open and writes nothing.
  WritePageFooter(data_);
  EXPECT_EQ(Tokens(), "");
}

// 2-up on duplex sheets: pages 1 and 2 on the front, 3 and 4 on the back, 5 on a new sheet.
TEST_F(FramingTest, TwoUpDuplexSides) {
  dm_->dm.dmDuplex = 2;
  Nup(2);
  std::vector<std::string> sides;
  for (int page = 1; page <= 5; ++page) {
    std::string marker = "P" + std::to_string(page);
    Page(marker.c_str());
    sides.push_back(Tokens());
  }
  EndDoc();
  const std::string end = Tokens();
  EXPECT_EQ(data_->layout.nupCount, 2);
  // A side header (picture frame) only where a side begins: pages 1, 3 and 5.
  const bool headed[] = {true, false, true, false, true};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Count(sides[i], "ESC*pxY"), headed[i] ? 1u : 0u) << "page " << i + 1;
  // The form feed that ends a side comes with the page after it: 3 and 5.
  const size_t feeds[] = {0, 0, 1, 0, 1};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Count(sides[i], "FF"), feeds[i]) << "page " << i + 1;
  // Long-edge duplex is selected once; the new sheet at page 5 needs no new selection.
  EXPECT_NE(sides[0].find("ESC&l2S"), std::string::npos);
  EXPECT_EQ(Count(sides[2] + sides[4], "ESC&l2S"), 0u);
  // Each cell gets its registration offsets.
  for (int i = 0; i < 5; ++i) EXPECT_NE(sides[i].find("U ESC&l"), std::string::npos) << sides[i];
  // The last side is closed at the end of the document.
  EXPECT_EQ(Count(end, "FF"), 1u);
  EXPECT_EQ(data_->subPageCounter, 5);
}

// A tray change on the second page of a 4-up side: the sheet is ended with blank cells
// and the page starts a new sheet from the other tray.
TEST_F(FramingTest, TrayChangeMidSideForcesAnEject) {
  Nup(4);
  Page("P1");
  const LONG firstTray = data_->lastSent.traySelect;
  Tokens();
  // Another tray for the next page: the sheet's selection changes.
  data_->layout.selection.traySelect = firstTray + 3;
  Page("P2");
  const std::string t = Tokens();
  // The first sheet ends (blank cells write nothing) with one form feed, then the new
  // sheet's header selects the tray.
  const size_t ff = t.find("FF"), tray = t.find("ESC&l" + std::to_string(firstTray + 3) + "H");
  ASSERT_NE(ff, std::string::npos) << t;
  ASSERT_NE(tray, std::string::npos) << t;
  EXPECT_LT(ff, tray);
  EXPECT_LT(t.find("\"P2\""), std::string::npos);
  EXPECT_EQ(Count(t, "FF"), 1u);
  // The new sheet's first cell.
  EXPECT_EQ(data_->subPageCounter, 0);
  EXPECT_EQ(data_->lastSent.traySelect, firstTray + 3);
}

// Duplicate order with 4-up: a side takes two pages; the third page leaves two blank
// cells and begins a new side.
TEST_F(FramingTest, DuplicateOrderHalfSides) {
  Nup(4);
  Page("P1");
  data_->layout.subPage.sortFlags = SORTMODE_DUPLICATE;
  data_->layout.nupCount = 4;
  Tokens();
  Page("P2");
  EXPECT_EQ(Count(Tokens(), "FF"), 0u);
  Page("P3");
  const std::string t = Tokens();
  EXPECT_EQ(Count(t, "FF"), 1u) << t;
  EXPECT_EQ(Count(t, "ESC*pxY"), 1u) << t;
  // Two real cells and two blank ones before page 3's.
  EXPECT_EQ(data_->subPageCounter, 4);
}

// The page-type line of an inserted sheet's side.
TEST_F(FramingTest, PageTypeLine) {
  PageSelection sel = data_->layout.selection;
  INSERTPAGE insert{};
  // Type 0 writes nothing; 14 and any value outside the names are written as none, with
  // the description's insertion key.
  insert.pageType = PAGETYPE_NORMAL;
  data_->currentInsert = &insert;
  WritePageType(data_, &sel);
  EXPECT_EQ(Tokens(), "");
  for (BYTE type : {BYTE(PAGETYPE_NONE), BYTE(200)}) {
    insert.pageType = type;
    WritePageType(data_, &sel);
    pcltok::Result r = pcltok::Tokenize(Readable());
    ASSERT_TRUE(r.ok()) << r.error;
    ASSERT_EQ(r.tokens.size(), 1u);
    EXPECT_EQ(r.tokens[0].text, "ESC&n32W[32 bytes]");
    EXPECT_EQ(r.tokens[0].data, "xOXNPAGESET OXNINSERT=NormalPage") << int(type);
  }
  data_->currentInsert = nullptr;
  WritePageType(data_, &sel);
  EXPECT_EQ(Tokens(), "");
}

// The end of a sheet without an insertion: blank cells complete the side, and a blank
// back side follows on a duplex sheet.
TEST_F(FramingTest, SheetFinishedWithBlankCells) {
  dm_->dm.dmDuplex = 2;
  Nup(2);
  Page("P1");
  Page("P2");
  Page("P3");
  Tokens();
  PageSelection sel = data_->layout.selection;
  WriteSubPageFooter(data_, FALSE);
  ASSERT_EQ(data_->subPageCounter, 3);
  EXPECT_TRUE(PerformSheetInsertion(data_, &sel, nullptr));
  EXPECT_EQ(data_->subPageCounter, 0);
  EXPECT_EQ(data_->headerState, 0);
  EXPECT_EQ(Count(Tokens(), "FF"), 1u);
  // An insertion given is not carried out here, and says so.
  INSERTPAGE cover{};
  EXPECT_FALSE(PerformSheetInsertion(data_, &sel, &cover));
}

TEST_F(FramingTest, WriteFailureSilencesTheJob) {
  Page("ONE");
  Tokens();
  failWrites_ = true;
  Page("");
  EndDoc();
  failWrites_ = false;
  EXPECT_EQ(Tokens(), "");
}

TEST_F(FramingTest, ClearInsertPagesFreesTheEntries) {
  HGLOBAL h = GlobalAlloc(GHND, 2 * sizeof(INSERTPAGE));
  data_->inserts.first = static_cast<INSERTPAGE*>(GlobalLock(h));
  data_->inserts.count = 2;
  ClearInsertPages(&data_->inserts);
  EXPECT_EQ(data_->inserts.first, nullptr);
  EXPECT_EQ(data_->inserts.count, 0u);
  ClearInsertPages(nullptr);
}
