// The engine drawing what a driver handed back: the bitmap cairo makes of each shape,
// checked pixel by pixel on a page that a stand-in driver composes from the bitmaps it
// is handed (source, clip, ROP); which hook is asked, what a refusal gives, bands, and
// no object left behind.
#include <plat/winddi.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

POINTFIX F(double x, double y) { return {FIX(x * 16), FIX(y * 16)}; }

// The page the stand-in driver keeps: 0x00BBGGRR per pixel.
constexpr LONG kW = 64, kH = 48;
std::vector<ULONG> g_page;
ULONG& At(LONG x, LONG y) { return g_page[size_t(y) * kW + x]; }

struct Call {
  std::string hook;
  ROP4 rop4;
  ULONG format;
  RECTL target;
  BYTE complexity;
};
std::vector<Call> g_calls;
int g_accept = 1 << 30;  // how many more calls the driver takes

std::vector<RECTL> Rects(CLIPOBJ* co, const RECTL& target) {
  if (!co || co->iDComplexity == DC_TRIVIAL) return {target};
  if (co->iDComplexity == DC_RECT) return {co->rclBounds};
  std::vector<RECTL> out;
  CLIPOBJ_cEnumStart(co, FALSE, CT_RECTANGLES, CD_ANY, 0);
  struct {
    ULONG c;
    RECTL r[4];
  } e;
  BOOL more;
  do {
    more = CLIPOBJ_bEnum(co, sizeof e, reinterpret_cast<ULONG*>(&e));
    out.insert(out.end(), e.r, e.r + e.c);
  } while (more);
  return out;
}

ULONG SourcePixel(SURFOBJ* src, LONG x, LONG y) {
  const BYTE* row = static_cast<const BYTE*>(src->pvScan0) + y * src->lDelta;
  if (src->iBitmapFormat == BMF_1BPP) return (row[x / 8] & (0x80 >> (x % 8))) ? 0xFFFFFF : 0;
  return row[x * 3] | row[x * 3 + 1] << 8 | ULONG(row[x * 3 + 2]) << 16;
}

// D = rop3(S, D) bit by bit, no pattern.
ULONG Rop(BYTE rop3, ULONG s, ULONG d) {
  ULONG out = 0;
  for (int b = 0; b < 24; ++b) {
    const int sb = (s >> b) & 1, db = (d >> b) & 1;
    out |= ULONG((rop3 >> (sb * 2 + db)) & 1) << b;
  }
  return out;
}

BOOL Compose(const char* hook, SURFOBJ* src, CLIPOBJ* co, RECTL* target, POINTL* origin, ROP4 rop4) {
  g_calls.push_back({hook, rop4, src->iBitmapFormat, *target, co ? co->iDComplexity : BYTE(255)});
  EXPECT_EQ(src->iType, STYPE_BITMAP);
  EXPECT_EQ(src->sizlBitmap.cx, target->right - target->left);
  EXPECT_EQ(src->sizlBitmap.cy, target->bottom - target->top);
  if (g_accept-- <= 0) return FALSE;
  for (const RECTL& r : Rects(co, *target))
    for (LONG y = std::max(r.top, target->top); y < std::min(r.bottom, target->bottom); ++y)
      for (LONG x = std::max(r.left, target->left); x < std::min(r.right, target->right); ++x)
        At(x, y) = Rop(BYTE(rop4), SourcePixel(src, x - target->left + origin->x, y - target->top + origin->y),
                       At(x, y));
  return TRUE;
}

BOOL Copy(SURFOBJ*, SURFOBJ* src, CLIPOBJ* co, XLATEOBJ*, RECTL* target, POINTL* origin) {
  return Compose("copybits", src, co, target, origin, 0xCCCC);
}
BOOL Blt(SURFOBJ*, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* co, XLATEOBJ*, RECTL* target, POINTL* origin, POINTL*,
         BRUSHOBJ*, POINTL*, ROP4 rop4) {
  EXPECT_EQ(mask, nullptr);
  return Compose("bitblt", src, co, target, origin, rop4);
}

