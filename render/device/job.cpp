#include "device/job.h"

#include <plat/errors.h>
#include <settings/devinfo.h>
#include <settings/prndata.h>

#include <cstring>

#include "config/kcfg.h"
#include "device/enable.h"
#include "device/layout_ctx.h"
#include "device/raster.h"
#include "device/outline.h"
#include "device/spool.h"
#include "engine/engines.h"
#include "pdl/attrs.h"
#include "pdl/writers.h"

namespace {

JobResourceMakers g_makers{};

constexpr BYTE kTrueTypeOutlinesAlways = 0x10;  // outlines also for simulated styles

bool Monochrome(const PCLPDEV* pdev) { return !(pdev->ctx.devmode->emulation & kEmulationColor); }

void FreeBlock(void** p) {
  if (*p) EngFreeMem(*p);
  *p = nullptr;
}

// The records that give the spooler side the record's state. A failure latches the job
// in the sink; the hooks go on and write nothing more.
void WriteStateRecords(PCLPDEV* pdev) {
  DevWrite(&pdev->ctx, nullptr, DEVWRITE_PDEV);
  DevWrite(&pdev->ctx, nullptr, DEVWRITE_DEVMODE);
}

void ClearPalettes(PCLPDEV* pdev) {
  memset(pdev->paletteCache, 0, sizeof pdev->paletteCache);
  PDL_ResetPaletteArray(pdev);
}

void RenewDownloadedFonts(PCLPDEV* pdev) {
  ClearDownloadedFonts(pdev);
  FreeDLFontMem(pdev);
}

BOOL CopyDocName(PCLPDEV* pdev, LPCWSTR docName) {
  FreeBlock(reinterpret_cast<void**>(&pdev->docName));
  // An empty name is no name: the spooler side would get a record with nothing in it.
  if (!docName || !docName[0]) return TRUE;
  size_t n = 0;
  while (docName[n]) ++n;
  if (n >= 0x7FFFFFFF / sizeof(WCHAR)) return FALSE;
  pdev->docName = static_cast<WCHAR*>(EngAllocMem(FL_ZERO_MEMORY, ULONG((n + 1) * sizeof(WCHAR)), kPoolTag));
  if (!pdev->docName) return FALSE;
  memcpy(pdev->docName, docName, n * sizeof(WCHAR));
  return TRUE;
}

BOOL PrepareJob(PCLPDEV* pdev, LPCWSTR docName) {
  if (!DIBFUNC_InitTable(pdev)) return FALSE;
  if (!InitDeviceDither(pdev)) {
    DIBFUNC_FreeTable(pdev);
    return FALSE;
  }
  ClearPalettes(pdev);
  pdev->text.symbolSet = 0;
  pdev->text.symbolSetExtra = 0;
  pdev->ccObjType = 255;
  pdev->pageCount = pdev->nupPageCount = 0;
  // Bytes a previous document left in the buffer after its last page are not this one's.
  pdev->outFill = 0;
  if (pdev->dlCount) {
    RenewDownloadedFonts(pdev);
    if (!InitDLFontMem(pdev)) return FALSE;
  }
  LayoutContext lc = PdevLayoutContext(pdev);
  InitLayout(lc.layout, pdev->ctx.devmode->nup & kNupCountMask);
  DefaultLayout(&lc);
  if (IsLayoutOn(&lc)) InitSubPages(&lc);
  return CopyDocName(pdev, docName);
}

// Makes the page independent of the pages before it, so that the spooler side can put
// it anywhere in the job: the printer's state and fonts are reset and every cached
// value is forgotten.
void ResetSortedPage(PCLPDEV* pdev) {
  PDLCONTEXT* c = &pdev->ctx;
  ClearHPGLClipping(c);
  if (c->outputMode == OUTPUT_HPGL) SetOutputMode(c, OUTPUT_PCL);
  DefaultDevice(pdev, FALSE);
  RenewDownloadedFonts(pdev);
  // A table that cannot be made leaves a capacity of 0: the text path downloads nothing.
  InitDLFontMem(pdev);
  ClearPalettes(pdev);
  WriteDeleteAllFonts(c);
  DevWrite(c, nullptr, DEVWRITE_FLUSH);
}

// The next poster tile, row by row and left to right; FALSE when all are done.
bool NextTile(LAYOUT* l, POINTL* origin) {
  POSTERSETTINGS& p = l->poster;
  LAYOUTSCALING& s = l->scaling;
  if (p.column++ < p.columns) {
    s.xOffset = p.savedXOffset;
  } else if (p.row++ < p.rows) {
    p.column = 1;
    s.xOffset = p.savedXOffset + p.xOverlap;
    s.yOffset = p.savedYOffset;
  } else {
    p.columns = p.rows = 0;
    return false;
  }
  *origin = {0, 0};
  if (p.column >= 2) origin->x = p.firstXAdvance + (p.column - 2) * p.xAdvance;
  if (p.row >= 2) origin->y = p.firstYAdvance + (p.row - 2) * p.yAdvance;
  return true;
}

bool PosterTiles(const PCLPDEV* pdev) {
  const LAYOUT* l = PdevLayout(pdev);
  return NupOn(pdev) && l->poster.columns && l->poster.rows;
}

}  // namespace

