// When the job, the document, a sheet side and an N-up sub-page begin and end. The
// renderer sends only page data; the framing around it follows the sub-page counter c
// (sub-pages finished since it was last reset): the next sub-page takes cell c mod m of
// side (c / m) mod sides of its sheet, m being the cells per side.
#include <cstdio>
#include <cstring>

#include <render/layout_settings.h>
#include <settings/devinfo.h>
#include <settings/oembind.h>

#include "headers.h"
#include "headers_ext.h"
#include "sheet.h"

namespace {

constexpr DWORD kKeyChars = 120;    // insertion key and code buffers
constexpr DWORD kPageTypeText = 255;
constexpr WORD kCoverOn = 0x1000;

// CONTINUED counts as well as SENT: SendPageFooter drops SENT first and still has to know whether
// the side had a page header of its own.
BOOL SideOpen(const _UMPDDATA* d) { return (d->headerState & (UMPD_HDR_SENT | UMPD_HDR_CONTINUED)) != 0; }
LONG SortFlags(const _UMPDDATA* d) { return d->layout.subPage.sortFlags; }
LONG SortMode(const _UMPDDATA* d) { return SortFlags(d) & SORTMODE_MASK; }
// For plain pages the cells per side are 1, so the position is 0 on every page and the mid-side
// branches of WritePageHeader are not taken.
LONG Position(const _UMPDDATA* d) { return d->subPageCounter % CellsPerSide(d); }

void Tag(_UMPDDATA* d, LONG tag) {
  if (SORT_JobOpen(d)) SORTWriteTag(d, tag);
}

// The 76-byte selection block of a page header, freed with its holder.
class SelectionBlock {
 public:
  // GHND zeroes the block, so fields that no one fills read as 0. When the allocation or the lock
  // fails, get() returns null and the callers give up.
  SelectionBlock() : h_(GlobalAlloc(GHND, sizeof(PageSelection))) {
    if (h_) sel_ = static_cast<PageSelection*>(GlobalLock(h_));
  }
  ~SelectionBlock() {
    if (sel_) GlobalUnlock(h_);
    if (h_) GlobalFree(h_);
  }
  // A copy would unlock and free the same handle a second time.
  SelectionBlock(const SelectionBlock&) = delete;
  SelectionBlock& operator=(const SelectionBlock&) = delete;
  PageSelection* get() const { return sel_; }

 private:
  HGLOBAL h_;
  PageSelection* sel_ = nullptr;
};

void NextSubPage(_UMPDDATA* d) {
  LayoutContext lc = UMPD_LayoutContext(d);
  NewSubPage(&lc);
}

}  // namespace

LONG NupCount(const _UMPDDATA* d) { return d->layout.nupCount; }

// A count of 0 (a block from outside) is taken as one cell, never divided by.
LONG CellsPerSide(const _UMPDDATA* d) { return NupCount(d) >= 1 ? NupCount(d) : 1; }

// dmDuplex is 1 for simplex and 2 or 3 for the duplex modes; a null selection or one reset to -1
// counts as one side.
LONG SidesOf(const PageSelection* sel) { return sel && sel->duplex > 1 ? 2 : 1; }

void CurrentPageSelection(_UMPDDATA* d, PageSelection* sel) {
  if (NupCount(d) < 0) {
    DeterminePageSelection(d, sel);
    DetermineTraySelections(d, sel);
  } else {
    *sel = d->layout.selection;
  }
}

// ---- every page ----

BOOL WriteHeaders(_UMPDDATA* d) {
  if (!d || !d->ctx.devmode) return FALSE;
  // A command buffer of its own while the headers are written: the job's buffer may
  // hold what the hook was in the middle of.
  char* saved = d->ctx.commandBuffer;
  HGLOBAL h = GlobalAlloc(GHND, kCommandBufferSize);
  char* fresh = h ? static_cast<char*>(GlobalLock(h)) : nullptr;
  // If the allocation failed, the headers go through the job's own buffer instead.
  if (fresh) d->ctx.commandBuffer = fresh;
  d->ctx.outputMode = OUTPUT_UNKNOWN;
  if (!(d->ctx.pageFlags & UMPD_PAGE_STARTED)) {
    d->ctx.pageFlags |= UMPD_PAGE_STARTED;
    if (!(d->ctx.pageFlags & UMPD_DOC_STARTED)) {
      // Set before the headers are written, because UMPD_ClaimDevmode hands the plug-in hooks a
      // back slot only once this flag is on.
      d->ctx.pageFlags |= UMPD_DOC_STARTED;
      WriteJobHeader(d);
      WriteDocHeader(d);
    }
  }
  // The old sub-page must be closed first: while its flag is set, WriteSubPageHeader returns
  // without opening the new one. On the first page nothing is open and this does nothing.
  WritePageFooter(d);
  WritePageHeader(d);
  // Restored before the block is freed, so the context does not keep a pointer to released memory.
  d->ctx.commandBuffer = saved;
  if (fresh) GlobalUnlock(h);
  if (h) GlobalFree(h);
  return TRUE;
}