struct Deleter {
  void operator()(PATHOBJ* p) const { EngDeletePath(p); }
  void operator()(CLIPOBJ* c) const { PlatEngDeleteClip(c); }
  void operator()(BRUSHOBJ* b) const { PlatEngDeleteBrush(b); }
  void operator()(XFORMOBJ* x) const { PlatEngDeleteXform(x); }
};
template <class T>
using Own = std::unique_ptr<T, Deleter>;

class DrawBack : public testing::Test {
 protected:
  void SetUp() override {
    g_page.assign(size_t(kW) * kH, 0xFFFFFF);
    g_calls.clear();
    g_accept = 1 << 30;
    surface_.sizlBitmap = {kW, kH};
    surface_.iBitmapFormat = BMF_24BPP;
    surface_.iType = STYPE_DEVICE;
    hooks_ = {&surface_, HOOK_BITBLT | HOOK_COPYBITS, Blt, Copy, 1, 1, 3, 0};
  }
  void TearDown() override { EXPECT_EQ(PlatEngDrawObjectsOutstanding(), 0u); }

  static Own<PATHOBJ> Poly(std::initializer_list<POINTFIX> pts, bool close) {
    Own<PATHOBJ> p(PlatEngCreatePath());
    auto it = pts.begin();
    PlatEngPathMoveTo(p.get(), *it);
    for (++it; it != pts.end(); ++it) PlatEngPathLineTo(p.get(), *it);
    if (close) PlatEngPathCloseFigure(p.get());
    return p;
  }
  static Own<BRUSHOBJ> Solid(ULONG color) { return Own<BRUSHOBJ>(PlatEngCreateBrush(color, HS_NONE, 0, nullptr, nullptr)); }

  ULONG Fill(PATHOBJ* p, ULONG color, ULONG rop2 = R2_COPYPEN, CLIPOBJ* clip = nullptr, FLONG options = FP_ALTERNATEMODE) {
    auto b = Solid(color);
    return PlatEngDrawBackFillPath(&hooks_, p, clip, b.get(), MAKE_MIX(rop2, rop2), options);
  }
  ULONG Stroke(PATHOBJ* p, LINEATTRS* la, XFORMOBJ* xo = nullptr) {
    auto b = Solid(0);
    return PlatEngDrawBackStrokePath(&hooks_, p, nullptr, xo, b.get(), la, MAKE_MIX(R2_COPYPEN, R2_COPYPEN));
  }
  // A row of the page from x0 to x1 (exclusive): '#' black, '.' white, '?' anything else.
  static std::string Row(LONG y, LONG x0, LONG x1) {
    std::string s;
    for (LONG x = x0; x < x1; ++x) s += At(x, y) == 0 ? '#' : At(x, y) == 0xFFFFFF ? '.' : '?';
    return s;
  }
  static std::string Column(LONG x, LONG y0, LONG y1) {
    std::string s;
    for (LONG y = y0; y < y1; ++y) s += At(x, y) == 0 ? '#' : At(x, y) == 0xFFFFFF ? '.' : '?';
    return s;
  }

  SURFOBJ surface_{};
  PLATENG_BITMAPHOOKS hooks_{};
};

