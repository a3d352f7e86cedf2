// The bitmap hooks' PCL back ends: each becomes one raster through OutputRaster, and what
// the raster code cannot take is handed to the engine's own transfers.
#include <plat/errors.h>

#include <algorithm>

#include "device/cursor.h"
#include "device/hpgl_path.h"
#include "device/stretch.h"
#include "pdl/attrs.h"

namespace {

// The low byte of ROP4 0xCCCC, a plain source copy. The copy and stretch calls receive no raster
// operation, so they hand this value to StartRaster.
constexpr BYTE kSourceCopy = 0xCC;

BOOL Invalid() {
  EngSetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

void Begin(PCLPDEV* pdev, const char* name) {
  WriteGDIFuncName(pdev, name);
  pdev->ctx.pageFlags |= PAGE_DRAWN;
}

// None of these codes reads the source in either byte: 0xF0F0 gives the brush alone, and 0xAAAA
// leaves the destination as it is.
bool BrushOnly(ROP4 rop4) {
  switch (rop4) {
    case 0x0000: case 0x00AA: case 0xFFFF: case 0xFFAA: case 0x5A5A: case 0x5AAA:
    case 0xA0A0: case 0xAAA0: case 0xAAF0: case 0xF0AA: case 0xF0F0: case 0xAAAA:
      return true;
    default:
      return false;
  }
}

// In each code listed the high and low byte are equal, so DrvRasterBlt loses nothing when it
// passes on only rop4 & 0xFF. A code with two different bytes would lose its background half
// there.
bool SourceRop(ROP4 rop4) {
  switch (rop4) {
    case 0x1111: case 0x2222: case 0x3333: case 0x4444: case 0x6666: case 0x7777: case 0x8888:
    case 0x9999: case 0xBBBB: case 0xCCCC: case 0xDDDD: case 0xEEEE: case 0xB8B8: case 0xBABA: case 0xE2E2:
      return true;
    default:
      return false;
  }
}

// Sources the stretchers read row by row; 4-bit run-length and bottom-up sizes that
// make no sense go to the engine.
bool Drawable(const SURFOBJ* src) {
  return src->iType == STYPE_BITMAP && src->iBitmapFormat != BMF_4RLE && src->sizlBitmap.cx > 0 &&
         src->sizlBitmap.cy > 0;
}

// src must not be null, because its flags are read here. A null result means that InitStretchInfo
// gave nothing.
STRETCHINFO* StartRaster(PCLPDEV* pdev, SURFOBJ* src, XLATEOBJ* xlate, LONG operation) {
  STRETCHINFO* info = InitStretchInfo(pdev);
  if (!info) return nullptr;
  SetOutputMode(&pdev->ctx, OUTPUT_PCL);
  SetLogicalOperator(&pdev->ctx, OUTPUT_PCL, operation, FALSE);
  info->source = src;
  info->bitmapFlags = src->fjBitmap;
  info->xlate = xlate;
  return info;
}

// Counts the source pixels from the start to the surface edge, at most target and never below 0.
// With a surface of 100, a start of 90 and a target of 30 give 10; a start of 120 gives 0. The
// subtraction is 64-bit so that a far negative start cannot overflow.
ULONG Covered(LONG surface, LONG from, LONG target) {
  return ULONG(std::clamp<int64_t>(std::min<int64_t>(int64_t(surface) - from, target), 0, INT32_MAX));
}

}  // namespace

// A positive result means drawn or nothing to draw; PDLBitBlt answers any other result by calling
// the engine.
LONG DrvRasterBlt(PCLPDEV* pdev, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* dstRect, BRUSHOBJ* brush,
                  ROP4 rop4, POINTL* srcPoint) {
  if (!dstRect) return -1;
  STRETCHINFO* info = StartRaster(pdev, src, xlate, rop4 & 0xFF);
  if (!info) return -1;
  const POINTL sp = srcPoint ? *srcPoint : POINTL{0, 0};
  const LONG tw = dstRect->right - dstRect->left, th = dstRect->bottom - dstRect->top;
  if (tw <= 0 || th <= 0) return 1;
  return OutputRaster(pdev, clip, brush, sp.x, sp.y, dstRect->left, dstRect->top, Covered(src->sizlBitmap.cx, sp.x, tw),
                      Covered(src->sizlBitmap.cy, sp.y, th), ULONG(tw), ULONG(th), info, FALSE, TRUE);
}

BOOL PDLBitBlt(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* dstRect,
               POINTL* srcPoint, POINTL* maskPoint, BRUSHOBJ* brush, POINTL* brushOrigin, ROP4 rop4, PCLPDEV* pdev) {
  // This test precedes the null checks because a brush-only operation needs no source surface, so
  // src may be null here.
  if (BrushOnly(rop4))
    return PDLBitBltBrush(dst, src, mask, clip, xlate, dstRect, srcPoint, maskPoint, brush, brushOrigin, rop4, pdev);
  Begin(pdev, "DrvBitBlt");
  if (!src || !dst) return Invalid();
  auto engine = [&] { return EngBitBlt(dst, src, mask, clip, xlate, dstRect, srcPoint, maskPoint, brush, brushOrigin, rop4); };
  if (!SourceRop(rop4) || !Drawable(src)) return engine();
  // What the raster code cannot draw (a format no stretcher takes, no memory) is the
  // engine's, so that nothing is reported drawn that was not.
  return DrvRasterBlt(pdev, src, clip, xlate, dstRect, brush, rop4, srcPoint) > 0 ? TRUE : engine();
}

BOOL PDLCopyBits(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* dstRect, POINTL* srcPoint,
                 PCLPDEV* pdev) {
  Begin(pdev, "DrvCopyBits");
  if (!src || !dst || !dstRect) return Invalid();
  auto engine = [&] { return EngCopyBits(dst, src, clip, xlate, dstRect, srcPoint); };
  if (!Drawable(src)) return engine();
  STRETCHINFO* info = StartRaster(pdev, src, xlate, kSourceCopy);
  if (!info) return engine();
  const POINTL sp = srcPoint ? *srcPoint : POINTL{0, 0};
  const LONG tw = dstRect->right - dstRect->left, th = dstRect->bottom - dstRect->top;
  // An empty destination counts as done: neither OutputRaster nor the engine is called.
  if (tw <= 0 || th <= 0) return TRUE;
  const LONG r = OutputRaster(pdev, clip, nullptr, sp.x, sp.y, dstRect->left, dstRect->top,
                              Covered(src->sizlBitmap.cx, sp.x, tw), Covered(src->sizlBitmap.cy, sp.y, th), ULONG(tw),
                              ULONG(th), info, FALSE, FALSE);
  return r > 0 ? TRUE : engine();
}

BOOL PDLStretchBlt(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate, COLORADJUSTMENT* ca,
                   POINTL* htOrigin, RECTL* dstRect, RECTL* srcRect, POINTL* maskPoint, ULONG mode, PCLPDEV* pdev) {
  Begin(pdev, "DrvStretchBlt");
  if (!src || !dst || !dstRect || !srcRect) return Invalid();
  auto engine = [&] {
    return EngStretchBlt(dst, src, mask, clip, xlate, ca, htOrigin, dstRect, srcRect, maskPoint, mode);
  };
  // Masked stretches go to the engine, which is also the only receiver of ca, htOrigin and mode.
  if (mask || !Drawable(src)) return engine();
  STRETCHINFO* info = StartRaster(pdev, src, xlate, kSourceCopy);
  if (!info) return engine();
  // Reversed rectangles mirror: the rows or columns are walked from the other end.
  const RECTL& d = *dstRect;
  const RECTL& s = *srcRect;
  // Two reversals on one axis cancel out, hence the comparison. A destination from 100 to 50 with
  // a source from 0 to 20 sets mirrorX; reversing both leaves it clear.
  info->mirrorX = (d.right < d.left) != (s.right < s.left);
  info->mirrorY = (d.bottom < d.top) != (s.bottom < s.top);
  const LONG dx = std::min(d.left, d.right), dy = std::min(d.top, d.bottom);
  // The sizes are 64-bit since two LONG edges can lie up to 4294967295 apart, which a LONG cannot
  // hold; those above INT32_MAX go to the engine below.
  const int64_t dw = std::abs(int64_t(d.right) - d.left), dh = std::abs(int64_t(d.bottom) - d.top);
  const LONG sx = std::min(s.left, s.right), sy = std::min(s.top, s.bottom);
  const int64_t sw = std::abs(int64_t(s.right) - s.left), sh = std::abs(int64_t(s.bottom) - s.top);
  if (!dw || !dh || !sw || !sh) return TRUE;
  if (dw > INT32_MAX || dh > INT32_MAX || sw > INT32_MAX || sh > INT32_MAX) return engine();
  const LONG r = OutputRaster(pdev, clip, nullptr, sx, sy, dx, dy, ULONG(sw), ULONG(sh), ULONG(dw), ULONG(dh), info,
                              TRUE, FALSE);
  return r > 0 ? TRUE : engine();
}
