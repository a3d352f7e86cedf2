// HP-GL/2 path output: strokes, fills and stroke-and-fill of the engine's paths, brush
// rectangles, and the clip windows ("IW") the printer clips them with.
#pragma once
#include "device/pdev.h"

BOOL PDLStrokePath(SURFOBJ* so, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* brush, POINTL* brushOrigin,
                   LINEATTRS* line, MIX mix, PCLPDEV* pdev);
BOOL PDLFillPath(SURFOBJ* so, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* brushOrigin, MIX mix,
                 FLONG options, PCLPDEV* pdev);
BOOL PDLStrokeAndFillPath(SURFOBJ* so, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* stroke,
                          LINEATTRS* line, BRUSHOBJ* fill, POINTL* brushOrigin, MIX mix, FLONG options,
                          PCLPDEV* pdev);
BOOL PDL_PatCopy(PCLPDEV* pdev, CLIPOBJ* clip, RECTL* rect, BRUSHOBJ* brush, POINTL* brushOrigin, ROP4 rop4);
// The brush-only part of the bit-block transfer: the ROP4s that need no source go to the
// PatCopy slot; every other is left to the raster code (FALSE until it exists).
BOOL PDLBitBltBrush(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* dstRect,
                    POINTL* srcPoint, POINTL* maskPoint, BRUSHOBJ* brush, POINTL* brushOrigin, ROP4 rop4,
                    PCLPDEV* pdev);

// The path as HP-GL/2: stroke mode (1) writes encoded polylines and Beziers, polygon mode
// (0) builds them as a polygon ("PM" ... "PM2").
BOOL DrvCommonPath(PCLPDEV* pdev, PATHOBJ* path, BOOL stroke);
LONG HPGLDrawRect(PCLPDEV* pdev, POINTL p1, POINTL p2, BOOL polygon);

// The clip window for a drawing with the given bounds. TRUE when a window was set or the
// clip's rectangles must be enumerated (*enumerate), FALSE when no clipping applies.
// reach: how far the drawing marks beyond its bounds (half a wide pen).
BOOL bDoHPGLClipObj(PCLPDEV* pdev, CLIPOBJ* clip, RECTL* bounds, LONG reach, BOOL* enumerate);
// One clip rectangle as the window: bit 0 more rectangles follow, bit 1 nothing to draw.
inline constexpr DWORD CLIPRECT_MORE = 1, CLIPRECT_EMPTY = 2;
DWORD HPGLGetClipRect(PCLPDEV* pdev, CLIPOBJ* clip, ENUMRECTS* one);

void GetPathBoundingBox(PATHOBJ* path, RECTL* out);
void SetHPGLLineAttrs(PCLPDEV* pdev, LINEATTRS* line, XFORMOBJ* xform);
void SetHPGLUserDefLineType(PCLPDEV* pdev, LINEATTRS* line, XFORMOBJ* xform);
LONG PCLWorldToDevice(XFORMOBJ* xform, FLOATL value);
void HPGLScreenVectors(PCLPDEV* pdev);
// Frees the cached user line type (at the device record's end).
void FreeUserLineType(PCLPDEV* pdev);

// Largest pen width in dots: wider requests are drawn this wide.
inline constexpr LONG kMaxPenWidth = 32767;
// HP-GL/2 coordinates stay within +-2^30, so that every relative pair fits 32 bits.
inline constexpr LONG kHpglCoordLimit = 0x40000000;

// The host's clip-path fills: a complex clip turned into a path on the host and the fill
// intersected with it. They come with the host trapezoid engine; until it sets them, a
// complex clip is drawn once per clip rectangle through windows.
struct HostClipPaths {
  // The engine's status word of a device: bit 0x1 a clip outline was built, 0x2 the clip
  // is wanted as an outline. Null when the device has no such engine.
  DWORD* (*Status)(PCLPDEV* pdev);
  BOOL (*GetClippingPath)(PCLPDEV* pdev, CLIPOBJ* clip, RECTL* bounds);
  // Builds the fill path, intersects it with the clip outline and writes the result.
  BOOL (*FillIntersection)(PCLPDEV* pdev, PATHOBJ* path, FLONG options);
};
inline constexpr DWORD kPathInfoClipBuilt = 0x1;
inline constexpr DWORD kPathInfoClipWanted = 0x2;
void SetHostClipPaths(const HostClipPaths* paths);
