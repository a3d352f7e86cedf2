// PCL cursor moves with their position cache, and the HP-GL/2 base-64 numbers of the
// encoded polyline written straight into the output buffer.
#pragma once
#include "device/pdev.h"

LONG xmoveto(PCLPDEV* pdev, LONG x);
LONG ymoveto(PCLPDEV* pdev, LONG y);
void xymoveto(PCLPDEV* pdev, LONG x, LONG y);
LONG RelXMove(PCLPDEV* pdev, LONG dx);
LONG RelYMove(PCLPDEV* pdev, LONG dy);
LONG RelXYMove(PCLPDEV* pdev, LONG dx, LONG dy);
// A device point mapped into the current N-up sub-page (unchanged with N-up off).
void GDICoord2HPGL(PCLPDEV* pdev, POINTL* pt);
DWORD DevWriteBase64(PCLPDEV* pdev, LONG value);
LONG HPGLPlotAbs(PCLPDEV* pdev, LONG x, LONG y, BOOL terminate);
void WriteGDIFuncName(PCLPDEV* pdev, const char* name);
inline LONG lmul(LONG a, LONG b) { return static_cast<LONG>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }
