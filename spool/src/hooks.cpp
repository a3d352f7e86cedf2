// The spooler hooks: the job from its start to its close, page by page. The job handle
// the spooler passes back is checked against the live jobs before it is used. Once the
// job is aborted (by the spooler, or at its first page by the plug-in or the sort
// capture) no hook writes anything more.
#include <settings/devinfo.h>
#include <settings/drvlib.h>
#include <settings/oembind.h>
#include <settings/xfer.h>

#include "jobtimer.h"
#include "later.h"
#include "sequence.h"
#include "spool.h"

namespace {

enum : DWORD { kEmulationMask = 0xF, kEmulationPcl6 = 4, kEmulationGdi = 8 };

bool Finished(const UMPDJOB* job) { return job->state & (UMPDJOB_ABORTED | UMPDJOB_ENDED); }

// Brings the context up to date for a hook: job, mirrored values, printer, and the
// job's run-time state in the devmode copy.
void Refresh(UMPDJOB* job) {
  _UMPDDATA* d = job->data;
  SplUpdateUMlpDev(d, job);
  d->printer = job->printer;
  UMPD_ClaimDevmode(d);
}

void SaveSession(UMPDJOB* job, const DriverDevmode* dm) {
  job->savedSession[0] = dm->oemSession;
  job->savedSession[1] = dm->hKeptTable;
  job->savedSession[2] = dm->savedSession;
}

// The start-of-document work of the first page; FALSE when the job cannot be printed
// (the plug-in refused it, or its sort capture cannot be opened).
BOOL StartDocument(UMPDJOB* job, _UMPDDATA* d) {
  DriverDevmode* dm = d->ctx.devmode;
  job->state |= UMPDJOB_FIRSTPAGE;
  const WCHAR* name = job->docName ? static_cast<const WCHAR*>(GlobalLock(job->docName)) : nullptr;
  const WORD accepted = OEMStartDoc(dm, name);
  if (name) GlobalUnlock(job->docName);
  SaveSession(job, dm);
  if (accepted != 1) return FALSE;
  PDLCONTEXT& c = d->ctx;
  if (!(dm->emulation & kEmulationColor) && !c.xfer[0]) ReadXferTable(job->printer, &c.xfer[0], &c.xfer[1], &c.xfer[2]);
  if (d->layout.subPage.sortFlags && !SORTStartJob(d)) return FALSE;
  d->currentInsert = nullptr;
  d->insertFlags = 0;
  d->subPageCounter = 0;
  return TRUE;
}

// The job of a page hook, refreshed and with its configuration in hand; null when the
// hook is done, with *result what it returns: TRUE for a null job or one without its
// devmode yet (nothing to do), FALSE for a foreign or finished job or a configuration
// that cannot be had (no setting of the page could be read).
UMPDJOB* PageHookJob(HANDLE handle, BOOL* result) {
  *result = TRUE;
  if (!handle) return nullptr;
  UMPDJOB* job = UMPD_JobOf(handle);
  *result = FALSE;
  if (!job || Finished(job)) return nullptr;
  *result = TRUE;
  if (!job->data || !job->data->ctx.devmode) return nullptr;
  Refresh(job);
  *result = FALSE;
  return RetrieveDeviceInfo(job->data->ctx.devmode, 0) ? job : nullptr;
}

}  // namespace

HANDLE DrvSplStartDoc(HANDLE printer, DWORD jobId) {
  if (!ValidPrinterHandle(printer)) return 0;
  HANDLE handle = 0;
  UMPDJOB* job = UMPD_NewJob(&handle);
  WritePDLCommentToReg(printer);
  if (!job) return 0;
  job->printer = printer;
  job->jobId = jobId;
  job->state = UMPDJOB_CREATED;
  _UMPDDATA* d = CreateUMPDDev();
  if (!d) {
    UMPD_FreeJob(job);
    return 0;
  }
  job->data = d;
  d->printer = printer;
  SplUpdateUMlpDev(d, job);
  JT_SetStartTime(job->jobTimer);
  HGLOBAL hBuffer = GlobalAlloc(GHND, kCommandBufferSize);
  d->ctx.commandBuffer = hBuffer ? static_cast<char*>(GlobalLock(hBuffer)) : nullptr;
  HGLOBAL hSort = GlobalAlloc(GHND, sizeof(SORTDATA));
  d->sortData = hSort ? static_cast<SORTDATA*>(GlobalLock(hSort)) : nullptr;
  if (!d->ctx.commandBuffer || !d->sortData) {
    if (hBuffer && !d->ctx.commandBuffer) GlobalFree(hBuffer);
    if (hSort && !d->sortData) GlobalFree(hSort);
    DrvSplClose(handle);
    return 0;
  }
  return handle;
}