BOOL WriteJobHeader(_UMPDDATA* d) {
  PDL_WriteJobHeader(d);
  UMPD_ClaimDevmode(d);
  OEMPJLCustJobHeader(d->ctx.devmode);
  return TRUE;
}

BOOL WriteDocHeader(_UMPDDATA* d) {
  PDL_WriteDocHeader(d);
  UMPD_ClaimDevmode(d);
  OEMPDLCustJobHeader(d->ctx.devmode);
  // PerformBackCover reads this flag at the end of the document to choose the insertion method.
  if (d->ctx.devmode->dm.dmDuplex != 0 && (SortMode(d) == SORTMODE_BOOKLET || SortMode(d) == SORTMODE_SHEETBOOKLET))
    d->insertFlags |= UMPD_INSERT_BOOKLET;
  Tag(d, SORTTAG_JOBHEADER);
  Tag(d, SORTTAG_END);
  return TRUE;
}

BOOL WritePageHeader(_UMPDDATA* d) {
  SelectionBlock block;
  PageSelection* sel = block.get();
  if (!sel) return FALSE;
  const LONG n = NupCount(d);
  if (n >= 0) {
    if (d->pageCount == 0) {
      LayoutContext lc = UMPD_LayoutContext(d);
      InitSubPages(&lc);
      d->subPageCounter = 0;
    }
    NextSubPage(d);
  }
  LONG position = Position(d);
  CurrentPageSelection(d, sel);

  // The paper, tray or bin changes in the middle of a side: the started sheet is finished with the
  // selection it was begun with, and the position is read again because the counter may have
  // moved.
  if (!d->currentInsert && position != 0 && ForcedPageEject(d, sel)) {
    PerformSheetInsertion(d, &d->lastSent, nullptr);
    NextSubPage(d);
    position = Position(d);
  } else if (position != 0 && SortMode(d) == SORTMODE_DUPLICATE && position >= n / 2) {
    // The duplicate order: a side takes at most half its cells, the rest stay blank.
    if (n - position > 0) {
      // With n = 4 and two cells used, c goes from 2 to 4 and the position back to 0. The blanks
      // come before the footer because SendPageFooter judges the end of the sheet by the counter.
      WriteBlankSubPages(d, n - position);
      SendPageFooter(d);
    }
    NextSubPage(d);
    position = Position(d);
  }

  const LONG m = CellsPerSide(d);
  if (!SideOpen(d) && position == 0) {
    UMPD_ClaimDevmode(d);
    OEMPDLCustPageHeader(d->ctx.devmode);
    PerformInsertion(d, sel);
    // Worked out after PerformInsertion, so it uses the counter as that call left it. With m = 2
    // and two sides, c = 2 is a back side and c = 4 the front of the next sheet. A back side goes
    // without its own page header when the last one sent was simplex.
    const bool front = (d->subPageCounter / m) % SidesOf(sel) == 0;
    SendPageHeader(d, sel, front ? FALSE : d->lastSent.duplex == 1);
  } else if (position != 0 && d->currentInsert && (SortFlags(d) & SORTFLAG_SWAPSIDES) &&
             d->currentInsert->method == 5) {
    CheckPrintInsertionEndTask(d, sel);
    const BOOL simplex = d->lastSent.duplex == 1;
    NextSubPage(d);
    // The insert is tested again because the end task above may have ended it. The type has to be
    // set before SendPageHeader, which writes the page-type line from it.
    if (d->currentInsert && !simplex) d->currentInsert->pageType = PAGETYPE_BLANKDUMMY;
    SendPageHeader(d, sel, simplex);
  }
  WriteSubPageHeader(d, FALSE);
  return TRUE;
}

