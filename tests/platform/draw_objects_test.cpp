// The engine's drawing objects as a driver reads them: path records with their sub-path
// and Bezier flags, bounds, clip rectangles in every order and chunk size, the clip as a
// path, brush realisation through the driver, transforms; none left behind.
#include <plat/win32.h>
#include <plat/winddi.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

POINTFIX F(LONG x, LONG y) { return {LTOFX(x), LTOFX(y)}; }

struct Record {
  FLONG flags;
  std::vector<std::pair<LONG, LONG>> points;  // whole units
  bool operator==(const Record&) const = default;
};

std::vector<Record> Records(PATHOBJ* po) {
  std::vector<Record> out;
  PATHOBJ_vEnumStart(po);
  PATHDATA pd;
  BOOL more;
  int guard = 0;
  do {
    more = PATHOBJ_bEnum(po, &pd);
    if (pd.count == 0) break;
    Record r{pd.flags, {}};
    for (ULONG i = 0; i < pd.count; ++i) r.points.emplace_back(pd.pptfx[i].x / 16, pd.pptfx[i].y / 16);
    out.push_back(r);
  } while (more && ++guard < 1000);
  return out;
}

class DrawObjects : public testing::Test {
 protected:
  void SetUp() override { before_ = PlatEngDrawObjectsOutstanding(); }
  void TearDown() override { EXPECT_EQ(PlatEngDrawObjectsOutstanding(), before_); }
  DWORD before_ = 0;
};

constexpr FLONG kBegin = PD_BEGINSUBPATH | PD_RESETSTYLE;

TEST_F(DrawObjects, PathRecordsCarryTheirSubPathFlags) {
  PATHOBJ* po = PlatEngCreatePath();
  ASSERT_NE(po, nullptr);
  // A closed triangle, then an open figure of a line and a curve.
  PlatEngPathMoveTo(po, F(10, 10));
  const POINTFIX tri[2] = {F(50, 10), F(30, 40)};
  PlatEngPathPolyLineTo(po, tri, 2);
  PlatEngPathCloseFigure(po);
  PlatEngPathMoveTo(po, F(100, 100));
  PlatEngPathLineTo(po, F(110, 100));
  PlatEngPathBezierTo(po, F(120, 100), F(130, 110), F(130, 120));
  const std::vector<Record> want = {
      {kBegin | PD_ENDSUBPATH | PD_CLOSEFIGURE, {{10, 10}, {50, 10}, {30, 40}}},
      {kBegin, {{100, 100}, {110, 100}}},
      {PD_BEZIERS | PD_ENDSUBPATH, {{120, 100}, {130, 110}, {130, 120}}},
  };
  EXPECT_EQ(Records(po), want);
  EXPECT_EQ(po->fl, ULONG(PO_BEZIERS));
  EXPECT_EQ(po->cCurves, 4u);  // three lines and one curve
  // Enumeration starts over.
  EXPECT_EQ(Records(po), want);
  EngDeletePath(po);
}

TEST_F(DrawObjects, FigureBeginningWithACurveCarriesItsStartPoint) {
  PATHOBJ* po = PlatEngCreatePath();
  PlatEngPathMoveTo(po, F(0, 0));
  PlatEngPathBezierTo(po, F(1, 2), F(3, 4), F(5, 6));
  PlatEngPathCloseFigure(po);
  // After a close the next segment starts a new figure at the closed one's start.
  PlatEngPathLineTo(po, F(9, 9));
  const std::vector<Record> want = {
      {kBegin | PD_BEZIERS | PD_ENDSUBPATH | PD_CLOSEFIGURE, {{0, 0}, {1, 2}, {3, 4}, {5, 6}}},
      {kBegin | PD_ENDSUBPATH, {{0, 0}, {9, 9}}},
  };
  EXPECT_EQ(Records(po), want);
  EngDeletePath(po);
}

