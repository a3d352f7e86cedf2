// What the job framing takes from the sort capture and from the identification of the
// calling application. Their own code comes later; until then this file gives them the
// behaviour they have for a job of their kind today: no sort job is ever open (so no
// tags or origin records are written), and the calling application is not known.
#pragma once
#include <plat/win32.h>
#include <render/layout.h>

#include "umpd.h"

// Sort tags written into the tag file while a sort job is open.
enum SortTag : LONG {
  SORTTAG_END = 0,
  SORTTAG_JOBHEADER = 1,
  SORTTAG_JOBFOOTER = 2,
  SORTTAG_SHEET = 3,
  SORTTAG_PAGEHEADER = 4,
  SORTTAG_PAGEFOOTER = 5,
  SORTTAG_SUBPAGE = 6,
  SORTTAG_ORIGIN = 7,
  SORTTAG_WATERMARKFONT = 9,
};

// TRUE while the job's sort capture is open.
BOOL SORT_JobOpen(const _UMPDDATA* data);
BOOL SORTWriteTag(_UMPDDATA* data, LONG tag);
// Counts one more sub-page in the capture.
void SORTCountSubPage(_UMPDDATA* data);
// The origin of the current sub-page, so the registration is computed at playback.
BOOL SORTStoreOriginData(_UMPDDATA* data, LONG x, LONG y);

// The calling application's identification.
struct CallerAppInfo;
CallerAppInfo* CALLERID_InitAppInfo();
CallerAppInfo* CALLERID_FreeAppInfo(CallerAppInfo* info);
// The module's file name into buffer (size characters); size becomes length + 1.
BOOL CALLERID_GetModName(CallerAppInfo* info, WCHAR* buffer, DWORD* size);
BOOL CALLERID_GetAppVersion(CallerAppInfo* info, WORD* major, WORD* minor, WORD* build, WORD* revision);

// From the job code: the job's state put into the devmode (printer, custom-data slot,
// job name, plug-in session and, once the document has started, the back slot through
// which PDLDeviceWrite reaches the job), before a plug-in hook runs; and the layout
// engine's view of the context.
void UMPD_ClaimDevmode(_UMPDDATA* data);
LayoutContext UMPD_LayoutContext(_UMPDDATA* data);
