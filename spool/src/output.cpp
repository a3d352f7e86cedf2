// The job's output: the port (the spooler's WritePrinter), or the sort data file while a
// sorted job is captured. A failed port write latches: nothing more is written for the
// job, and the job ends as failed.
#include <cstring>

#include "later.h"
#include "spool.h"

namespace {

PFN_PortWrite g_portWrite = WritePrinter;

bool Silenced(const _UMPDDATA* data) {
  return (data->jobFlags & JOBFLAG_ABORT) || (data->job && (data->job->state & UMPDJOB_ABORTED));
}

bool Capturing(const _UMPDDATA* data) {
  return data->layout.subPage.sortFlags && data->sortData && (data->sortData->flags & SORTDATA_CAPTURING);
}

}  // namespace

PFN_PortWrite UMPD_SetPortWriter(PFN_PortWrite writer) {
  PFN_PortWrite old = g_portWrite;
  g_portWrite = writer ? writer : WritePrinter;
  return old;
}

BOOL DevWrite(_UMPDDATA* data, const void* bytes, DWORD count) {
  if (!data) return FALSE;
  if (!count) return TRUE;
  if (!bytes || Silenced(data)) return FALSE;
  if (Capturing(data)) return SORTWriteFile(data, bytes, count);
  // A port may take less than it was given: the rest follows until all is written or
  // the port stops taking anything.
  const BYTE* p = static_cast<const BYTE*>(bytes);
  DWORD done = 0;
  while (done < count) {
    DWORD written = 0;
    const BOOL ok = g_portWrite(data->printer, const_cast<BYTE*>(p + done), count - done, &written);
    if (!ok || !written || written > count - done) {
      data->jobFlags |= JOBFLAG_ABORT;
      return FALSE;
    }
    done += written;
  }
  return TRUE;
}

BOOL UMPD_PdlDevWrite(PDLCONTEXT* ctx, const void* bytes, LONG length) {
  // Negative lengths are the renderer's typed records; this side has none.
  if (!ctx || length < 0) return FALSE;
  return DevWrite(UmpdOf(ctx), bytes, DWORD(length));
}

BOOL DevWriteADS(_UMPDDATA* data, const void* bytes, DWORD length, WORD type) {
  if (!data || !data->job || !data->ctx.devmode || !(data->ctx.devmode->emulation & kEmulationObjects)) return 0;
  if (Silenced(data) || length > 0xFFFFFFFFu - 6) return FALSE;
  const DWORD total = length + 6;
  HGLOBAL h = GlobalAlloc(GHND, total);
  auto* block = h ? static_cast<BYTE*>(GlobalLock(h)) : nullptr;
  if (!block) {
    if (h) GlobalFree(h);
    return FALSE;
  }
  memcpy(block, &type, sizeof type);
  memcpy(block + 2, &length, sizeof length);
  if (bytes && length) memcpy(block + 6, bytes, length);
  BOOL ok = FALSE;
  if (Capturing(data)) {
    ok = SORTWriteFile(data, block, total);
  } else {
    DWORD taken = 0;
    ADSJOB_WriteObjects(data->job->objectWriter, block, total, &taken);
    ok = taken == total;
  }
  GlobalUnlock(h);
  GlobalFree(h);
  return ok;
}

DWORD PDLDeviceWrite(DriverDevmode* dm, const BYTE* buffer, LONG count) {
  if (!dm || !buffer || count <= 0) return 0;
  // The back slot names a live job's context, or nothing: it is never followed.
  _UMPDDATA* data = UMPD_DevOfSlot(dm->backSlot);
  if (!data) return 0;
  return DevWrite(data, buffer, DWORD(count));
}

LONG PDLWriteCompressedScan(PDLCONTEXT*, const BYTE*, BYTE*, LONG length, BOOL) { return length; }