TEST_F(DrawObjects, LongRunsAreSplitIntoContinuingRecords) {
  PATHOBJ* po = PlatEngCreatePath();
  PlatEngPathMoveTo(po, F(0, 0));
  for (LONG i = 1; i <= 6; ++i) PlatEngPathLineTo(po, F(i, 0));
  for (int i = 0; i < 3; ++i) PlatEngPathBezierTo(po, F(i, 1), F(i, 2), F(i, 3));
  ASSERT_TRUE(PlatEngPathSetRecordLimit(po, 4));
  const std::vector<Record> want = {
      {kBegin, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
      {0, {{4, 0}, {5, 0}, {6, 0}}},
      {PD_BEZIERS, {{0, 1}, {0, 2}, {0, 3}}},  // whole curves only
      {PD_BEZIERS, {{1, 1}, {1, 2}, {1, 3}}},
      {PD_BEZIERS | PD_ENDSUBPATH, {{2, 1}, {2, 2}, {2, 3}}},
  };
  EXPECT_EQ(Records(po), want);
  EngDeletePath(po);
}

TEST_F(DrawObjects, EmptyFiguresAndPathsGiveNoRecords) {
  PATHOBJ* po = PlatEngCreatePath();
  PATHDATA pd{1, 1, nullptr};
  PATHOBJ_vEnumStart(po);
  EXPECT_FALSE(PATHOBJ_bEnum(po, &pd));
  EXPECT_EQ(pd.count, 0u);
  RECTFX b{1, 1, 1, 1};
  PATHOBJ_vGetBounds(po, &b);
  EXPECT_EQ(b.xLeft | b.yTop | b.xRight | b.yBottom, 0);
  // A MoveTo replaced by another, and a MoveTo alone at the end, draw nothing.
  PlatEngPathMoveTo(po, F(-500, -500));
  PlatEngPathMoveTo(po, F(1, 1));
  PlatEngPathLineTo(po, F(2, 3));
  PlatEngPathMoveTo(po, F(900, 900));
  EXPECT_EQ(Records(po), (std::vector<Record>{{kBegin | PD_ENDSUBPATH, {{1, 1}, {2, 3}}}}));
  PATHOBJ_vGetBounds(po, &b);
  EXPECT_EQ(b.xLeft, LTOFX(1));
  EXPECT_EQ(b.yTop, LTOFX(1));
  EXPECT_EQ(b.xRight, LTOFX(2));
  EXPECT_EQ(b.yBottom, LTOFX(3));
  EXPECT_FALSE(PlatEngPathLineTo(nullptr, F(0, 0)));
  EngDeletePath(po);
}

TEST_F(DrawObjects, BoundsIncludeControlPointsAndFractions) {
  PATHOBJ* po = PlatEngCreatePath();
  PlatEngPathMoveTo(po, {-24, 8});  // -1.5, 0.5
  PlatEngPathBezierTo(po, F(0, -100), F(40, 200), {1001, 9});
  RECTFX b;
  PATHOBJ_vGetBounds(po, &b);
  EXPECT_EQ(b.xLeft, -24);
  EXPECT_EQ(b.yTop, LTOFX(-100));
  EXPECT_EQ(b.xRight, 1001);
  EXPECT_EQ(b.yBottom, LTOFX(200));
  EngDeletePath(po);
}

struct ClipDeleter {
  void operator()(CLIPOBJ* c) const { PlatEngDeleteClip(c); }
};
using ClipPtr = std::unique_ptr<CLIPOBJ, ClipDeleter>;

// A 2 x 2 grid of rectangles given out of order, and a fifth below.
const RECTL kGrid[] = {{50, 0, 100, 10}, {0, 20, 50, 30}, {0, 0, 50, 10}, {50, 20, 100, 30}, {0, 40, 10, 50}};

std::vector<LONG> Lefts(CLIPOBJ* co, ULONG chunk) {
  // An ENUMRECTS of room for `chunk` rectangles.
  std::vector<ULONG> buf(1 + 4 * chunk);
  std::vector<LONG> out;
  BOOL more;
  int guard = 0;
  do {
    more = CLIPOBJ_bEnum(co, ULONG(buf.size() * sizeof(ULONG)), buf.data());
    auto* er = reinterpret_cast<ENUMRECTS*>(buf.data());
    EXPECT_LE(er->c, chunk);
    for (ULONG i = 0; i < er->c; ++i) out.push_back(er->arcl[i].left * 1000 + er->arcl[i].top);
  } while (more && ++guard < 100);
  return out;
}

TEST_F(DrawObjects, ClipRectanglesInEveryDirectionAndChunk) {
  ClipPtr co(PlatEngCreateClip(kGrid, 5, nullptr));
  ASSERT_TRUE(co);
  EXPECT_EQ(co->iDComplexity, DC_COMPLEX);
  EXPECT_EQ(co->iFComplexity, FC_COMPLEX);
  EXPECT_EQ(co->rclBounds.left, 0);
  EXPECT_EQ(co->rclBounds.bottom, 50);
  EXPECT_EQ(co->rclBounds.right, 100);
  // left * 1000 + top of each rectangle, in order.
  struct Case {
    ULONG direction;
    std::vector<LONG> order;
  } cases[] = {
      {CD_RIGHTDOWN, {0, 50000, 20, 50020, 40}},
      {CD_ANY, {0, 50000, 20, 50020, 40}},
      {CD_LEFTDOWN, {50000, 0, 50020, 20, 40}},
      {CD_RIGHTUP, {40, 20, 50020, 0, 50000}},
      {CD_LEFTUP, {40, 50020, 20, 50000, 0}},
  };
  for (const Case& c : cases) {
    for (ULONG chunk : {1u, 2u, 5u, 8u}) {
      SCOPED_TRACE(testing::Message() << "direction " << c.direction << " chunk " << chunk);
      EXPECT_EQ(CLIPOBJ_cEnumStart(co.get(), FALSE, CT_RECTANGLES, c.direction, 10), 5u);
      EXPECT_EQ(Lefts(co.get(), chunk), c.order);
    }
  }
  // No limit, or too many for it, answers 0xFFFFFFFF; an unknown direction is refused.
  EXPECT_EQ(CLIPOBJ_cEnumStart(co.get(), TRUE, CT_RECTANGLES, CD_ANY, 0), 0xFFFFFFFFu);
  EXPECT_EQ(CLIPOBJ_cEnumStart(co.get(), TRUE, CT_RECTANGLES, CD_ANY, 4), 0xFFFFFFFFu);
  EXPECT_EQ(CLIPOBJ_cEnumStart(co.get(), TRUE, CT_RECTANGLES, 9, 10), 0xFFFFFFFFu);
  // A buffer without room for one rectangle gets none and ends the enumeration.
  ULONG tiny[2] = {7, 7};
  CLIPOBJ_cEnumStart(co.get(), FALSE, CT_RECTANGLES, CD_ANY, 0);
  EXPECT_TRUE(CLIPOBJ_bEnum(co.get(), sizeof(ULONG), tiny));
  EXPECT_EQ(tiny[0], 0u);
}

TEST_F(DrawObjects, ClipComplexityByRectangleCount) {
  const RECTL one = {5, 6, 7, 8}, empty = {5, 5, 5, 9};
  ClipPtr trivial(PlatEngCreateClip(nullptr, 0, &one));
  EXPECT_EQ(trivial->iDComplexity, DC_TRIVIAL);
  EXPECT_EQ(trivial->rclBounds.right, 7);
  ClipPtr rect(PlatEngCreateClip(&one, 1, nullptr));
  EXPECT_EQ(rect->iDComplexity, DC_RECT);
  EXPECT_EQ(rect->iFComplexity, FC_RECT);
  EXPECT_NE(rect->iUniq, trivial->iUniq);
  ClipPtr four(PlatEngCreateClip(kGrid, 4, nullptr));
  EXPECT_EQ(four->iFComplexity, FC_RECT4);
  // Only empty rectangles: a clip that lets nothing through.
  ClipPtr none(PlatEngCreateClip(&empty, 1, nullptr));
  EXPECT_EQ(none->iDComplexity, DC_RECT);
  EXPECT_EQ(none->rclBounds.right - none->rclBounds.left, 0);
  EXPECT_EQ(PlatEngCreateClip(nullptr, 2, nullptr), nullptr);
}

TEST_F(DrawObjects, ClipAsAPathHasOneClosedFigurePerRectangle) {
  ClipPtr co(PlatEngCreateClip(kGrid, 2, nullptr));
  PATHOBJ* po = CLIPOBJ_ppoGetPath(co.get());
  ASSERT_NE(po, nullptr);
  const FLONG whole = kBegin | PD_ENDSUBPATH | PD_CLOSEFIGURE;
  const std::vector<Record> want = {
      {whole, {{50, 0}, {100, 0}, {100, 10}, {50, 10}}},
      {whole, {{0, 20}, {50, 20}, {50, 30}, {0, 30}}},
  };
  EXPECT_EQ(Records(po), want);
  EngDeletePath(po);
}

// A driver's realiser: it records what it was given and realises hatches only.
struct Realiser {
  static inline int calls = 0;
  static inline ULONG hatch = 0;
  static BOOL Realize(BRUSHOBJ* bo, SURFOBJ*, SURFOBJ* pattern, SURFOBJ*, XLATEOBJ*, ULONG iHatch) {
    ++calls;
    hatch = iHatch;
    if (!pattern || iHatch == HS_DIAGCROSS) return FALSE;
    auto* r = static_cast<ULONG*>(BRUSHOBJ_pvAllocRbrush(bo, 8));
    if (!r) return FALSE;
    r[0] = 0xABCD;
    return TRUE;
  }
};

TEST_F(DrawObjects, BrushesAreRealisedOnceThroughTheDriver) {
  Realiser::calls = 0;
  SURFOBJ target{};
  BRUSHOBJ* solid = PlatEngCreateBrush(0xFF336699, HS_NONE, 0, &target, Realiser::Realize);
  ASSERT_NE(solid, nullptr);
  EXPECT_EQ(solid->iSolidColor, 0x336699u);  // the colour's 24 bits
  BRUSHOBJ* hatch = PlatEngCreateBrush(0, HS_CROSS, 0x0000FF, &target, Realiser::Realize);
  EXPECT_EQ(hatch->iSolidColor, 0xFFFFFFFFu);
  ULONG color = 0;
  EXPECT_EQ(PlatEngBrushHatch(hatch, &color), ULONG(HS_CROSS));
  EXPECT_EQ(color, 0xFFu);
  // Outside a realisation no memory is handed out.
  EXPECT_EQ(BRUSHOBJ_pvAllocRbrush(hatch, 8), nullptr);
  void* r = BRUSHOBJ_pvGetRbrush(hatch);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(*static_cast<ULONG*>(r), 0xABCDu);
  EXPECT_EQ(hatch->pvRbrush, r);
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(hatch), r);
  EXPECT_EQ(Realiser::calls, 1);
  EXPECT_EQ(Realiser::hatch, ULONG(HS_CROSS));
  // A realiser that refuses leaves the brush without one, and the memory freed.
  BRUSHOBJ* refused = PlatEngCreateBrush(0, HS_DIAGCROSS, 0, &target, Realiser::Realize);
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(refused), nullptr);
  EXPECT_EQ(refused->pvRbrush, nullptr);
  // No driver, no realisation.
  BRUSHOBJ* orphan = PlatEngCreateBrush(0, HS_CROSS, 0, nullptr, nullptr);
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(orphan), nullptr);
  EXPECT_EQ(PlatEngCreateBrush(0, 77, 0, nullptr, nullptr), nullptr);
  // A brush object the engine did not make is read by its members only.
  BRUSHOBJ own{0xFFFFFFFF, nullptr, 0};
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(&own), nullptr);
  EXPECT_EQ(BRUSHOBJ_pvAllocRbrush(&own, 8), nullptr);
  for (BRUSHOBJ* b : {solid, hatch, refused, orphan}) PlatEngDeleteBrush(b);
}

