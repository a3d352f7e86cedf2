#include "device/cursor.h"

#include "device/layout_ctx.h"
#include "device/spool.h"
#include "pdl/attrs.h"
#include "pdl/writers.h"

namespace {
constexpr DWORD kDmfScalingBit = 0x8000;  // the devmode asks the sub-page to be scaled
}  // namespace

LONG xmoveto(PCLPDEV* pdev, LONG x) {
  PDLCONTEXT* c = &pdev->ctx;
  if (x < 0) x = 0;
  if ((c->validBits & VALID_CURSORX) && pdev->cursorX == x) return 0;
  pdev->cursorX = x;
  WriteXPos(c, x);
  c->validBits |= VALID_CURSORX;
  return 0;
}

LONG ymoveto(PCLPDEV* pdev, LONG y) {
  PDLCONTEXT* c = &pdev->ctx;
  if ((c->validBits & VALID_CURSORY) && pdev->cursorY == y) return 0;
  pdev->cursorY = y;
  WriteYPos(c, y);
  c->validBits |= VALID_CURSORY;
  return 0;
}

void xymoveto(PCLPDEV* pdev, LONG x, LONG y) {
  PDLCONTEXT* c = &pdev->ctx;
  DWORD both = VALID_CURSORX | VALID_CURSORY;
  if ((c->validBits & both) == both && pdev->cursorX == x && pdev->cursorY == y) return;
  pdev->cursorX = x;
  pdev->cursorY = y;
  WriteXYPos(c, x, y);
  c->validBits |= both;
}

namespace {

// A negative value is written with its sign (the printer moves back by it), a positive
// one with a plus; a known cached position moves by the same amount in either direction.
LONG RelMove(PCLPDEV* pdev, LONG d, DWORD bit, LONG* cached, BOOL (*back)(PDLCONTEXT*, LONG),
             BOOL (*forward)(PDLCONTEXT*, LONG)) {
  if (d == 0) return 0;
  (d < 0 ? back : forward)(&pdev->ctx, d);
  if (pdev->ctx.validBits & bit) *cached += d;
  return 1;
}

}  // namespace

LONG RelXMove(PCLPDEV* pdev, LONG dx) { return RelMove(pdev, dx, VALID_CURSORX, &pdev->cursorX, WriteXPos, WriteXInc); }
LONG RelYMove(PCLPDEV* pdev, LONG dy) { return RelMove(pdev, dy, VALID_CURSORY, &pdev->cursorY, WriteYPos, WriteYInc); }

LONG RelXYMove(PCLPDEV* pdev, LONG dx, LONG dy) {
  RelXMove(pdev, dx);
  RelYMove(pdev, dy);
  return 1;
}

void GDICoord2HPGL(PCLPDEV* pdev, POINTL* pt) {
  if (!NupOn(pdev)) return;
  const LayoutContext lc = PdevLayoutContext(pdev);
  const LONG code = PdevLayout(pdev)->rotated;
  const LONG x = ScaleNupPosX(&lc, pt->x, code), y = ScaleNupPosY(&lc, pt->y, code);
  const bool swapped = code == 1 && (pdev->ctx.devmode->dmFlags & kDmfScalingBit);
  *pt = swapped ? POINTL{y, x} : POINTL{x, y};
}

DWORD DevWriteBase64(PCLPDEV* pdev, LONG value) {
  if (pdev->outFill > kOutputBufferSize - 6) DevWrite(&pdev->ctx, nullptr, DEVWRITE_FLUSH);
  // The sign goes into the lowest bit; computed unsigned and wide enough that twice the
  // value never overflows (-2^31 needs 33 bits, still 6 digits).
  uint64_t v = value >= 0 ? uint64_t{static_cast<uint32_t>(value)} << 1
                          : (uint64_t{static_cast<uint32_t>(-(value + 1))} << 1) + 3;
  DWORD n = 0;
  BYTE* out = pdev->outBuf + pdev->outFill;
  while (v >= 64) {
    out[n++] = static_cast<BYTE>((v & 63) + 63);
    v >>= 6;
  }
  out[n++] = static_cast<BYTE>(v + 191);
  pdev->outFill = static_cast<WORD>(pdev->outFill + n);
  return n;
}

LONG HPGLPlotAbs(PCLPDEV* pdev, LONG x, LONG y, BOOL terminate) {
  EnterHPGL(&pdev->ctx);
  WriteBytes(&pdev->ctx, "PE<=", 4);
  DevWriteBase64(pdev, x);
  DevWriteBase64(pdev, y);
  if (terminate) WriteBytes(&pdev->ctx, ";", 1);
  return 1;
}

void WriteGDIFuncName(PCLPDEV* pdev, const char* name) { WriteComment(&pdev->ctx, name); }
