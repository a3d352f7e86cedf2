// Arbitrary bytes as a document for quadrell print: read, and when it is taken, every
// page drawn through the engine's side of drawing into hooks that walk every object they
// are handed (each path record and point, each clip rectangle, each style entry) and
// check it against the page. Every document must be printed or refused; nothing may be
// overrun and no engine object may stay allocated.
#include <plat/winddi.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "document.h"
#include "page_drawing.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

constexpr LONG kWidth = 5100, kHeight = 6600;  // Letter at 600 dpi

void WalkPath(PATHOBJ* po) {
  Check(po != nullptr);
  RECTFX bounds;
  PATHOBJ_vGetBounds(po, &bounds);
  PATHOBJ_vEnumStart(po);
  PATHDATA pd;
  BOOL more;
  do {
    more = PATHOBJ_bEnum(po, &pd);
    for (ULONG i = 0; i < pd.count; ++i)
      Check(pd.pptfx[i].x >= bounds.xLeft && pd.pptfx[i].x <= bounds.xRight && pd.pptfx[i].y >= bounds.yTop &&
            pd.pptfx[i].y <= bounds.yBottom);
    if (pd.flags & PD_BEZIERS) Check(pd.count % 3 == 0 || (pd.flags & PD_BEGINSUBPATH));
  } while (more);
}

void WalkClip(CLIPOBJ* co) {
  Check(co != nullptr);
  const RECTL& b = co->rclBounds;
  Check(b.left < b.right && b.top < b.bottom);
  if (co->iDComplexity == DC_TRIVIAL) return;
  // Every clip lies on the page.
  Check(b.left >= 0 && b.top >= 0 && b.right <= kWidth && b.bottom <= kHeight);
  if (co->iDComplexity != DC_COMPLEX) return;
  CLIPOBJ_cEnumStart(co, FALSE, CT_RECTANGLES, CD_ANY, 0);
  struct {
    ULONG c;
    RECTL r[16];
  } e;
  BOOL more;
  do {
    more = CLIPOBJ_bEnum(co, sizeof e, reinterpret_cast<ULONG*>(&e));
    Check(e.c <= 16);
    for (ULONG i = 0; i < e.c; ++i)
      Check(e.r[i].left >= b.left && e.r[i].right <= b.right && e.r[i].top >= b.top && e.r[i].bottom <= b.bottom &&
            e.r[i].left < e.r[i].right && e.r[i].top < e.r[i].bottom);
  } while (more);
}

void WalkLines(LINEATTRS* la) {
  // Every entry is read (an overrun shows), whether it holds a length or a float's bits.
  volatile ULONG bits = 0;
  for (ULONG i = 0; i < la->cstyle; ++i) bits = bits ^ ULONG(la->pstyle[i].l);
}

BOOL Stroke(SURFOBJ*, PATHOBJ* po, CLIPOBJ* co, XFORMOBJ*, BRUSHOBJ* bo, POINTL*, LINEATTRS* la, MIX) {
  WalkPath(po), WalkClip(co), WalkLines(la);
  return bo->iSolidColor != 0x123456;  // a colour the hooks hand back
}
BOOL Fill(SURFOBJ*, PATHOBJ* po, CLIPOBJ* co, BRUSHOBJ*, POINTL*, MIX, FLONG) {
  WalkPath(po), WalkClip(co);
  return TRUE;
}
BOOL StrokeAndFill(SURFOBJ*, PATHOBJ* po, CLIPOBJ* co, XFORMOBJ*, BRUSHOBJ*, LINEATTRS* la, BRUSHOBJ*, POINTL*, MIX,
                   FLONG) {
  WalkPath(po), WalkClip(co), WalkLines(la);
  return TRUE;
}
BOOL Blt(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ* co, XLATEOBJ*, RECTL* target, POINTL*, POINTL*, BRUSHOBJ*, POINTL*,
         ROP4) {
  WalkClip(co);
  Check(target->left < target->right && target->top < target->bottom);
  return TRUE;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tools::Document doc;
  std::string error;
  if (!tools::ParseDocument(std::string(reinterpret_cast<const char*>(data), size), &doc, &error)) {
    Check(!error.empty());
    return 0;
  }
  tools::DeviceSpace space;
  space.scaleX = space.scaleY = 600 / 72.0;
  space.offsetX = space.offsetY = 50;
  space.width = kWidth, space.height = kHeight;
  tools::DrawHooks hooks;
  hooks.surfaceHooks = HOOK_BITBLT | HOOK_STROKEPATH | HOOK_FILLPATH | HOOK_STROKEANDFILLPATH;
  hooks.graphicsCaps = GCAPS_BEZIERS | GCAPS_GEOMETRICWIDE | GCAPS_ALTERNATEFILL | GCAPS_WINDINGFILL;
  hooks.strokePath = Stroke, hooks.fillPath = Fill, hooks.strokeAndFillPath = StrokeAndFill, hooks.bitBlt = Blt;
  for (size_t i = 0; i < doc.pages.size(); ++i) {
    // Odd pages go to a driver that takes no curves, so the flattening is fuzzed too.
    hooks.graphicsCaps ^= GCAPS_BEZIERS;
    tools::PageOutcome outcome;
    Check(tools::DrawPage(doc.pages[i].ops, space, hooks, &outcome, &error));
    size_t shapes = 0;
    for (const tools::DrawOp& op : doc.pages[i].ops) shapes += op.kind < tools::OpKind::ClipRect;
    Check(outcome.drawn + outcome.clipped + outcome.notDrawn.size() <= shapes);
  }
  Check(PlatEngDrawObjectsOutstanding() == 0);
  return 0;
}
