#include "device/job.h"

#include <plat/errors.h>
#include <settings/devinfo.h>

#include <cstring>

#include "config/kcfg.h"
#include "device/enable.h"
#include "device/spool.h"
#include "engine/engines.h"
#include "pdl/attrs.h"

namespace {

JobResourceMakers g_makers{};

bool Monochrome(const PCLPDEV* pdev) { return !(pdev->ctx.devmode->emulation & kEmulationColor); }

void FreeBlock(void** p) {
  if (*p) EngFreeMem(*p);
  *p = nullptr;
}

void DeleteDithers(PCLPDEV* pdev) {
  if (pdev->ctx.ditherList && g_makers.deleteDithers) g_makers.deleteDithers(pdev);
  pdev->ctx.ditherList = nullptr;
}

void FreeStretchers(PCLPDEV* pdev) {
  if (pdev->stretcher && g_makers.freeStretchers) g_makers.freeStretchers(pdev);
  pdev->stretcher = nullptr;
}

BYTE CommentLevel(HANDLE printer) {
  BYTE value[16] = {};
  DWORD type = 0, got = 0;
  DWORD r = EngGetPrinterData(printer, const_cast<LPWSTR>(u"WritePDLComment"), &type, value, sizeof value, &got);
  return r == ERROR_SUCCESS && got >= 1 ? value[0] : 0;
}

// Writes the records that give the spooler side the record's state; their failure
// latches the job (and is not reported here).
void WriteStateRecords(PCLPDEV* pdev) {
  DevWrite(&pdev->ctx, nullptr, DEVWRITE_PDEV);
  DevWrite(&pdev->ctx, nullptr, DEVWRITE_DEVMODE);
}

BOOL PrepareJob(PCLPDEV* pdev, LPWSTR docName) {
  if (g_makers.initStretchers && !g_makers.initStretchers(pdev)) return FALSE;
  if (!RetrieveDeviceInfo(pdev->ctx.devmode, 0) ||
      (g_makers.createDithers && !g_makers.createDithers(pdev))) {
    FreeStretchers(pdev);
    return FALSE;
  }
  memset(pdev->paletteCache, 0, sizeof pdev->paletteCache);
  memset(pdev->paletteInit, 0, sizeof pdev->paletteInit);
  pdev->ccObjType = 255;
  pdev->pageCount = pdev->nupPageCount = 0;
  // Bytes a previous document left in the buffer after its last page are not this one's.
  pdev->outFill = 0;
  if (pdev->dlCount) {
    ClearDownloadedFonts(pdev);
    FreeDLFontMem(pdev);
    if (!InitDLFontMem(pdev)) return FALSE;
  }
  if (pdev->docName) EngFreeMem(pdev->docName);
  pdev->docName = nullptr;
  if (docName) {
    size_t n = 0;
    while (docName[n]) ++n;
    pdev->docName = static_cast<WCHAR*>(EngAllocMem(FL_ZERO_MEMORY, ULONG((n + 1) * sizeof(WCHAR)), kPoolTag));
    if (!pdev->docName) return FALSE;
    memcpy(pdev->docName, docName, n * sizeof(WCHAR));
  }
  return TRUE;
}

}  // namespace

void SetJobResourceMakers(const JobResourceMakers* makers) { g_makers = makers ? *makers : JobResourceMakers{}; }

void FreeJobResources(PCLPDEV* pdev) {
  DeleteDithers(pdev);
  FreeStretchers(pdev);
  km::FreeXfers(&pdev->ctx.xfer[0], &pdev->ctx.xfer[1], &pdev->ctx.xfer[2]);
}

void HandOverJobResources(PCLPDEV* to, PCLPDEV* from) {
  DeleteDithers(to);
  FreeStretchers(to);
  to->stretcher = from->stretcher;
  to->ctx.ditherList = from->ctx.ditherList;
  from->stretcher = nullptr;
  from->ctx.ditherList = nullptr;
}

BOOL InitDLFontMem(PCLPDEV* pdev) {
  pdev->dlCapacity = kDownloadedFontStart;
  pdev->dlCount = 0;
  pdev->dlFonts = static_cast<BYTE*>(
      EngAllocMem(FL_ZERO_MEMORY, kDownloadedFontStart * kDownloadedFontEntrySize, kPoolTag));
  return pdev->dlFonts != nullptr;
}