BOOL WritePageFooter(_UMPDDATA* d) {
  if (!d || !(d->headerState & UMPD_HDR_SUBPAGE)) return TRUE;
  WriteSubPageFooter(d, FALSE);
  // The sub-page footer has already advanced the counter, so position 0 now means that the side is
  // full: with m = 2, the second page takes c from 1 to 2.
  if (SideOpen(d) && (NupCount(d) < 0 || Position(d) == 0)) SendPageFooter(d);
  if (NupCount(d) >= 0) {
    LayoutContext lc = UMPD_LayoutContext(d);
    EndSubPage(&lc);
  }
  return TRUE;
}

// ---- plain-page selection ----

void DeterminePageSelection(_UMPDDATA* d, PageSelection* sel) {
  DriverDevmode* dm = d->ctx.devmode;
  sel->paperId = dm->dm.dmPaperSize;
  sel->paperLength = dm->dm.dmPaperLength;
  sel->paperWidth = dm->dm.dmPaperWidth;
  sel->orientation = dm->dm.dmOrientation;
  sel->duplex = dm->dm.dmDuplex;
  sel->paperFeed = dm->paperFeed;
  sel->paperIndex = ValidateCurrPaperIndex(SettingsLayoutReaders(), dm);
  // The validated index goes back into the devmode, so later lookups there use the same paper.
  dm->paperIndex = static_cast<WORD>(sel->paperIndex);
  // One byte less than the buffer is offered below, so the text stays terminated; a custom paper
  // keeps it empty.
  memset(sel->paperSelect, 0, sizeof sel->paperSelect);
  if (!IsCustomPaperID(static_cast<WORD>(sel->paperId)))
    GetPaperSelect(dm, static_cast<DWORD>(sel->paperIndex), sel->paperSelect, sizeof sel->paperSelect - 1);
}

void DetermineTraySelections(_UMPDDATA* d, PageSelection* sel) {
  DriverDevmode* dm = d->ctx.devmode;
  DWORD tray = GetTrayIndex(dm, static_cast<WORD>(dm->dm.dmDefaultSource));
  if (dm->paperSourceControl) {
    // The first sheet from its own source, the others from the tray index.
    const LONG page = d->pageCount, n = NupCount(d);
    const bool duplex = dm->dm.dmDuplex > 1;
    // The first sheet covers pages 0 and 1 for plain duplex, pages 0 and 1 for n = 2 simplex, and
    // pages 0 to 3 for n = 2 duplex.
    const bool first = page == 0 || (page == 1 && duplex) || page < n || (duplex && page / 2 < n);
    tray = first ? dm->firstSheetSource : dm->trayIndex;
  }
  const LONG traySel = static_cast<LONG>(GetTraySelect(dm, tray));
  const LONG binSel = static_cast<LONG>(GetDstTraySelect(dm, dm->binIndex));
  // A lookup result of -1 is replaced by code 1, here and for the bin.
  sel->traySelect = traySel == -1 ? 1 : traySel;
  sel->binSelect = binSel == -1 ? 1 : binSel;
}

BOOL ForcedPageEject(_UMPDDATA* d, const PageSelection* sel) {
  const PageSelection& last = d->lastSent;
  if (sel->traySelect != last.traySelect || sel->binSelect != last.binSelect || sel->paperId != last.paperId)
    return TRUE;
  // Two custom papers can share an id and still differ in size, so the dimensions are compared
  // too.
  return IsCustomPaperID(static_cast<WORD>(sel->paperId)) &&
         (sel->paperLength != last.paperLength || sel->paperWidth != last.paperWidth);
}

// ---- sheet sides ----

