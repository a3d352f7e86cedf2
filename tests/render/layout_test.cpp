// The page layout engine over a small description of its own: papers whose sizes make
// the arithmetic checkable by hand (720 dpi, so 1/720 inch is one dot), output bins with
// stacking and stapling, a custom paper.
#include <gtest/gtest.h>
#include <render/layout.h>
#include <render/layout_settings.h>
#include <settings/cfg_load.h>
#include <settings/cfg_store.h>
#include <settings/memblock.h>
#include <settings/pdd.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "support/testroot.h"

// Points compared and printed where the platform's type lives, for the lookups of the
// test macros.
static bool operator==(const POINTL& a, const POINTL& b) { return a.x == b.x && a.y == b.y; }
static std::ostream& operator<<(std::ostream& os, const POINTL& p) { return os << "(" << p.x << ", " << p.y << ")"; }

namespace {

// Letter 612 x 792 pt (6120 x 7920), printable 5880 x 7680 from (120, 120); A4 with a
// landscape area of its own; A3; the custom paper. Bins: Upper stacks normally and
// staples from the top, Rear stacks in reverse, Stapler staples from the bottom.
const char kDescription[] =
    "*PDD-OXN: 1.0\n"
    "*Product: \"Layout Test\"\n"
    "*PrinterLanguage: pcl5\n"
    "*DuplexDevice: True\n"
    "*DefaultResolution: 720dpi\n"
    "*Resolution 720dpi/720 dpi: \"@PJL SET RESOLUTION=720\"\n"
    "*Resolution 300dpi/300 dpi: \"@PJL SET RESOLUTION=300\"\n"
    "*DefaultPageSize: Letter\n"
    "*PageSize Letter/Letter: \"2\"\n"
    "*PaperDimension Letter: \"612 792\"\n"
    "*ImageableArea Letter: \"12 12 600 780\"\n"
    "*PageSize A4/A4: \"26\"\n"
    "*PaperDimension A4: \"595 842\"\n"
    "*ImageableArea A4.port: \"12 12 583 830\"\n"
    "*ImageableArea A4.land: \"12.5 12 829.5 582\"\n"
    "*PageSize A3/A3: \"27\"\n"
    "*PaperDimension A3: \"842 1191\"\n"
    "*ImageableArea A3: \"12 12 830 1179\"\n"
    "*CustomPageSize Custom/Custom Size: \"216 360 792 1224\"\n"
    "*CustomPageMargins: \"10 12 14 16\"\n"
    "*DefaultCustomPageSize: \"612 792\"\n"
    "*DefaultInputSlot: Upper\n"
    "*InputSlot Upper/Tray 1: 1\n"
    "*InputSlot Lower/Tray 2: 4\n"
    "*DefaultOutputBin: Upper\n"
    "*OutputBin Upper/Face Down: 1\n"
    "*OutputBin Rear/Face Up: 2\n"
    "*OutputBin Stapler/Stapler Bin: 3\n"
    "*PageStackOrder Rear: Reverse\n"
    "*StapleDirection Upper: FromTop\n"
    "*StapleDirection Stapler: FromBottom\n";

constexpr WORD kLetter = 0, kA4 = 1, kA3 = 2, kCustom = 3;  // paper indexes
constexpr SHORT kLetterId = 1, kA4Id = 9, kA3Id = 8, kCustomId = 256;
constexpr WORD kUpperBin = 0, kRearBin = 1, kStaplerBin = 2;

// DMFlags bits.
constexpr DWORD kColumnsFirst = 0x8, kRightToLeft = 0x10, kBottomToTop = 0x20;
constexpr DWORD kLockZoom = 0x800, kLockMargins = 0x2000, kLockNup = 0x4000;
constexpr DWORD kScaling = 0x8000, kTranslation = 0x10000, kZoom = 0x20000, kPoster = 0x40000;
constexpr DWORD kDestPaper1 = 0x40, kDestPaper2 = 0x80;

struct Written {
  bool hpgl;
  LONG angle;
};

class LayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string path = plat::RootFolder() + "/layout.pdd";
    testsupport::WriteHostFile(path, kDescription);
    HGLOBAL h = DDIStartup(0);
    ASSERT_NE(h, 0u);
    auto* cfg = static_cast<DeviceConfig*>(MemLock(h));
    HANDLE server = 0;
    OpenPrinterW(nullptr, &server, nullptr);
    const std::u16string wide = plat::Utf8ToWide(path);
    const BOOL compiled = PDD_CompileFile(server, h, cfg, wide.c_str(), nullptr);
    if (server) ClosePrinter(server);
    MemUnlock(h);
    if (!compiled) FreeDeviceConfig(h);
    ASSERT_TRUE(compiled);

    memset(&dm_, 0, sizeof dm_);
    dm_.dm.dmSize = sizeof(DEVMODEW);
    dm_.privateMark = DM_PRIVATE_MARK;
    ASSERT_TRUE(AdoptDeviceInfo(&dm_, h));
    dm_.dm.dmOrientation = DMORIENT_PORTRAIT;
    dm_.dm.dmPaperSize = kLetterId;
    dm_.paperIndex = kLetter;
    dm_.dm.dmPrintQuality = dm_.dm.dmYResolution = 720;
    dm_.dm.dmDuplex = 1;
    dm_.nup = 1;  // one page, no frame
    dm_.dmFlags = kScaling | kTranslation;

    ctx_ = {&dm_, &layout_, &counter_, &pageFlags_, SettingsLayoutReaders(), this, WritePrint, WriteRotate};
    InitLayout(&layout_, 0);
  }
  void TearDown() override { DiscardDeviceInfo(nullptr); }

  // The document start as the job flow runs it.
  void Start() {
    counter_ = 0;
    InitLayout(&layout_, dm_.nup & 0x3F);
    DefaultLayout(&ctx_);
    if (layout_.nupCount >= 0) InitSubPages(&ctx_);
  }
  void StartNup(BYTE nup, SHORT orientation = DMORIENT_PORTRAIT) {
    dm_.nup = nup;
    dm_.dm.dmOrientation = orientation;
    Start();
  }
  // Sub-page k of the sequence.
  void GoTo(LONG k) {
    counter_ = k;
    RecalcSubPage(&ctx_);
  }
  std::vector<POINTL> Cells(LONG from, LONG count) const {
    return std::vector<POINTL>(layout_.positions + from, layout_.positions + from + count);
  }
  void SetMargins(SHORT left, SHORT right, SHORT top, SHORT bottom, SHORT gap) {
    const SHORT m[5] = {left, right, top, bottom, gap};
    memcpy(dm_.nupMargins, m, sizeof m);
  }
  // Every mapping leaves its input as it is.
  void ExpectUnmapped() {
    EXPECT_EQ(ScaleNupWd(&ctx_, 1234), 1234);
    EXPECT_EQ(ScaleNupHt(&ctx_, 1234), 1234);
    EXPECT_EQ(CalScaledWd(&ctx_, 7, 1234), 1234);
    EXPECT_EQ(CalScaledHt(&ctx_, 7, 1234), 1234);
    for (LONG q = 0; q < 4; ++q) {
      EXPECT_EQ(ScaleNupPosX(&ctx_, 1234, q), 1234);
      EXPECT_EQ(ScaleNupPosY(&ctx_, -1234, q), -1234);
    }
    RECTL clip{};
    EXPECT_FALSE(AdjustClippingForNUP(&ctx_, &clip, nullptr));
  }

  static BOOL WritePrint(void* self, LONG angle) {
    static_cast<LayoutTest*>(self)->written_.push_back({false, angle});
    return TRUE;
  }
  static BOOL WriteRotate(void* self, LONG angle) {
    static_cast<LayoutTest*>(self)->written_.push_back({true, angle});
    return TRUE;
  }

  DriverDevmode dm_;
  LAYOUT layout_;
  LONG counter_ = 0;
  BYTE pageFlags_ = 0;
  LayoutContext ctx_;
  std::vector<Written> written_;
};

