// The coordinate mapping the back ends apply to put a page into its sub-page or tile:
// sizes, positions, the clip of the sub-page and the text and print directions.
#include <render/layout.h>

#include <algorithm>
#include <utility>

#include "layout_arith.h"

using namespace layout_detail;

namespace {

// Signs of the position mapping by quadrant.
constexpr LONG kAddSubX[4] = {1, -1, -1, 1};
constexpr LONG kAddSubY[4] = {1, 1, -1, -1};

// The scales apply: layout processing on and the devmode asks for scaling.
bool Scaling(const LayoutContext* ctx) {
  return HasBlock(ctx) && Workable(ctx->layout) && (ctx->devmode->dmFlags & kDmfScaling);
}

LONG Scale(const LayoutContext* ctx, LONG v, LONG scale) { return MulDivTrunc(v, scale, ctx->layout->denominator); }

// (v + extent) and v scaled apart, so that adjacent objects still meet.
LONG ScaledExtent(const LayoutContext* ctx, LONG v, LONG extent, LONG scale) {
  const int64_t d = ctx->layout->denominator;
  return Sat((int64_t(v) + extent) * scale / d - int64_t(v) * scale / d);
}

}  // namespace

LONG ScaleNupWd(const LayoutContext* ctx, LONG w) {
  return Scaling(ctx) ? Scale(ctx, w, ctx->layout->scaling.xScale) : w;
}

LONG ScaleNupHt(const LayoutContext* ctx, LONG h) {
  return Scaling(ctx) ? Scale(ctx, h, ctx->layout->scaling.yScale) : h;
}

LONG CalScaledWd(const LayoutContext* ctx, LONG x, LONG w) {
  return Scaling(ctx) ? ScaledExtent(ctx, x, w, ctx->layout->scaling.xScale) : w;
}

LONG CalScaledHt(const LayoutContext* ctx, LONG y, LONG h) {
  return Scaling(ctx) ? ScaledExtent(ctx, y, h, ctx->layout->scaling.yScale) : h;
}

LONG ScaleNupPosX(const LayoutContext* ctx, LONG x, LONG quadrant) {
  if (!Scaling(ctx)) return x;
  const LAYOUT* l = ctx->layout;
  return Sat(int64_t(Scale(ctx, x, l->scaling.xScale)) * kAddSubX[quadrant & 3] + l->translateX);
}

LONG ScaleNupPosY(const LayoutContext* ctx, LONG y, LONG quadrant) {
  if (!Scaling(ctx)) return y;
  const LAYOUT* l = ctx->layout;
  return Sat(int64_t(Scale(ctx, y, l->scaling.yScale)) * kAddSubY[quadrant & 3] + l->translateY);
}

BOOL ISectRect(RECTL* out, const RECTL* a, const RECTL* b) {
  if (!out) return FALSE;
  if (!a || !b) {
    *out = {};
    return FALSE;
  }
  const RECTL r = {std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
                   std::min(a->bottom, b->bottom)};
  if (r.left > r.right || r.top > r.bottom) {
    *out = {};
    return FALSE;
  }
  *out = r;
  return TRUE;
}

BOOL AdjustClippingForNUP(const LayoutContext* ctx, RECTL* out, const RECTL* in) {
  if (!out || !HasBlock(ctx) || !Workable(ctx->layout)) return FALSE;
  const LAYOUT* l = ctx->layout;
  const LAYOUTSCALING& s = l->scaling;
  const LONG d = l->denominator;
  // Only an enlarged page can draw beyond its sub-page.
  if (s.xScale < d && s.yScale < d) return FALSE;
  if (s.xScale <= 0 || s.yScale <= 0) return FALSE;
  RECTL page = {0, 0, MulDivTrunc(s.scaledPrintableWidth, d, s.xScale), MulDivTrunc(s.scaledPrintableHeight, d, s.yScale)};
  if (ctx->devmode->dm.dmOrientation != l->selection.orientation) std::swap(page.right, page.bottom);
  if (in)
    ISectRect(out, &page, in);
  else
    *out = page;
  return TRUE;
}

BOOL SetNupTextDirection(const LayoutContext* ctx, LONG directionCode, POINTL* vector) {
  if (!vector || !IsLayoutOn(ctx) || !ctx->layout->rotated) return FALSE;
  if (directionCode == 1) {
    *vector = {0, 1};
    return TRUE;
  }
  const LONG x = vector->x, y = vector->y;
  if (y == 0)
    *vector = {0, x};
  else if (x == 0)
    *vector = {Sat(-int64_t(y)), 0};
  else if ((x < 0) != (y < 0))
    vector->y = Sat(-int64_t(y));
  else
    vector->x = Sat(-int64_t(x));
  return TRUE;
}

BOOL SetNupPrintDirection(LayoutContext* ctx, LONG angle, BOOL hpgl) {
  if (!IsLayoutOn(ctx) || !ctx->layout->rotated) return TRUE;
  BOOL (*write)(void*, LONG) = hpgl ? ctx->WriteRotateCoordSystem : ctx->WritePrintDirection;
  return write ? write(ctx->pdl, angle) : FALSE;
}