void SetJobResourceMakers(const JobResourceMakers* makers) { g_makers = makers ? *makers : JobResourceMakers{}; }

BOOL DIBFUNC_InitTable(PCLPDEV* pdev) { return !g_makers.initStretchers || g_makers.initStretchers(pdev); }

void DIBFUNC_FreeTable(PCLPDEV* pdev) {
  if (pdev->stretcher && g_makers.freeStretchers) g_makers.freeStretchers(pdev);
  pdev->stretcher = nullptr;
}

BOOL InitDeviceDither(PCLPDEV* pdev) {
  if (!RetrieveDeviceInfo(pdev->ctx.devmode, 0)) return FALSE;
  return !g_makers.createDithers || g_makers.createDithers(pdev);
}

void FreeDeviceDither(PCLPDEV* pdev) {
  if (pdev->ctx.ditherList && g_makers.deleteDithers) g_makers.deleteDithers(pdev);
  pdev->ctx.ditherList = nullptr;
}

void FreeJobResources(PCLPDEV* pdev) {
  FreeDeviceDither(pdev);
  DIBFUNC_FreeTable(pdev);
  km::FreeXfers(&pdev->ctx.xfer[0], &pdev->ctx.xfer[1], &pdev->ctx.xfer[2]);
}

void HandOverJobResources(PCLPDEV* to, PCLPDEV* from) {
  FreeDeviceDither(to);
  DIBFUNC_FreeTable(to);
  to->stretcher = from->stretcher;
  to->ctx.ditherList = from->ctx.ditherList;
  from->stretcher = nullptr;
  from->ctx.ditherList = nullptr;
}

void ADS_DetachJobName(PCLPDEV* pdev) {
  DriverDevmode* dm = pdev->ctx.devmode;
  if (!dm || !dm->hJobName) return;
  MemFree(dm->hJobName);
  dm->hJobName = 0;
}

void PDL_ResetPaletteArray(PCLPDEV* pdev) { memset(pdev->paletteInit, 0, sizeof pdev->paletteInit); }

BYTE GetByteFromRegistry(HANDLE printer, DWORD index) {
  if (index >= REGKEY_COUNT) return 0;
  BYTE value[16] = {};
  DWORD type = 0, got = 0;
  DWORD r = EngGetPrinterData(printer, const_cast<LPWSTR>(RegKeys[index]), &type, value, sizeof value, &got);
  return r == ERROR_SUCCESS && got >= 1 ? value[0] : 0;
}

BOOL InitDLFontMem(PCLPDEV* pdev) {
  pdev->dlCount = 0;
  pdev->dlFonts = static_cast<BYTE*>(
      EngAllocMem(FL_ZERO_MEMORY, kDownloadedFontStart * kDownloadedFontEntrySize, kPoolTag));
  pdev->dlCapacity = pdev->dlFonts ? kDownloadedFontStart : 0;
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
  // A replacement record carries the job it continues.
  if (!(pdev->jobFlags & JOBFLAG_RESET) && !PrepareJob(pdev, docName)) return FALSE;
  pdev->ctx.commentLevel = GetByteFromRegistry(pdev->printer, REGKEY_WRITEPDLCOMMENT);
  if (pdev->jobFlags & JOBFLAG_INPAGE) pdev->ctx.pageFlags |= PAGE_BEGUN;
  DriverDevmode* dm = pdev->ctx.devmode;
  if (NupOn(pdev)) dm->ttDownloadMethod |= kTrueTypeOutlinesAlways;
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
  if (NupOn(pdev)) {
    LayoutContext lc = PdevLayoutContext(pdev);
    if (pdev->pageCount == 0) {
      InitSubPages(&lc);
      pdev->nupPageCount = 0;
    }
    NewSubPage(&lc);
  }
  WriteStateRecords(pdev);
  return DRVENG_FlushPage(pdev);
}

