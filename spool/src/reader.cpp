// The record reader: one spool record per DrvSplWritePrinter call, dispatched on its
// type byte. Every record comes from the record stream, that is from outside: the
// device-record image is taken only whole and signed, the devmode only as a whole
// devmode of this printer, and neither brings a handle or pointer of another process.
#include <settings/drvlib.h>
#include <settings/xfer.h>
#include <uiconfig/devmode.h>

#include <cstring>

#include "later.h"
#include "pdl/pdev_image.h"
#include "spool.h"

namespace {

using pdevimage::PdevImageReader;

// The printer's own default devmode says which devmodes belong to its jobs: its model
// name and its total size. FALSE when the printer has none of this driver.
BOOL LearnDevmodeShape(UMPDJOB* job) {
  if (job->devmodeTotal) return TRUE;
  LPBYTE block = DRVLIB_GetPrinter(job->printer, 2);
  if (!block) return FALSE;
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(block);
  const SIZE_T blockBytes = GlobalSize(GlobalHandle(block));
  const auto* stored = reinterpret_cast<const BYTE*>(info->pDevMode);
  if (stored && stored >= block && stored < block + blockBytes &&
      SIZE_T(block + blockBytes - stored) >= DM_PRIVATE_MARK) {
    const auto* dm = reinterpret_cast<const DriverDevmode*>(stored);
    const DWORD total = DM_Total(&dm->dm);
    if (DM_IsDriverDevmode(dm) && ENV_ValidVersion(dm) && total <= SIZE_T(block + blockBytes - stored)) {
      memcpy(job->devmodeModel, dm->modelName, DM_MODEL_NAME_CHARS);
      job->devmodeModel[DM_MODEL_NAME_CHARS] = 0;
      job->devmodeTotal = total;
    }
  }
  FreeLockedBlock(block);
  return job->devmodeTotal != 0;
}

// A devmode record: a new copy of the job's devmode in place of the one in hand, or
// FALSE (and the one in hand kept).
BOOL TakeDevmode(UMPDJOB* job, _UMPDDATA* data, const BYTE* payload, DWORD size) {
  if (size < DM_PRIVATE_MARK || size > DM_MAX_TOTAL || !LearnDevmodeShape(job)) return FALSE;
  // Read through an aligned copy of the fixed part: the payload follows the type byte.
  DriverDevmode head;
  memcpy(&head, payload, sizeof head);
  if (!DM_IsDriverDevmode(&head) || head.privateVersion != DM_PRIVATE_VERSION || DM_Total(&head.dm) != size ||
      !ENV_ValidDevmode(&head, job->devmodeModel, job->devmodeTotal))
    return FALSE;
  DriverDevmode* copy = ENV_AllocDevmode(size);
  if (!copy) return FALSE;
  memcpy(copy, payload, size);
  // Its handles and references were the renderer's; this process sets its own.
  ClearReferences(copy);
  if (!UMPD_AttachLongPrinterName(job->printer, copy)) {
    ENV_FreeDevmode(copy);
    return FALSE;
  }
  UMPD_FreeDevmode(data);
  data->ctx.devmode = copy;
  UMPD_ClaimDevmode(data);
  return TRUE;
}

// A document-name record: UTF-16 text, not terminated.
BOOL TakeDocName(UMPDJOB* job, const BYTE* payload, DWORD size) {
  const DWORD chars = size / sizeof(WCHAR);
  HGLOBAL h = GlobalAlloc(GHND, (SIZE_T(chars) + 1) * sizeof(WCHAR));
  auto* text = h ? static_cast<WCHAR*>(GlobalLock(h)) : nullptr;
  if (!text) {
    if (h) GlobalFree(h);
    return FALSE;
  }
  memcpy(text, payload, SIZE_T(chars) * sizeof(WCHAR));
  text[chars] = 0;
  GlobalUnlock(h);
  if (job->docName) GlobalFree(job->docName);
  job->docName = h;
  if (job->data && job->data->ctx.devmode) job->data->ctx.devmode->hJobName = h;
  return TRUE;
}

BOOL ObjectMode(const _UMPDDATA* data) {
  return data && data->ctx.devmode && (data->ctx.devmode->emulation & kEmulationObjects);
}

bool SortCapturing(const _UMPDDATA* data, DWORD flag) {
  return data->layout.subPage.sortFlags && data->sortData && (data->sortData->flags & flag);
}

}  // namespace

