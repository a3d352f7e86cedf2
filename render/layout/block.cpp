// The layout block: its start values and its copies.
#include <render/layout.h>

#include <cstring>

#include "layout_arith.h"

using namespace layout_detail;

void InitLayout(LAYOUT* layout, LONG n) {
  if (!layout) return;
  memset(layout, 0, sizeof *layout);
  layout->baseXScale = kDenominator;
  layout->baseYScale = kDenominator;
  layout->denominator = kDenominator;
  // The image's pointer slot stays 0: the scaling record is always the member.
  layout->scalingSlot = 0;
  layout->nupCount = n ? n : 1;
}

void DefaultLayout(LayoutContext* ctx) {
  if (ctx && ctx->layout) ctx->layout->orientationKept = 1;
}

BOOL IsLayoutSound(const LAYOUT* layout) {
  if (!layout) return FALSE;
  if (layout->nupCount < 0) return TRUE;  // off: nothing is computed from the rest
  if (layout->nupCount == 0 || layout->nupCount > LAYOUT_MAX_SUBPAGES) return FALSE;
  if (layout->denominator != kDenominator && layout->denominator != kZoomDenominator) return FALSE;
  if (layout->subPage.zoom < 0 || layout->subPage.zoom > 0x7FFF) return FALSE;  // a 16-bit percentage
  const POSTERSETTINGS& p = layout->poster;
  return p.columns >= 0 && p.rows >= 0 && p.column >= 0 && p.row >= 0;
}

BOOL CopyLayout(LAYOUT* dst, const LAYOUT* src) {
  if (!dst || !src) return FALSE;
  memmove(dst, src, sizeof *dst);
  dst->scalingSlot = 0;
  if (IsLayoutSound(dst)) return TRUE;
  // Pages still print, without the layout.
  dst->nupCount = -1;
  return FALSE;
}

BOOL IsLayoutOn(const LayoutContext* ctx) { return ctx && ctx->layout && ctx->layout->nupCount >= 0; }