BOOL DrvSendPage(SURFOBJ* pso) {
  PCLPDEV* pdev = PdevOfSurface(pso);
  if (!pdev) return FALSE;
  const bool nup = NupOn(pdev);
  if (nup) OutlineSubPage(pdev);
  DevWrite(&pdev->ctx, nullptr, DEVWRITE_FLUSH);
  // After the flush: the switch leads the next page's data (the spooler side's page
  // footer returns the printer to PCL in any case), or the sorted page's reset.
  if (pdev->ctx.outputMode == OUTPUT_HPGL) SetOutputMode(&pdev->ctx, OUTPUT_PCL);
  ++pdev->pageCount;
  ++pdev->nupPageCount;
  pdev->ctx.pageFlags &= BYTE(~PAGE_OPEN);
  if (JobSorted(pdev)) ResetSortedPage(pdev);
  WriteStateRecords(pdev);
  pdev->ctx.pageFlags &= BYTE(~PAGE_DRAWN);
  if (nup) {
    LayoutContext lc = PdevLayoutContext(pdev);
    EndSubPage(&lc);
  }
  return TRUE;
}

BOOL DrvEndDoc(SURFOBJ* pso, FLONG) {
  PCLPDEV* pdev = PdevOfSurface(pso);
  if (!pdev) return FALSE;
  PDLCONTEXT& c = pdev->ctx;
  pdev->jobFlags &= ~(JOBFLAG_STARTED | JOBFLAG_INPAGE | JOBFLAG_RESET);
  c.validBits = 0;
  c.foreColor = -1;
  memset(c.logicalOp, 255, sizeof c.logicalOp);
  pdev->raster.method = RASTER_UNKNOWN;
  c.pageFlags &= BYTE(~(PAGE_OPEN | PAGE_BEGUN));
  if (NupOn(pdev)) c.devmode->ttDownloadMethod &= BYTE(~kTrueTypeOutlinesAlways);
  FreeJobResources(pdev);
  ADS_DetachJobName(pdev);
  return DRVENG_EndJob(pdev);
}

BOOL DrvStartBanding(SURFOBJ* pso, POINTL* origin) {
  if (!origin || !DrvStartPage(pso)) return FALSE;
  *origin = {0, 0};
  PCLPDEV* pdev = PdevOfSurface(pso);
  if (PosterTiles(pdev)) {
    LAYOUT* l = PdevLayout(pdev);
    l->poster.column = l->poster.row = 1;
    LayoutContext lc = PdevLayoutContext(pdev);
    PDL_SetTranslation(&lc, l);
  }
  return TRUE;
}

// Each poster tile is a band, and a page of its own for the spooler side.
BOOL DrvNextBand(SURFOBJ* pso, POINTL* origin) {
  if (!origin || !DrvSendPage(pso)) return FALSE;
  *origin = {-1, -1};
  PCLPDEV* pdev = PdevOfSurface(pso);
  if (!PosterTiles(pdev)) return TRUE;
  LAYOUT* l = PdevLayout(pdev);
  if (!NextTile(l, origin)) return TRUE;
  DevWrite(&pdev->ctx, "EndPage", DEVWRITE_ENDPAGE);
  WriteStateRecords(pdev);
  LayoutContext lc = PdevLayoutContext(pdev);
  PDL_SetTranslation(&lc, l);
  DevWrite(&pdev->ctx, "StartPage", DEVWRITE_STARTPAGE);
  // An aborted job ends its tiles here: no further band is drawn into a silent sink.
  return DrvStartPage(pso);
}
