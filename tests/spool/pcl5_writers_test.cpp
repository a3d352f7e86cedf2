// The PJL and PCL 5 writers one by one: identification lines, names from outside in PJL,
// the colour document header, the top margin, duplex and orientation codes, and the text
// helpers.
#include <cstring>

#include "framing_fixture.h"

using namespace framingtest;

namespace {
// Returns a movable block that the caller must release with GlobalFree. It has room for one WCHAR
// more than the text, so the copy from c_str() takes the terminating NUL along.
HGLOBAL WideBlock(const std::u16string& text) {
  HGLOBAL h = GlobalAlloc(GHND, (text.size() + 1) * sizeof(WCHAR));
  memcpy(GlobalLock(h), text.c_str(), (text.size() + 1) * sizeof(WCHAR));
  GlobalUnlock(h);
  return h;
}
}  // namespace

// Build 784 is printed with four digits, as 0784. The size assertion must come before the
// indexing, since a shorter list would be read past its end. The resolution line is looked up as
// the last token, so lines between it and the comment may vary.
TEST_F(FramingTest, IdentificationAndResolutionLines) {
  dm_->verMajor = 2;
  dm_->verMinor = 2;
  dm_->verBuild = 784;
  dm_->emulation = 0x1;
  dm_->dm.dmPrintQuality = dm_->dm.dmYResolution = 600;
  PDL_WriteJobHeader(data_);
  auto t = TokenList();
  ASSERT_GE(t.size(), 3u);
  EXPECT_EQ(t[0], "UEL");
  EXPECT_EQ(t[1], "@PJL");
  EXPECT_EQ(t[2], "@PJL COMMENT Quadrelle PCL5 Driver Version 2.2.0784 on NT");
  EXPECT_EQ(t.back(), "@PJL SET RESOLUTION=600");
}

TEST_F(FramingTest, EmulationNames) {
  const struct {
    WORD word;
    const char* name;
  } cases[] = {{0x1, "PCL5"},     {0x4001, "PCL5"}, {0x2, "PCL5e"}, {0x4, "PCL6"},   {0x8, "GDI"},
               {0x10, "PS"},      {0x8001, "PCL5C"}, {0x8002, "PCL5eC"}, {0xC002, "PCL5eC"}, {0x8004, "PCL6C"},
               {0x8008, "GDIC"},  {0x8010, "PSC"},   {0x20, "????"},  {0x0, "????"},   {0x3, "????"}};
  for (const auto& c : cases) EXPECT_STREQ(PJL_EmulationName(c.word), c.name) << std::hex << c.word;
}

// A job name with a line feed or an escape stays one PJL line with neither; a long one is
// cut to 99 characters.
TEST_F(FramingTest, JobNameIsOneSafePjlLine) {
  // Line feed, escape, carriage return and quote each become one space, hence the two spaces
  // before C. The second literal is split after \x1B because the hex escape would otherwise
  // swallow the E and B that follow.
  const struct {
    std::u16string name;
    std::string line;
  } cases[] = {
      {u"Report\n@PJL SET COPIES=99", "@PJL COMMENT Job Name: Report @PJL SET COPIES=99"},
      {u"A\x1B" u"EB\r\"C\"", "@PJL COMMENT Job Name: A EB  C "},
      {std::u16string(150, u'n'), "@PJL COMMENT Job Name: " + std::string(99, 'n')},
  };
  for (const auto& c : cases) {
    HGLOBAL h = WideBlock(c.name);
    dm_->hJobName = h;
    // The tokenizer starts outside PJL, so without this exit sequence the @PJL line would come
    // back as quoted text. The assignment also drops the output of the previous case.
    out_ = "\x1B%-12345X";  // in PJL from here
    PJL_WriteJobName(data_);
    // The handle is cleared before the block is freed, so the devmode never refers to freed
    // memory.
    dm_->hJobName = 0;
    GlobalFree(h);
    EXPECT_EQ(TokenList(), (std::vector<std::string>{"UEL", c.line}));
  }
}

TEST_F(FramingTest, PrinterAndApplicationLines) {
  HGLOBAL name = WideBlock(u"A very long printer name\nthat tries a second line");
  dm_->hLongName = name;
  out_ = "\x1B%-12345X";  // in PJL from here
  PJL_WriteDriverName(data_);
  PJL_WriteCallerInfo(data_);
  dm_->hLongName = 0;
  GlobalFree(name);
  EXPECT_EQ(TokenList(), (std::vector<std::string>{
                             "UEL", "@PJL COMMENT for A very long printer name that tries a second line at 600 by 600 DPI",
                             "@PJL COMMENT App Vers: <Unknown App> 0.0 "}));
}

