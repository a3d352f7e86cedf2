// Finishing sheets: the blank cells and blank back side that complete a sheet, the
// pending end of a sheet whose back the next page cannot take, and the insertion list's
// entries. Carrying out covers and inserted sheets belongs to the insertion code; here
// the sheet is finished and an insertion is not carried out.
#pragma once
#include <plat/win32.h>
#include <render/layout.h>

#include <cstddef>

#include "umpd.h"

// One sheet insertion or cover (16 bytes: handed out by the insertion exports).
struct INSERTPAGE {
  LONG method;    // 0-5, how the insertion is carried out
  LONG page;      // 1-based page before which it happens
  LONG tray;      // configuration tray index of the insert sheet
  BYTE pageType;  // 0-13, 14 none
  BYTE reserved[3];
};
static_assert(sizeof(INSERTPAGE) == 16);
static_assert(offsetof(INSERTPAGE, pageType) == 12);

enum : BYTE {
  PAGETYPE_NORMAL = 0,
  PAGETYPE_BLANKBACKCOVER = 2,
  PAGETYPE_SIMPLEXBACKCOVER = 6,
  PAGETYPE_DUPLEXBACKCOVER = 10,
  PAGETYPE_BLANKDUMMY = 13,
  PAGETYPE_NONE = 14,
};

// Covers and insertions due before the new side's pages.
void PerformInsertion(_UMPDDATA* data, PageSelection* sel);
// Finishes the current sheet (blank cells, a blank back side when duplex), resets the
// sub-page counter, then carries out the insertion, if any. FALSE when an insertion was
// given and could not be carried out.
BOOL PerformSheetInsertion(_UMPDDATA* data, PageSelection* sel, INSERTPAGE* insertion);
// TRUE when the page must go on the back of the inserted sheet.
BOOL CheckPrintInsertionEndTask(_UMPDDATA* data, PageSelection* sel);
// Frees the list's entries.
void ClearInsertPages(INSERTLIST* list);
