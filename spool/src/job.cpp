// The job handle, the job's context and the ids by which a devmode names that context,
// and the small helpers of the hooks.
#include <settings/drvlib.h>
#include <settings/jobctx.h>
#include <settings/prndata.h>
#include <uiconfig/devmode.h>

#include <render/layout_settings.h>

#include <array>
#include <new>

#include "later.h"
#include "pdl/writers.h"
#include "spool.h"

namespace {

// The live jobs. A devmode's back slot and the spooler's job handle are checked against
// this table, never followed: both come from outside (a devmode from the record stream,
// a handle from the spooler). One job at a time per process is the rule; a few are
// allowed so that a job still closing does not refuse the next.
constexpr size_t kMaxJobs = 16;
struct LiveJob {
  HANDLE handle = 0;     // the UMPDJOB block
  UMPDJOB* job = nullptr;
  WORD slot = 0;         // the context's id, 0 while it has none
  _UMPDDATA* data = nullptr;
};
std::array<LiveJob, kMaxJobs> g_jobs;
WORD g_lastSlot = 0;

LiveJob* EntryOfJob(const UMPDJOB* job) {
  for (LiveJob& e : g_jobs)
    if (e.job && e.job == job) return &e;
  return nullptr;
}

// A new id for a context: 1 to 0xFFFF, not in use, handed out in turn so that a
// devmode left over from an earlier job does not name a new one.
WORD NextSlot() {
  for (DWORD tries = 0; tries < 0xFFFF; ++tries) {
    g_lastSlot = WORD(g_lastSlot == 0xFFFF ? 1 : g_lastSlot + 1);
    bool used = false;
    for (const LiveJob& e : g_jobs) used = used || e.slot == g_lastSlot;
    if (!used) return g_lastSlot;
  }
  return 0;
}

template <class T>
T* AllocLocked(HGLOBAL* handle) {
  HGLOBAL h = GlobalAlloc(GHND, sizeof(T));
  void* p = h ? GlobalLock(h) : nullptr;
  if (!p) {
    if (h) GlobalFree(h);
    return nullptr;
  }
  if (handle) *handle = h;
  return new (p) T();
}

BOOL ReadJobContext(DWORD slot, DDIJobContextView* view) {
  _UMPDDATA* d = UMPD_DevOfSlot(slot);
  if (!d || !view) return FALSE;
  view->currentPage = d->pageCount;
  view->subPageState = d->layout.nupCount;
  view->sheetOrientation = d->layout.selection.orientation;
  view->rotated = d->layout.rotated;
  view->sheetDuplex = d->layout.selection.duplex;
  return TRUE;
}

BOOL LayoutPrintDirection(void* pdl, LONG angle) { return WritePrintDirection(static_cast<PDLCONTEXT*>(pdl), angle); }
BOOL LayoutRotateCoords(void* pdl, LONG angle) { return WriteRotateCoordSystem(static_cast<PDLCONTEXT*>(pdl), angle); }

}  // namespace

// ---- the job ----

UMPDJOB* UMPD_NewJob(HANDLE* handle) {
  LiveJob* free = nullptr;
  for (LiveJob& e : g_jobs)
    if (!e.job && !free) free = &e;
  if (!free) return nullptr;
  HGLOBAL h = 0;
  UMPDJOB* job = AllocLocked<UMPDJOB>(&h);
  if (!job) return nullptr;
  *free = LiveJob{h, job, 0, nullptr};
  if (handle) *handle = h;
  return job;
}

UMPDJOB* UMPD_JobOf(HANDLE handle) {
  if (!handle) return nullptr;
  for (const LiveJob& e : g_jobs)
    if (e.job && e.handle == handle) return e.job;
  return nullptr;
}

void UMPD_FreeJob(UMPDJOB* job) {
  if (!job) return;
  if (LiveJob* e = EntryOfJob(job)) *e = LiveJob{};
  FreeLockedBlock(job);
}

// ---- the context ----

_UMPDDATA* CreateUMPDDev() {
  const WORD slot = NextSlot();
  if (!slot) return nullptr;
  _UMPDDATA* d = AllocLocked<_UMPDDATA>(nullptr);
  if (!d) return nullptr;
  d->ctx.layout = reinterpret_cast<BYTE*>(&d->layout);
  d->ctx.DevWrite = UMPD_PdlDevWrite;
  d->backSlot = slot;
  SetPaperInfoToUnknown(&d->lastSent);
  return d;
}

void UMPD_FreeDev(_UMPDDATA* data) {
  if (!data) return;
  for (LiveJob& e : g_jobs)
    if (e.data == data) {
      e.data = nullptr;
      e.slot = 0;
    }
  FreeLockedBlock(data);
}

