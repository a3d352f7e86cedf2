// Monochrome pattern helpers for brushes: the gray of a colour, doubling a 1-bpp pattern
// for 600 dpi and above, and merging a pattern with the halftone cells of gray brushes.
#pragma once
#include "device/pdev.h"
#include "pdl/graybrush.h"

// The gray of a 0x00BBGGRR colour through the device's transfer tables (a luminance
// weighting when it has none): 0 black, 255 white.
LONG ColorGray(const PDLCONTEXT* ctx, DWORD color);

// Twice the width and height of a 1-bpp pattern, every pixel 2 by 2 (rows top-down,
// stride bytes apart); width, height and stride become the new ones. The bits are the
// caller's to free with EngFreeMem; null, with nothing changed, when memory runs out or
// the size cannot double. invert complements the result.
BYTE* DoublePattern(PCLPDEV* pdev, const BYTE* bits, LONG* width, LONG* height, LONG* stride, BOOL invert);

// The gray brush keeps its halftone where the 1-bpp pattern has set bits (or clear bits,
// with keepSet FALSE) and becomes 0 elsewhere; a pattern of another size is tiled.
// Patterns are doubled first at 600 dpi and above. 1.
LONG MergeBits(PCLPDEV* pdev, GrayBrush* brush, SURFOBJ* pattern, BOOL keepSet, BOOL invert);
// a |= b; 0 when a bitmap is missing or the sizes differ, else 1.
LONG CombineBrushes(PCLPDEV* pdev, GrayBrush* a, const GrayBrush* b);
