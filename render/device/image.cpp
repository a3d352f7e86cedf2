/*
 * Flattens a device record into a fixed-size byte image. The buffer is cleared first, then values
 * from the record and its context are copied one by one to the offsets named in pdevimage, so the
 * image does not depend on how the compiler lays out PCLPDEV as a whole. The record itself is only
 * read.
 */
#include "device/image.h"

#include <cstring>

#include "pdl/pdev_image.h"

using namespace pdevimage;

// These checks stop the build when a block's size drifts from the format; the raw copies below
// rely on them to stay inside both source and destination.
static_assert(kSize == 11952);
static_assert(sizeof(PCLPDEV::layout) == pdevimage::kLayoutSize);
static_assert(sizeof(PCLPDEV::paletteCache) == pdevimage::kPaletteCacheSize);
static_assert(sizeof(PCLPDEV::outBuf) == pdevimage::kOutBufSize);

namespace {

// The type named at the call fixes how many bytes are written, and memcpy allows offsets that are
// not aligned for it.
template <class T>
void Put(BYTE* out, DWORD off, T v) {
  memcpy(out + off, &v, sizeof v);
}

}  // namespace

BOOL WritePdevImage(const PCLPDEV* pdev, BYTE* out, DWORD size) {
  if (!pdev || !out || size < kSize) return FALSE;
  // Offsets that nothing below fills read as 0 instead of old buffer contents; bytes past kSize
  // are left alone.
  memset(out, 0, kSize);
  const PDLCONTEXT& c = pdev->ctx;
  Put<DWORD>(out, kSignature1, pdev->signature1);
  // Handles are 32-bit values in this system; a pointer slot stays 0.
  Put<DWORD>(out, kPrinter, static_cast<DWORD>(pdev->printer));
  memcpy(out + kPaperFormat, &pdev->paper, sizeof pdev->paper);
  Put<DWORD>(out, kJobFlags, pdev->jobFlags);
  Put<DWORD>(out, kPageCount, pdev->pageCount);
  Put<DWORD>(out, kNupPageCount, pdev->nupPageCount);
  Put<BYTE>(out, kCommentLevel, c.commentLevel);
  Put<WORD>(out, kOutFill, pdev->outFill);
  Put<LONG>(out, kCursorX, pdev->cursorX);
  Put<LONG>(out, kCursorY, pdev->cursorY);
  Put<WORD>(out, kReserved282, pdev->reservedWord);
  Put<DWORD>(out, kClipState, pdev->clipState);
  // Only whether the tables exist travels; the spooler side reads them itself.
  for (DWORD i = 0; i < 3; ++i) Put<DWORD>(out, kXferRed + 4 * i, c.xfer[i] ? 1u : 0u);
  Put<BYTE>(out, kResetByte, pdev->resetByte);
  Put<BYTE>(out, kPageFlags, c.pageFlags);
  Put<BYTE>(out, kOutputMode, c.outputMode);
  Put<BYTE>(out, kModeByte, pdev->modeByte);
  Put<DWORD>(out, kValidBits, c.validBits);
  Put<LONG>(out, kLineTypeLength, c.lineTypeLength);
  for (DWORD i = 0; i < 3; ++i) Put<LONG>(out, kPenColors + 4 * i, c.penColor[i]);
  Put<LONG>(out, kForeColor, c.foreColor);
  Put<LONG>(out, kPenWidth, c.penWidth);
  Put<SHORT>(out, kPen, c.pen);
  Put<LONG>(out, kLineType, c.lineType);
  // Besides the logical operation, these four bytes hold the cached source and pattern
  // transparency modes, in slots 1 and 2.
  memcpy(out + kLogicalOp, c.logicalOp, 4);
  Put<BYTE>(out, kGridX, pdev->gridX);
  Put<BYTE>(out, kGridY, pdev->gridY);
  Put<BYTE>(out, kLineCap, c.lineCap);
  Put<BYTE>(out, kLineJoin, c.lineJoin);
  Put<BYTE>(out, kMiterLimit, c.miterLimit);
  Put<LONG>(out, kRasterState, pdev->rasterState);
  Put<BYTE>(out, kCcObjType, pdev->ccObjType);
  Put<WORD>(out, kPatternId, c.lastPattern);
  Put<WORD>(out, kNextPattern, pdev->nextPattern);
  memcpy(out + kLayout, pdev->layout, pdevimage::kLayoutSize);
  memcpy(out + kPaletteCache, pdev->paletteCache, pdevimage::kPaletteCacheSize);
  Put<DWORD>(out, kSignature2, pdev->signature2);
  // The whole buffer is copied whatever outFill says, so bytes beyond that count may be left over
  // from earlier output.
  memcpy(out + kOutBuf, pdev->outBuf, kOutBufSize);
  return TRUE;
}
