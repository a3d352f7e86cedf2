// Operations to engine calls, checked on the objects a recording hook set receives:
// coordinates in 28.4 device units, the path's records and their flags, the clip's
// complexity and rectangles, line attributes, brushes and mixes, and what is reported
// as not drawn.
#include <gtest/gtest.h>

#include <string>

#include "document.h"
#include "page_drawing.h"

// The engine types have no comparison of their own; found by argument lookup.
static bool operator==(POINTFIX a, POINTFIX b) { return a.x == b.x && a.y == b.y; }
static bool operator==(RECTL a, RECTL b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

namespace {

struct Record {
  std::string call;
  std::vector<PATHDATA> records;  // flags and counts
  std::vector<std::vector<POINTFIX>> points;
  int complexity = -1;
  RECTL bounds{};
  std::vector<RECTL> rects;
  LINEATTRS la{};
  std::vector<FLOAT_LONG> style;
  ULONG penColor = 0, fillColor = 0;
  MIX mix = 0;
  FLONG options = 0;
  RECTL target{};
  ROP4 rop4 = 0;
  FLOATL scale = 0;
  ULONG sourceFormat = 0;  // a blit of the engine's bitmap
};
std::vector<Record> g_calls;
BOOL g_result = TRUE;

void Path(PATHOBJ* po, Record* r) {
  PATHOBJ_vEnumStart(po);
  PATHDATA pd;
  BOOL more;
  do {
    more = PATHOBJ_bEnum(po, &pd);
    r->records.push_back(pd);
    r->points.emplace_back(pd.pptfx, pd.pptfx + pd.count);
  } while (more);
}
void Clip(CLIPOBJ* co, Record* r) {
  r->complexity = co ? co->iDComplexity : -1;
  r->bounds = co ? co->rclBounds : RECTL{};
  if (!co || co->iDComplexity != DC_COMPLEX) return;
  CLIPOBJ_cEnumStart(co, FALSE, CT_RECTANGLES, CD_RIGHTDOWN, 0);
  struct {
    ULONG c;
    RECTL r[8];
  } e;
  BOOL more;
  do {
    more = CLIPOBJ_bEnum(co, sizeof e, reinterpret_cast<ULONG*>(&e));
    r->rects.insert(r->rects.end(), e.r, e.r + e.c);
  } while (more);
}
void Lines(LINEATTRS* la, XFORMOBJ* xo, Record* r) {
  r->la = *la;
  r->style.assign(la->pstyle, la->pstyle + la->cstyle);
  XFORML m;
  XFORMOBJ_iGetXform(xo, &m);
  r->scale = m.eM22;
}
BOOL Stroke(SURFOBJ*, PATHOBJ* po, CLIPOBJ* co, XFORMOBJ* xo, BRUSHOBJ* bo, POINTL*, LINEATTRS* la, MIX mix) {
  Record r;
  r.call = "stroke";
  Path(po, &r), Clip(co, &r), Lines(la, xo, &r);
  r.penColor = bo->iSolidColor, r.mix = mix;
  g_calls.push_back(r);
  return g_result;
}
BOOL Fill(SURFOBJ*, PATHOBJ* po, CLIPOBJ* co, BRUSHOBJ* bo, POINTL*, MIX mix, FLONG options) {
  Record r;
  r.call = "fill";
  Path(po, &r), Clip(co, &r);
  r.fillColor = bo->iSolidColor, r.mix = mix, r.options = options;
  g_calls.push_back(r);
  return g_result;
}
BOOL StrokeAndFill(SURFOBJ*, PATHOBJ* po, CLIPOBJ* co, XFORMOBJ* xo, BRUSHOBJ* pen, LINEATTRS* la, BRUSHOBJ* fill,
                   POINTL*, MIX mix, FLONG options) {
  Record r;
  r.call = "strokeandfill";
  Path(po, &r), Clip(co, &r), Lines(la, xo, &r);
  r.penColor = pen->iSolidColor, r.fillColor = fill->iSolidColor, r.mix = mix, r.options = options;
  g_calls.push_back(r);
  return g_result;
}
BOOL Blt(SURFOBJ*, SURFOBJ* src, SURFOBJ*, CLIPOBJ* co, XLATEOBJ*, RECTL* target, POINTL*, POINTL*, BRUSHOBJ* bo,
         POINTL*, ROP4 rop4) {
  Record r;
  r.call = src ? "bitblt-bitmap" : "bitblt";
  Clip(co, &r);
  r.target = *target, r.rop4 = rop4;
  if (src)
    r.sourceFormat = src->iBitmapFormat;
  else
    r.fillColor = bo->iSolidColor;
  g_calls.push_back(r);
  return g_result;
}

class PageDrawing : public testing::Test {
 protected:
  void SetUp() override {
    g_calls.clear();
    g_result = TRUE;
    // 144 dpi: two pixels a point; a page of 8.5 x 11 inches with a printable area from
    // (10, 20) pixels.
    space_.scaleX = space_.scaleY = 2;
    space_.offsetX = 10, space_.offsetY = 20;
    space_.width = 1204, space_.height = 1544;
    hooks_.surfaceHooks = HOOK_BITBLT | HOOK_STROKEPATH | HOOK_FILLPATH | HOOK_STROKEANDFILLPATH;
    hooks_.graphicsCaps = GCAPS_BEZIERS | GCAPS_GEOMETRICWIDE | GCAPS_ALTERNATEFILL | GCAPS_WINDINGFILL;
    hooks_.strokePath = Stroke, hooks_.fillPath = Fill, hooks_.strokeAndFillPath = StrokeAndFill, hooks_.bitBlt = Blt;
    surface_.sizlBitmap = {space_.width, space_.height};
    surface_.iBitmapFormat = BMF_24BPP;
    hooks_.surface = &surface_;
  }
  void TearDown() override { EXPECT_EQ(PlatEngDrawObjectsOutstanding(), 0u); }
  // Draws one page of these operations.
  void Draw(const std::string& ops) {
    tools::Document doc;
    std::string error;
    ASSERT_TRUE(tools::ParseDocument(R"({"pages": [{"ops": [)" + ops + "]}]}", &doc, &error)) << error;
    outcome_ = {};
    ASSERT_TRUE(tools::DrawPage(doc.pages[0].ops, space_, hooks_, &outcome_, &error)) << error;
  }
  tools::DeviceSpace space_;
  SURFOBJ surface_{};
  tools::DrawHooks hooks_;
  tools::PageOutcome outcome_;
};

POINTFIX Fx(double x, double y) { return {FIX(x * 16), FIX(y * 16)}; }

TEST_F(PageDrawing, PointsBecomeDevicePixelsIn28Point4) {
  Draw(R"({"op": "polyline", "points": [[10, 20], [110.25, 20], [110.25, 70.5]], "closed": true})");
  ASSERT_EQ(g_calls.size(), 1u);
  const Record& r = g_calls[0];
  EXPECT_EQ(r.call, "stroke");
  ASSERT_EQ(r.records.size(), 1u);
  EXPECT_EQ(r.records[0].flags, ULONG(PD_BEGINSUBPATH | PD_RESETSTYLE | PD_ENDSUBPATH | PD_CLOSEFIGURE));
  // x 2 - 10, y 2 - 20: a point is two pixels from the printable area's corner.
  const std::vector<POINTFIX> want = {Fx(10, 20), Fx(210.5, 20), Fx(210.5, 121)};
  EXPECT_EQ(r.points[0], want);
  // The default pen: 1 point geometric, round, solid, black, copy-pen both ways.
  EXPECT_EQ(r.la.fl, ULONG(LA_GEOMETRIC));
  EXPECT_EQ(r.la.elWidth.e, 1.0f);
  EXPECT_EQ(r.scale, 2.0f);
  EXPECT_EQ(r.la.iEndCap, ULONG(ENDCAP_ROUND));
  EXPECT_EQ(r.la.cstyle, 0u);
  EXPECT_EQ(r.penColor, 0u);
  EXPECT_EQ(r.mix, MAKE_MIX(R2_COPYPEN, R2_COPYPEN));
  EXPECT_EQ(r.complexity, DC_TRIVIAL);
  EXPECT_EQ(outcome_.drawn, 1u);
}

TEST_F(PageDrawing, CurvesStayBeziersAndEllipsesAreFourArcs) {
  Draw(R"({"op": "bezier", "points": [[5, 10], [5, 20], [15, 20], [15, 10], [15, 0], [25, 0], [25, 10]]},
          {"op": "ellipse", "rect": [5, 10, 100, 50], "pen": "none", "brush": "#102030"})");
  ASSERT_EQ(g_calls.size(), 2u);
  ASSERT_EQ(g_calls[0].records.size(), 1u);
  EXPECT_EQ(g_calls[0].records[0].flags, ULONG(PD_BEGINSUBPATH | PD_RESETSTYLE | PD_ENDSUBPATH | PD_BEZIERS));
  EXPECT_EQ(g_calls[0].records[0].count, 7u);
  const Record& e = g_calls[1];
  EXPECT_EQ(e.call, "fill");
  EXPECT_EQ(e.records[0].flags, ULONG(PD_BEGINSUBPATH | PD_RESETSTYLE | PD_ENDSUBPATH | PD_CLOSEFIGURE | PD_BEZIERS));
  ASSERT_EQ(e.points[0].size(), 13u);
  EXPECT_EQ(e.points[0][0], Fx(200, 50));   // the right-hand point
  EXPECT_EQ(e.points[0][3], Fx(100, 0));    // the top
  EXPECT_EQ(e.points[0][6], Fx(0, 50));     // the left
  EXPECT_EQ(e.points[0][9], Fx(100, 100));  // the bottom
  EXPECT_EQ(e.fillColor, 0x302010u);
  EXPECT_EQ(e.options, FLONG(FP_ALTERNATEMODE));

  // A driver that does not take curves gets them as lines.
  g_calls.clear();
  hooks_.graphicsCaps &= ~GCAPS_BEZIERS;
  Draw(R"({"op": "ellipse", "rect": [5, 10, 100, 50]})");
  ASSERT_EQ(g_calls.size(), 1u);
  for (const PATHDATA& pd : g_calls[0].records) EXPECT_FALSE(pd.flags & PD_BEZIERS);
  EXPECT_GT(g_calls[0].points[0].size(), 20u);
}

TEST_F(PageDrawing, ClipComplexityAsTheEngineBuildsIt) {
  Draw(R"({"op": "line", "from": [100, 100], "to": [200, 100], "pen": {"width": 0}},
          {"op": "line", "from": [-100, 100], "to": [200, 100], "pen": {"width": 0}},
          {"op": "save"}, {"op": "clip-rect", "rect": [50, 50, 100, 100]},
          {"op": "line", "from": [60, 60], "to": [70, 70], "pen": {"width": 0}},
          {"op": "line", "from": [60, 60], "to": [300, 70], "pen": {"width": 0}},
          {"op": "restore"},
          {"op": "line", "from": [60, 60], "to": [300, 70], "pen": {"width": 0}},
          {"op": "clip-path", "path": {"op": "polygon", "points": [[50, 50], [150, 50], [150, 60], [100, 60],
                                                                   [100, 70], [50, 70]]}},
          {"op": "rectangle", "rect": [0, 0, 400, 400], "pen": "none", "brush": "#000000"},
          {"op": "line", "from": [500, 500], "to": [600, 600]})");
  ASSERT_EQ(g_calls.size(), 6u);
  EXPECT_EQ(g_calls[0].complexity, DC_TRIVIAL);  // inside the page
  EXPECT_EQ(g_calls[1].complexity, DC_RECT);     // past the page's left edge: the page
  EXPECT_EQ(g_calls[1].bounds, (RECTL{0, 179, 392, 182}));
  EXPECT_EQ(g_calls[2].complexity, DC_TRIVIAL);  // inside the clip rectangle
  EXPECT_EQ(g_calls[3].complexity, DC_RECT);     // leaving it: the clip within the bounds
  EXPECT_EQ(g_calls[3].bounds, (RECTL{109, 99, 290, 122}));
  EXPECT_EQ(g_calls[4].complexity, DC_TRIVIAL);  // the clip is the page again
  // The L-shaped clip path: two bands of one rectangle each.
  const Record& blt = g_calls[5];
  EXPECT_EQ(blt.call, "bitblt");
  EXPECT_EQ(blt.complexity, DC_COMPLEX);
  EXPECT_EQ(blt.rects, (std::vector<RECTL>{{90, 80, 290, 100}, {90, 100, 190, 120}}));
  EXPECT_EQ(blt.target, (RECTL{-10, -20, 790, 780}));
  EXPECT_EQ(blt.rop4, ROP4_PATCOPY);
  EXPECT_EQ(outcome_.clipped, 1u);  // the last line lies wholly outside the clip path
  EXPECT_EQ(outcome_.drawn, 6u);
}

TEST_F(PageDrawing, AWideStrokeAtTheClipEdgeBringsItsSpreadIntoTheBounds) {
  // 10 points wide (20 pixels): the bounds reach 10 pixels and more past the path, so
  // the clip handed over is the clip rectangle, not the path's own box.
  Draw(R"({"op": "clip-rect", "rect": [50, 50, 100, 100]},
          {"op": "line", "from": [60, 100], "to": [140, 100], "pen": {"width": 10, "cap": "flat"}},
          {"op": "line", "from": [60, 60], "to": [60, 140], "pen": {"width": 10, "cap": "square", "join": "miter"}})");
  ASSERT_EQ(g_calls.size(), 2u);
  EXPECT_EQ(g_calls[0].complexity, DC_TRIVIAL);  // 110..270 +- 11 stays inside 90..290
  EXPECT_EQ(g_calls[0].la.iEndCap, ULONG(ENDCAP_BUTT));
  EXPECT_EQ(g_calls[1].complexity, DC_RECT);     // a square cap, miter limit 10: past the clip
  EXPECT_EQ(g_calls[1].bounds, (RECTL{90, 80, 212, 280}));
  EXPECT_EQ(g_calls[1].la.iJoin, ULONG(JOIN_MITER));
  EXPECT_EQ(g_calls[1].la.eMiterLimit, 10.0f);
}

TEST_F(PageDrawing, PensBrushesMixesAndFillRules) {
  Draw(R"({"op": "line", "from": [20, 20], "to": [29, 29], "pen": {"width": 0, "style": "dash"}, "mix": "xorpen"},
          {"op": "line", "from": [20, 20], "to": [29, 29], "pen": {"width": 2, "dashes": [3, 1.5]}},
          {"op": "polygon", "points": [[20, 20], [29, 20], [20, 29]], "fill": "winding", "brush": "#ff0000",
           "pen": {"color": "#00ff00"}, "mix": "notcopypen"},
          {"op": "rectangle", "rect": [20, 20, 9, 9], "pen": "none", "brush": "#000000", "mix": "black"},
          {"op": "rectangle", "rect": [20, 20, 9, 9], "pen": "none", "brush": "#000000", "mix": "xorpen"})");
  ASSERT_EQ(g_calls.size(), 5u);
  // A cosmetic dash in style units (1/25 inch): 6 and 2 points.
  EXPECT_EQ(g_calls[0].la.fl, ULONG(LA_STYLED));
  EXPECT_EQ(g_calls[0].la.elWidth.l, 1);
  ASSERT_EQ(g_calls[0].style.size(), 2u);
  EXPECT_EQ(g_calls[0].style[0].l, 2);
  EXPECT_EQ(g_calls[0].style[1].l, 1);
  EXPECT_EQ(g_calls[0].mix, MAKE_MIX(R2_XORPEN, R2_XORPEN));
  // A geometric user style in world units (points).
  EXPECT_EQ(g_calls[1].la.fl, ULONG(LA_GEOMETRIC | LA_STYLED));
  ASSERT_EQ(g_calls[1].style.size(), 2u);
  EXPECT_EQ(g_calls[1].style[1].e, 1.5f);
  const Record& sf = g_calls[2];
  EXPECT_EQ(sf.call, "strokeandfill");
  EXPECT_EQ(sf.penColor, 0x00FF00u);
  EXPECT_EQ(sf.fillColor, 0x0000FFu);
  EXPECT_EQ(sf.options, FLONG(FP_WINDINGMODE));
  EXPECT_EQ(sf.mix, MAKE_MIX(R2_NOTCOPYPEN, R2_NOTCOPYPEN));
  // Pattern blits: the ROP2 as its ROP3, in both bytes.
  EXPECT_EQ(g_calls[3].rop4, 0x0000u);
  EXPECT_EQ(g_calls[4].rop4, 0x5A5Au);
}

TEST_F(PageDrawing, WhatTheDriverDoesNotDrawTheEngineDrawsAsABitmap) {
  g_result = FALSE;  // every hook hands its drawing back, the bitmap too
  Draw(R"({"op": "line", "from": [20, 20], "to": [29, 29]}, {"op": "rectangle", "rect": [20, 20, 9, 9], "brush": "#000000"})");
  ASSERT_EQ(outcome_.notDrawn.size(), 2u);
  EXPECT_EQ(outcome_.notDrawn[0].op, 0u);
  EXPECT_EQ(outcome_.notDrawn[0].call, "DrvStrokePath");
  EXPECT_EQ(outcome_.notDrawn[1].call, "DrvStrokeAndFillPath");
  EXPECT_EQ(outcome_.notDrawn[1].why, "the driver handed it back, and refused the engine's bitmap of it");
  EXPECT_EQ(outcome_.drawn, 0u);
  ASSERT_EQ(g_calls.size(), 4u);
  EXPECT_EQ(g_calls[1].call, "bitblt-bitmap");
  EXPECT_EQ(g_calls[1].sourceFormat, ULONG(BMF_24BPP));
  EXPECT_EQ(g_calls[1].rop4, 0xCCCCu);

  // A surface without the path hooks: the engine draws the line, the driver takes its bitmap.
  g_result = TRUE;
  g_calls.clear();
  hooks_.surfaceHooks = HOOK_BITBLT;
  Draw(R"({"op": "line", "from": [20, 20], "to": [29, 29], "mix": "xorpen"})");
  EXPECT_TRUE(outcome_.notDrawn.empty());
  EXPECT_EQ(outcome_.drawn, 1u);
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].call, "bitblt-bitmap");
  EXPECT_EQ(g_calls[0].rop4, 0x6666u);  // the mix, with the pen's colour as the source
  EXPECT_EQ(g_calls[0].complexity, DC_COMPLEX);  // the diagonal's pixels, row by row

  // A driver without winding fills or wide lines, and no bitmap hook to draw them with.
  g_calls.clear();
  hooks_.surfaceHooks = HOOK_STROKEPATH | HOOK_FILLPATH;
  hooks_.graphicsCaps = GCAPS_ALTERNATEFILL;
  Draw(R"({"op": "polygon", "points": [[20, 20], [29, 20], [20, 29]], "fill": "winding", "pen": "none", "brush": "#000000"},
          {"op": "line", "from": [20, 20], "to": [29, 29]}, {"op": "line", "from": [20, 20], "to": [29, 29], "pen": {"width": 0}})");
  ASSERT_EQ(outcome_.notDrawn.size(), 2u);
  EXPECT_EQ(outcome_.notDrawn[0].why,
            "the driver has no winding fill, and it has no bitmap hook for the engine's drawing of it");
  EXPECT_EQ(outcome_.notDrawn[1].why,
            "the driver draws no wide lines, and it has no bitmap hook for the engine's drawing of it");
  EXPECT_EQ(g_calls.size(), 1u);  // the cosmetic line
}

}  // namespace
