// The layout mode a devmode asks for, the sub-page grid of a sheet, the scale and place
// of the current sub-page, poster tiles and the translation.
//
// A devmode value that would make a layout divide by zero (a poster of 0 per cent, a
// page or cell of no size, a scale of 0) switches layout processing off: the pages then
// print as they are.
#include <render/layout.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "layout_arith.h"

using namespace layout_detail;

namespace {

// The low six bits of the devmode's nup byte are the pages per sheet and the top bit asks for a
// frame, so 0x84 is four framed pages.
constexpr BYTE kNupCountMask = 0x3F;
constexpr BYTE kNupFrame = 0x80;
constexpr WORD kCoverOn = 0x1000;
constexpr WORD kCoverPrinting = 0x300;
constexpr LONG kFrameScale = 980;     // a framed sub-page is 98 per cent of its cell
constexpr LONG kPaperTolerance = 10;  // 0.1 mm
constexpr LONG kCustomPaperId = 256;
constexpr LONG kRotation = 90;
constexpr LONG kMaxSortMode = SORTMODE_SHEETBOOKLET;
constexpr LONG kMaxPercent = 0x7FFF;  // the devmode's zoom is 16-bit

// Rows x columns of a portrait sheet by pages per sheet; none where 0.
struct Grid {
  LONG rows, columns;
};
// Indexed by the page count, with rows x columns equal to the index wherever there is a grid;
// InitNUPSubPages relies on that product. 7, 11, 13 and 14 have no grid and are refused.
constexpr Grid kChoices[LAYOUT_MAX_SUBPAGES + 1] = {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {2, 2}, {5, 1},
                                                    {3, 2}, {0, 0}, {4, 2}, {3, 3}, {5, 2}, {0, 0},
                                                    {4, 3}, {0, 0}, {0, 0}, {5, 3}, {4, 4}};

LONG OtherOrientation(LONG o) { return o == DMORIENT_PORTRAIT ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT; }

LONG OneForUnknown(LONG v) { return v == -1 ? 1 : v; }

// A count of -1 fails Workable, so the scaling functions pass their values through, and
// RecalcSubPage returns at once. The other fields keep their old values.
void SwitchOff(LayoutContext* ctx) { ctx->layout->nupCount = -1; }

// A negative margin means nothing here.
LONG Margin(SHORT v) { return v > 0 ? v : 0; }

// The devmode's booklet word; a booklet mode outside 0 to 4 is no sort mode.
LONG BookletWord(const DriverDevmode* dm) {
  LONG w = dm->bookletMode;
  // Clears the mode bits alone; the other sort flags in the word survive.
  if ((w & SORTMODE_MASK) > kMaxSortMode) w &= ~SORTMODE_MASK;
  return w;
}

// Along one axis of a poster: the enlarged size g of a page extent e gives the tile count
// and the advances. FALSE when the extent or the scale leaves nothing to enlarge.
bool PosterAxis(int64_t e, int64_t denominator, int64_t percent, int64_t scale, int64_t hundred, LONG* count,
                LONG* first, LONG* advance, LONG* overlap) {
  if (e <= 0 || scale <= 0) return false;
  // An extent of 3000 at scale 1000/1000 and 150 per cent grows to g = 4500, which needs n = 2
  // tiles. Those hold 6000, so lap = 750 stays blank at either end. The advances are in dots
  // before enlarging: (3000 - 750) x 100 / 150 = 1500 for the first tile and 2000 for the later
  // ones.
  const int64_t g = e * denominator * percent / scale / hundred;
  const int64_t n = std::max<int64_t>(1, (g + e - 1) / e);
  const int64_t lap = (e * n - g) / 2;
  *count = Sat(n);
  *advance = Sat(e * hundred / percent);
  *overlap = Sat(lap);
  *first = Sat((e - lap) * hundred / percent);
  return true;
}

}  // namespace

// The gap is left out: a gap alone asks for no layout. The values are in dots, so a margin that
// truncates to 0, such as 2/720 inch at 300 dpi, does not count either.
BOOL IsMarginOn(const SUBPAGELAYOUT* sub) {
  return sub && (sub->leftMargin || sub->topMargin || sub->rightMargin || sub->bottomMargin);
}

// Rebuilds the block from the devmode and the output tray, whatever it held before.
// InitPaperSelInfo calls it first and then overrides order, frame, zoom and lock for the mode it
// picks.
void InitLayoutInfo(LayoutContext* ctx, SUBPAGELAYOUT* sub) {
  if (!Usable(ctx) || !sub) return;
  DriverDevmode* dm = ctx->devmode;
  const DWORD f = dm->dmFlags;
  memset(sub, 0, sizeof *sub);
  // The devmode bits name the exceptions: with none set, pages run across first, from the left and
  // from the top.
  sub->acrossFirst = (f & kDmfColumnsFirst) ? 0 : 1;
  sub->topToBottom = (f & kDmfBottomToTop) ? 0 : 1;
  sub->leftToRight = (f & kDmfRightToLeft) ? 0 : 1;
  sub->paperLock = 1;
  sub->frame = (dm->nup & kNupFrame) ? 1 : 0;
  // The devmode keeps left, right, top, bottom and gap.
  sub->leftMargin = DotsX(dm, Margin(dm->nupMargins[0]));
  sub->rightMargin = DotsX(dm, Margin(dm->nupMargins[1]));
  sub->topMargin = DotsY(dm, Margin(dm->nupMargins[2]));
  sub->bottomMargin = DotsY(dm, Margin(dm->nupMargins[3]));
  sub->gap = DotsX(dm, Margin(dm->nupMargins[4]));
  sub->zoom = dm->zoomPercent;
  // The sort flags go into the layout being built, so that a sheet set-up read again in
  // mid-job keeps them.
  LONG flags = BookletWord(dm);
  // When the cover word is on, it overrides the back-cover flag of the booklet word; when off,
  // that flag stands.
  if (dm->backCover & kCoverOn) {
    if (dm->backCover & kCoverPrinting)
      flags |= SORTFLAG_BACKCOVER;
    else
      flags &= ~SORTFLAG_BACKCOVER;
  }
  // These two flags follow from the output tray, so bits carried in by the booklet word are
  // dropped first. The side swap is left to DoJobReversalWithStapling.
  flags &= ~(SORTFLAG_SWAPSIDES | SORTFLAG_REVERSE);
  if (ctx->readers->GetDstTrayStackOrder(dm, dm->binIndex)) flags |= SORTFLAG_REVERSE;
  sub->sortFlags = flags;
}

// Replaces the reversal that InitLayoutInfo took from the stack order, so it must run after it.
// With staple and stack both 0 it sets both flags; with staple 1 and stack 0 it sets neither.
void DoJobReversalWithStapling(LayoutContext* ctx, SUBPAGELAYOUT* sub) {
  if (!Usable(ctx) || !sub) return;
  DriverDevmode* dm = ctx->devmode;
  sub->sortFlags &= ~(SORTFLAG_SWAPSIDES | SORTFLAG_REVERSE);
  const DWORD staple = ctx->readers->GetDstTrayStapleDir(dm, dm->binIndex);
  const DWORD stack = ctx->readers->GetDstTrayStackOrder(dm, dm->binIndex);
  if (staple == stack) sub->sortFlags |= SORTFLAG_SWAPSIDES;
  if (staple == 0) sub->sortFlags |= SORTFLAG_REVERSE;
}