// The context is named by its id only while it belongs to a live job (set by the first
// hook that knows both).
static void Attach(UMPDJOB* job, _UMPDDATA* data) {
  if (LiveJob* e = EntryOfJob(job)) {
    e->data = data;
    e->slot = data ? data->backSlot : 0;
  }
}

_UMPDDATA* UMPD_DevOfSlot(DWORD slot) {
  if (!slot || slot > 0xFFFF) return nullptr;
  for (const LiveJob& e : g_jobs)
    if (e.data && e.slot == slot) return e.data;
  return nullptr;
}

void UMPD_RegisterJobContextReader() { DDISetJobContextReader(ReadJobContext); }
void UMPD_UnregisterJobContextReader() {
  PFN_DDIJobContextReader old = DDISetJobContextReader(nullptr);
  if (old != ReadJobContext) DDISetJobContextReader(old);  // another reader stays
}

// ---- helpers ----

BOOL ValidPrinterHandle(HANDLE printer) {
  if (!printer) return FALSE;
  LPBYTE info = DRVLIB_GetPrinter(printer, 1);
  if (!info) return FALSE;
  FreeLockedBlock(info);
  return TRUE;
}

void WritePDLCommentToReg(HANDLE printer) {
  const INT level = GetPCLProfileInt(u"WritePDLComment", u"Write", 0);
  SaveByteToRegistry(printer, BYTE(level), REGKEY_WRITEPDLCOMMENT);
}

BOOL UMPD_AttachLongPrinterName(HANDLE printer, DriverDevmode* dm) {
  if (!dm) return FALSE;
  dm->hLongName = 0;
  HGLOBAL h = GlobalAlloc(GHND, kUmpdNameChars * sizeof(WCHAR));
  auto* name = h ? static_cast<WCHAR*>(GlobalLock(h)) : nullptr;
  if (!name) {
    if (h) GlobalFree(h);
    return FALSE;
  }
  const BOOL ok = GetPrinterName(printer, name, kUmpdNameChars);
  const size_t n = ok ? FieldLen(name, kUmpdNameChars) : 0;
  GlobalUnlock(h);
  if (!ok) {
    GlobalFree(h);
    return FALSE;
  }
  if (n >= CCHDEVICENAME)
    dm->hLongName = h;
  else
    GlobalFree(h);
  return TRUE;
}

void SetPaperInfoToUnknown(PageSelection* sel) {
  if (!sel) return;
  sel->paperId = sel->paperIndex = sel->paperLength = sel->paperWidth = -1;
  sel->orientation = sel->duplex = sel->traySelect = sel->binSelect = -1;
}

void SplUpdateUMlpDev(_UMPDDATA* data, UMPDJOB* job) {
  if (!data || !job) return;
  data->job = job;
  Attach(job, data);
  // Before the first save the image's own values stand.
  if (!(job->state & UMPDJOB_MIRRORED)) return;
  data->ctx.pageFlags = job->pageStateMirror;
  data->layout.nupCount = job->nupCountMirror;
  data->subPageCounter = job->subPageCounterMirror;
}

void SplUpdateUMData(UMPDJOB* job, _UMPDDATA* data) {
  if (!data || !job) return;
  job->pageStateMirror = data->ctx.pageFlags;
  job->nupCountMirror = data->layout.nupCount;
  job->subPageCounterMirror = data->subPageCounter;
  job->state |= UMPDJOB_MIRRORED;
}

void UMPD_FreeDevmode(_UMPDDATA* data) {
  if (!data || !data->ctx.devmode) return;
  // The run-time slots of the copy were set here; only the long name belongs to it (the
  // configuration is the process cache's, the plug-in session the job's).
  ENV_FreeDevmode(data->ctx.devmode);
  data->ctx.devmode = nullptr;
}

void UMPD_ClaimDevmode(_UMPDDATA* data) {
  DriverDevmode* dm = data ? data->ctx.devmode : nullptr;
  UMPDJOB* job = data ? data->job : nullptr;
  if (!dm || !job) return;
  dm->hPrinter = job->printer;
  DM_SetCustDataSlot(dm);
  dm->hJobName = job->docName;
  if (job->state & UMPDJOB_FIRSTPAGE) {
    dm->oemSession = job->savedSession[0];
    dm->hKeptTable = job->savedSession[1];
    dm->savedSession = job->savedSession[2];
  }
  dm->backSlot = (data->ctx.pageFlags & UMPD_DOC_STARTED) ? data->backSlot : 0;
}

LayoutContext UMPD_LayoutContext(_UMPDDATA* data) {
  return LayoutContext{data->ctx.devmode, &data->layout, &data->subPageCounter, &data->ctx.pageFlags,
                       SettingsLayoutReaders(), &data->ctx, LayoutPrintDirection, LayoutRotateCoords};
}