TEST_F(DrawObjects, TransformKindsAndPoints) {
  struct Case {
    XFORML m;
    ULONG kind;
  } cases[] = {
      {{1, 0, 0, 1, 0, 0}, GX_IDENTITY},
      {{1, 0, 0, 1, 5, 0}, GX_OFFSET},
      {{2, 0, 0, 3, 5, 0}, GX_SCALE},
      {{0, 1, -1, 0, 0, 0}, GX_GENERAL},
  };
  for (const Case& c : cases) {
    XFORMOBJ* xo = PlatEngCreateXform(&c.m);
    XFORML got{};
    EXPECT_EQ(XFORMOBJ_iGetXform(xo, &got), c.kind);
    EXPECT_EQ(got.eM22, c.m.eM22);
    PlatEngDeleteXform(xo);
  }
  EXPECT_EQ(XFORMOBJ_iGetXform(nullptr, nullptr), DDI_ERROR);

  const XFORML rotateScale = {0, 2, -2, 0, 10, 20};  // x' = -2y + 10, y' = 2x + 20
  XFORMOBJ* xo = PlatEngCreateXform(&rotateScale);
  POINTL pts[2] = {{1, 0}, {3, 4}};
  ASSERT_TRUE(XFORMOBJ_bApplyXform(xo, XF_LTOL, 2, pts, pts));
  EXPECT_EQ(pts[0].x, 10);
  EXPECT_EQ(pts[0].y, 22);
  EXPECT_EQ(pts[1].x, 2);
  EXPECT_EQ(pts[1].y, 26);
  ASSERT_TRUE(XFORMOBJ_bApplyXform(xo, XF_INV_LTOL, 2, pts, pts));
  EXPECT_EQ(pts[1].x, 3);
  EXPECT_EQ(pts[1].y, 4);
  POINTFIX fx;
  POINTL one = {1, 1};
  ASSERT_TRUE(XFORMOBJ_bApplyXform(xo, XF_LTOFX, 1, &one, &fx));
  EXPECT_EQ(fx.x, 8 * 16);
  EXPECT_EQ(fx.y, 22 * 16);
  POINTL back;
  ASSERT_TRUE(XFORMOBJ_bApplyXform(xo, XF_INV_FXTOL, 1, &fx, &back));
  EXPECT_EQ(back.x, 1);
  EXPECT_EQ(back.y, 1);
  // Results beyond 32 bits and unknown modes are refused.
  POINTL far = {0x7FFFFFFF, 0};
  EXPECT_FALSE(XFORMOBJ_bApplyXform(xo, XF_LTOL, 1, &far, &far));
  EXPECT_FALSE(XFORMOBJ_bApplyXform(xo, 9, 1, &one, &one));
  PlatEngDeleteXform(xo);
  const XFORML singular = {1, 1, 1, 1, 0, 0};
  xo = PlatEngCreateXform(&singular);
  EXPECT_FALSE(XFORMOBJ_bApplyXform(xo, XF_INV_LTOL, 1, &one, &one));
  PlatEngDeleteXform(xo);
}

TEST(DrawMix, RopPairs) {
  EXPECT_EQ(MAKE_MIX(R2_COPYPEN, R2_NOP), 0x0B0Du);
  EXPECT_EQ(MAKE_MIX(R2_WHITE, R2_BLACK), 0x0110u);
}

}  // namespace