// Picks the layout mode, fills the sheet selection and returns the pages per sheet, or 0 when
// nothing is laid out. The tests run in order of precedence: sort mode, poster, zoom, destination
// paper, N-up, then margins alone. NewSubPage passes copies of sel and sub, but switching off and
// the paper index still reach the real layout block and devmode.
LONG InitPaperSelInfo(LayoutContext* ctx, PageSelection* sel, SUBPAGELAYOUT* sub) {
  if (!Usable(ctx) || !sel || !sub) return 0;
  DriverDevmode* dm = ctx->devmode;
  const LayoutReaders* r = ctx->readers;
  const DWORD f = dm->dmFlags;
  // Read before the selection is refilled from the devmode below: a sort mode looks at the duplex
  // of the earlier set-up.
  const LONG previousDuplex = sel->duplex;

  InitLayoutInfo(ctx, sub);
  const LONG sortMode = sub->sortFlags & SORTMODE_MASK;
  const LONG nupByte = dm->nup & kNupCountMask;
  const LONG destPaper = static_cast<LONG>((f & kDmfDestPaperMask) >> kDmfDestPaperShift);
  LONG n, lock, forcedDuplex = 0;
  LONG frame = sub->frame, zoom = sub->zoom;
  if (sortMode != 0) {
    // Sort modes put two pages side by side in the plain order, whatever the devmode's order bits
    // say. A zoom of 0 makes RecalcSubPage fit the page to its cell.
    n = 2;
    frame = 0;
    zoom = 0;
    sub->acrossFirst = sub->topToBottom = sub->leftToRight = 1;
    if (sortMode == SORTMODE_BOOKLET || sortMode == SORTMODE_SHEETBOOKLET || previousDuplex == 2 ||
        previousDuplex == 3)
      forcedDuplex = 2;
    if (sortMode == SORTMODE_BOOKLET) DoJobReversalWithStapling(ctx, sub);
    lock = 1;
  } else if (PosterChosen(dm, sub->sortFlags)) {
    n = 1;
    frame = 0;
    forcedDuplex = 1;
    lock = 0;
  } else if ((f & kDmfZoom) && zoom >= 0) {  // 0 fits the page; below 0 is no zoom
    n = 1;
    frame = 0;
    lock = (f & kDmfLockZoom) ? 1 : 0;
  } else if (destPaper != 0) {
    // The count may be 0 here, since another paper is reason enough for a layout; it then becomes
    // one page fitted to that paper.
    n = std::max<LONG>(1, nupByte);
    if (n < 2) frame = 0;
    zoom = 0;
    lock = 1;
  } else if (nupByte >= 2) {
    n = nupByte;
    zoom = 0;
    lock = (f & kDmfLockNup) ? 1 : 0;
  } else if (IsMarginOn(sub)) {
    // Unlocked margins keep the page at 100 per cent; locked ones fit it to the room they leave.
    n = 1;
    frame = 0;
    zoom = (f & kDmfLockMargins) ? 0 : 100;
    lock = (f & kDmfLockMargins) ? 1 : 0;
  } else {
    SwitchOff(ctx);
    return 0;
  }
  sub->frame = frame;
  sub->zoom = zoom;

  // The sheet's selection. The paper index is written back so that the devmode names its
  // paper by a valid index from here on.
  const LONG index = ValidateCurrPaperIndex(r, dm);
  dm->paperIndex = static_cast<WORD>(index);
  sel->paperId = OneForUnknown(dm->dm.dmPaperSize);
  sel->paperIndex = OneForUnknown(index);
  sel->paperLength = OneForUnknown(dm->dm.dmPaperLength);
  sel->paperWidth = OneForUnknown(dm->dm.dmPaperWidth);
  memset(sel->paperSelect, 0, sizeof sel->paperSelect);
  sel->paperFeed = 0;
  sel->orientation = OneForUnknown(dm->dm.dmOrientation);
  sel->duplex = OneForUnknown(dm->dm.dmDuplex);
  sel->traySelect = OneForUnknown(static_cast<LONG>(r->GetTraySelect(dm, dm->trayIndex)));
  sel->binSelect = OneForUnknown(static_cast<LONG>(r->GetDstTraySelect(dm, dm->binIndex)));

  // Several landscape pages go on a portrait sheet: margins and order turn with it.
  if (n > 1 && dm->dm.dmOrientation == DMORIENT_LANDSCAPE) {
    sel->orientation = DMORIENT_PORTRAIT;
    // A quarter turn counterclockwise: the page's top edge comes to the sheet's left and its left
    // edge to the bottom. The default order of across, down and rightward becomes column first,
    // from the bottom up, so page one lies at the bottom. The copies are needed because the
    // assignments overwrite one another.
    const LONG l = sub->leftMargin, t = sub->topMargin, rt = sub->rightMargin, b = sub->bottomMargin;
    sub->leftMargin = t;
    sub->topMargin = rt;
    sub->rightMargin = b;
    sub->bottomMargin = l;
    const LONG across = sub->acrossFirst, down = sub->topToBottom, right = sub->leftToRight;
    sub->leftToRight = down;
    sub->topToBottom = !right;
    sub->acrossFirst = !across;
  }
  if (forcedDuplex) sel->duplex = forcedDuplex;

  const SHORT orient = static_cast<SHORT>(sel->orientation);
  PAPERFORMAT check{};
  if (destPaper == 1) {
    // The destination paper chosen in the devmode; one the configuration does not have
    // is no destination.
    const LONG dest = dm->outputPaperSize;
    if (!GetPaperFormat(r, dm, &check, dest, 0, orient)) {
      SwitchOff(ctx);
      return 0;
    }
    sel->paperIndex = dest;
    sel->paperId = r->GetPaperID(dm, static_cast<DWORD>(dest));
  } else if (destPaper == 2) {
    // The paper twice as wide as the page, looked up in 0.1 mm.
    PAPERFORMAT page{};
    LONG found = -1;
    if (GetPaperFormat(r, dm, &page, sel->paperIndex, 0, DMORIENT_PORTRAIT) && page.paperWidth > 0 &&
        page.paperHeight > 0) {
      // 508 is twice the 254 tenths of a millimetre in an inch, so the width is doubled while it
      // is converted. A page of 5952 x 8418 units gives 4199 x 2969; the lookup takes the shorter
      // side first, and its tolerance absorbs the truncation.
      const LONG w = MulDivTrunc(page.paperWidth, 508, kUnitsPerInch);
      const LONG h = MulDivTrunc(page.paperHeight, 254, kUnitsPerInch);
      found = r->GetPaperIndexFromLengthAndWidthEx(dm, std::min(w, h), std::max(w, h), kPaperTolerance);
    }
    if (found < 0 || !GetPaperFormat(r, dm, &check, found, 0, orient)) {
      SwitchOff(ctx);
      // Without such a paper sorting ends too. Both blocks are cleared because sub may be
      // NewSubPage's copy rather than the layout's own.
      sub->sortFlags &= ~SORTMODE_MASK;
      ctx->layout->subPage.sortFlags &= ~SORTMODE_MASK;
      return 0;
    }
    sel->paperIndex = found;
    sel->paperId = r->GetPaperID(dm, static_cast<DWORD>(found));
  }
  sub->paperLock = lock;
  return n;
}