TEST_F(DrawBack, AFillMarksThePixelsInsideItsEdges) {
  auto square = Poly({F(10, 10), F(20, 10), F(20, 20), F(10, 20)}, true);
  ASSERT_EQ(Fill(square.get(), 0), ULONG(PLATENG_FB_DRAWN));
  EXPECT_EQ(Row(10, 8, 22), "..##########..");
  EXPECT_EQ(Row(19, 8, 22), "..##########..");
  EXPECT_EQ(Row(20, 8, 22), "..............");
  EXPECT_EQ(Row(9, 8, 22), "..............");
  // A copy goes to DrvCopyBits as a 24-bit bitmap; the clip is the square itself.
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].hook, "copybits");
  EXPECT_EQ(g_calls[0].format, ULONG(BMF_24BPP));
  EXPECT_EQ(g_calls[0].complexity, DC_RECT);

  // A triangle: its rows narrow; alternate and winding fills of a star differ in the middle.
  SetUp();
  auto tri = Poly({F(10, 10), F(30, 10), F(10, 30)}, true);
  ASSERT_EQ(Fill(tri.get(), 0), ULONG(PLATENG_FB_DRAWN));
  EXPECT_EQ(Row(10, 9, 31), ".####################.");
  EXPECT_EQ(Row(20, 9, 31), ".##########...........");
  EXPECT_EQ(g_calls[0].complexity, DC_COMPLEX);
  for (FLONG options : {FP_ALTERNATEMODE, FP_WINDINGMODE}) {
    SetUp();
    // Two overlapping squares drawn the same way round.
    Own<PATHOBJ> p(PlatEngCreatePath());
    PlatEngPathMoveTo(p.get(), F(10, 10));
    const POINTFIX a[] = {F(30, 10), F(30, 30), F(10, 30)};
    PlatEngPathPolyLineTo(p.get(), a, 3);
    PlatEngPathCloseFigure(p.get());
    PlatEngPathMoveTo(p.get(), F(20, 20));
    const POINTFIX b[] = {F(40, 20), F(40, 40), F(20, 40)};
    PlatEngPathPolyLineTo(p.get(), b, 3);
    PlatEngPathCloseFigure(p.get());
    ASSERT_EQ(Fill(p.get(), 0, R2_COPYPEN, nullptr, options), ULONG(PLATENG_FB_DRAWN));
    EXPECT_EQ(At(25, 25), options == FP_WINDINGMODE ? 0u : 0xFFFFFFu);
    EXPECT_EQ(At(15, 15), 0u);
    EXPECT_EQ(At(35, 35), 0u);
  }
}

TEST_F(DrawBack, CurvesAreDrawnAsCurves) {
  // A circle of radius 10 round (32, 24) from four quarter arcs.
  const double k = 10 * 0.5522847498;
  Own<PATHOBJ> p(PlatEngCreatePath());
  PlatEngPathMoveTo(p.get(), F(42, 24));
  PlatEngPathBezierTo(p.get(), F(42, 24 - k), F(32 + k, 14), F(32, 14));
  PlatEngPathBezierTo(p.get(), F(32 - k, 14), F(22, 24 - k), F(22, 24));
  PlatEngPathBezierTo(p.get(), F(22, 24 + k), F(32 - k, 34), F(32, 34));
  PlatEngPathBezierTo(p.get(), F(32 + k, 34), F(42, 24 + k), F(42, 24));
  PlatEngPathCloseFigure(p.get());
  ASSERT_EQ(Fill(p.get(), 0), ULONG(PLATENG_FB_DRAWN));
  EXPECT_EQ(Row(24, 21, 43), ".####################.");
  EXPECT_EQ(At(32, 15), 0u);
  EXPECT_EQ(At(23, 15), 0xFFFFFFu);  // the corner of the box stays white
  EXPECT_EQ(At(40, 32), 0xFFFFFFu);
}

TEST_F(DrawBack, StrokesTakeTheirWidthCapsAndTransform) {
  // A cosmetic line lights one row, the last pixel left out.
  auto line = Poly({F(2, 5), F(30, 5)}, false);
  LINEATTRS cosmetic{};
  cosmetic.elWidth.l = 1;
  ASSERT_EQ(Stroke(line.get(), &cosmetic), ULONG(PLATENG_FB_DRAWN));
  EXPECT_EQ(Row(5, 0, 32), "..############################..");
  EXPECT_EQ(Row(4, 0, 32), std::string(32, '.'));
  EXPECT_EQ(Row(6, 0, 32), std::string(32, '.'));

  // Geometric: the width in world units through the transform; butt, square and round caps.
  struct Case {
    FLOATL width, scale;
    ULONG cap;
    const char* row;     // row 20 from x 4 to 46
    const char* column;  // column 25 from row 15 to 26
  } cases[] = {
      {5, 1, ENDCAP_BUTT, "......##############################......", "...#####..."},
      {2.5f, 2, ENDCAP_BUTT, "......##############################......", "...#####..."},
      {5, 1, ENDCAP_SQUARE, "....###################################...", "...#####..."},
  };
  for (const Case& c : cases) {
    SetUp();
    auto wide = Poly({F(10, 20), F(40, 20)}, false);
    LINEATTRS la{};
    la.fl = LA_GEOMETRIC;
    la.elWidth.e = c.width;
    la.iEndCap = c.cap;
    la.iJoin = JOIN_MITER;
    la.eMiterLimit = 10;
    const XFORML m{c.scale, 0, 0, c.scale, 7, 9};  // the offset does not move a pen
    Own<XFORMOBJ> xo(PlatEngCreateXform(&m));
    ASSERT_EQ(Stroke(wide.get(), &la, xo.get()), ULONG(PLATENG_FB_DRAWN));
    EXPECT_EQ(Row(20, 4, 46), c.row) << c.width << " x " << c.scale << " cap " << c.cap;
    EXPECT_EQ(Column(25, 15, 26), c.column) << c.width << " x " << c.scale;
  }
}