BOOL SendPageHeader(_UMPDDATA* d, PageSelection* sel, BOOL continued) {
  if (SideOpen(d)) return TRUE;
  d->headerState |= UMPD_HDR_SENT;
  if (SORT_JobOpen(d)) {
    const LONG m = CellsPerSide(d), c = d->subPageCounter;
    // A sheet begins at the first cell of its front: with m = 2 and two sides, at c = 0, 4, 8.
    if (c % m == 0 && (SidesOf(sel) == 1 || (c / m) % 2 == 0)) Tag(d, SORTTAG_SHEET);
    Tag(d, SORTTAG_PAGEHEADER);
  }
  // A continued side leaves lastSent alone, so it still describes the last page header really
  // sent.
  if (continued) {
    d->headerState |= UMPD_HDR_CONTINUED;
  } else {
    // In a sorted job the writer finds no values of the previous sheet in lastSent. The new
    // selection is stored only after the writer has run.
    if (SortFlags(d) != 0) SetPaperInfoToUnknown(&d->lastSent);
    PDL_SendPageHeader(d, sel);
    d->lastSent = *sel;
  }
  WritePageType(d, sel);
  Tag(d, SORTTAG_END);
  return TRUE;
}

BOOL SendPageFooter(_UMPDDATA* d) {
  if (!SideOpen(d)) return TRUE;
  d->headerState &= static_cast<BYTE>(~UMPD_HDR_SENT);
  Tag(d, SORTTAG_PAGEFOOTER);
  if (!(d->headerState & UMPD_HDR_CONTINUED)) PDL_SendPageFooter(d, 0);
  d->headerState &= static_cast<BYTE>(~UMPD_HDR_CONTINUED);
  if (SORT_JobOpen(d)) {
    Tag(d, SORTTAG_END);
    const LONG m = CellsPerSide(d), c = d->subPageCounter;
    // The counter is already past the finished side, so with m = 2 the sheet's closing tag comes
    // at c = 4 for two sides and at c = 2 for one.
    if (c % m == 0 && (SidesOf(&d->lastSent) == 1 || (c / m) % 2 == 0)) Tag(d, SORTTAG_END);
  }
  return TRUE;
}

// ---- sub-pages ----

BOOL WriteSubPageHeader(_UMPDDATA* d, BOOL blank) {
  if (d->headerState & UMPD_HDR_SUBPAGE) return TRUE;
  d->headerState |= UMPD_HDR_SUBPAGE;
  if (SORT_JobOpen(d)) {
    SORTWriteTag(d, SORTTAG_SUBPAGE);
    SORTCountSubPage(d);
  }
  return blank ? TRUE : PDL_WriteSubPageHeader(d);
}

BOOL WriteSubPageFooter(_UMPDDATA* d, BOOL blank) {
  if (!(d->headerState & UMPD_HDR_SUBPAGE)) return TRUE;
  d->headerState &= static_cast<BYTE>(~UMPD_HDR_SUBPAGE);
  // Advanced before the writer runs, so PDL_WriteSubPageFooter sees a count that includes this
  // sub-page. The flag test above keeps a repeated call from counting it twice.
  ++d->subPageCounter;
  if (!blank) PDL_WriteSubPageFooter(d);
  Tag(d, SORTTAG_END);
  return TRUE;
}

void WriteBlankSubPages(_UMPDDATA* d, LONG count) {
  for (LONG i = 0; i < count; ++i) {
    // The caller's own sub-page must be closed by now; otherwise this first call does nothing and
    // the footer below closes that sub-page as a blank.
    WriteSubPageHeader(d, TRUE);
    WriteSubPageFooter(d, TRUE);
  }
}

// ---- page type ----

BOOL WritePageType(_UMPDDATA* d, const PageSelection*) {
  LONG type = d->currentInsert ? LONG(d->currentInsert->pageType) : LONG(PAGETYPE_NORMAL);
  // A type out of range is not treated as normal: it still gets a line, with the code NormalPage.
  if (type < 0 || type > PAGETYPE_BLANKDUMMY) type = PAGETYPE_NONE;
  if (type == PAGETYPE_NORMAL) return TRUE;
  char key[kKeyChars], code[kKeyChars], text[kPageTypeText];
  if (!GetInsertionKey(d->ctx.devmode, key, sizeof key)) strcpy(key, "Insertion");
  if (type == PAGETYPE_NONE || !GetInsertionCode(d->ctx.devmode, static_cast<DWORD>(type), code, sizeof code))
    strcpy(code, "NormalPage");
  // With both fallbacks the line reads "OXNPAGESET Insertion=NormalPage". A line that does not fit
  // is dropped, not sent cut short.
  const int n = snprintf(text, sizeof text, "OXNPAGESET %s=%s", key, code);
  if (n < 0 || static_cast<size_t>(n) >= sizeof text) return FALSE;
  return PDL_WritePageType(d, text, n);
}