void InitSubPages(LayoutContext* ctx) {
  if (!Usable(ctx)) return;
  LAYOUT* l = ctx->layout;
  const LONG n = InitPaperSelInfo(ctx, &l->selection, &l->subPage);
  if (n) InitSubPagesEx(ctx, &l->selection, &l->subPage, n);
}

// Gives -1 for a count without a grid and then leaves rows and columns unwritten; InitSubPagesEx
// stores the result straight in nupCount, where -1 means off. Six pages are 3 x 2 in portrait and
// 2 x 3 in landscape.
LONG GetRowsAndColsPerSheet(LayoutContext*, LONG n, LONG orientation, LONG* rows, LONG* columns) {
  // Entry 0 has no grid, so a count outside the table is refused without being used as an index.
  if (n < 0 || n > LAYOUT_MAX_SUBPAGES) n = 0;
  const Grid g = kChoices[n];
  if (!g.rows) return -1;
  LONG r = g.rows, c = g.columns;
  if (orientation != DMORIENT_PORTRAIT) std::swap(r, c);
  if (rows) *rows = r;
  if (columns) *columns = c;
  return n;
}

// Sets up the sheet, then the grid, then the current sub-page, as the later steps read the results
// of the earlier ones. InitNUPSubPages and RecalcSubPage also read the layout's own selection, so
// a caller working on copies must store them first, as NewSubPage does.
void InitSubPagesEx(LayoutContext* ctx, PageSelection* sel, SUBPAGELAYOUT* sub, LONG n) {
  if (!Usable(ctx) || !sel || !sub) return;
  LAYOUT* l = ctx->layout;
  LONG rows = 0, columns = 0;
  l->nupCount = GetRowsAndColsPerSheet(ctx, n, sel->orientation, &rows, &columns);
  if (!GetPaperFormat(ctx->readers, ctx->devmode, &l->sheet, sel->paperIndex, 0,
                      static_cast<SHORT>(sel->orientation))) {
    SwitchOff(ctx);
    return;
  }
  if (l->nupCount > 0) InitNUPSubPages(ctx, rows, columns, sub, sub->frame ? kFrameScale : kDenominator, sel->duplex);
  RecalcSubPage(ctx);
}

