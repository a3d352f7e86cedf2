// Bitmaps as PCL raster: the description of one transfer, the stretcher tables chosen per
// document, the stretchers that build and send the rows, and the raster walk over the
// clip rectangles with its scaling and N-up placement.
#pragma once
#include "device/pdev.h"

struct STRETCHINFO {
  LONG srcX, srcY;       // first source column and row (rows from the top)
  ULONG srcW, srcH;      // source extent covered
  LONG dstX, dstY;
  ULONG dstW, dstH;
  LONG adjSrcX;          // source x moved by the left clip offset
  LONG xOffset, yOffset; // destination pixels cut away at the left and top
  LONG xScale, yScale;   // thousandths, 1000 or more
  SHORT xDir, yDir;      // 1: reducing (or 1:1), 0: enlarging
  SURFOBJ* source;
  USHORT bitmapFlags;    // bit 0 top-down
  XLATEOBJ* xlate;
  // Mirrored targets walk the source backwards over its whole extent.
  BOOL mirrorX, mirrorY;
  ULONG fullSrcW, fullSrcH;
};

// Rows written, or -1 when the source cannot be handled.
typedef LONG (*PFN_STRETCH)(PCLPDEV* pdev, STRETCHINFO* info, const ULONG* table);

struct PDLStretcher {
  LONG bitsPerPixel;
  LONG rleKind;  // 0 none, 1 8-bit run-length
  LONG blackWhite;
  PFN_STRETCH stretch, copy, wide;  // null copy or wide: the stretch function
};
struct StretchTable {
  DWORD count;
  const PDLStretcher* entries;
};

extern const StretchTable MonoPDLStretchers, GrayPDLStretchers, ColorPDLStretchers;

// The job's table of the emulation (pdev->stretcher); FALSE for an emulation without one.
BOOL DIBFUNC_MakeTable(PCLPDEV* pdev);
void DIBFUNC_ReleaseTable(PCLPDEV* pdev);

LONG SetScaleX(STRETCHINFO* info, ULONG source, ULONG destination);
LONG SetScaleY(STRETCHINFO* info, ULONG source, ULONG destination);

// The device's transfer description, allocated on first use (null when it cannot be).
STRETCHINFO* InitStretchInfo(PCLPDEV* pdev);
// 1 with info->... stretch function chosen, 0 when no entry takes the source.
LONG GetStretcher(PCLPDEV* pdev, const STRETCHINFO* info, PFN_STRETCH* out);
BOOL IsBlackAndWhite(const XLATEOBJ* xlate);

// The raster of one transfer over every clip rectangle; the last stretcher result (0
// stops). A source no stretcher takes returns OUTPUT_UNSUPPORTED before anything is
// written, so that the caller can hand it to the engine.
inline constexpr LONG OUTPUT_UNSUPPORTED = -2;
LONG OutputRaster(PCLPDEV* pdev, CLIPOBJ* clip, BRUSHOBJ* brush, LONG srcX, LONG srcY, LONG dstX, LONG dstY,
                  ULONG srcW, ULONG srcH, ULONG dstW, ULONG dstH, STRETCHINFO* info, BOOL clampToSource,
                  BOOL unscaled);

// A 1-bpp bitmap of rows (width + 7) / 8 bytes scaled into the N-up cell; the caller frees
// the result with EngFreeMem. Null when it cannot be made.
BYTE* ScaleBitmap(PCLPDEV* pdev, const BYTE* bits, LONG* width, LONG* height);

// The back ends of DrvBitBlt, DrvCopyBits and DrvStretchBlt.
BOOL PDLBitBlt(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* dstRect,
               POINTL* srcPoint, POINTL* maskPoint, BRUSHOBJ* brush, POINTL* brushOrigin, ROP4 rop4, PCLPDEV* pdev);
LONG DrvRasterBlt(PCLPDEV* pdev, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* dstRect, BRUSHOBJ* brush,
                  ROP4 rop4, POINTL* srcPoint);
BOOL PDLCopyBits(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* dstRect, POINTL* srcPoint,
                 PCLPDEV* pdev);
BOOL PDLStretchBlt(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate, COLORADJUSTMENT* ca,
                   POINTL* htOrigin, RECTL* dstRect, RECTL* srcRect, POINTL* maskPoint, ULONG mode, PCLPDEV* pdev);
