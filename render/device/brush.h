// Pattern and hatch brushes: their realisation into the engine's brush memory and their
// download as PCL user-defined pattern 1 when a fill uses them.
#pragma once
#include "device/pdev.h"

// One block from BRUSHOBJ_pvAllocRbrush: this header, the bits (rows top-down, rowBytes
// apart), 4 bytes of slack, then the palette. The kind comes first, where the fill code
// reads the kind of every realisation.
struct RealizedBrush {
  DWORD kind;        // hatch index + 7; 13 for a pattern brush
  DWORD color;       // 0: a pattern brush has no single colour
  LONG width, height;
  LONG rowBytes;
  LONG format;       // BMF_1BPP, BMF_4BPP, BMF_8BPP or BMF_24BPP (red, green, blue bytes)
  WORD patternId;    // token of the downloaded pattern, 0 until then
  WORD reserved;
  LONG bitmapFlags;  // BMF_TOPDOWN
  LONG paletteCount;
  LONG paletteOffset;
  LONG bitsSize;
};
inline BYTE* RealizedBits(RealizedBrush* b) { return reinterpret_cast<BYTE*>(b + 1); }
inline const DWORD* RealizedPalette(const RealizedBrush* b) {
  return reinterpret_cast<const DWORD*>(reinterpret_cast<const BYTE*>(b) + b->paletteOffset);
}
inline constexpr DWORD kFirstPatternKind = 7;

// DrvRealizeBrush for brushes that are not solid. FALSE when no brush memory can be had.
BOOL PDLRealizeBrush(BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ* mask, XLATEOBJ* xlate,
                     ULONG hatch, PCLPDEV* pdev);
// An 8 by 8 1-bpp pattern of two colours merged with their halftone cells into a black
// and white brush the size of the dither cell; FALSE for other patterns or without a cell.
BOOL SetMergedPatternAndColor(PCLPDEV* pdev, RealizedBrush** out, SURFOBJ* pattern, DWORD setColor,
                              DWORD clearColor, XLATEOBJ* xlate, BRUSHOBJ* brush);
// Downloads the brush unless the printer holds it, and sets the pens for it. FALSE for a
// missing argument, a 4-bpp brush (nothing written) or output that failed.
BOOL PCLNTWritePattern(PCLPDEV* pdev, RealizedBrush* brush, DWORD* foreground, DWORD* background);
// The fill with a realised brush, the fill code's PFN_PatternBrushFill.
BOOL PatternBrushFill(PCLPDEV* pdev, BRUSHOBJ* brush, void* realized);