BOOL DrvSplStartPage(HANDLE handle) {
  BOOL result;
  UMPDJOB* job = PageHookJob(handle, &result);
  if (!job) return result;
  _UMPDDATA* d = job->data;
  DriverDevmode* dm = d->ctx.devmode;
  // Every resolution written from here on is the vertical one.
  dm->dm.dmPrintQuality = dm->dm.dmYResolution;
  if (!(job->state & UMPDJOB_FIRSTPAGE) && !StartDocument(job, d)) {
    DrvSplAbort(handle);
    return FALSE;
  }
  if (d->layout.nupCount >= 0) {
    LayoutContext lc = UMPD_LayoutContext(d);
    if (d->pageCount == 0) {
      InitSubPages(&lc);
      d->subPageCounter = 0;
    }
    NewSubPage(&lc);
  }
  UMPD_ClaimDevmode(d);
  WriteHeaders(d);
  SplUpdateUMData(job, d);
  // Tried on every page until the font is down.
  if (!job->watermarkFont) job->watermarkFont = DownloadWaterMarkFont(d);
  return TRUE;
}

BOOL DrvSplEndPage(HANDLE handle) {
  BOOL result;
  UMPDJOB* job = PageHookJob(handle, &result);
  if (!job) return result;
  _UMPDDATA* d = job->data;
  DriverDevmode* dm = d->ctx.devmode;
  if (job->watermarkFont) DrawWaterMark(d);
  const DWORD emulation = dm->emulation & kEmulationMask;
  if (emulation == kEmulationPcl6 || emulation == kEmulationGdi) WritePageFooter(d);
  d->ctx.pageFlags &= BYTE(~UMPD_PAGE_STARTED);
  SplUpdateUMData(job, d);
  return TRUE;
}

BOOL DrvSplEndDoc(HANDLE handle) {
  UMPDJOB* job = UMPD_JobOf(handle);
  if (!job || Finished(job)) return FALSE;
  _UMPDDATA* d = job->data;
  if (!d || !d->ctx.devmode) return TRUE;
  Refresh(job);
  DriverDevmode* dm = d->ctx.devmode;
  RetrieveDeviceInfo(dm, 0);
  const bool started = d->ctx.pageFlags & UMPD_DOC_STARTED;
  if (started) WriteJobCleanUp(d);
  if (job->watermarkFont) DeleteWaterMarkFont(d);
  if (started) {
    WriteDocFooter(d);
    WriteJobFooter(d);
  }
  SplUpdateUMData(job, d);
  OEMEndDoc(dm);
  job->state |= UMPDJOB_ENDED;
  BOOL ok = TRUE;
  if (d->layout.subPage.sortFlags) ok = SORTEndJob(d);
  // A port failure anywhere in the job makes it a failed job.
  return ok && !(d->jobFlags & JOBFLAG_ABORT);
}

BOOL DrvSplAbort(HANDLE handle) {
  UMPDJOB* job = UMPD_JobOf(handle);
  if (!job) return FALSE;
  if (job->state & UMPDJOB_ABORTED) return TRUE;
  _UMPDDATA* d = job->data;
  if (d && d->ctx.devmode) {
    UMPD_ClaimDevmode(d);
    // Only a document the plug-in was told of is ended for it.
    if (!(job->state & UMPDJOB_ENDED)) OEMAbortDoc(d->ctx.devmode);
  }
  if (d && d->layout.subPage.sortFlags) SORTAbortJob(d);
  job->state |= UMPDJOB_ABORTED;
  if (d) d->jobFlags |= JOBFLAG_ABORT;
  return TRUE;
}

BOOL DrvSplClose(HANDLE handle) {
  UMPDJOB* job = UMPD_JobOf(handle);
  if (!job) return FALSE;
  // A job closed without its end: the plug-in's document ends as aborted.
  if ((job->state & UMPDJOB_FIRSTPAGE) && !Finished(job)) DrvSplAbort(handle);
  if (_UMPDDATA* d = job->data) {
    ClearJobInserts(&d->inserts);
    PDLCONTEXT& c = d->ctx;
    if (c.xfer[0] || c.xfer[1] || c.xfer[2]) FreeXfers(&c.xfer[0], &c.xfer[1], &c.xfer[2]);
    UMPD_FreeDevmode(d);
    FreeLockedBlock(c.commandBuffer);
    FreeLockedBlock(d->sortData);
    UMPD_FreeDev(d);
    job->data = nullptr;
  }
  JT_ShowEndTime(job->jobTimer, job->docName);
  if (job->docName) GlobalFree(job->docName);
  UMPD_FreeJob(job);
  return TRUE;
}
