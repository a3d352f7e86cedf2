// Line attributes as the printer reads them: a user line type, each repeat of whose
// pattern starts with a dash, must keep dashes and gaps where the line's style puts them;
// on a sub-page the pen and its pattern shrink with the drawing.
#include <gmock/gmock.h>

#include "device/hpgl_path.h"
#include "device/layout_ctx.h"
#include "render_fixture.h"

namespace {

using testing::HasSubstr;
using testing::Not;

class HpglLineAttrs : public RenderFixture {
 protected:
  void SetUp() override {
    RenderFixture::SetUp();
    PdevLayout(&pdev_)->nupCount = -1;  // whole pages until a test lays them out
  }
  // The commands a line with the style writes (lengths in dots; a geometric line's with
  // an identity transform).
  std::string StrokeWith(std::vector<LONG> lengths) {
    std::vector<FLOAT_LONG> style(lengths.size());
    for (size_t i = 0; i < lengths.size(); ++i) {
      if (line_.fl & LA_GEOMETRIC)
        style[i].e = FLOATL(lengths[i]);
      else
        style[i].l = lengths[i];
    }
    line_.pstyle = style.data();
    line_.cstyle = ULONG(style.size());
    const pcltok::Mode from = pdev_.ctx.outputMode == OUTPUT_HPGL ? pcltok::Mode::Hpgl : pcltok::Mode::Pcl;
    PATHOBJ* path = PlatEngCreatePath();
    PlatEngPathMoveTo(path, {0, 0});
    PlatEngPathLineTo(path, {LTOFX(100), 0});
    BRUSHOBJ black{0, nullptr, 0};
    XFORMOBJ* identity = PlatEngCreateXform(nullptr);
    PDLStrokePath(&so_, path, nullptr, identity, &black, nullptr, &line_, MAKE_MIX(R2_COPYPEN, R2_COPYPEN), &pdev_);
    PlatEngDeleteXform(identity);
    EngDeletePath(path);
    FreeUserLineType(&pdev_);  // each case defines its pattern afresh
    line_.pstyle = nullptr;
    return Tokens(from);
  }
  // A cosmetic line one dot wide with round joins and caps.
  static constexpr LINEATTRS kCosmetic{0, JOIN_ROUND, ENDCAP_ROUND, {.l = 1}, 0, 0, nullptr, {}};
  LINEATTRS line_ = kCosmetic;
};

TEST_F(HpglLineAttrs, OddCountsRepeatWithDashesAndGapsSwapped) {
  const struct {
    std::vector<LONG> style;
    const char* sent;
  } cases[] = {
      {{2, 2}, "UL8,50,50 LT8"},
      {{5}, "UL8,50,50 LT8"},                   // 5 on, 5 off: not a solid line
      {{5, 1, 2}, "UL8,31,6,13,31,6,13 LT8"},   // then 1 on, 2 off, 5 on, ...
      {{1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, "UL8,10,10,10,10,10,10,10,10,10,10 LT8"},
      {{1, 1, 1, 1, 1, 1, 1, 1, 1}, "UL8,6,6,6,6,6,6,6,6,6,6,6,6,6,6,6,6,6,6 LT8"},
  };
  for (const auto& c : cases) EXPECT_THAT(StrokeWith(c.style), HasSubstr(c.sent)) << c.sent;
}

TEST_F(HpglLineAttrs, PatternsThePrinterCannotHoldAreDrawnSolid) {
  // Eleven lengths would take 22 entries; the printer holds 20.
  const std::string t = StrokeWith({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
  EXPECT_THAT(t, Not(HasSubstr("UL8")));
  EXPECT_THAT(t, HasSubstr("LT;"));
}

TEST_F(HpglLineAttrs, OnASubPageThePenAndItsPatternShrink) {
  line_.fl = LA_GEOMETRIC;
  line_.elWidth.e = 40;  // dots: 1.693 mm at 600 dpi
  EXPECT_THAT(StrokeWith({60, 60}), HasSubstr("PW1.693 UL8,50,50 LT8,5.080,1"));
  // Pages at half size.
  LAYOUT* l = PdevLayout(&pdev_);
  l->nupCount = 2;
  l->denominator = 1000;
  l->scaling.xScale = l->scaling.yScale = 500;
  dm_.dmFlags |= 0x8000;  // scaling
  EXPECT_THAT(StrokeWith({60, 60}), HasSubstr("PW.846 UL8,50,50 LT8,2.540,1"));
  // A cosmetic line stays one dot wide, its pattern in style steps.
  line_ = kCosmetic;
  EXPECT_THAT(StrokeWith({4, 4}), HasSubstr("PW0 UL8,50,50 LT8,4,1"));
}

}  // namespace