// The block as the device-record image carries it: the values at their byte offsets.
LONG At(const LAYOUT& l, size_t offset) {
  LONG v;
  memcpy(&v, reinterpret_cast<const BYTE*>(&l) + offset, sizeof v);
  return v;
}

TEST_F(LayoutTest, TheImageHoldsTheValuesAtTheirOffsets) {
  dm_.nup = 4;
  dm_.dmFlags |= kLockNup;
  dm_.binIndex = kRearBin;  // reverse stacking: a sort flag
  dm_.dm.dmDuplex = 2;
  Start();
  GoTo(1);
  const LAYOUT& l = layout_;
  struct {
    size_t offset;
    LONG value;
  } fields[] = {
      {0, 1000},                        // base scales
      {4, 1000},
      {8, 1},                           // orientation kept
      {12, 6120},                       // the sheet's paper width
      {12 + 28, l.sheet.pixelHeight},   // its pixel height, last of the 32 bytes
      {44, l.subPageWidth},             // 2940
      {52, 2940},                       // origin of sub-page 1
      {56, 0},
      {60 + 8 * 1, 2940},               // position of cell 1
      {60 + 8 * 3 + 4, 3840},           // y of cell 3
      {60 + 8 * 5, 2940},               // its back-side twin
      {316, 4},                         // N-up count
      {324, 90},                        // angle
      {328, l.translateX},
      {336, 1000},                      // denominator
      {340, l.scaling.xScale},          // 480
      {340 + 8, l.scaling.xOffset},
      {380, 0},                         // the pointer slot
      {384, kLetterId},                 // the sheet's paper id, index, length, width
      {388, kLetter},
      {384 + 60, DMORIENT_PORTRAIT},
      {384 + 64, 2},                    // duplex
      {384 + 68, 1},                    // tray select code of tray 1
      {384 + 72, 2},                    // select code of the Rear bin
      {460, 1},                         // across first
      {460 + 12, 1},                    // paper lock
      {460 + 52, SORTFLAG_REVERSE},     // sort flags
      {516, 0},                         // no sub-page open yet
      {528, 0},                         // no poster
  };
  for (auto& f : fields) EXPECT_EQ(At(l, f.offset), f.value) << "offset " << f.offset;
  EXPECT_EQ(l.subPageWidth, 2940);
  EXPECT_EQ(l.scaling.xScale, 480);
  for (size_t i = 576; i < 592; ++i) EXPECT_EQ(reinterpret_cast<const BYTE*>(&l)[i], 0) << i;
}

TEST_F(LayoutTest, InitLayoutAndCopies) {
  memset(&layout_, 0xAB, sizeof layout_);
  InitLayout(&layout_, 0);
  EXPECT_EQ(layout_.nupCount, 1);  // 0 asks for one page
  EXPECT_EQ(layout_.baseXScale, 1000);
  EXPECT_EQ(layout_.baseYScale, 1000);
  EXPECT_EQ(layout_.denominator, 1000);
  EXPECT_EQ(layout_.orientationKept, 0);
  DefaultLayout(&ctx_);
  EXPECT_EQ(layout_.orientationKept, 1);
  InitLayout(&layout_, 6);
  EXPECT_EQ(layout_.nupCount, 6);
  EXPECT_EQ(layout_.subPage.sortFlags, 0);

  StartNup(4);
  LAYOUT copy;
  memset(&copy, 0x5A, sizeof copy);
  layout_.scalingSlot = 0x12345678;  // whatever a 32-bit renderer left in its slot
  EXPECT_TRUE(CopyLayout(&copy, &layout_));
  EXPECT_EQ(copy.scalingSlot, 0u);
  layout_.scalingSlot = 0;
  EXPECT_EQ(memcmp(&copy, &layout_, sizeof copy), 0);
}

// A block received from outside that the engine could not have made is copied with
// layout processing off, so nothing indexes past the cells or divides by 0.
TEST_F(LayoutTest, UnsoundBlocksAreCopiedSwitchedOff) {
  StartNup(4);
  const LAYOUT good = layout_;
  struct {
    const char* what;
    void (*spoil)(LAYOUT*);
  } cases[] = {
      {"count beyond the cells", [](LAYOUT* l) { l->nupCount = 40; }},
      {"count 0", [](LAYOUT* l) { l->nupCount = 0; }},
      {"denominator 0", [](LAYOUT* l) { l->denominator = 0; }},
      {"denominator 7", [](LAYOUT* l) { l->denominator = 7; }},
      {"negative zoom", [](LAYOUT* l) { l->subPage.zoom = -5; }},
      {"zoom past 16 bits", [](LAYOUT* l) { l->subPage.zoom = 0x10000; }},
      {"negative tile count", [](LAYOUT* l) { l->poster.columns = -2; }},
  };
  for (auto& c : cases) {
    LAYOUT src = good;
    c.spoil(&src);
    EXPECT_FALSE(IsLayoutSound(&src)) << c.what;
    EXPECT_FALSE(CopyLayout(&layout_, &src)) << c.what;
    EXPECT_EQ(layout_.nupCount, -1) << c.what;
    EXPECT_EQ(GetSubPage(&ctx_, 77), 0) << c.what;
    ExpectUnmapped();
  }
  LAYOUT off = good;
  off.nupCount = -1;
  EXPECT_TRUE(IsLayoutSound(&off));
  EXPECT_FALSE(CopyLayout(nullptr, &good));
  EXPECT_FALSE(CopyLayout(&layout_, nullptr));
}

// The mapping never divides by a denominator the block does not have, even when the
// block was not copied through CopyLayout.
TEST_F(LayoutTest, MappingOverAnUnworkableBlockLeavesValues) {
  StartNup(4);
  layout_.denominator = 0;
  ExpectUnmapped();
  layout_.denominator = 1000;
  layout_.nupCount = 99;
  ExpectUnmapped();
  RecalcSubPage(&ctx_);
  EXPECT_EQ(layout_.nupCount, -1);
}