TEST_F(FramingTest, TextHelpers) {
  // Nothing for an empty count or a text that cannot be converted.
  EXPECT_FALSE(DevWriteTSTR2STR(data_, u"abc", 0));
  EXPECT_FALSE(DevWriteTSTR2STR(data_, nullptr, 5));
  EXPECT_EQ(out_, "");
  // The count of 4 stops the conversion before "cd". The accented letter becomes the single byte
  // E9, and the ideograph, which has no such byte, becomes a question mark.
  EXPECT_TRUE(DevWriteTSTR2STR(data_, u"ab\u00e9\u4e00cd", 4));
  EXPECT_EQ(out_, "ab\xe9?");
  out_.clear();
  std::u16string longText(150, u'x');
  EXPECT_EQ(strlen(TStr2Str(longText.c_str())), kTStr2StrChars);
  EXPECT_STREQ(TStr2Str(u"short"), "short");
  EXPECT_STREQ(TStr2Str(nullptr), "");
}

TEST_F(FramingTest, TopMarginTable) {
  // The margins fit units of 1/720 inch: 120 is one line at 6 per inch, 180 one line at 4 per
  // inch. Above 180 the step is 1/48 inch, or 15 units, rounded up: 181 / 15 = 12.07 gives 13 and
  // 200 / 15 = 13.3 gives 14. The neighbours 149/150 and 180/181 pin the switching points.
  const struct {
    LONG top, perInch, lines;
  } cases[] = {{0, 6, 0}, {120, 6, 1}, {149, 6, 1}, {150, 4, 1}, {180, 4, 1}, {181, 48, 13}, {200, 48, 14}};
  for (const auto& c : cases) {
    data_->paperFormat.topMargin = c.top;
    LONG out[2] = {};
    PCL5_TopMarginSelect(data_, out);
    EXPECT_EQ(out[0], c.perInch) << c.top;
    EXPECT_EQ(out[1], c.lines) << c.top;
  }
}

TEST_F(FramingTest, DuplexCodes) {
  const struct {
    LONG duplex;
    const char* command;
  } cases[] = {{1, "ESC&l0S"}, {2, "ESC&l2S"}, {3, "ESC&l1S"}};
  for (const auto& c : cases) {
    PageSelection sel{};
    CurrentPageSelection(data_, &sel);
    sel.duplex = c.duplex;
    // Marking the last sent state as unknown keeps the selection of one case from influencing the
    // commands of the next.
    SetPaperInfoToUnknown(&data_->lastSent);
    PCL5_PageSelect(data_, &sel);
    const std::string t = Tokens();
    EXPECT_NE(t.find(c.command), std::string::npos) << t;
    // Tokens are joined by single spaces, so this counts tokens ending in S and proves that no
    // second duplex command follows.
    EXPECT_EQ(Count(t, "S "), 1u) << t;
  }
}

TEST_F(FramingTest, OrientationCodes) {
  const struct {
    LONG orientation;
    BYTE variant, outputFlags;
    LONG pcl;
  } cases[] = {
      {1, 0, 0, 0},    {2, 0, 0, 1},    {1, 1, 0, 2},    {2, 1, 0, 3},
      {2, 0, 0x08, 3},  // landscape reversal
      {2, 1, 0x08, 1},  {1, 0, 0x08, 0},
  };
  // Orientations 1 and 2 give 0 and 1, and variant 1 adds 2. Flag 0x08 flips that 2 for landscape
  // only: 1 becomes 3, 3 becomes 1, and portrait stays 0.
  for (const auto& c : cases) {
    PageSelection sel{};
    sel.orientation = c.orientation;
    dm_->orientVariant = c.variant;
    dm_->outputFlags = c.outputFlags;
    LONG frame[2];
    EXPECT_EQ(PCL5_OrientationSelect(data_, &sel, frame), c.pcl) << c.orientation << " " << int(c.variant);
  }
}