void FreeDLFontMem(PCLPDEV* pdev) {
  if (pdev->dlFonts) EngFreeMem(pdev->dlFonts);
  pdev->dlFonts = nullptr;
  pdev->dlCapacity = pdev->dlCount = 0;
}

void ClearDownloadedFonts(PCLPDEV* pdev) {
  for (void*& block : pdev->ttCache) FreeBlock(&block);
}

BOOL DrvStartDoc(SURFOBJ* pso, LPWSTR docName, DWORD) {
  PCLPDEV* pdev = PdevOfSurface(pso);
  if (!pdev) return FALSE;
  pdev->jobFlags |= JOBFLAG_STARTED;
  if (!(pdev->jobFlags & JOBFLAG_RESET) && !PrepareJob(pdev, docName)) return FALSE;
  pdev->ctx.commentLevel = CommentLevel(pdev->printer);
  if (pdev->jobFlags & JOBFLAG_INPAGE) pdev->ctx.pageFlags |= PAGE_BEGUN;
  pdev->jobFlags |= JOBFLAG_DOCIMAGE;
  DevWrite(&pdev->ctx, nullptr, DEVWRITE_PDEV);
  pdev->jobFlags &= ~JOBFLAG_DOCIMAGE;
  DevWrite(&pdev->ctx, nullptr, DEVWRITE_DEVMODE);
  if (pdev->docName) DevWrite(&pdev->ctx, nullptr, DEVWRITE_DOCNAME);
  if (Monochrome(pdev)) {
    BYTE** x = pdev->ctx.xfer;
    if (!km::AllocXfers(&x[0], &x[1], &x[2]) || !km::ReadXferTable(pdev, x[0], x[1], x[2])) return FALSE;
  }
  return DRVENG_StartJob(pdev);
}

BOOL DrvStartPage(SURFOBJ* pso) {
  PCLPDEV* pdev = PdevOfSurface(pso);
  if (!pdev || (pdev->jobFlags & JOBFLAG_ABORT)) return FALSE;
  pdev->jobFlags |= JOBFLAG_INPAGE;
  pdev->ctx.pageFlags |= PAGE_OPEN | PAGE_BEGUN;
  pdev->ctx.validBits = 0;
  WriteStateRecords(pdev);
  return DRVENG_FlushPage(pdev);
}

BOOL DrvSendPage(SURFOBJ* pso) {
  PCLPDEV* pdev = PdevOfSurface(pso);
  if (!pdev) return FALSE;
  DevWrite(&pdev->ctx, nullptr, DEVWRITE_FLUSH);
  // After the flush: the switch leads the next page's data (the spooler side's page
  // footer returns the printer to PCL in any case).
  if (pdev->ctx.outputMode == OUTPUT_HPGL) SetOutputMode(&pdev->ctx, OUTPUT_PCL);
  ++pdev->pageCount;
  ++pdev->nupPageCount;
  pdev->ctx.pageFlags &= BYTE(~PAGE_OPEN);
  WriteStateRecords(pdev);
  pdev->ctx.pageFlags &= BYTE(~PAGE_DRAWN);
  return TRUE;
}

BOOL DrvEndDoc(SURFOBJ* pso, FLONG) {
  PCLPDEV* pdev = PdevOfSurface(pso);
  if (!pdev) return FALSE;
  pdev->jobFlags &= ~(JOBFLAG_STARTED | JOBFLAG_INPAGE | JOBFLAG_RESET);
  pdev->ctx.validBits = 0;
  pdev->ctx.foreColor = -1;
  memset(pdev->ctx.logicalOp, 255, sizeof pdev->ctx.logicalOp);
  pdev->ctx.pageFlags &= BYTE(~(PAGE_OPEN | PAGE_BEGUN));
  FreeJobResources(pdev);
  DriverDevmode* dm = pdev->ctx.devmode;
  if (dm->hJobName) {
    MemFree(dm->hJobName);
    dm->hJobName = 0;
  }
  return DRVENG_EndJob(pdev);
}

BOOL DrvStartBanding(SURFOBJ* pso, POINTL* origin) {
  if (!origin || !DrvStartPage(pso)) return FALSE;
  *origin = {0, 0};
  return TRUE;
}

// One band per page until the poster tiles of the layout are served.
BOOL DrvNextBand(SURFOBJ* pso, POINTL* origin) {
  if (!origin || !DrvSendPage(pso)) return FALSE;
  *origin = {-1, -1};
  return TRUE;
}