// The grid of every N-up count on a portrait Letter sheet (5880 x 7680 printable dots):
// cells wider than high on a high sheet turn the sheet (1 row of 2 on landscape).
TEST_F(LayoutTest, GridWithBestFit) {
  struct {
    BYTE n;
    SHORT dpi;
    LONG kept, rows, columns, cellW, cellH, scale;
  } cases[] = {
      {1, 720, 1, 1, 1, 5880, 7680, 1000}, {2, 720, 0, 1, 2, 3840, 5880, 627}, {4, 720, 1, 2, 2, 2940, 3840, 480},
      {6, 720, 0, 2, 3, 2560, 2940, 371},  {8, 720, 0, 2, 4, 1920, 2940, 313}, {9, 720, 1, 3, 3, 1960, 2560, 320},
      {16, 720, 1, 4, 4, 1470, 1920, 240}, {4, 300, 1, 2, 2, 1225, 1600, 480},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.n) << "-up at " << c.dpi << " dpi");
    dm_.dm.dmPrintQuality = dm_.dm.dmYResolution = c.dpi;
    // One page is laid out when something asks for it: here a zoom that fits it.
    dm_.dmFlags = kScaling | (c.n == 1 ? kZoom : 0);
    StartNup(c.n);
    ASSERT_EQ(layout_.nupCount, c.n);
    EXPECT_EQ(layout_.orientationKept, c.kept);
    EXPECT_EQ(layout_.sheet.paperWidth, c.kept ? 6120 : 7920);
    EXPECT_EQ(layout_.subPageWidth, c.cellW);
    EXPECT_EQ(layout_.subPageHeight, c.cellH);
    EXPECT_EQ(layout_.registrationX, 0);
    EXPECT_EQ(layout_.scaling.xScale, c.scale);
    EXPECT_EQ(layout_.scaling.yScale, c.scale);
    const LONG count = c.rows * c.columns;
    for (LONG k = 0; k < count; ++k) {
      const POINTL expected = {(k % c.columns) * c.cellW, (k / c.columns) * c.cellH};
      EXPECT_EQ(layout_.positions[k], expected) << "cell " << k;
      EXPECT_EQ(layout_.positions[k + count], expected) << "back of cell " << k;
    }
    EXPECT_EQ(layout_.rotated, 0);
  }
}

// Landscape pages go on a portrait sheet, turned: the order runs down the columns from
// the bottom, and the page is rotated into its cell.
TEST_F(LayoutTest, LandscapePagesTurnTheOrder) {
  struct {
    BYTE n;
    LONG rows, columns, cellW, cellH;
  } cases[] = {{2, 1, 2, 3840, 5880}, {4, 2, 2, 2940, 3840}, {6, 2, 3, 2560, 2940}, {9, 3, 3, 1960, 2560},
               {16, 4, 4, 1470, 1920}};
  for (auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.n) << "-up landscape");
    StartNup(c.n, DMORIENT_LANDSCAPE);
    ASSERT_EQ(layout_.nupCount, c.n);
    EXPECT_EQ(layout_.selection.orientation, DMORIENT_PORTRAIT);
    EXPECT_EQ(layout_.subPage.acrossFirst, 0);
    EXPECT_EQ(layout_.subPage.topToBottom, 0);
    EXPECT_EQ(layout_.subPage.leftToRight, 1);
    EXPECT_EQ(layout_.rotated, 1);
    EXPECT_EQ(layout_.angle, 90);
    EXPECT_EQ(layout_.subPageWidth, c.cellW);
    for (LONG k = 0; k < c.n; ++k) {
      const POINTL expected = {(k / c.rows) * c.cellW, (c.rows - 1 - k % c.rows) * c.cellH};
      EXPECT_EQ(layout_.positions[k], expected) << "cell " << k;
    }
  }
  // The rotated page's printable height goes into the translation.
  StartNup(4, DMORIENT_LANDSCAPE);
  EXPECT_EQ(layout_.scaling.xScale, 480);
  EXPECT_EQ(layout_.translateX, 77 + 3686);
  EXPECT_EQ(layout_.translateY, 59);
  // Margins turn with the sheet: left, top, right, bottom take top, right, bottom, left.
  SetMargins(10, 30, 20, 40, 0);
  StartNup(4, DMORIENT_LANDSCAPE);
  const SUBPAGELAYOUT& sub = layout_.subPage;
  EXPECT_EQ(sub.leftMargin, 20);
  EXPECT_EQ(sub.topMargin, 30);
  EXPECT_EQ(sub.rightMargin, 40);
  EXPECT_EQ(sub.bottomMargin, 10);
}

TEST_F(LayoutTest, OrderFlags) {
  struct {
    DWORD flags;
    std::vector<POINTL> cells;
  } cases[] = {
      {0, {{0, 0}, {2940, 0}, {0, 3840}, {2940, 3840}}},
      {kColumnsFirst, {{0, 0}, {0, 3840}, {2940, 0}, {2940, 3840}}},
      {kRightToLeft, {{2940, 0}, {0, 0}, {2940, 3840}, {0, 3840}}},
      {kBottomToTop, {{0, 3840}, {2940, 3840}, {0, 0}, {2940, 0}}},
      {kColumnsFirst | kRightToLeft | kBottomToTop, {{2940, 3840}, {2940, 0}, {0, 3840}, {0, 0}}},
  };
  for (auto& c : cases) {
    dm_.dmFlags = kScaling | c.flags;
    StartNup(4);
    EXPECT_EQ(Cells(0, 4), c.cells) << std::hex << c.flags;
  }
}

// A framed sub-page is 98 per cent of its cell, centred by the registration offsets,
// and the page is fitted into it by the paper size.
TEST_F(LayoutTest, FrameShrinksAndCentres) {
  StartNup(0x84);
  EXPECT_EQ(layout_.subPage.frame, 1);
  EXPECT_EQ(layout_.subPageWidth, 2881);  // 2940 x 0.98
  EXPECT_EQ(layout_.subPageHeight, 3763);  // 3840 x 0.98
  EXPECT_EQ(layout_.registrationX, 29);
  EXPECT_EQ(layout_.registrationY, 38);
  EXPECT_EQ(Cells(0, 4), (std::vector<POINTL>{{29, 38}, {2969, 38}, {29, 3878}, {2969, 3878}}));
  const LAYOUTSCALING& s = layout_.scaling;
  EXPECT_EQ(s.xScale, 470);
  EXPECT_EQ(s.scaledPaperWidth, 2876);
  EXPECT_EQ(s.scaledPaperHeight, 3722);
  EXPECT_EQ(s.xOrigin, 31);  // centred paper
  EXPECT_EQ(s.yOrigin, 58);
  EXPECT_EQ(s.xOffset, 88);  // centred printable area
  EXPECT_EQ(s.yOffset, 115);
  // Sort and single-page modes have no frame.
  dm_.bookletMode = SORTMODE_DUPLICATE;
  StartNup(0x84);
  EXPECT_EQ(layout_.subPage.frame, 0);
}

// Margins and the gap in 1/720 inch; the back of a duplex sheet takes the margins of
// the mirrored edge.
TEST_F(LayoutTest, MarginsGapAndBackSide) {
  SetMargins(100, 300, 200, 400, 120);
  struct {
    SHORT duplex;
    std::vector<POINTL> back;
  } cases[] = {
      {2, {{100, 400}, {2900, 400}, {100, 4000}, {2900, 4000}}},  // left and bottom
      {3, {{300, 200}, {3100, 200}, {300, 3800}, {3100, 3800}}},  // right and top
  };
  for (auto& c : cases) {
    dm_.dm.dmDuplex = c.duplex;
    StartNup(4);
    EXPECT_EQ(layout_.subPageWidth, 2680);
    EXPECT_EQ(layout_.subPageHeight, 3480);
    EXPECT_EQ(Cells(0, 4), (std::vector<POINTL>{{100, 200}, {2900, 200}, {100, 3800}, {2900, 3800}}));
    EXPECT_EQ(Cells(4, 4), c.back) << c.duplex;
  }
  // A turned sheet is landscape: its long-edge duplex mirrors like a short-edge one.
  dm_.dm.dmDuplex = 2;
  StartNup(2);
  ASSERT_EQ(layout_.orientationKept, 0);
  EXPECT_EQ(layout_.subPageWidth, 3580);
  EXPECT_EQ(layout_.subPageHeight, 5280);
  EXPECT_EQ(Cells(0, 4), (std::vector<POINTL>{{100, 200}, {3800, 200}, {300, 200}, {4000, 200}}));
  // Margins converted at the devmode's resolution: 300 dpi.
  dm_.dm.dmPrintQuality = dm_.dm.dmYResolution = 300;
  StartNup(4);
  EXPECT_EQ(layout_.subPage.leftMargin, 41);
  EXPECT_EQ(layout_.subPage.rightMargin, 125);
  EXPECT_EQ(layout_.subPage.gap, 50);
}