// ---- end of the document ----

void SetOptBackCover(_UMPDDATA* d, const PageSelection* sel) {
  if (!(d->insertFlags & UMPD_INSERT_FRONTCOVER2)) return;
  const LONG m = CellsPerSide(d), p = d->subPageCounter % m, s = (d->subPageCounter / m) % SidesOf(sel);
  // The flag survives only at the start of a front side, or inside a back side when the sides are
  // swapped. With m = 2 and two sides, c = 4 keeps it, c = 1 and c = 2 clear it, and c = 3 keeps
  // it only with SORTFLAG_SWAPSIDES.
  if ((s == 0 && p != 0) || (s != 0 && p == 0) || (s != 0 && p != 0 && !(SortFlags(d) & SORTFLAG_SWAPSIDES)))
    d->insertFlags &= static_cast<BYTE>(~UMPD_INSERT_FRONTCOVER2);
}

void PerformBackCover(_UMPDDATA* d, PageSelection* sel) {
  const DriverDevmode* dm = d->ctx.devmode;
  const bool twoSided = (d->insertFlags & UMPD_INSERT_FRONTCOVER2) != 0;
  if (!(dm->backCover & kCoverOn) && !twoSided) return;
  INSERTPAGE entry{};
  entry.page = d->pageCount;
  const bool booklet = (d->insertFlags & UMPD_INSERT_BOOKLET) != 0;
  // The front cover's flag takes precedence over the backCover word, whose type and tray are then
  // ignored.
  if (twoSided) {
    entry.method = 4;
    entry.pageType = PAGETYPE_NORMAL;
    entry.tray = dm->trayIndex;
  } else {
    // Bits 8 and 9 hold the type and the low byte the tray: 0x1203 is a duplex back cover, method
    // 4, from tray 3.
    switch ((dm->backCover >> 8) & 0x3) {
      case 0: entry.pageType = PAGETYPE_BLANKBACKCOVER; break;
      case 1: entry.pageType = PAGETYPE_SIMPLEXBACKCOVER; break;
      case 2: entry.pageType = PAGETYPE_DUPLEXBACKCOVER; break;
      default: entry.pageType = PAGETYPE_NONE; break;
    }
    entry.method = (booklet || entry.pageType == PAGETYPE_DUPLEXBACKCOVER) ? 4 : 0;
    entry.tray = dm->backCover & 0xFF;
  }
  PerformSheetInsertion(d, sel, &entry);
}

void FinishLastSheet(_UMPDDATA* d) {
  SelectionBlock block;
  PageSelection* sel = block.get();
  if (!sel) return;
  CurrentPageSelection(d, sel);
  // Counts the last page if its footer is still pending, which SetOptBackCover needs to judge
  // where the document stopped. That in turn must precede PerformBackCover, which reads the flag
  // it may clear.
  WriteSubPageFooter(d, FALSE);
  SetOptBackCover(d, sel);
  CheckPrintInsertionEndTask(d, sel);
  if (SortFlags(d) != 0) PerformSheetInsertion(d, sel, nullptr);
  PerformBackCover(d, sel);
  // Closes the side if it is still open; otherwise it does nothing.
  SendPageFooter(d);
}

BOOL WriteJobCleanUp(_UMPDDATA* d) {
  if (!d || !d->ctx.devmode) return FALSE;
  FinishLastSheet(d);
  return TRUE;
}

BOOL WriteDocFooter(_UMPDDATA* d) {
  if (!d || !d->ctx.devmode) return FALSE;
  Tag(d, SORTTAG_JOBFOOTER);
  PDL_WriteDocFooter(d);
  // The insert list is released only here, after FinishLastSheet has had its last use of it.
  ClearInsertPages(&d->inserts);
  Tag(d, SORTTAG_END);
  return TRUE;
}

BOOL WriteJobFooter(_UMPDDATA* d) {
  if (!d || !d->ctx.devmode) return FALSE;
  UMPD_ClaimDevmode(d);
  // The plug-in's hook runs first, as the argument, and its result is passed to the writer of the
  // job footer.
  return PDL_WriteJobFooter(d, OEMPJLCustJobFooter(d->ctx.devmode));
}