// Fixes the cell size and the sub-page origins: positions 0 to n - 1 are the front of the sheet
// and n to 2n - 1 the back, the same numbering GetSubPage returns.
void InitNUPSubPages(LayoutContext* ctx, LONG rows, LONG columns, SUBPAGELAYOUT* sub, LONG subPageScale,
                     LONG duplex) {
  if (!Usable(ctx) || !sub) return;
  LAYOUT* l = ctx->layout;
  const DriverDevmode* dm = ctx->devmode;
  const PageSelection& sel = l->selection;
  const LONG n = l->nupCount;
  // The product must equal n because the loops below write rows x columns entries per side.
  if (rows < 1 || columns < 1 || n < 1 || n > LAYOUT_MAX_SUBPAGES || int64_t(rows) * columns != n ||
      subPageScale <= 0) {
    SwitchOff(ctx);
    return;
  }

  // Best fit: the cells should have the shape of the sheet; the sheet turns once when
  // they do not.
  l->orientationKept = 1;
  LONG w = 0, h = 0;
  for (int pass = 0; pass < 2; ++pass) {
    w = DotsX(dm, l->sheet.printableWidth);
    h = DotsY(dm, l->sheet.printableHeight);
    LONG p = DotsX(dm, l->sheet.paperWidth), q = DotsY(dm, l->sheet.paperHeight);
    if (pass == 1) std::swap(p, q);
    const LONG cw = w / columns, ch = h / rows;
    // Two pages on a portrait area of 4800 x 6800 dots give cells of 4800 x 3400, wide on a tall
    // sheet, so the sheet is turned. As 1 row of 2 columns on 6800 x 4800 the cells become 3400 x
    // 4800. The second pass stops here, once w and h have been measured again.
    if ((p >= q && cw >= ch) || (p <= q && cw <= ch) || pass == 1) break;
    PAPERFORMAT turned = l->sheet;
    if (!GetPaperFormat(ctx->readers, ctx->devmode, &turned, sel.paperIndex, 0,
                        static_cast<SHORT>(OtherOrientation(sel.orientation))))
      break;
    l->sheet = turned;
    l->orientationKept = 0;
    std::swap(rows, columns);
  }

  // What margins and gaps leave is shared out, and it can be negative, hence the check below. With
  // 4800 dots, side margins of 100 and a gap of 200, two columns get 2200 each; a frame scale of
  // 980 makes the sub-page 2156 wide and the registration 22.
  const int64_t cellW = (int64_t(w) - sub->leftMargin - sub->rightMargin - int64_t(columns - 1) * sub->gap) / columns;
  const int64_t cellH = (int64_t(h) - sub->topMargin - sub->bottomMargin - int64_t(rows - 1) * sub->gap) / rows;
  const int64_t subW = cellW * subPageScale / kDenominator, subH = cellH * subPageScale / kDenominator;
  if (cellW <= 0 || cellH <= 0 || subW <= 0 || subH <= 0) {
    // Margins and gaps leave no room for the pages.
    SwitchOff(ctx);
    return;
  }
  l->subPageWidth = Sat(subW);
  l->subPageHeight = Sat(subH);
  l->registrationX = Sat((cellW - subW) / 2);
  l->registrationY = Sat((cellH - subH) / 2);

  // The back of the sheet mirrors the binding edge.
  LONG orient = sel.orientation;
  // The orientation must be that of the sheet after a possible turn. In landscape duplex 2 and 3
  // trade places; after that, 2 puts the bottom margin at the top of the back, and another value
  // puts the right margin at its left.
  if (!l->orientationKept) orient = OtherOrientation(orient);
  LONG d = duplex;
  if (orient == DMORIENT_LANDSCAPE) d = duplex == 2 ? 3 : 2;
  const LONG backX = d == 2 ? sub->leftMargin : sub->rightMargin;
  const LONG backY = d == 2 ? sub->bottomMargin : sub->topMargin;

  const bool across = sub->acrossFirst != 0;
  const LONG outer = across ? rows : columns, inner = across ? columns : rows;
  // k counts pages in printing order, while c and r are the cell they land in. On a 2 x 2 sheet
  // running across from the right, k = 0 goes to column 1 of row 0 and k = 1 to column 0.
  LONG k = 0;
  for (LONG o = 0; o < outer; ++o) {
    for (LONG i = 0; i < inner; ++i, ++k) {
      const LONG runC = across ? i : o, runR = across ? o : i;
      const int64_t c = sub->leftToRight ? runC : columns - 1 - runC;
      const int64_t r = sub->topToBottom ? runR : rows - 1 - runR;
      const int64_t x = c * cellW + l->registrationX + c * sub->gap;
      const int64_t y = l->registrationY + r * (cellH + sub->gap);
      l->positions[k] = {Sat(x + sub->leftMargin), Sat(y + sub->topMargin)};
      l->positions[k + n] = {Sat(x + backX), Sat(y + backY)};
    }
  }
}