// One page without margins, framed or not, is no layout: every mapping is the identity.
TEST_F(LayoutTest, OnePageWithoutMarginsIsNoLayout) {
  for (BYTE nup : {0x01, 0x81, 0x00}) {
    StartNup(nup);
    EXPECT_EQ(layout_.nupCount, -1) << int(nup);
    ExpectUnmapped();
    POINTL v = {3, 0};
    EXPECT_FALSE(SetNupTextDirection(&ctx_, 1, &v));
    EXPECT_TRUE(SetNupPrintDirection(&ctx_, 90, FALSE));
    EXPECT_TRUE(written_.empty());
    RecalcSubPage(&ctx_);  // nothing to recalculate
    EXPECT_EQ(layout_.nupCount, -1);
  }
}

TEST_F(LayoutTest, RowsAndColumnsPerSheet) {
  struct {
    LONG n, rows, columns;
  } cases[] = {{1, 1, 1},  {2, 2, 1},  {3, 3, 1}, {4, 2, 2},  {5, 5, 1},   {6, 3, 2},  {8, 4, 2},
               {9, 3, 3},  {10, 5, 2}, {12, 4, 3}, {15, 5, 3}, {16, 4, 4},  {0, 0, 0},  {7, 0, 0},
               {11, 0, 0}, {13, 0, 0}, {14, 0, 0}, {17, 0, 0}, {-3, 0, 0}, {63, 0, 0}};
  for (auto& c : cases) {
    LONG rows = -9, columns = -9;
    const LONG expected = c.rows ? c.n : -1;
    EXPECT_EQ(GetRowsAndColsPerSheet(&ctx_, c.n, DMORIENT_PORTRAIT, &rows, &columns), expected) << c.n;
    if (!c.rows) continue;
    EXPECT_EQ(rows, c.rows) << c.n;
    EXPECT_EQ(columns, c.columns) << c.n;
    EXPECT_EQ(GetRowsAndColsPerSheet(&ctx_, c.n, DMORIENT_LANDSCAPE, &rows, &columns), c.n);
    EXPECT_EQ(rows, c.columns) << c.n;
    EXPECT_EQ(columns, c.rows) << c.n;
  }
  // A count without a grid switches layout processing off.
  StartNup(7);
  EXPECT_EQ(layout_.nupCount, -1);
  ExpectUnmapped();
}

TEST_F(LayoutTest, SubPageOfAPage) {
  StartNup(4);
  struct {
    SHORT duplex;
    LONG page, cell;
  } cases[] = {{1, 5, 1}, {2, 5, 5}, {3, 5, 5}, {1, 4, 0}, {2, 8, 0}, {1, -1, 3}, {3, -1, 7}, {0, 6, 2}};
  for (auto& c : cases) {
    dm_.dm.dmDuplex = c.duplex;
    EXPECT_EQ(GetSubPage(&ctx_, c.page), c.cell) << c.duplex << "/" << c.page;
  }
}

TEST_F(LayoutTest, ForcedPageInit) {
  PageSelection a{};
  a.paperId = 9;
  a.orientation = 1;
  a.paperLength = 2970;
  a.paperWidth = 2100;
  struct {
    const char* what;
    void (*change)(PageSelection*);
    bool forced;
  } cases[] = {
      {"same", [](PageSelection*) {}, false},
      {"other paper", [](PageSelection* s) { s->paperId = 1; }, true},
      {"other orientation", [](PageSelection* s) { s->orientation = 2; }, true},
      {"standard paper, other length", [](PageSelection* s) { s->paperLength = 1; }, false},
      {"other duplex", [](PageSelection* s) { s->duplex = 2; }, false},
  };
  for (auto& c : cases) {
    PageSelection b = a;
    c.change(&b);
    EXPECT_EQ(ForcedPageInit(&b, &a), c.forced) << c.what;
  }
  // A custom paper changes with its size, not with its orientation.
  a.paperId = kCustomId;
  PageSelection b = a;
  b.orientation = 2;
  EXPECT_FALSE(ForcedPageInit(&b, &a));
  b.paperWidth = 2000;
  EXPECT_TRUE(ForcedPageInit(&b, &a));
  EXPECT_FALSE(ForcedPageInit(nullptr, &a));
}

TEST_F(LayoutTest, NewSubPageMovesThroughTheCells) {
  dm_.dmFlags |= kLockNup;
  StartNup(4);
  EndSubPage(&ctx_);
  for (LONG k = 0; k < 6; ++k) {
    counter_ = k;
    pageFlags_ = 0xFF;
    NewSubPage(&ctx_);
    EXPECT_EQ(layout_.subPageOpen, 1);
    EXPECT_EQ(pageFlags_, 0xFF & ~LAYOUT_PAGEFLAG_FRAME_DRAWN);
    EXPECT_EQ(layout_.originX, layout_.positions[k % 4].x) << k;
    EXPECT_EQ(layout_.originY, layout_.positions[k % 4].y) << k;
    EXPECT_EQ(layout_.scaling.xOffset, layout_.originX + 59) << k;
    EndSubPage(&ctx_);
    EXPECT_EQ(layout_.subPageOpen, 0);
  }
  // The paper is locked for the sheet: another paper in the devmode changes nothing.
  dm_.dm.dmPaperSize = kA4Id;
  NewSubPage(&ctx_);
  EXPECT_EQ(layout_.sheet.paperWidth, 6120);
}

