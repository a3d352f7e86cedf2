// The later services as they stand without their implementations (see later.h).
#include "later.h"

BOOL SORTStartJob(_UMPDDATA*) { return FALSE; }

BOOL SORTEndJob(_UMPDDATA* data) { return !(data && data->sortData && (data->sortData->flags & SORTDATA_OPEN)); }

void SORTAbortJob(_UMPDDATA* data) {
  if (data && data->sortData) data->sortData->flags = 0;
}

BOOL SORTWriteFile(_UMPDDATA*, const void*, DWORD) { return FALSE; }

DWORD DownloadWaterMarkFont(_UMPDDATA*) { return 0; }

void DrawWaterMark(_UMPDDATA*) {}

void DeleteWaterMarkFont(_UMPDDATA*) {}

// Nothing adds entries to the list yet, so there is nothing to release.
void ClearJobInserts(INSERTLIST* list) {
  if (list) *list = INSERTLIST{};
}

DWORD ADSJOB_WriteObjects(void*, const void*, DWORD, DWORD* taken) {
  if (taken) *taken = 0;
  return 0;
}