BOOL CopyDeviceInfo(HANDLE printer, _UMPDDATA* data, const BYTE* image, DWORD size) {
  if (!printer || !data || !image) return FALSE;
  const PdevImageReader r(image, size);
  if (size != pdevimage::kSize || !r.Valid()) return FALSE;
  // The devmode record that always follows brings the job's devmode again; the copy in
  // hand stays until then, so that the plug-in's document can always be ended with one.
  PDLCONTEXT& c = data->ctx;
  // The image's printer handle was the renderer's: this job's printer is written to.
  data->printer = printer;
  for (DWORD i = 0; i < 8; ++i) (&data->paperFormat.paperWidth)[i] = r.Paper(i);
  // The port-write latch is this side's own and stays set once set.
  data->jobFlags = r.JobFlags() | (data->jobFlags & JOBFLAG_ABORT);
  data->pageCount = r.I32(pdevimage::kPageCount);
  c.commentLevel = r.CommentLevel();
  // The tables are read once for the job, from this printer.
  if (r.HasXferTables() && !c.xfer[0] && !ReadXferTable(printer, &c.xfer[0], &c.xfer[1], &c.xfer[2])) return FALSE;
  c.outputMode = r.OutputMode();
  c.validBits = r.ValidBits();
  for (DWORD i = 0; i < 3; ++i) c.penColor[i] = r.PenColor(i);
  c.pen = r.Pen();
  c.lineCap = r.U8(pdevimage::kLineCap);
  c.lineJoin = r.U8(pdevimage::kLineJoin);
  c.miterLimit = r.U8(pdevimage::kMiterLimit);
  data->ccObjType = r.CcObjType();
  data->patternId = r.PatternId();
  // A block this engine could not have made is taken with layout processing off.
  CopyLayout(&data->layout, reinterpret_cast<const LAYOUT*>(r.Layout()));
  return TRUE;
}

BOOL DrvSplWritePrinter(HANDLE handle, LPVOID buffer, DWORD size, LPDWORD written) {
  if (written) *written = size;
  UMPDJOB* job = UMPD_JobOf(handle);
  if (!handle) return TRUE;
  if (!job || !buffer) return FALSE;
  // An empty record has no type; an aborted job takes nothing more.
  if (!size || (job->state & UMPDJOB_ABORTED)) return FALSE;
  const BYTE* record = static_cast<const BYTE*>(buffer);
  const BYTE* payload = record + 1;
  const DWORD n = size - 1;
  _UMPDDATA* data = job->data;
  switch (record[0]) {
    case SPOOLREC_PDEV:
      return data && CopyDeviceInfo(job->printer, data, payload, n);
    case SPOOLREC_DEVMODE:
      return data && TakeDevmode(job, data, payload, n);
    case SPOOLREC_DOCNAME:
      return TakeDocName(job, payload, n);
    case SPOOLREC_STARTPAGE:
      return DrvSplStartPage(handle);
    case SPOOLREC_ENDPAGE:
      return DrvSplEndPage(handle);
    default:
      break;
  }
  if (!data) return FALSE;
  const bool objects = ObjectMode(data);
  if (record[0] == SPOOLREC_ADSOBJECTS && objects) {
    if (SortCapturing(data, SORTDATA_OPEN)) return SORTWriteFile(data, payload, n);
    DWORD taken = 0;
    ADSJOB_WriteObjects(job->objectWriter, payload, n, &taken);
    return taken == n;
  }
  // Data, text and every type this reader does not know.
  data->printer = job->printer;
  if (data->ctx.devmode) data->ctx.devmode->hPrinter = job->printer;
  if (objects) {
    if (written) *written = n;
  } else if (DevWrite(data, payload, n) && written) {
    *written = n;
  }
  // A failed write is latched: the records that follow are dropped.
  return TRUE;
}