TEST_F(LayoutTest, NewSubPageFollowsAnUnlockedPaper) {
  StartNup(4);  // N-up without the paper lock
  ASSERT_EQ(layout_.subPage.paperLock, 0);
  dm_.dm.dmPaperSize = kA4Id;
  NewSubPage(&ctx_);
  EXPECT_EQ(layout_.selection.paperId, kA4Id);
  EXPECT_EQ(layout_.selection.paperIndex, kA4);
  EXPECT_EQ(dm_.paperIndex, kA4);  // written back
  EXPECT_EQ(layout_.sheet.paperWidth, 5950);
  EXPECT_EQ(layout_.subPageWidth, 5710 / 2);

  // One page with the zoom's paper lock keeps its paper but follows the orientation.
  dm_.dmFlags |= kZoom | kLockZoom;
  dm_.zoomPercent = 50;
  dm_.dm.dmPaperSize = kLetterId;
  StartNup(1);
  ASSERT_EQ(layout_.nupCount, 1);
  ASSERT_EQ(layout_.subPage.paperLock, 1);
  dm_.dm.dmPaperSize = kA4Id;
  NewSubPage(&ctx_);
  EXPECT_EQ(layout_.selection.paperId, kLetterId);
  EXPECT_EQ(layout_.sheet.paperWidth, 6120);
  dm_.dm.dmOrientation = DMORIENT_LANDSCAPE;
  NewSubPage(&ctx_);
  EXPECT_EQ(layout_.selection.paperId, kLetterId);
  EXPECT_EQ(layout_.selection.orientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(layout_.sheet.paperWidth, 7920);
}

TEST_F(LayoutTest, ZoomMode) {
  dm_.dmFlags |= kZoom;
  struct {
    SHORT zoom;
    DWORD lock;
    LONG n, denominator, scale, lockWord;
  } cases[] = {
      {50, 0, 1, 100, 50, 0},
      {50, kLockZoom, 1, 100, 50, 1},
      {250, 0, 1, 100, 250, 0},
      {0, 0, 1, 1000, 1000, 0},  // 0 fits the page
      {-50, 0, -1, 0, 0, 0},     // no zoom: nothing else asked for
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.zoom);
    dm_.zoomPercent = c.zoom;
    dm_.dmFlags = (dm_.dmFlags & ~kLockZoom) | c.lock;
    StartNup(1);
    ASSERT_EQ(layout_.nupCount, c.n);
    if (c.n < 0) continue;
    EXPECT_EQ(layout_.subPage.zoom, c.zoom);
    EXPECT_EQ(layout_.subPage.paperLock, c.lockWord);
    EXPECT_EQ(layout_.denominator, c.denominator);
    EXPECT_EQ(layout_.scaling.xScale, c.scale);
    EXPECT_EQ(ScaleNupWd(&ctx_, 1000), 1000 * c.scale / c.denominator);
    EXPECT_EQ(layout_.translateX, 0);
  }
}

// One page with margins: shrunk into the margins at 100 per cent; a margin on the right
// only keeps the page to the left edge.
TEST_F(LayoutTest, MarginMode) {
  SetMargins(0, 720, 0, 0, 0);
  StartNup(1);
  ASSERT_EQ(layout_.nupCount, 1);
  EXPECT_EQ(layout_.subPage.zoom, 100);
  EXPECT_EQ(layout_.subPage.paperLock, 0);
  EXPECT_EQ(layout_.subPageWidth, 5160);
  EXPECT_EQ(layout_.scaling.xOffset, 2 - 723);
  EXPECT_EQ(layout_.denominator, 100);
  EXPECT_EQ(layout_.translateX, -721);
  EXPECT_EQ(ScaleNupPosX(&ctx_, 1000, 0), 279);
  // On the back of a short-edge duplex sheet the margin is on the left: the page stays
  // where the shrinking put it, beside the mirrored margin.
  dm_.dm.dmDuplex = 3;
  StartNup(1);
  GoTo(0);
  EXPECT_EQ(layout_.scaling.xOffset, 2 - 723);
  GoTo(1);
  EXPECT_EQ(layout_.originX, 720);
  EXPECT_EQ(layout_.scaling.xOffset, 722);
  EXPECT_EQ(layout_.translateX, 2);
  dm_.dm.dmDuplex = 1;
  // With the margins' paper lock the page is fitted instead.
  dm_.dmFlags |= kLockMargins;
  StartNup(1);
  EXPECT_EQ(layout_.subPage.zoom, 0);
  EXPECT_EQ(layout_.subPage.paperLock, 1);
  EXPECT_EQ(layout_.denominator, 1000);
  EXPECT_EQ(layout_.scaling.xScale, 877);
  EXPECT_EQ(layout_.scaling.yScale, 877);
  // Negative margins are no margins.
  SetMargins(-100, 0, 0, 0, -5);
  StartNup(1);
  EXPECT_EQ(layout_.nupCount, -1);
}

TEST_F(LayoutTest, PosterTiles) {
  dm_.dmFlags |= kPoster;
  dm_.dm.dmDuplex = 2;
  struct {
    SHORT zoom;
    POSTERSETTINGS tiles;
  } cases[] = {
      {200, {2, 2, 2940, 2940, 3840, 3840, 0, 0, 0, 0, 0, 0}},
      {300, {3, 3, 1960, 1960, 2560, 2560, 0, 0, 0, 0, 0, 0}},
      {250, {3, 3, 1764, 2352, 2304, 3072, 1470, 1920, 0, 0, 0, 0}},
      {100, {1, 1, 5880, 5880, 7680, 7680, 0, 0, 0, 0, 0, 0}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.zoom);
    dm_.zoomPercent = c.zoom;
    StartNup(0x81);
    ASSERT_EQ(layout_.nupCount, 1);
    EXPECT_EQ(layout_.selection.duplex, 1);  // posters are simplex
    EXPECT_EQ(layout_.subPage.frame, 0);
    EXPECT_EQ(layout_.subPage.paperLock, 0);
    EXPECT_EQ(memcmp(&layout_.poster, &c.tiles, sizeof c.tiles), 0)
        << layout_.poster.columns << "x" << layout_.poster.rows << " first " << layout_.poster.firstXAdvance
        << " advance " << layout_.poster.xAdvance << " overlap " << layout_.poster.xOverlap;
    EXPECT_EQ(layout_.scaling.xOffset, c.tiles.xOverlap);  // grown by the overlap
    EXPECT_EQ(layout_.scaling.yOffset, c.tiles.yOverlap);
    EXPECT_EQ(layout_.denominator, 100);
    EXPECT_EQ(layout_.scaling.xScale, c.zoom);
  }
  // While the tiles run, a new page start leaves the block alone.
  layout_.poster.column = layout_.poster.row = 1;
  EXPECT_TRUE(PosterTilesRunning(&layout_));
  const LAYOUT before = layout_;
  counter_ = 3;
  NewSubPage(&ctx_);
  EXPECT_EQ(memcmp(&before, &layout_, sizeof before), 0);
  CalcPosterSettings(&ctx_, &layout_, &layout_.poster, 400, 100);
  EXPECT_EQ(memcmp(&before, &layout_, sizeof before), 0);
}

// A poster of 0 per cent is no poster; the pages print without it.
TEST_F(LayoutTest, PosterOfNoPercent) {
  dm_.dmFlags |= kPoster;
  for (SHORT zoom : {0, -100}) {
    dm_.zoomPercent = zoom;
    StartNup(1);
    EXPECT_EQ(layout_.nupCount, -1) << zoom;
    EXPECT_EQ(layout_.poster.columns, 0);
    ExpectUnmapped();
  }
  // With N-up asked for as well, the N-up is laid out.
  StartNup(4);
  EXPECT_EQ(layout_.nupCount, 4);
  EXPECT_EQ(layout_.poster.columns, 0);
}

