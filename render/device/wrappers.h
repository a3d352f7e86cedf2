// The validating drawing and font wrappers of the function table.
#pragma once
#include "device/pdev.h"

// The drawing hooks take the parameters of the matching OUTFUNCS slots in engines.h, less the
// trailing PCLPDEV*, so each wrapper has to find the device itself before it can call through the
// table. A parameter change here must be made in the slot type as well.
BOOL DrvCopyBits(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* dstRect, POINTL* srcPoint);
BOOL DrvBitBlt(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* dstRect,
               POINTL* srcPoint, POINTL* maskPoint, BRUSHOBJ* brush, POINTL* brushOrigin, ROP4 rop4);
BOOL DrvStretchBlt(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate, COLORADJUSTMENT* ca,
                   POINTL* htOrigin, RECTL* dstRect, RECTL* srcRect, POINTL* maskPoint, ULONG mode);
BOOL DrvStrokePath(SURFOBJ* so, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* brush, POINTL* brushOrigin,
                   LINEATTRS* line, MIX mix);
BOOL DrvFillPath(SURFOBJ* so, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* brushOrigin, MIX mix,
                 FLONG options);
BOOL DrvStrokeAndFillPath(SURFOBJ* so, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* stroke,
                          LINEATTRS* line, BRUSHOBJ* fill, POINTL* brushOrigin, MIX mix, FLONG options);
// Unlike the hooks above, this one receives no CLIPOBJ and no destination rectangle: it prepares a
// brush rather than marking the page.
BOOL DrvRealizeBrush(BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ* mask, XLATEOBJ* xlate, ULONG hatch);
BOOL DrvTextOut(SURFOBJ* so, STROBJ* str, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra, RECTL* opaque, BRUSHOBJ* fore,
                BRUSHOBJ* opaqueBrush, POINTL* origin, MIX mix);

// The font queries are handed the device as a DHPDEV handle, whereas DrvFontManagement gets only a
// surface and a font.
IFIMETRICS* DrvQueryFont(DHPDEV dhpdev, ULONG_PTR file, ULONG face, ULONG_PTR* id);
PVOID DrvQueryFontTree(DHPDEV dhpdev, ULONG_PTR file, ULONG face, ULONG mode, ULONG_PTR* id);
LONG DrvQueryFontData(DHPDEV dhpdev, FONTOBJ* font, ULONG mode, HGLYPH glyph, GLYPHDATA* gd, PVOID pv, ULONG cj);
BOOL DrvQueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ* font, ULONG mode, HGLYPH* glyphs, PVOID widths, ULONG count);
ULONG DrvFontManagement(SURFOBJ* so, FONTOBJ* font, ULONG mode, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);
// Has no counterpart in FontFuncs, so installing font back ends gives this query nothing to
// forward to.
ULONG DrvGetGlyphMode(DHPDEV dhpdev, FONTOBJ* font);

// The font back ends, supplied by the font code; without them every query fails.
struct FontFuncs {
  // Each entry repeats its Drv function's parameters and adds the device record last.
  IFIMETRICS* (*QueryFont)(DHPDEV, ULONG_PTR, ULONG, ULONG_PTR*, PCLPDEV*);
  PVOID (*QueryFontTree)(DHPDEV, ULONG_PTR, ULONG, ULONG, ULONG_PTR*, PCLPDEV*);
  LONG (*QueryFontData)(DHPDEV, FONTOBJ*, ULONG, HGLYPH, GLYPHDATA*, PVOID, ULONG, PCLPDEV*);
  BOOL (*QueryAdvanceWidths)(DHPDEV, FONTOBJ*, ULONG, HGLYPH*, PVOID, ULONG, PCLPDEV*);
  ULONG (*FontManagement)(SURFOBJ*, FONTOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID, PCLPDEV*);
};
void SetFontFuncs(const FontFuncs* funcs);