TEST_F(DrawBack, StylesBecomeDashes) {
  struct Case {
    FLONG fl;
    std::vector<LONG> style;  // cosmetic: style units of 3 pixels here
    const char* row;
  } cases[] = {
      {0, {2, 2}, "######......######......"},
      {LA_STARTGAP, {2, 2}, "......######......######"},
      // An odd count runs through the array twice, dashes and gaps trading places.
      {0, {2, 1, 1}, "######...###......###..."},
      {LA_STARTGAP, {2, 1, 1}, "......###...######...###"},
      {0, {0, 0}, "########################"},  // no length: solid
      {LA_ALTERNATE, {}, "#.#.#.#.#.#.#.#.#.#.#.#."},
  };
  for (const Case& c : cases) {
    SetUp();
    auto line = Poly({F(0, 5), F(40, 5)}, false);
    std::vector<FLOAT_LONG> style(c.style.size());
    for (size_t i = 0; i < style.size(); ++i) style[i].l = c.style[i];
    LINEATTRS la{};
    la.fl = c.fl | (style.empty() ? 0 : LA_STYLED);
    la.elWidth.l = 1;
    la.cstyle = ULONG(style.size());
    la.pstyle = style.empty() ? nullptr : style.data();
    ASSERT_EQ(Stroke(line.get(), &la), ULONG(PLATENG_FB_DRAWN));
    EXPECT_EQ(Row(5, 0, 24), c.row) << "flags " << c.fl << ", " << c.style.size() << " entries";
  }
}

TEST_F(DrawBack, EveryMixCombinesThePenWithThePage) {
  const ULONG pen = 0x3366CC, page = 0x55AA0F;
  for (ULONG rop2 = R2_BLACK; rop2 <= R2_WHITE; ++rop2) {
    SetUp();
    std::fill(g_page.begin(), g_page.end(), page);
    auto square = Poly({F(10, 10), F(20, 10), F(20, 20), F(10, 20)}, true);
    const ULONG r = Fill(square.get(), pen, rop2);
    // What the mix makes of pen and page, bit by bit.
    ULONG want = 0;
    for (int b = 0; b < 24; ++b) want |= ULONG(((rop2 - 1) >> (((pen >> b) & 1) * 2 + ((page >> b) & 1))) & 1) << b;
    EXPECT_EQ(At(15, 15), want) << "ROP2 " << rop2;
    EXPECT_EQ(At(25, 15), page) << "ROP2 " << rop2;
    if (rop2 == R2_NOP) {
      EXPECT_EQ(r, ULONG(PLATENG_FB_EMPTY));
      EXPECT_TRUE(g_calls.empty());
      continue;
    }
    EXPECT_EQ(r, ULONG(PLATENG_FB_DRAWN)) << "ROP2 " << rop2;
    ASSERT_EQ(g_calls.size(), 1u);
    // Mixes that read the page can only be blitted; the others are copies.
    const bool copy = rop2 == R2_BLACK || rop2 == R2_WHITE || rop2 == R2_COPYPEN || rop2 == R2_NOTCOPYPEN;
    EXPECT_EQ(g_calls[0].hook, copy ? "copybits" : "bitblt") << "ROP2 " << rop2;
  }
}