// With duplex on, the cycle covers both sides: at four pages per side, page 13 gives 13 mod 8 = 5,
// the second cell of the back. A negative page has a negative remainder in C++, so it is wrapped
// into range.
LONG GetSubPage(const LayoutContext* ctx, LONG page) {
  if (!HasBlock(ctx)) return 0;
  const LONG n = ctx->layout->nupCount;
  if (n < 1 || n > LAYOUT_MAX_SUBPAGES) return 0;
  const SHORT duplex = ctx->devmode->dm.dmDuplex;
  const LONG m = (duplex == 2 || duplex == 3) ? 2 * n : n;
  const LONG i = page % m;
  return i < 0 ? i + m : i;
}

// Custom paper is compared by its dimensions alone; for other papers a change of orientation is
// enough to set the sheet up again.
BOOL ForcedPageInit(const PageSelection* newSel, const PageSelection* curSel) {
  if (!newSel || !curSel) return FALSE;
  if (newSel->paperId != curSel->paperId) return TRUE;
  if (newSel->paperId == kCustomPaperId)
    return newSel->paperLength != curSel->paperLength || newSel->paperWidth != curSel->paperWidth;
  return newSel->orientation != curSel->orientation;
}

// Opens the next sub-page. While later poster tiles are printing nothing is recomputed, so the
// offsets and the tile position hold. A locked sheet of several pages skips the re-reading and
// just moves to the next cell.
void NewSubPage(LayoutContext* ctx) {
  if (!Usable(ctx)) return;
  LAYOUT* l = ctx->layout;
  if (PosterTilesRunning(l)) return;
  l->subPageOpen = 1;
  const LONG lock = l->subPage.paperLock;
  if (lock == 0 || l->nupCount == 1) {
    // The devmode may have changed between pages: read the sheet set-up again.
    PageSelection sel = l->selection;
    // Working on copies lets the current set-up stand unless the sheet itself changes; other
    // margins or another zoom on the same sheet are not adopted.
    SUBPAGELAYOUT sub{};
    const LONG n = InitPaperSelInfo(ctx, &sel, &sub);
    // A locked sheet keeps its paper, so only the orientation can still make ForcedPageInit ask
    // for a new set-up.
    if (lock) {
      sel.paperId = l->selection.paperId;
      sel.paperIndex = l->selection.paperIndex;
      sel.paperLength = l->selection.paperLength;
      sel.paperWidth = l->selection.paperWidth;
    }
    if (n && ForcedPageInit(&sel, &l->selection)) {
      l->selection = sel;
      l->subPage = sub;
      InitSubPagesEx(ctx, &l->selection, &l->subPage, n);
      return;
    }
  }
  RecalcSubPage(ctx);
}

void EndSubPage(LayoutContext* ctx) {
  if (HasBlock(ctx)) ctx->layout->subPageOpen = 0;
}