// The poster arithmetic on its own, with the numbers of a sub-page 4000 dots wide.
TEST_F(LayoutTest, PosterSettingsArithmetic) {
  struct {
    const char* what;
    LONG width, percent, xScale;
    LONG columns, first, advance, overlap;
  } cases[] = {
      {"200 per cent", 4000, 200, 1000, 2, 2000, 2000, 0},
      {"150 per cent", 4000, 150, 1000, 2, 2000, 2666, 1000},
      // 9920 x 1000 x 500 passes 32 bits: one column if it wrapped.
      {"large page, large zoom", 9920, 500, 1000, 5, 1984, 1984, 0},
      {"32767 per cent", 9920, 32767, 1000, 328, 25, 30, 1637},
      {"no scale", 4000, 200, 0, 0, 0, 0, 0},
      {"no percentage", 4000, 0, 1000, 0, 0, 0, 0},
      {"no width", 0, 200, 1000, 0, 0, 0, 0},
  };
  for (auto& c : cases) {
    LAYOUT l;
    InitLayout(&l, 1);
    l.subPageWidth = c.width;
    l.subPageHeight = 4000;
    l.originX = l.scaling.xOffset = 100;  // printable offset equal to the origin
    l.scaling.xScale = c.xScale;
    l.scaling.yScale = 1000;
    CalcPosterSettings(&ctx_, &l, &l.poster, c.percent, 100);
    EXPECT_EQ(l.poster.columns, c.columns) << c.what;
    EXPECT_EQ(l.poster.firstXAdvance, c.first) << c.what;
    EXPECT_EQ(l.poster.xAdvance, c.advance) << c.what;
    EXPECT_EQ(l.poster.xOverlap, c.overlap) << c.what;
    EXPECT_EQ(l.poster.savedXOffset, 100) << c.what;
    EXPECT_EQ(l.scaling.xOffset, 100 + c.overlap) << c.what;
    if (!c.columns) {
      EXPECT_EQ(l.poster.rows, 0) << c.what;
    }
  }
  POSTERSETTINGS p;
  memset(&p, 0x11, sizeof p);
  InitPosterSettings(&p);
  EXPECT_EQ(p.columns | p.rows | p.column | p.row | p.savedXOffset, 0);
}

TEST_F(LayoutTest, DestinationPaper) {
  // Mode 1: the devmode's output paper.
  dm_.dmFlags |= kDestPaper1;
  dm_.outputPaperSize = kA3;
  StartNup(1);
  ASSERT_EQ(layout_.nupCount, 1);
  EXPECT_EQ(layout_.selection.paperIndex, kA3);
  EXPECT_EQ(layout_.selection.paperId, kA3Id);
  EXPECT_EQ(layout_.sheet.paperWidth, 8420);
  EXPECT_EQ(layout_.subPage.paperLock, 1);
  EXPECT_EQ(layout_.scaling.xScale, 1391);  // Letter's printable area enlarged to A3's
  dm_.outputPaperSize = 9;  // no such paper: no destination
  StartNup(1);
  EXPECT_EQ(layout_.nupCount, -1);

  // Mode 2: the paper twice as wide as the page, A3 for A4.
  dm_.dmFlags = kScaling | kDestPaper2;
  dm_.dm.dmPaperSize = kA4Id;
  StartNup(2);
  ASSERT_EQ(layout_.nupCount, 2);
  EXPECT_EQ(dm_.paperIndex, kA4);
  EXPECT_EQ(layout_.selection.paperIndex, kA3);
  EXPECT_EQ(layout_.orientationKept, 0);  // two A4 side by side on landscape A3
  EXPECT_EQ(layout_.subPageWidth, 5835);
  EXPECT_EQ(layout_.subPageHeight, 8180);
  EXPECT_EQ(layout_.scaling.xScale, 971);
  // No paper is twice as wide as A3: layout processing off, the sort mode of the block
  // cleared when a page start reads the set-up again.
  dm_.dm.dmPaperSize = kA3Id;
  layout_.subPage.sortFlags = SORTMODE_DUPLICATE | SORTFLAG_REVERSE;
  PageSelection sel = layout_.selection;
  SUBPAGELAYOUT sub;
  EXPECT_EQ(InitPaperSelInfo(&ctx_, &sel, &sub), 0);
  EXPECT_EQ(layout_.nupCount, -1);
  EXPECT_EQ(layout_.subPage.sortFlags, SORTFLAG_REVERSE);
  EXPECT_EQ(sub.sortFlags & SORTMODE_MASK, 0);
  StartNup(2);
  EXPECT_EQ(layout_.nupCount, -1);
}

TEST_F(LayoutTest, SortModesAndFlags) {
  struct {
    const char* what;
    WORD booklet, backCover, bin;
    SHORT duplex;
    LONG previousDuplex;
    LONG n, sortFlags, selDuplex;
  } cases[] = {
      {"booklet, normal stack, staple from the top", 1, 0, kUpperBin, 1, 0, 2,
       1 | SORTFLAG_SWAPSIDES | SORTFLAG_REVERSE, 2},
      {"booklet, staple from the bottom", 1, 0, kStaplerBin, 1, 0, 2, 1, 2},
      {"booklet, reverse stack", 1, 0, kRearBin, 1, 0, 2, 1 | SORTFLAG_REVERSE, 2},
      {"sheet booklet", 4, 0, kStaplerBin, 1, 0, 2, 4, 2},
      {"duplicate after a duplex sheet", 2, 0, kUpperBin, 3, 3, 2, 2, 2},
      {"duplicate after a simplex sheet", 2, 0, kUpperBin, 3, 1, 2, 2, 3},
      {"speed print, reverse stack", 3, 0, kRearBin, 1, 2, 2, 3 | SORTFLAG_REVERSE, 2},
      {"back cover printed", 0, 0x1100, kUpperBin, 1, 0, 4, SORTFLAG_BACKCOVER, 1},
      {"back cover blank", 0x8000, 0x1000, kUpperBin, 1, 0, 4, 0, 1},
      {"no back cover", 0x8000, 0x0200, kUpperBin, 1, 0, 4, SORTFLAG_BACKCOVER, 1},
      {"reverse stack only", 0, 0, kRearBin, 1, 0, 4, SORTFLAG_REVERSE, 1},
      {"booklet mode out of range", 7, 0, kStaplerBin, 1, 0, 4, 0, 1},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    dm_.bookletMode = c.booklet;
    dm_.backCover = c.backCover;
    dm_.binIndex = c.bin;
    dm_.dm.dmDuplex = c.duplex;
    dm_.nup = 0x84;
    PageSelection sel{};
    sel.duplex = c.previousDuplex;
    SUBPAGELAYOUT sub;
    EXPECT_EQ(InitPaperSelInfo(&ctx_, &sel, &sub), c.n);
    EXPECT_EQ(sub.sortFlags, c.sortFlags);
    EXPECT_EQ(sel.duplex, c.selDuplex);
    if (c.booklet & SORTMODE_MASK && (c.booklet & SORTMODE_MASK) <= 4) {
      EXPECT_EQ(sub.frame, 0);
      EXPECT_EQ(sub.zoom, 0);
      EXPECT_EQ(sub.paperLock, 1);
      EXPECT_EQ(sub.acrossFirst + sub.topToBottom + sub.leftToRight, 3);
    }
  }
  // The document start and the first page: the duplicate order forces long-edge duplex
  // once a duplex sheet was set up.
  dm_.bookletMode = SORTMODE_DUPLICATE;
  dm_.binIndex = kUpperBin;
  dm_.dm.dmDuplex = 3;
  Start();
  EXPECT_EQ(layout_.selection.duplex, 3);
  InitSubPages(&ctx_);
  EXPECT_EQ(layout_.selection.duplex, 2);
  EXPECT_EQ(layout_.nupCount, 2);
}

