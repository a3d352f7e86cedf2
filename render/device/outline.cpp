#include "device/outline.h"

#include "device/cursor.h"
#include "device/layout_ctx.h"
#include "pdl/attrs.h"
#include "pdl/writers.h"

namespace {

constexpr LONG kFrameScale = 980;  // a framed sub-page leaves 2 per cent of its cell free
constexpr LONG kCopyPen = 13;      // R2_COPYPEN
constexpr LONG kFramePenWidth = 2;  // dots

void SetMode(PDLCONTEXT* c, DWORD slot, WORD mode, BOOL (*write)(PDLCONTEXT*, WORD)) {
  if (c->logicalOp[slot] == mode) return;
  EnterPCL(c);
  write(c, mode);
  c->logicalOp[slot] = static_cast<BYTE>(mode);
}

// The width of the shadow for a frame round extent e: a quarter of what the frame
// scale took from the cell.
int64_t Shadow(int64_t e) { return (e * 1000 / kFrameScale - e) / 4; }

}  // namespace

void SetPDLTransparency(PDLCONTEXT* c, WORD sourceMode, WORD patternMode) {
  SetMode(c, kSourceTransparencySlot, sourceMode, WriteSourceTransparency);
  SetMode(c, kPatternTransparencySlot, patternMode, WritePatternTransparency);
}

void OutlineSubPage(PCLPDEV* pdev) {
  PDLCONTEXT* c = &pdev->ctx;
  if (!PdevLayout(pdev)->subPage.frame || !(c->devmode->nup & kNupFrame)) return;
  if (c->pageFlags & PAGE_FRAMED) return;
  c->pageFlags |= PAGE_FRAMED;
  SetPDLTransparency(c, 1, 1);
  EnterHPGL(c);
  EndPolyLineMode(c);
  SetLogicalOperator(c, OUTPUT_HPGL, kCopyPen, TRUE);
  SetHPGLPenColor(c, 0, 0x000000, 1);
  SetHPGLFillType(c, 1, 1);
  SetHPGLPenWidth(c, kFramePenWidth);
  SetHPGLPenStyle(c, 0);
  // Whatever clip window a drawing left must not cut the frame: "IW;" opens it.
  c->validBits |= STATE_CLIPWINDOW;
  ClearHPGLClipping(c);
  DrawOutline(pdev);
  EnterPCL(c);
}

void DrawOutline(PCLPDEV* pdev) {
  const LAYOUT* l = PdevLayout(pdev);
  PDLCONTEXT* c = &pdev->ctx;
  // In 64 bits: the values come from the layout and are only as small as it made them.
  const int64_t dx = int64_t(l->scaling.xOrigin) - l->originX;
  const int64_t x0 = dx + l->registrationX;
  const int64_t w = int64_t(l->subPageWidth) - 2 * dx;
  const int64_t cx = Shadow(w);
  const int64_t dy = int64_t(l->scaling.yOrigin) - l->originY;
  const int64_t h = int64_t(l->subPageHeight) - 2 * dy;
  const int64_t cy = Shadow(h);
  const int64_t y0 = dy + l->registrationY - cy;
  const int64_t w2 = w + 2 * cx, h2 = h + 2 * cy;
  auto L = [](int64_t v) { return static_cast<LONG>(v); };
  HPGLPlotAbs(pdev, L(x0 - cx), L(y0), TRUE);
  WriteFormatted(c, "ER%d,%d", L(w2), L(h2));
  HPGLPlotAbs(pdev, L(x0 + w2 - cx), L(y0 + cx), TRUE);
  WriteFormatted(c, "RR%d,%d", L(cx), L(h2));
  HPGLPlotAbs(pdev, L(x0), L(y0 + h2), TRUE);
  WriteFormatted(c, "RR%d,%d", L(w2), L(cx));
}