// Scales the page into its cell and centres it, with one scale for both axes when fitting and one
// per axis otherwise. A size or scale that comes to 0 switches the layout off and gives FALSE.
BOOL RecalcNUPScaling(LayoutContext* ctx, const PAPERFORMAT* page, BOOL usePaperSize, BOOL fit) {
  if (!HasBlock(ctx) || !page) return FALSE;
  LAYOUT* l = ctx->layout;
  LAYOUTSCALING& s = l->scaling;
  const DriverDevmode* dm = ctx->devmode;
  const LONG paperW = DotsX(dm, page->paperWidth), paperH = DotsY(dm, page->paperHeight);
  const LONG printW = DotsX(dm, page->printableWidth), printH = DotsY(dm, page->printableHeight);
  const LONG pageW = usePaperSize ? paperW : printW, pageH = usePaperSize ? paperH : printH;
  const LONG subW = l->subPageWidth, subH = l->subPageHeight, d = l->denominator;
  if (paperW <= 0 || paperH <= 0 || printW <= 0 || printH <= 0 || subW <= 0 || subH <= 0 || d <= 0) {
    SwitchOff(ctx);
    return FALSE;
  }
  if (fit) {
    // Cross-multiplied to compare the ratios without dividing; the smaller one is used so that the
    // page fits both ways. A 4800 x 6800 page in a 3400 x 4800 cell goes by height: 4800 x 1000 /
    // 6800 = 705, which makes it 3384 wide.
    const bool byHeight = int64_t(subW) * pageH >= int64_t(subH) * pageW;
    s.xScale = s.yScale = byHeight ? MulDivTrunc(subH, d, pageH) : MulDivTrunc(subW, d, pageW);
  } else {
    s.xScale = MulDivTrunc(subW, d, pageW);
    s.yScale = MulDivTrunc(subH, d, pageH);
  }
  if (s.xScale <= 0 || s.yScale <= 0) {
    // A page too large for its cell to be scaled in thousandths.
    SwitchOff(ctx);
    return FALSE;
  }
  s.scaledPrintableWidth = MulDivTrunc(printW, s.xScale, d);
  s.scaledPrintableHeight = MulDivTrunc(printH, s.yScale, d);
  s.scaledPaperWidth = MulDivTrunc(paperW, s.xScale, d);
  s.scaledPaperHeight = MulDivTrunc(paperH, s.yScale, d);
  // The origin centres the whole paper, the offset its printable area. Paper larger than the cell
  // has negative slack and starts before it.
  s.xOrigin = Sat(l->originX + (int64_t(subW) - s.scaledPaperWidth) / 2);
  s.yOrigin = Sat(l->originY + (int64_t(subH) - s.scaledPaperHeight) / 2);
  s.xOffset = Sat(l->originX + (int64_t(subW) - s.scaledPrintableWidth) / 2);
  s.yOffset = Sat(l->originY + (int64_t(subH) - s.scaledPrintableHeight) / 2);
  return TRUE;
}

// Places the sub-page the page counter points at; a null counter counts as page 0. The order
// matters: fit in thousandths, then margins or poster, then the change to percent, and last the
// translation, which reads the final offsets.
void RecalcSubPage(LayoutContext* ctx) {
  if (!Usable(ctx)) return;
  LAYOUT* l = ctx->layout;
  DriverDevmode* dm = ctx->devmode;
  if (l->nupCount < 0) return;
  const LONG n = l->nupCount;
  if (n < 1 || n > LAYOUT_MAX_SUBPAGES) {
    SwitchOff(ctx);
    return;
  }
  const LONG i = GetSubPage(ctx, ctx->nupPageCounter ? *ctx->nupPageCounter : 0);
  const LONG side = i / n;
  LAYOUTSCALING& s = l->scaling;
  l->originX = s.xOrigin = s.xOffset = l->positions[i].x;
  l->originY = s.yOrigin = s.yOffset = l->positions[i].y;
  s.xScale = l->baseXScale;
  s.yScale = l->baseYScale;
  if (ctx->pageFlags) *ctx->pageFlags &= static_cast<BYTE>(~LAYOUT_PAGEFLAG_FRAME_DRAWN);

  PAPERFORMAT page{};
  if (!GetPaperFormat(ctx->readers, dm, &page, 0, static_cast<WORD>(dm->dm.dmPaperSize), dm->dm.dmOrientation)) {
    SwitchOff(ctx);
    return;
  }
  const bool rotated = dm->dm.dmOrientation != l->selection.orientation;
  if (rotated) RotatePaperFormat(&page);

  const SUBPAGELAYOUT& sub = l->subPage;
  // An earlier zoomed page leaves the denominator at 100, but the fit below works in thousandths.
  l->denominator = kDenominator;
  if (!RecalcNUPScaling(ctx, &page, n != 1 || sub.frame, sub.zoom == 0)) return;

  const LONG p = sub.zoom;
  if (p < 0 || p > kMaxPercent) {  // not from a devmode: a block from outside
    SwitchOff(ctx);
    return;
  }
  if (p != 0) {
    LONG left = sub.leftMargin, top = sub.topMargin, right = sub.rightMargin, bottom = sub.bottomMargin;
    LONG d = l->selection.duplex;
    if (l->selection.orientation == DMORIENT_LANDSCAPE) d = d == 2 ? 3 : 2;
    if (side == 1) {
      if (d == 2) std::swap(top, bottom);
      if (d == 3) std::swap(left, right);
    }
    if (PosterChosen(dm, sub.sortFlags)) {
      CalcPosterSettings(ctx, l, &l->poster, p, 100);
    } else {
      // A margin on the far side only: the zoomed page keeps to the near side.
      const int64_t den = l->denominator;
      if (right && !left) {
        // With a 4400-dot page and a right margin of 400, the cell is 4000 wide, xScale is 909 and
        // e is 4000. At 100 per cent the page takes 4000 x 1000 x 100 / 909 / 100 = 4400, so the
        // offset moves 400 to the left and the margin stays free.
        const int64_t e = int64_t(l->subPageWidth) - 2 * (int64_t(s.xOffset) - l->originX);
        s.xOffset = Sat(s.xOffset - (e * den * p / s.xScale / 100 - e));
      }
      if (bottom && !top) {
        const int64_t e = int64_t(l->subPageHeight) - 2 * (int64_t(s.yOffset) - l->originY);
        s.yOffset = Sat(s.yOffset - (e * den * p / s.yScale / 100 - e));
      }
    }
    // Scales and denominator change together, and only now, because the steps above need
    // thousandths.
    l->denominator = kZoomDenominator;
    s.xScale = s.yScale = p;
  }
  PDL_SetTranslation(ctx, l);
  l->rotated = rotated ? 1 : 0;
  l->angle = kRotation;
}