TEST_F(LayoutTest, SelectionOfTheSheet) {
  dm_.trayIndex = 1;
  dm_.binIndex = kStaplerBin;
  dm_.dm.dmPaperLength = 2794;
  dm_.dm.dmPaperWidth = -1;
  dm_.dm.dmDuplex = 2;
  StartNup(4);
  const PageSelection& s = layout_.selection;
  EXPECT_EQ(s.paperId, kLetterId);
  EXPECT_EQ(s.paperIndex, kLetter);
  EXPECT_EQ(s.paperLength, 2794);
  EXPECT_EQ(s.paperWidth, 1);  // unknown becomes 1
  EXPECT_EQ(s.orientation, DMORIENT_PORTRAIT);
  EXPECT_EQ(s.duplex, 2);
  EXPECT_EQ(s.traySelect, 4);
  EXPECT_EQ(s.binSelect, 3);
  EXPECT_EQ(s.paperFeed, 0);
  EXPECT_EQ(s.paperSelect[0], 0);
}

TEST_F(LayoutTest, ScaledMapping) {
  StartNup(4);
  GoTo(0);
  // Translation of cell 0: the printable offset inside the sub-page.
  EXPECT_EQ(layout_.translateX, 59);
  EXPECT_EQ(layout_.translateY, 77);
  EXPECT_EQ(ScaleNupWd(&ctx_, 1000), 480);
  EXPECT_EQ(ScaleNupHt(&ctx_, -1000), -480);
  const LONG x[4] = {539, -421, -421, 539}, y[4] = {557, 557, -403, -403};
  for (LONG q = 0; q < 4; ++q) {
    EXPECT_EQ(ScaleNupPosX(&ctx_, 1000, q), x[q]) << q;
    EXPECT_EQ(ScaleNupPosY(&ctx_, 1000, q), y[q]) << q;
  }
  // Objects side by side still meet after scaling.
  LONG sum = 0;
  for (LONG i = 0; i < 10; ++i) sum += CalScaledWd(&ctx_, i, 1);
  EXPECT_EQ(sum, CalScaledWd(&ctx_, 0, 10));
  EXPECT_EQ(sum, 4);
  EXPECT_EQ(ScaleNupWd(&ctx_, 1), 0);
  EXPECT_EQ(CalScaledHt(&ctx_, 2, 3), 2);  // 5 x 0.48 less 2 x 0.48
  // Without the translation bit there is no translation; without scaling no mapping.
  dm_.dmFlags = kScaling;
  GoTo(3);
  EXPECT_EQ(layout_.translateX, 0);
  EXPECT_EQ(ScaleNupPosX(&ctx_, 1000, 0), 480);
  dm_.dmFlags = 0;
  ExpectUnmapped();
  // Extreme values saturate.
  dm_.dmFlags = kScaling;
  layout_.scaling.xScale = 0x7FFFFFFF;
  layout_.denominator = 1;
  EXPECT_EQ(ScaleNupWd(&ctx_, 0x7FFFFFFF), 0x7FFFFFFF);
  EXPECT_EQ(ScaleNupPosX(&ctx_, -0x7FFFFFFF, 1), 0x7FFFFFFF);
}

TEST_F(LayoutTest, ClipOfTheSubPage) {
  // Reduced pages need no clip.
  StartNup(4);
  RECTL clip{};
  EXPECT_FALSE(AdjustClippingForNUP(&ctx_, &clip, nullptr));
  // An enlarged page is clipped to its sub-page.
  dm_.dmFlags |= kZoom;
  dm_.zoomPercent = 200;
  StartNup(1);
  ASSERT_TRUE(AdjustClippingForNUP(&ctx_, &clip, nullptr));
  EXPECT_EQ(clip.left, 0);
  EXPECT_EQ(clip.top, 0);
  EXPECT_EQ(clip.right, 2940);
  EXPECT_EQ(clip.bottom, 3840);
  const RECTL in = {1000, 1000, 5000, 2000};
  ASSERT_TRUE(AdjustClippingForNUP(&ctx_, &clip, &in));
  EXPECT_EQ(clip.right, 2940);
  EXPECT_EQ(clip.bottom, 2000);
  const RECTL outside = {3000, 0, 4000, 100};
  ASSERT_TRUE(AdjustClippingForNUP(&ctx_, &clip, &outside));
  EXPECT_EQ(clip.left | clip.top | clip.right | clip.bottom, 0);
  // A page drawn in the other orientation than the sheet's swaps the sides.
  dm_.dm.dmOrientation = DMORIENT_LANDSCAPE;
  ASSERT_TRUE(AdjustClippingForNUP(&ctx_, &clip, nullptr));
  EXPECT_EQ(clip.right, 3840);
  EXPECT_EQ(clip.bottom, 2940);
  EXPECT_FALSE(AdjustClippingForNUP(&ctx_, nullptr, nullptr));
}

TEST_F(LayoutTest, IntersectRectangles) {
  struct {
    RECTL a, b, out;
    BOOL nonEmpty;
  } cases[] = {
      {{0, 0, 10, 10}, {10, 0, 20, 10}, {10, 0, 10, 10}, TRUE},  // touching at an edge
      {{0, 0, 10, 10}, {0, 10, 10, 20}, {0, 10, 10, 10}, TRUE},
      {{0, 0, 10, 10}, {11, 0, 20, 10}, {0, 0, 0, 0}, FALSE},    // disjoint
      {{5, 5, 6, 6}, {0, 0, 10, 10}, {5, 5, 6, 6}, TRUE},        // contained
      {{0, 0, 10, 10}, {5, -5, 15, 5}, {5, 0, 10, 5}, TRUE},
  };
  for (auto& c : cases) {
    RECTL out = {9, 9, 9, 9};
    EXPECT_EQ(ISectRect(&out, &c.a, &c.b), c.nonEmpty);
    EXPECT_EQ(memcmp(&out, &c.out, sizeof out), 0) << out.left << "," << out.top << "," << out.right << ","
                                                     << out.bottom;
  }
}

TEST_F(LayoutTest, DirectionsOfARotatedSubPage) {
  StartNup(4, DMORIENT_LANDSCAPE);
  ASSERT_EQ(layout_.rotated, 1);
  struct {
    LONG code;
    POINTL in, out;
  } cases[] = {
      {1, {7, 7}, {0, 1}},   {0, {5, 0}, {0, 5}},  {0, {0, 5}, {-5, 0}},  {0, {3, -4}, {3, 4}},
      {0, {3, 4}, {-3, 4}},  {0, {-3, -4}, {3, -4}}, {2, {-6, 0}, {0, -6}}, {0, {0, 0}, {0, 0}},
  };
  for (auto& c : cases) {
    POINTL v = c.in;
    EXPECT_TRUE(SetNupTextDirection(&ctx_, c.code, &v));
    EXPECT_EQ(v, c.out) << c.code << " " << c.in;
  }
  EXPECT_TRUE(SetNupPrintDirection(&ctx_, 90, FALSE));
  EXPECT_TRUE(SetNupPrintDirection(&ctx_, 0, TRUE));
  ASSERT_EQ(written_.size(), 2u);
  EXPECT_FALSE(written_[0].hpgl);
  EXPECT_EQ(written_[0].angle, 90);
  EXPECT_TRUE(written_[1].hpgl);
  EXPECT_EQ(written_[1].angle, 0);
  // A context without its writers cannot turn the direction.
  ctx_.WritePrintDirection = nullptr;
  EXPECT_FALSE(SetNupPrintDirection(&ctx_, 90, FALSE));

  // Not rotated: nothing turns and nothing is written.
  written_.clear();
  StartNup(4);
  POINTL v = {3, 4};
  EXPECT_FALSE(SetNupTextDirection(&ctx_, 1, &v));
  EXPECT_EQ(v, (POINTL{3, 4}));
  EXPECT_TRUE(SetNupPrintDirection(&ctx_, 90, TRUE));
  EXPECT_TRUE(written_.empty());
}

