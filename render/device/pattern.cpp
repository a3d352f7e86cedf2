/*
 * Works on 1-bpp patterns and gray brush bitmaps in memory. MergeBits masks a brush's halftone
 * with a pattern, which it first enlarges through DoublePattern on high-resolution devices, and
 * CombineBrushes joins two brushes. Both change the first brush's bits in place.
 */
#include "device/pattern.h"

#include <cstring>

LONG ColorGray(const PDLCONTEXT* ctx, DWORD color) {
  const BYTE r = color & 0xFF, g = (color >> 8) & 0xFF, b = (color >> 16) & 0xFF;
  LONG gray;
  // The table path needs all three tables and adds their entries, so the sum can pass 255 and is
  // capped below. The weighted path cannot: pure red gives 255 * 30 / 100 = 76.
  if (ctx->xfer[0] && ctx->xfer[1] && ctx->xfer[2]) {
    gray = LONG(ctx->xfer[0][r]) + ctx->xfer[1][g] + ctx->xfer[2][b];
  } else {
    gray = (LONG(r) * 30 + LONG(g) * 59 + LONG(b) * 11) / 100;
  }
  return gray > 255 ? 255 : gray;
}

BYTE* DoublePattern(PCLPDEV*, const BYTE* bits, LONG* width, LONG* height, LONG* stride, BOOL invert) {
  if (!bits || !width || !height || !stride || *width <= 0 || *height <= 0 || *width > 0x4000 || *height > 0x4000)
    return nullptr;
  const LONG w = *width * 2, h = *height * 2, out = (w + 7) / 8;
  auto* d = static_cast<BYTE*>(EngAllocMem(FL_ZERO_MEMORY, ULONG(out) * ULONG(h), kPoolTag));
  if (!d) return nullptr;
  for (LONG y = 0; y < *height; ++y) {
    const BYTE* src = bits + ptrdiff_t(y) * *stride;
    BYTE* row = d + ptrdiff_t(2 * y) * out;
    for (LONG k = 0; k < *width; ++k) {
      if (!(src[k / 8] & (0x80 >> (k % 8)))) continue;
      // 2k % 8 is even, so both bits fit in one byte: k = 5 sets 0x30 in byte 1.
      row[(2 * k) / 8] |= BYTE(0xC0 >> ((2 * k) % 8));
    }
    if (invert) {
      for (LONG j = 0; j < out; ++j) row[j] = BYTE(~row[j]);
      // Inverting also set the padding bits, so they are cleared again: for w = 10 the mask 0xC0
      // keeps two bits of the last byte.
      if (w % 8) row[out - 1] &= BYTE(0xFF << (8 - w % 8));
    }
    memcpy(row + out, row, size_t(out));
  }
  *width = w;
  *height = h;
  *stride = out;
  return d;
}

LONG MergeBits(PCLPDEV* pdev, GrayBrush* brush, SURFOBJ* pattern, BOOL keepSet, BOOL invert) {
  GrayBrushBitmap* b = brush ? brush->bitmap : nullptr;
  if (!b || !b->bits || !pattern || !pattern->pvScan0) return 1;
  LONG w = pattern->sizlBitmap.cx, h = pattern->sizlBitmap.cy, stride = pattern->lDelta;
  const BYTE* rows = static_cast<const BYTE*>(pattern->pvScan0);
  BYTE* doubled = nullptr;
  if (XResolution(&pdev->ctx) >= 600) {
    doubled = DoublePattern(pdev, rows, &w, &h, &stride, invert);
    // If doubling fails, the merge goes on with the pattern at its own size.
    if (doubled) rows = doubled;
  }
  const LONG r = (w + 7) / 8;
  // Guards the modulo operations below; DoublePattern refuses such sizes, so there is no doubled
  // block to free here.
  if (w <= 0 || h <= 0) return 1;
  for (LONG i = 0; i < b->height; ++i) {
    const BYTE* prow = rows + ptrdiff_t(i % h) * stride;
    BYTE* brow = b->bits + ptrdiff_t(i) * b->rowBytes;
    for (LONG j = 0; j < b->rowBytes; ++j) {
      const BYTE p = prow[j % r];
      brow[j] &= keepSet ? p : BYTE(~p);
    }
  }
  EngFreeMem(doubled);
  return 1;
}

LONG CombineBrushes(PCLPDEV*, GrayBrush* a, const GrayBrush* b) {
  if (!a || !b || !a->bitmap || !b->bitmap || !a->bitmap->bits || !b->bitmap->bits) return 0;
  const GrayBrushBitmap &x = *a->bitmap, &y = *b->bitmap;
  // One index runs through both bitmaps, so their row layouts must match exactly.
  if (x.width != y.width || x.height != y.height || x.rowBytes != y.rowBytes) return 0;
  for (LONG i = 0; i < x.height * x.rowBytes; ++i) x.bits[i] |= y.bits[i];
  return 1;
}