// True from the second tile on. At column 0, row 0 it is false, so the poster can still be set up
// afresh.
BOOL PosterTilesRunning(const LAYOUT* layout) {
  if (!layout) return FALSE;
  const POSTERSETTINGS& p = layout->poster;
  return p.columns && p.rows && (p.column || p.row);
}

void InitPosterSettings(POSTERSETTINGS* poster) {
  if (poster) memset(poster, 0, sizeof *poster);
}

// Leaves a running poster alone, since clearing its block would lose the current tile.
void CalcPosterSettings(LayoutContext*, LAYOUT* layout, POSTERSETTINGS* poster, LONG percent, LONG hundred) {
  if (!layout || !poster || PosterTilesRunning(layout)) return;
  LAYOUTSCALING& s = layout->scaling;
  InitPosterSettings(poster);
  poster->savedXOffset = s.xOffset;
  poster->savedYOffset = s.yOffset;
  // The bounds on percent and denominator keep the product in PosterAxis within 64 bits.
  if (percent <= 0 || percent > kMaxPercent || hundred <= 0 || layout->denominator <= 0 ||
      layout->denominator > kDenominator)
    return;
  // The page's extent on the sheet, enlarged by the percentage, in 64 bits: extent x 1000
  // x percent passes 32 bits for a page of 9000 dots at 500 per cent.
  const int64_t ex = int64_t(layout->subPageWidth) + 2 * int64_t(layout->originX) - 2 * int64_t(s.xOffset);
  const int64_t ey = int64_t(layout->subPageHeight) + 2 * int64_t(layout->originY) - 2 * int64_t(s.yOffset);
  // Worked out on a copy: if either axis fails, the block keeps 0 rows and columns and no tiles
  // run.
  POSTERSETTINGS t = *poster;
  if (!PosterAxis(ex, layout->denominator, percent, s.xScale, hundred, &t.columns, &t.firstXAdvance, &t.xAdvance,
                  &t.xOverlap) ||
      !PosterAxis(ey, layout->denominator, percent, s.yScale, hundred, &t.rows, &t.firstYAdvance, &t.yAdvance,
                  &t.yOverlap))
    return;  // nothing to enlarge: no tiles
  *poster = t;
  s.xOffset = Sat(int64_t(s.xOffset) + poster->xOverlap);
  s.yOffset = Sat(int64_t(s.yOffset) + poster->yOverlap);
}

// Without the translation flag the shift is 0 and positions are only scaled.
void PDL_SetTranslation(LayoutContext* ctx, LAYOUT* layout) {
  if (!HasBlock(ctx) || !layout) return;
  if (!(ctx->devmode->dmFlags & kDmfTranslation)) {
    layout->translateX = layout->translateY = 0;
    return;
  }
  const LAYOUTSCALING& s = layout->scaling;
  const int64_t a = int64_t(layout->registrationY) + s.yOffset - layout->originY;
  const int64_t b = int64_t(layout->registrationX) + s.xOffset - layout->originX;
  if (ctx->devmode->dm.dmOrientation == layout->selection.orientation) {
    layout->translateX = Sat(b);
    layout->translateY = Sat(a);
  } else {
    // A page turned against the sheet swaps its axes, so the vertical shift goes to x, with the
    // printable height added: a = 10 and a height of 3000 give 3010.
    layout->translateX = Sat(a + s.scaledPrintableHeight);
    layout->translateY = Sat(b);
  }
}