TEST_F(FramingTest, ColourDocumentHeader) {
  Open("qcx450");
  dm_->emulation = 0x8002;
  PDL_WriteDocHeader(data_);
  // The raw bytes are copied first because Tokens() empties out_.
  const std::string bytes = out_;
  // The explicit length of 11, five command characters and six data bytes, is needed because the
  // block contains NUL bytes.
  EXPECT_NE(bytes.find(std::string("\x1B*v6W\x00\x03\x00\x08\x08\x08", 11)), std::string::npos);
  const std::string t = Tokens();
  EXPECT_NE(t.find("ESC*t7J"), std::string::npos) << t;
  for (int id = 0; id < 10; ++id)
    EXPECT_EQ(Count(t, "ESC&p" + std::to_string(id) + "I ESC&p6C"), 1u) << id;
  EXPECT_EQ(Count(t, "ESC&p10I"), 0u);
  EXPECT_NE(t.find("PC0,0,0,0 SP0"), std::string::npos) << t;
  EXPECT_STREQ(PJL_EmulationName(dm_->emulation), "PCL5eC");
}

TEST_F(FramingTest, GrayscaleRenderMode) {
  Open("qcx450");
  dm_->emulation = 0x8002;
  const bool gray = DRVCC_AllObjectsGrayscale(dm_);
  PDL_WriteJobHeader(data_);
  EXPECT_EQ(Count(Tokens(), "@PJL SET RENDERMODE = GRAYSCALE"), gray ? 1u : 0u);
  EXPECT_FALSE(DRVCC_AllObjectsGrayscale(nullptr));
}

TEST_F(FramingTest, SubPageRegistration) {
  Nup(2);
  data_->layout.nupCount = 2;
  data_->layout.orientationKept = 0;
  data_->layout.selection.orientation = dm_->dm.dmOrientation;
  data_->layout.selection.duplex = 2;
  // At 600 dots per inch the offsets of 600 and 300 dots become 720 and 360, in the 1/720 inch
  // unit of the U and Z commands.
  dm_->dm.dmPrintQuality = dm_->dm.dmYResolution = 600;
  dm_->orientVariant = 0;
  // Portrait page on a sheet turned by the best fit: (dx, dy) becomes (dy, -dx).
  PDL_NupOffsetRegist(data_, 600, 300, 1, 0, 0, 0);
  EXPECT_EQ(Tokens(), "ESC%0A ESC&l360U ESC&l-720Z");
  // The back side of a long-edge sheet negates dy.
  PDL_NupOffsetRegist(data_, 600, 300, 1, 0, 0, 2);
  EXPECT_EQ(Tokens(), "ESC%0A ESC&l360U ESC&l720Z");
  // Rotated by 180 degrees: both negated.
  dm_->orientVariant = 1;
  PDL_NupOffsetRegist(data_, 600, 300, 1, 0, 0, 0);
  EXPECT_EQ(Tokens(), "ESC%0A ESC&l-360U ESC&l720Z");
  // Plain pages have no registration.
  data_->layout.nupCount = -1;
  EXPECT_FALSE(PDL_NupOffsetRegist(data_, 600, 300, 1, 0, 0, 0));
  EXPECT_EQ(Tokens(), "");
}

TEST_F(FramingTest, Footers) {
  PDL_SendPageFooter(data_, 0);
  EXPECT_EQ(Tokens(), "ESC%0A FF");
  PDL_WriteDocFooter(data_);
  EXPECT_EQ(Tokens(), "ESC*c1F ESCE UEL");
  PDL_WriteJobFooter(data_, 0);
  EXPECT_EQ(out_, "");
  PDL_WriteJobFooter(data_, 1);
  EXPECT_EQ(Tokens(), "UEL");
}

TEST_F(FramingTest, SingleCommands) {
  const BYTE header[8] = {1, 2, 3, 4, 5, 6, 7, 8}, glyph[3] = {9, 9, 9}, trailer[2] = {0, 0};
  WriteCharCodeDescU(data_, 65, 9, header, 3, glyph, trailer);
  // The command carries the count 9 as passed, while 8 + 3 + 2 = 13 bytes follow, so raw bytes are
  // compared instead of tokens. The length 24 is 6 + 5 + 13 and keeps the trailing NULs in the
  // comparison.
  EXPECT_EQ(out_, std::string("\x1B*c65E\x1B(s9W\x01\x02\x03\x04\x05\x06\x07\x08\x09\x09\x09\x00\x00", 24));
  out_.clear();
  WriteWtrMarkFontID(data_, 9);
  WriteDeleteWatermarkFont(data_, 9);
  WritePermanentFont(data_, 9);
  WriteNumberOfCopies(data_, 3);
  WritePresentation(data_, 0);
  EXPECT_EQ(Tokens(), "ESC*c9D ESC*c9D ESC*c2F ESC(9X ESC*c6F ESC*c5F ESC&l3X ESC*r0F");
}