TEST_F(LayoutTest, PaperFormats) {
  struct {
    const char* what;
    LONG index;
    WORD id;
    SHORT orientation;
    WORD customWidth, customLength;
    PAPERFORMAT f;  // pixel sizes not compared
  } cases[] = {
      {"Letter", kLetter, 0, 1, 0, 0, {6120, 7920, 5880, 7680, 120, 120, 0, 0}},
      {"Letter landscape", kLetter, 0, 2, 0, 0, {7920, 6120, 7680, 5880, 120, 120, 0, 0}},
      {"A4 by its id", 0, kA4Id, 1, 0, 0, {5950, 8420, 5710, 8180, 120, 120, 0, 0}},
      {"A4's own landscape area", 0, kA4Id, 2, 0, 0, {8420, 5950, 8170, 5700, 125, 120, 0, 0}},
      {"custom", kCustom, 0, 1, 5000, 9000, {5000, 9000, 4760, 8720, 100, 120, 0, 0}},
      {"custom given wide", 0, kCustomId, 1, 9000, 5000, {5000, 9000, 4760, 8720, 100, 120, 0, 0}},
      {"custom landscape", kCustom, 0, 2, 5000, 9000, {9000, 5000, 8720, 4760, 120, 100, 0, 0}},
      // A custom size of 0 takes the configuration's custom paper, shorter side first.
      {"custom of size 0", kCustom, 0, 1, 0, 0, {6120, 7920, 5880, 7640, 100, 120, 0, 0}},
      {"custom of size 0 landscape", kCustom, 0, 2, 0, 0, {7920, 6120, 7640, 5880, 120, 100, 0, 0}},
      {"custom with no length", kCustom, 0, 1, 5000, 0, {5000, 7920, 4760, 7640, 100, 120, 0, 0}},
  };
  for (auto& c : cases) {
    dm_.customWidth = c.customWidth;
    dm_.customLength = c.customLength;
    PAPERFORMAT f{};
    ASSERT_TRUE(GetPaperFormat(SettingsLayoutReaders(), &dm_, &f, c.index, c.id, c.orientation)) << c.what;
    EXPECT_EQ(memcmp(&f, &c.f, 6 * sizeof(LONG)), 0)
        << c.what << ": " << f.paperWidth << " " << f.paperHeight << " " << f.printableWidth << " "
        << f.printableHeight << " " << f.leftMargin << " " << f.topMargin;
    EXPECT_GT(f.pixelWidth, 0) << c.what;
  }
  PAPERFORMAT f{};
  ASSERT_TRUE(GetPaperFormat(SettingsLayoutReaders(), &dm_, &f, kLetter, 0, 1));
  EXPECT_EQ(f.pixelWidth, 5880);  // at the configuration's 720 dpi
  EXPECT_EQ(f.pixelHeight, 7680);
  PAPERFORMAT untouched;
  memset(&untouched, 0x33, sizeof untouched);
  f = untouched;
  EXPECT_FALSE(GetPaperFormat(SettingsLayoutReaders(), &dm_, &f, 9, 0, 1));
  EXPECT_EQ(memcmp(&f, &untouched, sizeof f), 0);
  EXPECT_FALSE(GetPaperFormat(nullptr, &dm_, &f, 0, 0, 1));
  dm_.customWidth = dm_.customLength = 0;
  EXPECT_FALSE(GetCustPaperFormat(SettingsLayoutReaders(), &dm_, &f, 1));
  RotatePaperFormat(&f);
  EXPECT_EQ(memcmp(&f, &untouched, sizeof f), 0);  // every pair swapped with its own kind
}

TEST_F(LayoutTest, CurrentPaperIndex) {
  struct {
    SHORT id;
    WORD stored;
    LONG index;
  } cases[] = {{kA4Id, kA4, kA4}, {kA4Id, kLetter, kA4}, {kA4Id, 50, kA4}, {4242, kA3, 0}, {kCustomId, 0, kCustom}};
  for (auto& c : cases) {
    dm_.dm.dmPaperSize = c.id;
    dm_.paperIndex = c.stored;
    EXPECT_EQ(ValidateCurrPaperIndex(SettingsLayoutReaders(), &dm_), c.index) << c.id << "/" << c.stored;
  }
}

// Margins or cells that leave no room, a scale that would be 0, a paper of no size:
// layout processing is switched off and nothing divides by 0.
TEST_F(LayoutTest, NoRoomSwitchesTheLayoutOff) {
  struct {
    const char* what;
    BYTE n;
    SHORT left, right, gap;
  } cases[] = {
      {"margins wider than the sheet", 4, 3000, 3000, 0},
      {"gaps wider than the sheet", 16, 0, 0, 2000},
      {"cells of 5 dots: a scale of 0", 16, 2930, 2930, 0},
      {"margins of exactly the printable width", 2, 3840, 3840, 0},
  };
  for (auto& c : cases) {
    SetMargins(c.left, c.right, 0, 0, c.gap);
    StartNup(c.n);
    EXPECT_EQ(layout_.nupCount, -1) << c.what;
    ExpectUnmapped();
  }
}

TEST_F(LayoutTest, CustomPaperOfNoSize) {
  dm_.dm.dmPaperSize = kCustomId;
  dm_.customWidth = dm_.customLength = 0;
  StartNup(4);
  ASSERT_EQ(layout_.nupCount, 4);
  EXPECT_EQ(layout_.sheet.paperWidth, 6120);
  EXPECT_EQ(layout_.subPageHeight, 3820);
  EXPECT_EQ(layout_.scaling.xScale, 480);
}

// Readers that answer a paper of no size: nothing to lay out on.
BOOL ZeroDimensions(DriverDevmode*, LONG, LONG* w, LONG* l, LONG* iw, LONG* il, LONG* left, LONG* top, SHORT) {
  *w = *l = *iw = *il = *left = *top = 0;
  return TRUE;
}

TEST_F(LayoutTest, PaperOfNoSizeFromTheConfiguration) {
  LayoutReaders readers = *SettingsLayoutReaders();
  readers.GetPaperDimensionsEx = ZeroDimensions;
  ctx_.readers = &readers;
  for (BYTE n : {1, 4}) {
    dm_.dmFlags = kScaling | (n == 1 ? kZoom : 0);
    dm_.zoomPercent = 50;
    StartNup(n);
    EXPECT_EQ(layout_.nupCount, -1) << int(n);
    ExpectUnmapped();
  }
  // A sheet format that cannot be read at all.
  readers.GetPaperDimensionsEx = [](DriverDevmode*, LONG, LONG*, LONG*, LONG*, LONG*, LONG*, LONG*, SHORT) -> BOOL {
    return FALSE;
  };
  StartNup(4);
  EXPECT_EQ(layout_.nupCount, -1);
}

}  // namespace
