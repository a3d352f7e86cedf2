// Finishing the current sheet: what an early eject, the end of a sorted job and the
// end of an inserted sheet need. With c the sub-page counter and m cells per side, the
// next sub-page takes cell c mod m of side (c / m) mod sides.
#include "sheet.h"

#include "headers.h"

namespace {

// A back side written while no insertion is in progress carries the blank page type
// (or the normal one in a booklet), so a finisher can tell it from a printed side.
void BlankSideHeader(_UMPDDATA* d, PageSelection* sel, BOOL continued) {
  INSERTPAGE temporary{};
  INSERTPAGE* saved = d->currentInsert;
  if (!saved) {
    temporary.pageType = (d->insertFlags & UMPD_INSERT_BOOKLET) ? PAGETYPE_NORMAL : PAGETYPE_BLANKDUMMY;
    d->currentInsert = &temporary;
  }
  SendPageHeader(d, sel, continued);
  d->currentInsert = saved;
}

}  // namespace

BOOL PerformSheetInsertion(_UMPDDATA* d, PageSelection* sel, INSERTPAGE* insertion) {
  if (!d || !sel) return FALSE;
  const LONG m = CellsPerSide(d), sides = SidesOf(sel);
  LONG p = d->subPageCounter % m;
  const LONG s = (d->subPageCounter / m) % sides;
  if (s != 0 || p != 0) {
    for (LONG side = s; side < sides; ++side) {
      if (p == 0) {
        SendPageFooter(d);
        BlankSideHeader(d, sel, d->lastSent.duplex == 1);
      }
      WriteBlankSubPages(d, m - p);
      SendPageFooter(d);
      p = 0;
    }
  }
  d->subPageCounter = 0;
  SendPageFooter(d);
  // Covers and inserted sheets are carried out by the insertion code, which this build
  // does not have: the sheet is finished, the insertion is not done.
  return insertion == nullptr;
}

BOOL CheckPrintInsertionEndTask(_UMPDDATA* d, PageSelection* sel) {
  if (!d || !sel) return FALSE;
  const LONG m = CellsPerSide(d);
  LONG s = (d->subPageCounter / m) % SidesOf(sel);
  if (d->currentInsert) return FALSE;  // carried out by the insertion code
  // Without an insertion: a back side that the next page cannot join ends the sheet.
  if (s == 0 || !ForcedPageEject(d, sel)) return FALSE;
  if (d->subPageCounter % m == 0) {
    SendPageFooter(d);
    if (d->lastSent.duplex != 1) {
      PageSelection copy = d->lastSent;
      BlankSideHeader(d, &copy, FALSE);
      WriteBlankSubPages(d, m);
      SendPageFooter(d);
    } else {
      d->subPageCounter = 0;
    }
    s = 0;
  }
  if (d->subPageCounter % m == 0 && s == 0) {
    d->subPageCounter = 0;
    d->currentInsert = nullptr;
  }
  return FALSE;
}

void PerformInsertion(_UMPDDATA* d, PageSelection* sel) {
  if (!d || !sel) return;
  // The page goes on the back of an inserted sheet.
  if (CheckPrintInsertionEndTask(d, sel)) return;
  // The list of covers and inserts is built by the insertion code; without it there is
  // nothing due.
}

void ClearInsertPages(INSERTLIST* list) {
  if (!list) return;
  if (list->first) {
    HGLOBAL h = GlobalHandle(list->first);
    GlobalUnlock(h);
    GlobalFree(h);
  }
  list->first = nullptr;
  list->count = 0;
}
