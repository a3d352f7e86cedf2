// The spooler side's job: the handle the spooler passes back on every hook (UMPDJOB)
// and the job's output context (_UMPDDATA), over which the shared layout engine,
// command writers and attribute helpers run. The context begins with the PDLCONTEXT
// those shared writers take, so a _UMPDDATA* is handed to them as &data->ctx and
// found again with UmpdOf.
#pragma once
#include <plat/win32.h>
#include <render/layout.h>

#include <cstddef>

#include "pdl/context.h"

struct UMPDJOB;
struct SORTDATA;     // the sort capture of a sorted job
struct INSERTPAGE;   // one sheet insertion or cover

// Job state flags.
enum : DWORD {
  UMPDJOB_CREATED = 0x1,
  UMPDJOB_ENDED = 0x2,
  UMPDJOB_ABORTED = 0x4,
  UMPDJOB_FIRSTPAGE = 0x8,  // the start-of-document work is done
  UMPDJOB_MIRRORED = 0x10,  // the mirrors hold the context's values (saved at least once)
};

// Page state (the PDLCONTEXT's page-flags byte; 0x08 belongs to the layout engine).
enum : BYTE {
  UMPD_PAGE_STARTED = 0x1,
  UMPD_DOC_STARTED = 0x2,
};

// Header state.
enum : BYTE {
  UMPD_HDR_SENT = 0x1,       // the current side's page header was sent
  UMPD_HDR_CONTINUED = 0x2,  // the side continues without a header of its own
  UMPD_HDR_SUBPAGE = 0x4,    // a sub-page is open
};

// Insertion flags.
enum : BYTE {
  UMPD_INSERT_BOOKLET = 0x1,
  UMPD_INSERT_FRONTCOVER2 = 0x2,  // two-sided front cover
};

// The sheet-insertion list (filled by the insertion code; empty until it is built).
struct INSERTLIST {
  INSERTPAGE* first = nullptr;
  DWORD count = 0;
};

// The job's output context.
struct _UMPDDATA {
  PDLCONTEXT ctx;            // devmode (the job's own copy), layout, command buffer, output
                             // mode, validity bits, attribute cache, page state, transfer
                             // tables, dithers, comment level and DevWrite
  LAYOUT layout;             // ctx.layout points here
  DWORD jobFlags = 0;        // copied from the device record; JOBFLAG_ABORT is also the
                             // write-failure latch (sticky)
  HANDLE printer = 0;  // the port DevWrite writes to: always this job's printer
  PAPERFORMAT paperFormat{};
  LONG pageCount = 0;        // pages sent so far by the renderer
  WORD patternId = 0;
  BYTE ccObjType = 255;
  LONG subPageCounter = 0;   // sub-pages finished since the last reset
  UMPDJOB* job = nullptr;
  SORTDATA* sortData = nullptr;
  PageSelection lastSent{};  // the paper and tray selection last sent to the printer
  INSERTLIST inserts;
  INSERTPAGE* currentInsert = nullptr;
  BYTE insertFlags = 0;
  BYTE headerState = 0;
  WORD backSlot = 0;         // the id the devmode's back slot names this context by
};

inline _UMPDDATA* UmpdOf(PDLCONTEXT* ctx) {
  return reinterpret_cast<_UMPDDATA*>(reinterpret_cast<char*>(ctx) - offsetof(_UMPDDATA, ctx));
}

// The job handle.
struct UMPDJOB {
  HANDLE printer = 0;
  HGLOBAL docName = 0;  // UTF-16, NUL-terminated; from the document-name record
  _UMPDDATA* data = nullptr;
  DWORD jobId = 0;
  DWORD state = 0;
  BYTE pageStateMirror = 0;
  LONG nupCountMirror = -1;
  LONG subPageCounterMirror = 0;
  DWORD jobTimer[2] = {};
  void* objectWriter = nullptr;  // never attached by this package
  DWORD watermarkFont = 0;       // 0 until the watermark font has been downloaded
  DWORD savedSession[3] = {};    // the devmode's plug-in session values
  // What every devmode record of the job must match: the printer's own default devmode
  // (its model name and total size), read at the first devmode record.
  char devmodeModel[DM_MODEL_NAME_CHARS + 1] = {};
  DWORD devmodeTotal = 0;
};

// The sheet selection marked unknown, so the next sheet sends its whole page selection.
void SetPaperInfoToUnknown(PageSelection* sel);