TEST_F(DrawBack, OnlyPixelsInsideTheClipChange) {
  const RECTL rects[] = {{0, 0, 15, 48}, {25, 0, 64, 48}};
  Own<CLIPOBJ> clip(PlatEngCreateClip(rects, 2, nullptr));
  auto square = Poly({F(10, 10), F(30, 10), F(30, 20), F(10, 20)}, true);
  ASSERT_EQ(Fill(square.get(), 0, R2_COPYPEN, clip.get()), ULONG(PLATENG_FB_DRAWN));
  EXPECT_EQ(Row(15, 8, 32), "..#####..........#####..");
  // A clip that misses the drawing: nothing to do, and no call.
  SetUp();
  const RECTL away{40, 40, 50, 48};
  Own<CLIPOBJ> far(PlatEngCreateClip(&away, 1, nullptr));
  EXPECT_EQ(Fill(square.get(), 0, R2_COPYPEN, far.get()), ULONG(PLATENG_FB_EMPTY));
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(DrawBack, TallDrawingsGoInBands) {
  hooks_.maxBandBytes = kW * 4 * 8;  // 8 rows of the widest band
  auto square = Poly({F(4, 2), F(60, 2), F(60, 40), F(4, 40)}, true);
  ASSERT_EQ(Fill(square.get(), 0), ULONG(PLATENG_FB_DRAWN));
  EXPECT_GE(g_calls.size(), 4u);
  for (LONG y : {2, 9, 10, 25, 39}) EXPECT_EQ(Row(y, 3, 61), "." + std::string(56, '#') + ".") << y;
  EXPECT_EQ(Row(40, 3, 61), std::string(58, '.'));
  // The driver takes the first band and refuses the next: part of it is on the page.
  SetUp();
  hooks_.maxBandBytes = kW * 4 * 8;
  g_accept = 1;
  EXPECT_EQ(Fill(square.get(), 0), ULONG(PLATENG_FB_PARTIAL));
}

TEST_F(DrawBack, ARefusedBitmapIsNotDrawn) {
  auto square = Poly({F(10, 10), F(20, 10), F(20, 20), F(10, 20)}, true);
  g_accept = 0;
  EXPECT_EQ(Fill(square.get(), 0), ULONG(PLATENG_FB_REFUSED));
  // A copy is offered to DrvCopyBits, then to DrvBitBlt.
  ASSERT_EQ(g_calls.size(), 2u);
  EXPECT_EQ(g_calls[0].hook, "copybits");
  EXPECT_EQ(g_calls[1].hook, "bitblt");
  EXPECT_EQ(g_calls[1].rop4, 0xCCCCu);
  EXPECT_EQ(At(15, 15), 0xFFFFFFu);

  // Without the hooks on the surface, or with only DrvCopyBits for a mix that reads the page.
  SetUp();
  hooks_.hooks = 0;
  EXPECT_EQ(Fill(square.get(), 0), ULONG(PLATENG_FB_NOHOOK));
  hooks_.hooks = HOOK_COPYBITS;
  EXPECT_EQ(Fill(square.get(), 0, R2_XORPEN), ULONG(PLATENG_FB_NOHOOK));
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(DrawBack, WhatTheEngineCannotDrawIsSaid) {
  auto square = Poly({F(10, 10), F(20, 10), F(20, 20), F(10, 20)}, true);
  Own<BRUSHOBJ> hatch(PlatEngCreateBrush(0xFFFFFFFF, HS_CROSS, 0, nullptr, nullptr));
  EXPECT_EQ(PlatEngDrawBackFillPath(&hooks_, square.get(), nullptr, hatch.get(), MAKE_MIX(R2_COPYPEN, R2_COPYPEN), 0),
            ULONG(PLATENG_FB_BRUSH));
  auto black = Solid(0);
  for (MIX bad : {MIX(0), MIX(17)})
    EXPECT_EQ(PlatEngDrawBackFillPath(&hooks_, square.get(), nullptr, black.get(), bad, 0), ULONG(PLATENG_FB_PARAMETER));
  EXPECT_EQ(PlatEngDrawBackFillPath(&hooks_, nullptr, nullptr, black.get(), MAKE_MIX(R2_COPYPEN, R2_COPYPEN), 0),
            ULONG(PLATENG_FB_PARAMETER));
  // A path far beyond what the bitmap's coordinates reach.
  auto far = Poly({F(0, 0), F(6000000, 0), F(0, 10)}, true);
  EXPECT_EQ(Fill(far.get(), 0), ULONG(PLATENG_FB_PARAMETER));
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(DrawBack, RectanglesTakeThePatternRop) {
  auto brush = Solid(0);
  const RECTL r{10, 10, 20, 15};
  EXPECT_EQ(PlatEngDrawBackRect(&hooks_, nullptr, &r, brush.get(), 0xF0F0), ULONG(PLATENG_FB_DRAWN));
  EXPECT_EQ(Row(10, 9, 21), ".##########.");
  EXPECT_EQ(Row(15, 9, 21), "............");
  // PATINVERT (brush XOR page) inverts the black back to white: a blit with S XOR D.
  EXPECT_EQ(PlatEngDrawBackRect(&hooks_, nullptr, &r, brush.get(), 0x5A5A), ULONG(PLATENG_FB_DRAWN));
  EXPECT_EQ(g_calls.back().rop4, 0x6666u);
  EXPECT_EQ(Row(12, 9, 21), ".##########.");  // black XOR black is black
  auto white = Solid(0xFFFFFF);
  EXPECT_EQ(PlatEngDrawBackRect(&hooks_, nullptr, &r, white.get(), 0x5A5A), ULONG(PLATENG_FB_DRAWN));
  EXPECT_EQ(Row(12, 9, 21), "............");
  // A ROP that reads a source, or two different halves, is no pattern fill.
  for (ROP4 bad : {ROP4(0xCCCC), ROP4(0xAAF0)})
    EXPECT_EQ(PlatEngDrawBackRect(&hooks_, nullptr, &r, brush.get(), bad), ULONG(PLATENG_FB_PARAMETER)) << bad;
}

TEST_F(DrawBack, AOneBitSurfaceGetsAOneBitBitmap) {
  surface_.iBitmapFormat = BMF_1BPP;
  auto square = Poly({F(10, 10), F(20, 10), F(20, 20), F(10, 20)}, true);
  ASSERT_EQ(Fill(square.get(), 0x202020), ULONG(PLATENG_FB_DRAWN));  // dark: black
  EXPECT_EQ(g_calls[0].format, ULONG(BMF_1BPP));
  EXPECT_EQ(Row(15, 9, 21), ".##########.");
  auto inner = Poly({F(12, 12), F(18, 12), F(18, 18), F(12, 18)}, true);
  ASSERT_EQ(Fill(inner.get(), 0xE0E0E0), ULONG(PLATENG_FB_DRAWN));  // light: white
  EXPECT_EQ(Row(15, 9, 21), ".##......##.");
}

TEST_F(DrawBack, StrokeAndFillStrokesOverTheFill) {
  auto square = Poly({F(10, 10), F(30, 10), F(30, 30), F(10, 30)}, true);
  auto pen = Solid(0), fill = Solid(0x0000FF);
  LINEATTRS la{};
  la.elWidth.l = 1;
  ASSERT_EQ(PlatEngDrawBackStrokeAndFillPath(&hooks_, square.get(), nullptr, nullptr, pen.get(), &la, fill.get(),
                                             MAKE_MIX(R2_COPYPEN, R2_COPYPEN), FP_ALTERNATEMODE),
            ULONG(PLATENG_FB_DRAWN));
  EXPECT_EQ(At(10, 20), 0u);
  EXPECT_EQ(At(30, 20), 0u);  // the edge's pen reaches its last column
  EXPECT_EQ(At(20, 20), 0x0000FFu);
  EXPECT_EQ(At(31, 20), 0xFFFFFFu);
}

}  // namespace
