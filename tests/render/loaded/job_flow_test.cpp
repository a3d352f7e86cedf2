// The document and page hooks of kmrender loaded through the module loader for an
// installed sample printer: the records each kind of document leaves for the spooler
// side (plain, unnamed, N-up with a frame, poster tiles, sorted) and what an output
// failure stops.
#include <cstddef>
#include <string>
#include <vector>

#include "../../../render/include/render/layout.h"
#include "../../../render/pdl/pdev_image.h"
#include "loaded_fixture.h"

namespace {

using namespace loaded;

enum : BYTE { REC_STARTPAGE = 32, REC_ENDPAGE = 64 };
constexpr DWORD kDocImage = 0x10;
constexpr DWORD kDmfPoster = 0x40000;
constexpr BYTE kFrame = 0x80;
constexpr WORD kSortDuplicate = 2;

// A page's drawing: page data written through the pass-through escape.
struct Drawing {
  HANDLE dc;
  std::string bytes;
  int calls = 0;
};

BOOL Draw(SURFOBJ*, void* context) {
  auto* d = static_cast<Drawing*>(context);
  ++d->calls;
  std::vector<BYTE> in(2 + d->bytes.size());
  in[0] = BYTE(d->bytes.size());
  in[1] = BYTE(d->bytes.size() >> 8);
  memcpy(in.data() + 2, d->bytes.data(), d->bytes.size());
  return PlatEngEscape(d->dc, kPassThrough, ULONG(in.size()), in.data(), 0, nullptr) == d->bytes.size();
}

class JobFlow : public LoadedDevice {
 protected:
  // A device for the sample printer with the defaults changed by the test.
  void Open(const Printer& p, void (*change)(DriverDevmode*) = nullptr) {
    SampleDevmode dm = defaults_;
    if (change) change(&dm);
    dc_ = PlatEngCreateDevice(p.name.c_str(), &dm.dm);
    ASSERT_NE(dc_, 0u) << GetLastError();
  }
  // Runs a document of the given pages, each drawing the given bytes.
  void Print(const char16_t* name, int pages, const std::string& bytes) {
    ASSERT_TRUE(PlatEngStartDoc(dc_, name, 1));
    Drawing d{dc_, bytes};
    for (int i = 0; i < pages; ++i) ASSERT_TRUE(PlatEngPage(dc_, Draw, &d));
    ASSERT_TRUE(PlatEngEndDoc(dc_, 0));
  }
  static pdevimage::PdevImageReader Image(const Record& r) {
    return pdevimage::PdevImageReader(reinterpret_cast<const BYTE*>(r.payload.data()), DWORD(r.payload.size()));
  }
  static LONG LayoutValue(const Record& image, size_t offset) {
    return Image(image).I32(DWORD(pdevimage::kLayout + offset));
  }
};

TEST_F(JobFlow, TwoPageDocumentOfEachSample) {
  for (const Sample& s : kSamples) {
    SCOPED_TRACE(s.model);
    Printer p = Setup(s.model);
    Open(p);
    Print(u"Report", 2, "page data");
    const std::vector<Record> r = Records();
    const std::vector<BYTE> expected = {REC_PDEV, REC_DEVMODE, REC_DOCNAME,                     // document
                                        REC_PDEV, REC_DEVMODE, REC_DATA, REC_PDEV, REC_DEVMODE,  // page 1
                                        REC_PDEV, REC_DEVMODE, REC_DATA, REC_PDEV, REC_DEVMODE};  // page 2
    ASSERT_EQ(Types(r), expected);
    EXPECT_EQ(r[2].payload, std::string("R\0e\0p\0o\0r\0t\0", 12));
    EXPECT_EQ(r[5].payload, "page data");
    // Only the document's first image is marked as such; the images count the pages sent.
    for (size_t i : {0u, 3u, 6u, 8u, 11u}) {
      ASSERT_TRUE(Image(r[i]).Valid()) << i;
      EXPECT_EQ((Image(r[i]).JobFlags() & kDocImage) != 0, i == 0) << i;
    }
    // Monochrome documents hold the transfer tables from the document start; colour
    // documents never read any.
    for (size_t i : {3u, 6u, 8u, 11u}) EXPECT_EQ(Image(r[i]).HasXferTables(), !s.color) << i;
    // Without a layout the devmode's TrueType download byte is the application's.
    EXPECT_EQ(BYTE(r[1].payload[offsetof(DriverDevmode, ttDownloadMethod)]), defaults_.ttDownloadMethod);
    EXPECT_EQ(Image(r[3]).PageCount(), 0u);
    EXPECT_EQ(Image(r[6]).PageCount(), 1u);
    EXPECT_EQ(Image(r[11]).PageCount(), 2u);
    // Every devmode record is the whole job devmode.
    for (size_t i : {1u, 4u, 7u, 9u, 12u}) EXPECT_EQ(r[i].payload.size(), size_t(defaults_.dm.dmSize) + defaults_.dm.dmDriverExtra);
    PlatEngDeleteDevice(dc_);
    dc_ = 0;
    EXPECT_EQ(PlatPoolOutstandingTag(kPoolTag), 0u);
  }
}

TEST_F(JobFlow, DocumentWithoutANameHasNoNameRecord) {
  Printer p = Setup("qlx600");
  Open(p);
  Print(nullptr, 1, "x");
  const std::vector<BYTE> expected = {REC_PDEV, REC_DEVMODE, REC_PDEV, REC_DEVMODE, REC_DATA, REC_PDEV, REC_DEVMODE};
  EXPECT_EQ(Types(Records()), expected);
}

// The output comment level is read from the printer data at every document start.
TEST_F(JobFlow, CommentLevelFromThePrinterData) {
  Printer p = Setup("qlx600");
  Open(p);
  for (BYTE level : {BYTE(2), BYTE(0)}) {
    SCOPED_TRACE(int(level));
    BYTE value[] = {level, 7};
    ASSERT_EQ(SetPrinterDataW(p.handle, const_cast<LPWSTR>(u"WritePDLComment"), REG_BINARY, value, sizeof value), 0u);
    PlatEngClearRecords(PlatEngDevicePrinter(dc_));
    Print(nullptr, 1, "");
    const std::vector<Record> r = Records();
    ASSERT_FALSE(r.empty());
    EXPECT_EQ(Image(r[0]).CommentLevel(), level);
  }
}

// A poster of 2 x 2 tiles: the page is drawn once per tile; the tiles are separated by
// "EndPage" and "StartPage" records and run row by row, left to right.
TEST_F(JobFlow, PosterOfTwoByTwoTiles) {
  Printer p = Setup("qlx600");
  Open(p, [](DriverDevmode* dm) {
    dm->dmFlags |= kDmfPoster;
    dm->zoomPercent = 200;
  });
  ASSERT_TRUE(PlatEngSurfaceBanding(PlatEngDeviceSurface(dc_)->hsurf));
  ASSERT_TRUE(PlatEngStartDoc(dc_, nullptr, 1));
  Drawing d{dc_, "tile"};
  ASSERT_TRUE(PlatEngPage(dc_, Draw, &d));
  ASSERT_TRUE(PlatEngPage(dc_, Draw, &d));
  ASSERT_TRUE(PlatEngEndDoc(dc_, 0));
  EXPECT_EQ(d.calls, 8);
  const std::vector<Record> r = Records();
  std::vector<BYTE> page = {REC_PDEV, REC_DEVMODE};
  for (int tile = 0; tile < 3; ++tile)
    page.insert(page.end(), {REC_DATA, REC_PDEV, REC_DEVMODE, REC_ENDPAGE, REC_PDEV, REC_DEVMODE, REC_STARTPAGE,
                             REC_PDEV, REC_DEVMODE});
  page.insert(page.end(), {REC_DATA, REC_PDEV, REC_DEVMODE});
  std::vector<BYTE> expected = {REC_PDEV, REC_DEVMODE};
  expected.insert(expected.end(), page.begin(), page.end());
  expected.insert(expected.end(), page.begin(), page.end());
  ASSERT_EQ(Types(r), expected);
  const size_t poster = offsetof(LAYOUT, poster);
  const size_t column = poster + offsetof(POSTERSETTINGS, column), row = poster + offsetof(POSTERSETTINGS, row);
  // Both pages run their own four tiles; the image after each "EndPage" carries the next.
  const std::pair<LONG, LONG> tiles[] = {{2, 1}, {1, 2}, {2, 2}};
  for (size_t start : {size_t(2), 2 + page.size()}) {
    SCOPED_TRACE(start);
    EXPECT_EQ(LayoutValue(r[start], poster + offsetof(POSTERSETTINGS, columns)), 2);
    EXPECT_EQ(LayoutValue(r[start], poster + offsetof(POSTERSETTINGS, rows)), 2);
    // The first tile's send-page image: the tiles run from (1, 1).
    EXPECT_EQ(LayoutValue(r[start + 3], column), 1);
    EXPECT_EQ(LayoutValue(r[start + 3], row), 1);
    for (size_t t = 0; t < 3; ++t) {
      const size_t end = start + 2 + 9 * t + 3;
      SCOPED_TRACE(t);
      EXPECT_EQ(r[end].payload, "EndPage");
      EXPECT_EQ(r[end + 3].payload, "StartPage");
      EXPECT_EQ(LayoutValue(r[end + 1], column), tiles[t].first);
      EXPECT_EQ(LayoutValue(r[end + 1], row), tiles[t].second);
    }
  }
  // Each tile is a page of its own.
  EXPECT_EQ(Image(r[r.size() - 2]).PageCount(), 8u);
}

// Sorted pages stand alone: each ends with the font deletion in a data record of its own,
// and every page starts from a reset attribute cache.
TEST_F(JobFlow, SortedPagesEndWithTheirOwnReset) {
  Printer p = Setup("qlx600");
  Open(p, [](DriverDevmode* dm) { dm->bookletMode = kSortDuplicate; });
  Print(u"S", 3, "page");
  const std::vector<Record> r = Records();
  std::vector<BYTE> expected = {REC_PDEV, REC_DEVMODE, REC_DOCNAME};
  for (int page = 0; page < 3; ++page)
    expected.insert(expected.end(), {REC_PDEV, REC_DEVMODE, REC_DATA, REC_DATA, REC_PDEV, REC_DEVMODE});
  ASSERT_EQ(Types(r), expected);
  for (int page = 0; page < 3; ++page) {
    SCOPED_TRACE(page);
    const size_t at = 3 + 6 * size_t(page);
    EXPECT_EQ(LayoutValue(r[at], offsetof(LAYOUT, subPage) + offsetof(SUBPAGELAYOUT, sortFlags)) & 0xFF,
              kSortDuplicate);
    EXPECT_EQ(r[at + 2].payload, "page");
    EXPECT_EQ(r[at + 3].payload, "\x1B*c1F");
    EXPECT_EQ(Image(r[at + 4]).ValidBits(), 0u);
    EXPECT_EQ(Image(r[at + 4]).OutputMode(), 0);
  }
}

// 4-up with the frame: every sub-page's data carries its frame once, drawn in HP-GL/2
// and left in PCL. The clip window is opened first, except under object output, where
// the spooler side draws and clips.
TEST_F(JobFlow, NupFrameOncePerSubPage) {
  for (const Sample& s : kSamples) {
    SCOPED_TRACE(s.model);
    Printer p = Setup(s.model);
    Open(p, [](DriverDevmode* dm) { dm->nup = 4 | kFrame; });
    const bool objects = (defaults_.emulation & 0x4000) != 0;
    Print(nullptr, 5, "");
    const std::vector<Record> r = Records();
    int framed = 0;
    for (const Record& rec : r) {
      if (rec.type != REC_DATA) continue;
      ++framed;
      const std::string& d = rec.payload;
      EXPECT_NE(d.find("ER"), std::string::npos) << d;
      EXPECT_EQ(d.find("ER"), d.rfind("ER")) << d;
      EXPECT_EQ(d.find("IW;") != std::string::npos, !objects) << d;
      EXPECT_EQ(d.substr(d.size() - 4), "\x1B%0A");
    }
    EXPECT_EQ(framed, 5);
    // Under N-up TrueType fonts go as outlines also for simulated styles.
    EXPECT_TRUE(BYTE(r[1].payload[offsetof(DriverDevmode, ttDownloadMethod)]) & 0x10);
    EXPECT_EQ(LayoutValue(r[0], offsetof(LAYOUT, nupCount)), 4);
    PlatEngDeleteDevice(dc_);
    dc_ = 0;
  }
}

// A failed data write ends the job's output: the next page fails and writes nothing.
TEST_F(JobFlow, FailedDataWriteStopsThePages) {
  Printer p = Setup("qlx600");
  Open(p);
  ASSERT_TRUE(PlatEngStartDoc(dc_, u"Doc", 1));
  HANDLE printer = PlatEngDevicePrinter(dc_);
  ASSERT_EQ(PlatEngRecordCount(printer), 3u);
  // The page's first data record (2048 of its 3000 bytes) fails: it is the third write,
  // after the page's image and devmode.
  Drawing d{dc_, std::string(3000, 'x')};
  PlatEngFailWriteAt(3);
  EXPECT_FALSE(PlatEngPage(dc_, Draw, &d));
  const DWORD written = PlatEngRecordCount(printer);
  EXPECT_EQ(written, 5u);
  EXPECT_FALSE(PlatEngPage(dc_, Draw, &d));
  EXPECT_FALSE(PlatEngPage(dc_, nullptr, nullptr));
  EXPECT_TRUE(PlatEngEndDoc(dc_, 0));
  EXPECT_EQ(PlatEngRecordCount(printer), written);
}

}  // namespace
