// HP-GL/2 path output read back through the tokenizer: strokes, fills, brush rectangles,
// user line types and clip windows, and the bounds kept on what comes from outside.
#include <gmock/gmock.h>

#include "device/hpgl_path.h"
#include "device/layout_ctx.h"
#include "pdl/attrs.h"
#include "render_fixture.h"

namespace {

using testing::HasSubstr;
using testing::Not;

POINTFIX F(LONG x, LONG y) { return {LTOFX(x), LTOFX(y)}; }

struct PathDeleter {
  void operator()(PATHOBJ* p) const { EngDeletePath(p); }
};
struct ClipDeleter {
  void operator()(CLIPOBJ* c) const { PlatEngDeleteClip(c); }
};
using PathPtr = std::unique_ptr<PATHOBJ, PathDeleter>;
using ClipPtr = std::unique_ptr<CLIPOBJ, ClipDeleter>;

PathPtr Polygon(std::initializer_list<POINTFIX> pts, bool close = true) {
  PathPtr p(PlatEngCreatePath());
  auto it = pts.begin();
  PlatEngPathMoveTo(p.get(), *it);
  for (++it; it != pts.end(); ++it) PlatEngPathLineTo(p.get(), *it);
  if (close) PlatEngPathCloseFigure(p.get());
  return p;
}

ClipPtr Clip(std::initializer_list<RECTL> rects) {
  return ClipPtr(PlatEngCreateClip(rects.begin(), ULONG(rects.size()), nullptr));
}

class HpglPath : public RenderFixture {
 protected:
  void SetUp() override {
    RenderFixture::SetUp();
    PdevLayout(&pdev_)->nupCount = -1;  // no N-up
    line_.iJoin = JOIN_ROUND;
    line_.iEndCap = ENDCAP_ROUND;
    line_.elWidth.l = 1;
  }
  void TearDown() override {
    FreeUserLineType(&pdev_);
    RenderFixture::TearDown();
  }
  BOOL Stroke(PATHOBJ* path, CLIPOBJ* clip = nullptr) {
    return PDLStrokePath(&so_, path, clip, nullptr, &black_, nullptr, &line_, kCopyPen, &pdev_);
  }
  BOOL Fill(PATHOBJ* path, CLIPOBJ* clip = nullptr, FLONG options = FP_ALTERNATEMODE) {
    return PDLFillPath(&so_, path, clip, &black_, nullptr, kCopyPen, options, &pdev_);
  }
  // The data since the last call, read from the mode the printer was left in.
  std::string T() {
    const pcltok::Mode from = mode_;
    mode_ = pdev_.ctx.outputMode == OUTPUT_HPGL ? pcltok::Mode::Hpgl : pcltok::Mode::Pcl;
    return Tokens(from);
  }
  pcltok::Mode mode_ = pcltok::Mode::Pcl;
  static constexpr MIX kCopyPen = MAKE_MIX(R2_COPYPEN, R2_COPYPEN);
  BRUSHOBJ black_{0, nullptr, 0};
  LINEATTRS line_{};
};

TEST_F(HpglPath, ClosedTriangleStroke) {
  PathPtr tri = Polygon({F(100, 100), F(300, 100), F(200, 200)});
  ASSERT_TRUE(Stroke(tri.get()));
  const std::string t = T();
  EXPECT_THAT(t, HasSubstr("ESC*v1N ESC*v1O ESC%0B MC1,240 SP1 FT SV LA1,4 LA2,4 PW0 LT; PE<=100,100,200,0,-100,100,-100,-100;"));
  EXPECT_THAT(t, Not(HasSubstr("IW")));
  EXPECT_THAT(t, Not(HasSubstr("error")));
  EXPECT_TRUE(pdev_.ctx.pageFlags & PAGE_DRAWN);
}

TEST_F(HpglPath, TwoSquaresFilledAsOnePolygon) {
  PathPtr p(PlatEngCreatePath());
  for (LONG x : {0, 100}) {
    PlatEngPathMoveTo(p.get(), F(x, 0));
    const POINTFIX sq[3] = {F(x + 50, 0), F(x + 50, 50), F(x, 50)};
    PlatEngPathPolyLineTo(p.get(), sq, 3);
    PlatEngPathCloseFigure(p.get());
  }
  ASSERT_TRUE(Fill(p.get()));
  EXPECT_THAT(T(), HasSubstr("PE<=0,0; PM PE50,0,0,50,-50,0,0,-50; PM1 PE=<100,0,50,0,0,50,-50,0,0,-50; PM2 FP"));
}

TEST_F(HpglPath, WindingFillInsideARectangularClip) {
  PathPtr tri = Polygon({F(100, 100), F(300, 100), F(200, 200)});
  ClipPtr clip = Clip({{150, 50, 250, 400}});
  ASSERT_TRUE(Fill(tri.get(), clip.get(), FP_WINDINGMODE));
  EXPECT_THAT(T(), HasSubstr("IW150,400,250,50 PE<=100,100; PM PE200,0,-100,100,-100,-100; PM2 FP1"));
  EXPECT_TRUE(pdev_.ctx.validBits & STATE_CLIPWINDOW);
  // The same triangle wholly inside a clip opens the window again and sets none.
  ClipPtr big = Clip({{0, 0, 1000, 1000}});
  ASSERT_TRUE(Fill(tri.get(), big.get(), FP_WINDINGMODE));
  const std::string t = T();
  EXPECT_THAT(t, HasSubstr("IW;"));
  EXPECT_THAT(t, Not(HasSubstr("IW0")));
  EXPECT_FALSE(pdev_.ctx.validBits & STATE_CLIPWINDOW);
}

TEST_F(HpglPath, BezierFigureInBothModes) {
  PathPtr p(PlatEngCreatePath());
  PlatEngPathMoveTo(p.get(), F(0, 0));
  PlatEngPathBezierTo(p.get(), F(10, 0), F(20, 10), F(20, 20));
  PlatEngPathCloseFigure(p.get());
  ASSERT_TRUE(Stroke(p.get()));
  EXPECT_THAT(T(), HasSubstr("PE<=0,0; PD BZ10,0,20,10,20,20 PE-20,-20;"));
  ASSERT_TRUE(Fill(p.get()));
  EXPECT_THAT(T(), HasSubstr("PE<=0,0; PM PD BZ10,0,20,10,20,20 PE-20,-20; PM2 FP"));
}

TEST_F(HpglPath, PatCopyAsRelativeRectangle) {
  RECTL r = {10, 20, 110, 70};
  ASSERT_TRUE(PDL_PatCopy(&pdev_, nullptr, &r, &black_, nullptr, ROP4_PATCOPY));
  EXPECT_THAT(T(), HasSubstr("MC1,240 SP1 FT SV PE<=10,20; RR100,50"));
}

TEST_F(HpglPath, ComplexClipOfThreeRectangles) {
  const SIZE_T pool = PlatPoolOutstandingTag(kPoolTag);
  RECTL r = {0, 0, 100, 100};
  ClipPtr clip = Clip({{0, 0, 30, 100}, {40, 0, 60, 100}, {70, 0, 100, 100}});
  ASSERT_TRUE(PDL_PatCopy(&pdev_, clip.get(), &r, &black_, nullptr, ROP4_PATCOPY));
  EXPECT_THAT(T(), HasSubstr("PE<=0,0; PM PE0,100,100,0,0,-100; PM2 IW0,100,30,0 FP1 IW40,100,60,0 FP1 "
                                  "IW70,100,100,0 FP1"));
  // A fill defines its polygon once and fills it in every window.
  PathPtr tri = Polygon({F(0, 0), F(100, 0), F(50, 90)});
  ASSERT_TRUE(Fill(tri.get(), clip.get()));
  const std::string t = T();
  EXPECT_THAT(t, HasSubstr("PM2 IW0,100,30,0 FP IW40,100,60,0 FP IW70,100,100,0 FP"));
  EXPECT_EQ(t.find("PM2"), t.rfind("PM2"));
  // A stroke is sent again for each window.
  ASSERT_TRUE(Stroke(tri.get(), clip.get()));
  const std::string s = T();
  EXPECT_THAT(s, HasSubstr("IW0,100,30,0 PE<=0,0,100,0,-50,90,-50,-90; IW40,100,60,0 PE<=0,0"));
  EXPECT_EQ(PlatPoolOutstandingTag(kPoolTag), pool);  // the enumeration buffer went
}

TEST_F(HpglPath, UserLineTypeAndItsRepeat) {
  FLOAT_LONG style[2];
  style[0].l = 2;
  style[1].l = 2;
  line_.pstyle = style;
  line_.cstyle = 2;
  PathPtr l = Polygon({F(0, 0), F(100, 0)}, false);
  ASSERT_TRUE(Stroke(l.get()));
  EXPECT_THAT(T(), HasSubstr("UL8,50,50 LT8,2,1 PE<=0,0,100,0;"));
  // The same style again only selects the user-defined type (here already selected).
  ASSERT_TRUE(Stroke(l.get()));
  EXPECT_THAT(T(), Not(HasSubstr("UL8")));
  pdev_.ctx.validBits &= ~VALID_LINETYPE;
  ASSERT_TRUE(Stroke(l.get()));
  const std::string t = T();
  EXPECT_THAT(t, Not(HasSubstr("UL8")));
  EXPECT_THAT(t, HasSubstr("LT8,2,1"));
  // Shares are rounded half up.
  style[0].l = 1;
  ASSERT_TRUE(Stroke(l.get()));
  EXPECT_THAT(T(), HasSubstr("UL8,33,67"));
}

TEST_F(HpglPath, OddStylesAndStartingGapsKeepTheirPattern) {
  PathPtr l = Polygon({F(0, 0), F(100, 0)}, false);
  struct Case {
    FLONG fl;
    std::vector<LONG> style;
    const char* commands;
  } cases[] = {
      // An odd array is run through twice: dash 1, gap 2, dash 1, then gap 1, dash 2, gap 1.
      {0, {1, 2, 1}, "UL8,13,25,13,13,25,13 LT8,4,1"},
      // A gap first: the dashes from the second entry, the first gap last.
      {LA_STARTGAP, {1, 3}, "UL8,75,25 LT8,2,1"},
      {LA_STARTGAP, {1, 2, 1}, "UL8,25,13,13,25,13,13 LT8,4,1"},
      {0, {1, 3}, "UL8,25,75 LT8,2,1"},  // the same dashes without the gap first: written anew
      // Eleven entries twice would pass the printer's 20, and once would print another
      // pattern: the line is drawn solid.
      {0, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, "LT;"},
  };
  for (const Case& c : cases) {
    std::vector<FLOAT_LONG> style(c.style.size());
    for (size_t i = 0; i < style.size(); ++i) style[i].l = c.style[i];
    line_.fl = c.fl | LA_STYLED;
    line_.pstyle = style.data();
    line_.cstyle = ULONG(style.size());
    ASSERT_TRUE(Stroke(l.get()));
    EXPECT_THAT(T(), HasSubstr(c.commands)) << c.style.size() << " entries, flags " << c.fl;
  }
}

TEST_F(HpglPath, NupSubPagesScaleThePenWidthAndLineType) {
  // Two up at 600 dpi: each page half size.
  pdev_.ctx.layout = pdev_.layout;  // as the device's enabling links them
  LAYOUT* layout = PdevLayout(&pdev_);
  layout->nupCount = 2;
  layout->denominator = 1000;
  layout->scaling.xScale = layout->scaling.yScale = 500;
  pdev_.ctx.devmode->dmFlags |= 0x8000;  // scaling
  SetHPGLPenWidth(&pdev_.ctx, 30);       // 1270 micrometres, 635 on the sheet
  EXPECT_THAT(T(), HasSubstr("PW.635"));
  pdev_.ctx.geometricLines = TRUE;
  pdev_.ctx.lineTypeLength = 60;  // 2540 micrometres, 1270 on the sheet
  SetHPGLPenStyle(&pdev_.ctx, 7);
  EXPECT_THAT(T(), HasSubstr("LT8,1.270,1"));
  // Without the scaling bit the sizes stand.
  pdev_.ctx.devmode->dmFlags &= ~0x8000u;
  pdev_.ctx.validBits = 0;
  SetHPGLPenWidth(&pdev_.ctx, 30);
  SetHPGLPenStyle(&pdev_.ctx, 7);
  const std::string t = T();
  EXPECT_THAT(t, HasSubstr("PW1.270"));
  EXPECT_THAT(t, HasSubstr("LT8,2.540,1"));
}

TEST_F(HpglPath, StyleOfNoLengthIsDrawnSolid) {
  FLOAT_LONG style[3] = {};
  line_.pstyle = style;
  line_.cstyle = 3;
  PathPtr l = Polygon({F(0, 0), F(100, 0)}, false);
  ASSERT_TRUE(Stroke(l.get()));
  const std::string t = T();
  EXPECT_THAT(t, HasSubstr("LT; PE<=0,0,100,0;"));
  EXPECT_THAT(t, Not(HasSubstr("UL8")));
  EXPECT_EQ(pdev_.dashes, nullptr);
}

TEST_F(HpglPath, WideStrokeAtTheClipEdgeGetsAWindow) {
  // The line's points lie inside the clip, its 40-dot pen does not.
  line_.fl = LA_GEOMETRIC;
  line_.elWidth.e = 40;
  line_.iJoin = JOIN_MITER;
  line_.eMiterLimit = 10;
  XFORMOBJ* identity = PlatEngCreateXform(nullptr);
  PathPtr l = Polygon({F(10, 50), F(90, 50)}, false);
  ClipPtr clip = Clip({{0, 0, 100, 100}});
  ASSERT_TRUE(PDLStrokePath(&so_, l.get(), clip.get(), identity, &black_, nullptr, &line_, kCopyPen, &pdev_));
  EXPECT_THAT(T(), HasSubstr("IW0,100,100,0 PE<=10,50,80,0;"));
  // A thin pen inside the same clip needs none.
  line_ = LINEATTRS{};
  line_.elWidth.l = 1;
  ASSERT_TRUE(Stroke(l.get(), clip.get()));
  EXPECT_THAT(T(), Not(HasSubstr("IW0")));
  PlatEngDeleteXform(identity);
}

TEST_F(HpglPath, OutsideValuesAreBounded) {
  // A pen far wider than the printer takes is drawn as wide as it is sent.
  line_.elWidth.l = 1 << 20;
  PathPtr l = Polygon({F(0, 0), F(10, 0)}, false);
  ASSERT_TRUE(Stroke(l.get()));
  EXPECT_THAT(T(), HasSubstr("PW1387.136"));  // 32767 dots at 600 dpi
  // A rectangle reaching the ends of the coordinate range keeps its relative sizes.
  RECTL r = {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
  ASSERT_TRUE(PDL_PatCopy(&pdev_, nullptr, &r, &black_, nullptr, ROP4_PATCOPY));
  EXPECT_THAT(T(), HasSubstr("PE<=-1073741824,-1073741824; RR2147483647,2147483647"));
  // A colour with its high byte set is taken as its 24 bits.
  BRUSHOBJ odd{0xFF000000, nullptr, 0};
  ASSERT_TRUE(PDLStrokePath(&so_, l.get(), nullptr, nullptr, &odd, nullptr, &line_, kCopyPen, &pdev_));
  EXPECT_THAT(T(), Not(HasSubstr("error")));
  EXPECT_EQ(pdev_.ctx.penColor[1], 0);
}

TEST_F(HpglPath, BrushesThatCannotBeFilledAreHandedBack) {
  BRUSHOBJ hatch{0xFFFFFFFF, nullptr, 0};  // not solid and not realised
  PathPtr tri = Polygon({F(0, 0), F(10, 0), F(5, 5)});
  EXPECT_FALSE(PDLFillPath(&so_, tri.get(), nullptr, &hatch, nullptr, kCopyPen, FP_ALTERNATEMODE, &pdev_));
  EXPECT_FALSE(PDLFillPath(&so_, tri.get(), nullptr, nullptr, nullptr, kCopyPen, FP_ALTERNATEMODE, &pdev_));
  // A ROP2 mix beyond the sixteen.
  EXPECT_FALSE(PDLFillPath(&so_, tri.get(), nullptr, &black_, nullptr, 0x1111, FP_ALTERNATEMODE, &pdev_));
  EXPECT_THAT(T(), Not(HasSubstr("PM")));
}

TEST_F(HpglPath, ClipThatLetsNothingThroughDrawsNothing) {
  const RECTL empty = {5, 5, 5, 5};
  ClipPtr none(PlatEngCreateClip(&empty, 1, nullptr));
  PathPtr tri = Polygon({F(0, 0), F(10, 0), F(5, 5)});
  ASSERT_TRUE(Fill(tri.get(), none.get()));
  EXPECT_THAT(T(), Not(HasSubstr("PE")));
}

}  // namespace
