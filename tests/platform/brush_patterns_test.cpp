// The pattern surfaces a driver's DrvRealizeBrush is handed: the six hatch bitmaps with
// their two colours, and a caller's pattern brush as it was made.
#include <plat/win32.h>
#include <plat/winddi.h>

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

// What the realiser saw, read while the surface was still alive.
struct Seen {
  // Static because the realiser is a plain function with no context argument. Values stay from one
  // realisation to the next, so a test must trigger its own before reading them.
  static inline std::vector<BYTE> rows;
  static inline ULONG format = 0, hatch = 0, entries = 0;
  static inline LONG cx = 0, cy = 0;
  static inline USHORT flags = 0;
  static inline std::array<ULONG, 2> colors{};
  static inline SURFOBJ* pattern = nullptr;
  // A null pattern fails the realisation after clearing the rows and recording the pointer; the
  // other fields then keep their earlier values.
  static BOOL Realize(BRUSHOBJ* bo, SURFOBJ*, SURFOBJ* pattern, SURFOBJ*, XLATEOBJ* xlo, ULONG iHatch) {
    rows.clear();
    Seen::pattern = pattern;
    if (!pattern) return FALSE;
    hatch = iHatch;
    format = pattern->iBitmapFormat;
    cx = pattern->sizlBitmap.cx;
    cy = pattern->sizlBitmap.cy;
    flags = pattern->fjBitmap;
    // Keeps the first byte of each scan line, which is the whole line for a one-bit pattern 8
    // pixels wide. Stepping by lDelta reads from the top down even when the stride is negative.
    for (LONG y = 0; y < cy; ++y) rows.push_back(static_cast<BYTE*>(pattern->pvScan0)[y * pattern->lDelta]);
    entries = xlo && (xlo->flXlate & XO_TABLE) ? xlo->cEntries : 0;
    colors = {XLATEOBJ_iXlate(xlo, 0), XLATEOBJ_iXlate(xlo, 1)};
    // This allocation is what BRUSHOBJ_pvGetRbrush later returns, so its success makes that call
    // non-null.
    return BRUSHOBJ_pvAllocRbrush(bo, 4) != nullptr;
  }
};

// Compares the count of outstanding drawing objects around each test, so a brush or surface left
// undeleted fails it. The target surface is a zeroed placeholder that the realiser ignores.
class BrushPatterns : public testing::Test {
 protected:
  void SetUp() override { before_ = PlatEngDrawObjectsOutstanding(); }
  void TearDown() override { EXPECT_EQ(PlatEngDrawObjectsOutstanding(), before_); }
  DWORD before_ = 0;
  SURFOBJ target_{};
};

TEST_F(BrushPatterns, HatchBrushesGetTheirEightByEightBitmap) {
  struct Case {
    ULONG hatch;
    // One byte per row, the high bit being the leftmost pixel: HS_FDIAGONAL goes from 0x80 in the
    // top row to 0x01 in the bottom one, a line falling to the right.
    std::vector<BYTE> rows;
  } cases[] = {
      {HS_HORIZONTAL, {0, 0, 0, 0xFF, 0, 0, 0, 0}},
      {HS_VERTICAL, {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10}},
      {HS_FDIAGONAL, {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}},
      {HS_BDIAGONAL, {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}},
      {HS_CROSS, {0x10, 0x10, 0x10, 0xFF, 0x10, 0x10, 0x10, 0x10}},
      {HS_DIAGCROSS, {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hatch);
    BRUSHOBJ* bo = PlatEngCreateBrush(0, c.hatch, 0x123456, &target_, Seen::Realize);
    ASSERT_NE(bo, nullptr);
    // Brushes are realised on demand, so this call is what runs Seen::Realize; the checks on Seen
    // must come after it.
    ASSERT_NE(BRUSHOBJ_pvGetRbrush(bo), nullptr);
    EXPECT_EQ(Seen::hatch, c.hatch);
    EXPECT_EQ(Seen::format, ULONG(BMF_1BPP));
    EXPECT_EQ(Seen::cx, 8);
    EXPECT_EQ(Seen::cy, 8);
    EXPECT_TRUE(Seen::flags & BMF_TOPDOWN);
    EXPECT_EQ(Seen::rows, c.rows);
    EXPECT_EQ(Seen::entries, 2u);
    // Clear bits in the bitmap translate through index 0 and set bits through index 1.
    EXPECT_EQ(Seen::colors[0], 0xFFFFFFu);  // background
    EXPECT_EQ(Seen::colors[1], 0x123456u);  // the hatch line
    PlatEngDeleteBrush(bo);
  }
}

TEST_F(BrushPatterns, PatternBrushesHandOverTheCallersSurface) {
  HSURF h = reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{8, 2}, 0, BMF_1BPP, 0, nullptr));  // bottom-up
  SURFOBJ* so = EngLockSurface(h);
  ASSERT_NE(so, nullptr);
  static_cast<BYTE*>(so->pvScan0)[0] = 0xF0;
  // In a bottom-up bitmap pvScan0 still addresses the top row and lDelta is negative, so this
  // writes the second row from the top and the rows read back as 0xF0, 0x0F.
  static_cast<BYTE*>(so->pvScan0)[so->lDelta] = 0x0F;
  BRUSHOBJ* bo = PlatEngCreatePatternBrush(so, nullptr, &target_, Seen::Realize);
  ASSERT_NE(bo, nullptr);
  // This value marks a brush that has no solid colour and must be realised.
  EXPECT_EQ(bo->iSolidColor, 0xFFFFFFFFu);
  EXPECT_EQ(PlatEngBrushHatch(bo, nullptr), ULONG(HS_NONE));
  ASSERT_NE(BRUSHOBJ_pvGetRbrush(bo), nullptr);
  // Pointer equality shows that the realiser gets the caller's own surface, not a copy.
  EXPECT_EQ(Seen::pattern, so);
  EXPECT_EQ(Seen::rows, (std::vector<BYTE>{0xF0, 0x0F}));
  EXPECT_EQ(Seen::hatch, ULONG(HS_NONE));
  // The brush goes before the surface it refers to, and the surface is unlocked before it is
  // deleted.
  PlatEngDeleteBrush(bo);
  EXPECT_EQ(PlatEngCreatePatternBrush(nullptr, nullptr, &target_, Seen::Realize), nullptr);
  EngUnlockSurface(so);
  EXPECT_TRUE(EngDeleteSurface(h));
}

}  // namespace
