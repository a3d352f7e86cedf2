// The sort capture and the caller identification as the job framing sees them before
// their own code exists: no sort job is open, and the calling application is unnamed
// and of unknown version, which the job header reports as "<Unknown App>".
#include "headers_ext.h"

struct CallerAppInfo {
  BYTE versionValid;  // 0: the version could not be read
  WORD major, minor, build, revision;
};

BOOL SORT_JobOpen(const _UMPDDATA*) { return FALSE; }
BOOL SORTWriteTag(_UMPDDATA*, LONG) { return FALSE; }
void SORTCountSubPage(_UMPDDATA*) {}
BOOL SORTStoreOriginData(_UMPDDATA*, LONG, LONG) { return FALSE; }

CallerAppInfo* CALLERID_InitAppInfo() {
  HGLOBAL h = GlobalAlloc(GHND, sizeof(CallerAppInfo));
  return h ? static_cast<CallerAppInfo*>(GlobalLock(h)) : nullptr;
}

CallerAppInfo* CALLERID_FreeAppInfo(CallerAppInfo* info) {
  if (info) {
    HGLOBAL h = GlobalHandle(info);
    GlobalUnlock(h);
    GlobalFree(h);
  }
  return nullptr;
}

// No module name is known: the size reports nothing copied.
BOOL CALLERID_GetModName(CallerAppInfo*, WCHAR*, DWORD* size) {
  if (size) *size = 0;
  return FALSE;
}

BOOL CALLERID_GetAppVersion(CallerAppInfo* info, WORD* major, WORD* minor, WORD* build, WORD* revision) {
  if (!info || !info->versionValid) return FALSE;
  if (major) *major = info->major;
  if (minor) *minor = info->minor;
  if (build) *build = info->build;
  if (revision) *revision = info->revision;
  return TRUE;
}
