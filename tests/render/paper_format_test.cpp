// The sheet's paper format in both orientations over the monochrome sample's papers. The
// configuration's landscape record keeps the portrait frame (same width and length, the
// landscape imageable area seen in portrait), so the paper reader answers portrait-shaped
// values for orientation 2 and the format turns them exactly once.
#include <gtest/gtest.h>
#include <render/layout.h>
#include <render/layout_settings.h>
#include <settings/cfg_load.h>
#include <settings/cfg_store.h>
#include <settings/devinfo.h>
#include <settings/memblock.h>
#include <settings/pdd.h>

#include <string>

#include "support/testroot.h"

namespace {

constexpr WORD kLetterId = 1, kLegalId = 5, kA4Id = 9;

class PaperFormatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HGLOBAL h = DDIStartup(0);
    ASSERT_NE(h, 0u);
    auto* cfg = static_cast<DeviceConfig*>(MemLock(h));
    HANDLE server = 0;
    OpenPrinterW(nullptr, &server, nullptr);
    const std::u16string path = plat::Utf8ToWide(testsupport::SourceDir() + "/samples/qlx600.pdd");
    const BOOL compiled = PDD_CompileFile(server, h, cfg, path.c_str(), nullptr);
    if (server) ClosePrinter(server);
    MemUnlock(h);
    if (!compiled) FreeDeviceConfig(h);
    ASSERT_TRUE(compiled);
    dm_.dm.dmSize = sizeof(DEVMODEW);
    dm_.privateMark = DM_PRIVATE_MARK;
    ASSERT_TRUE(AdoptDeviceInfo(&dm_, h));
  }
  void TearDown() override { DiscardDeviceInfo(nullptr); }

  // Resolution index of the sample's 600 dpi (its default comes first).
  static constexpr WORD kRes600 = 0;
  DriverDevmode dm_{};
};

struct Dims {
  LONG w, h, iw, ih, left, top;
  bool operator==(const Dims&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Dims& d) {
  return os << "{" << d.w << ", " << d.h << ", " << d.iw << ", " << d.ih << ", " << d.left << ", " << d.top << "}";
}

TEST_F(PaperFormatTest, LandscapeIsThePortraitFrameTurnedOnce) {
  struct Case {
    const char* what;
    WORD id;
    SHORT orientation;
    Dims reader;  // GetPaperDimensionsEx, 1/720 inch
    Dims format;  // GetPaperFormat: width, height, printable width, height, left, top
    LONG pixelWidth, pixelHeight;  // at 600 dpi
  };
  const Case cases[] = {
      // One imageable area for both orientations.
      {"Letter", kLetterId, DMORIENT_PORTRAIT, {6120, 7920, 5880, 7680, 120, 120}, {6120, 7920, 5880, 7680, 120, 120},
       4900, 6400},
      {"Letter landscape", kLetterId, DMORIENT_LANDSCAPE, {6120, 7920, 5880, 7680, 120, 120},
       {7920, 6120, 7680, 5880, 120, 120}, 6400, 4900},
      {"Legal", kLegalId, DMORIENT_PORTRAIT, {6120, 10080, 5880, 9840, 120, 120}, {6120, 10080, 5880, 9840, 120, 120},
       4900, 8200},
      {"Legal landscape", kLegalId, DMORIENT_LANDSCAPE, {6120, 10080, 5880, 9840, 120, 120},
       {10080, 6120, 9840, 5880, 120, 120}, 8200, 4900},
      // A landscape area of its own: 12.5 pt from the leading long edge, 12 pt from the
      // top of the turned sheet; its landscape page size at 600 dpi is given as 0 and
      // worked out from that area, long side first like every landscape size.
      {"A4", kA4Id, DMORIENT_PORTRAIT, {5950, 8420, 5710, 8180, 120, 120}, {5950, 8420, 5710, 8180, 120, 120}, 4760,
       6810},
      {"A4 landscape", kA4Id, DMORIENT_LANDSCAPE, {5950, 8420, 5700, 8170, 120, 125},
       {8420, 5950, 8170, 5700, 125, 120}, 6808, 4750},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dm_.resIndex = kRes600;
    const LONG index = GetPaperIndex(&dm_, c.id);
    ASSERT_GE(index, 0);
    Dims r{};
    ASSERT_TRUE(GetPaperDimensionsEx(&dm_, index, &r.w, &r.h, &r.iw, &r.ih, &r.left, &r.top, c.orientation));
    EXPECT_EQ(r, c.reader);
    PAPERFORMAT f{};
    ASSERT_TRUE(GetPaperFormat(SettingsLayoutReaders(), &dm_, &f, 0, c.id, c.orientation));
    EXPECT_EQ((Dims{f.paperWidth, f.paperHeight, f.printableWidth, f.printableHeight, f.leftMargin, f.topMargin}),
              c.format);
    EXPECT_EQ(f.pixelWidth, c.pixelWidth);
    EXPECT_EQ(f.pixelHeight, c.pixelHeight);
  }
}

}  // namespace
