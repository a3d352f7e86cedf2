// The page layout engine: several application pages on one sheet (N-up), one page
// zoomed, enlarged over several sheets (poster tiles) or placed on a destination paper,
// the paired pages of the sort modes, and the coordinate mapping every back end applies.
//
// The layout block travels inside the device-record image to the spooler side, so its
// layout is fixed byte for byte. The engine is compiled into the renderer and into the
// spooler-side library; each supplies it with its output context as a LayoutContext.
//
// Sizes are in device dots unless said otherwise; paper sizes from the configuration are
// in 1/720 inch and become dots as v x resolution / 720.
#pragma once
#include <plat/types.h>
#include <settings/drvdevmode.h>

#include <cstddef>

// One paper in one orientation. The first six values are 1/720 inch; for landscape the
// paper sizes, the printable sizes and the two margins are each swapped.
struct PAPERFORMAT {
  LONG paperWidth;
  LONG paperHeight;
  LONG printableWidth;
  LONG printableHeight;
  LONG leftMargin;
  LONG topMargin;
  LONG pixelWidth;   // device pixels
  LONG pixelHeight;  // device pixels
};

// The paper, orientation, duplex, tray and output bin of a physical page. The layout
// engine fills the paper, orientation, duplex and tray values; -1 marks a value unknown.
struct PageSelection {
  LONG paperId;        // Windows paper id (dmPaperSize)
  LONG paperIndex;     // paper index in the configuration
  LONG paperLength;    // dmPaperLength
  LONG paperWidth;     // dmPaperWidth
  char paperSelect[40];  // paper select text, NUL-terminated
  LONG paperFeed;
  LONG orientation;    // 1 portrait, 2 landscape
  LONG duplex;         // 1 simplex, 2 and 3 duplex
  LONG traySelect;     // PCL tray select code
  LONG binSelect;      // PCL output bin select code
};

// Scale and placement of the current sub-page or poster tile.
struct LAYOUTSCALING {
  LONG xScale;
  LONG yScale;
  LONG xOffset;  // printable area on the sheet
  LONG yOffset;
  LONG xOrigin;  // the page's origin on the sheet
  LONG yOrigin;
  LONG scaledPrintableWidth;
  LONG scaledPrintableHeight;
  LONG scaledPaperWidth;
  LONG scaledPaperHeight;
};

// How the sub-pages of a sheet are placed.
struct SUBPAGELAYOUT {
  LONG acrossFirst;  // 1 fills rows first, 0 columns first
  LONG topToBottom;  // 1, or 0 for bottom to top
  LONG leftToRight;  // 1, or 0 for right to left
  LONG paperLock;    // 1 keeps the sheet's paper for all its sub-pages
  LONG frame;        // 1 draws a frame round each sub-page
  LONG reserved;
  LONG leftMargin;   // dots
  LONG topMargin;
  LONG rightMargin;
  LONG bottomMargin;
  LONG zoom;         // percent; 0 fits the page to its cell
  LONG gap;          // between sub-pages, dots
  LONG zero;
  LONG sortFlags;    // SortMode in the low byte and the SORTFLAG_ bits
};

// Poster tiles: one page enlarged over columns x rows sheets.
struct POSTERSETTINGS {
  LONG columns;
  LONG rows;
  LONG firstXAdvance;
  LONG xAdvance;
  LONG firstYAdvance;
  LONG yAdvance;
  LONG xOverlap;
  LONG yOverlap;
  LONG savedXOffset;
  LONG savedYOffset;
  LONG column;  // current tile, 1-based while the tiles run
  LONG row;
};

constexpr LONG LAYOUT_MAX_SUBPAGES = 16;

// The layout block: the settings of the current sheet and sub-page.
struct LAYOUT {
  LONG baseXScale;             // 1000
  LONG baseYScale;             // 1000
  LONG orientationKept;        // 0 when the best fit turned the sheet
  PAPERFORMAT sheet;           // the physical sheet
  LONG subPageWidth;
  LONG subPageHeight;
  LONG originX;                // current sub-page on the sheet
  LONG originY;
  POINTL positions[2 * LAYOUT_MAX_SUBPAGES];  // front cells, then back cells
  LONG nupCount;               // sub-pages per sheet; -1 with layout processing off
  LONG rotated;                // the devmode's orientation differs from the sheet's
  LONG angle;                  // 90
  LONG translateX;             // added by the position mapping
  LONG translateY;
  LONG denominator;            // of the scales: 1000, or 100 under a zoom percentage
  LAYOUTSCALING scaling;
  DWORD scalingSlot;           // 4-byte pointer slot of the image; always 0 (use scaling)
  PageSelection selection;     // of the sheet
  SUBPAGELAYOUT subPage;
  LONG subPageOpen;            // 1 between NewSubPage and EndSubPage
  LONG registrationX;          // centring of the sub-page inside its cell
  LONG registrationY;
  POSTERSETTINGS poster;
  BYTE reserved[16];
};

static_assert(sizeof(PAPERFORMAT) == 32);
static_assert(sizeof(PageSelection) == 76);
static_assert(offsetof(PageSelection, orientation) == 60);
static_assert(offsetof(PageSelection, duplex) == 64);
static_assert(offsetof(PageSelection, traySelect) == 68);
static_assert(offsetof(PageSelection, binSelect) == 72);
static_assert(sizeof(LAYOUTSCALING) == 40);
static_assert(sizeof(SUBPAGELAYOUT) == 56);
static_assert(offsetof(SUBPAGELAYOUT, leftMargin) == 24);
static_assert(offsetof(SUBPAGELAYOUT, zoom) == 40);
static_assert(offsetof(SUBPAGELAYOUT, sortFlags) == 52);
static_assert(sizeof(POSTERSETTINGS) == 48);
static_assert(sizeof(LAYOUT) == 592);
static_assert(offsetof(LAYOUT, baseXScale) == 0);
static_assert(offsetof(LAYOUT, baseYScale) == 4);
static_assert(offsetof(LAYOUT, orientationKept) == 8);
static_assert(offsetof(LAYOUT, sheet) == 12);
static_assert(offsetof(LAYOUT, subPageWidth) == 44);
static_assert(offsetof(LAYOUT, subPageHeight) == 48);
static_assert(offsetof(LAYOUT, originX) == 52);
static_assert(offsetof(LAYOUT, originY) == 56);
static_assert(offsetof(LAYOUT, positions) == 60);
static_assert(offsetof(LAYOUT, nupCount) == 316);
static_assert(offsetof(LAYOUT, rotated) == 320);
static_assert(offsetof(LAYOUT, angle) == 324);
static_assert(offsetof(LAYOUT, translateX) == 328);
static_assert(offsetof(LAYOUT, translateY) == 332);
static_assert(offsetof(LAYOUT, denominator) == 336);
static_assert(offsetof(LAYOUT, scaling) == 340);
static_assert(offsetof(LAYOUT, scalingSlot) == 380);
static_assert(offsetof(LAYOUT, selection) == 384);
static_assert(offsetof(LAYOUT, subPage) == 460);
static_assert(offsetof(LAYOUT, subPageOpen) == 516);
static_assert(offsetof(LAYOUT, registrationX) == 520);
static_assert(offsetof(LAYOUT, registrationY) == 524);
static_assert(offsetof(LAYOUT, poster) == 528);
static_assert(offsetof(LAYOUT, reserved) == 576);

// SortFlags: the low byte is the SortMode (the devmode's booklet mode).
constexpr LONG SORTMODE_MASK = 0xFF;
constexpr LONG SORTMODE_BOOKLET = 1;
constexpr LONG SORTMODE_DUPLICATE = 2;
constexpr LONG SORTMODE_SPEEDPRINT = 3;
constexpr LONG SORTMODE_SHEETBOOKLET = 4;
constexpr LONG SORTFLAG_SWAPSIDES = 0x0400;
constexpr LONG SORTFLAG_REVERSE = 0x0800;
constexpr LONG SORTFLAG_BACKCOVER = 0x8000;

// Page flag of the output context: the N-up frame of the sub-page was drawn.
constexpr BYTE LAYOUT_PAGEFLAG_FRAME_DRAWN = 0x08;

// The configuration readers the engine looks papers, trays and bins up with. Each
// deliverable hands in its own build of them (the settings library's in the spooler
// side, see render/layout_settings.h).
struct LayoutReaders {
  WORD (*GetPaperIndex)(DriverDevmode* dm, WORD paperId);
  WORD (*GetPaperID)(DriverDevmode* dm, DWORD paperIndex);
  BOOL (*IsCustomPaperIndex)(DriverDevmode* dm, LONG paperIndex);
  BOOL (*GetCustPaperMargins)(DriverDevmode* dm, LONG* left, LONG* top, LONG* right, LONG* bottom);
  BOOL (*GetPaperDimensionsEx)(DriverDevmode* dm, LONG paperIndex, LONG* width, LONG* length, LONG* imgWidth,
                               LONG* imgLength, LONG* left, LONG* top, SHORT orientation);
  BOOL (*GetPaperPixels)(DriverDevmode* dm, LONG paperIndex, LONG* width, LONG* height, SHORT orientation);
  LONG (*GetPaperIndexFromLengthAndWidthEx)(DriverDevmode* dm, LONG shortSide, LONG longSide, LONG tolerance);
  DWORD (*GetTraySelect)(DriverDevmode* dm, DWORD trayIndex);
  DWORD (*GetDstTraySelect)(DriverDevmode* dm, DWORD binIndex);
  DWORD (*GetDstTrayStackOrder)(DriverDevmode* dm, DWORD binIndex);
  DWORD (*GetDstTrayStapleDir)(DriverDevmode* dm, DWORD binIndex);
};

// What the engine takes from the output context (the renderer's device record or the
// spooler side's job context). The devmode, the block and the readers must be set (the
// engine does nothing without them); the counter, the page flags and the writers point
// into the same context. The two writers format the direction commands into the
// context's command buffer and hand them to its DevWrite.
struct LayoutContext {
  DriverDevmode* devmode;  // the job devmode: resolutions, paper, tray, duplex, layout fields
  LAYOUT* layout;          // the context's layout block
  LONG* nupPageCounter;    // pages of the current N-up sequence
  BYTE* pageFlags;         // LAYOUT_PAGEFLAG_FRAME_DRAWN is cleared per sub-page
  const LayoutReaders* readers;
  void* pdl;               // handed back to the writers
  BOOL (*WritePrintDirection)(void* pdl, LONG angle);     // ESC "&a%dP"
  BOOL (*WriteRotateCoordSystem)(void* pdl, LONG angle);  // "RO%d"
};

// The block.
// Zeroes the block and sets its start values; N-up count n, or 1 for 0.
void InitLayout(LAYOUT* layout, LONG n);
void DefaultLayout(LayoutContext* ctx);
// Copies the 592 bytes. A block that could not have been made by this engine (an image
// from outside) is copied with layout processing switched off, and FALSE returned.
BOOL CopyLayout(LAYOUT* dst, const LAYOUT* src);
// TRUE when the block's counts and denominator can be laid out and mapped with.
BOOL IsLayoutSound(const LAYOUT* layout);
// TRUE with layout processing on (N-up count not negative).
BOOL IsLayoutOn(const LayoutContext* ctx);

// The layout mode and the sub-page grid.
void InitSubPages(LayoutContext* ctx);
// Sub-pages per sheet for the devmode's layout mode, or 0 with layout processing off.
LONG InitPaperSelInfo(LayoutContext* ctx, PageSelection* sel, SUBPAGELAYOUT* sub);
void InitLayoutInfo(LayoutContext* ctx, SUBPAGELAYOUT* sub);
void DoJobReversalWithStapling(LayoutContext* ctx, SUBPAGELAYOUT* sub);
BOOL IsMarginOn(const SUBPAGELAYOUT* sub);
void InitSubPagesEx(LayoutContext* ctx, PageSelection* sel, SUBPAGELAYOUT* sub, LONG n);
// n with its rows and columns for the orientation, or -1 when n has no grid.
LONG GetRowsAndColsPerSheet(LayoutContext* ctx, LONG n, LONG orientation, LONG* rows, LONG* columns);
void InitNUPSubPages(LayoutContext* ctx, LONG rows, LONG columns, SUBPAGELAYOUT* sub, LONG subPageScale,
                     LONG duplex);

// The current sub-page.
void NewSubPage(LayoutContext* ctx);
void EndSubPage(LayoutContext* ctx);
// The cell a page takes: the page modulo n, or modulo 2n under duplex.
LONG GetSubPage(const LayoutContext* ctx, LONG page);
// TRUE when the new selection needs another sheet set-up than the current one.
BOOL ForcedPageInit(const PageSelection* newSel, const PageSelection* curSel);
void RecalcSubPage(LayoutContext* ctx);
// FALSE (and layout processing switched off) when the page cannot be scaled into its cell.
BOOL RecalcNUPScaling(LayoutContext* ctx, const PAPERFORMAT* page, BOOL usePaperSize, BOOL fit);
void CalcPosterSettings(LayoutContext* ctx, LAYOUT* layout, POSTERSETTINGS* poster, LONG percent, LONG hundred);
void InitPosterSettings(POSTERSETTINGS* poster);
// TRUE while poster tiles are being walked.
BOOL PosterTilesRunning(const LAYOUT* layout);
void RotatePaperFormat(PAPERFORMAT* page);
void PDL_SetTranslation(LayoutContext* ctx, LAYOUT* layout);

// Mapping for the back ends; with layout processing off (or scaling off) the value is
// returned unchanged.
LONG ScaleNupWd(const LayoutContext* ctx, LONG w);
LONG ScaleNupHt(const LayoutContext* ctx, LONG h);
LONG CalScaledWd(const LayoutContext* ctx, LONG x, LONG w);
LONG CalScaledHt(const LayoutContext* ctx, LONG y, LONG h);
LONG ScaleNupPosX(const LayoutContext* ctx, LONG x, LONG quadrant);
LONG ScaleNupPosY(const LayoutContext* ctx, LONG y, LONG quadrant);
// TRUE when the sub-page imposes a clip; out receives it (intersected with in, if given).
BOOL AdjustClippingForNUP(const LayoutContext* ctx, RECTL* out, const RECTL* in);
// Intersection with inclusive edges; the zero rectangle (and FALSE) when there is none.
BOOL ISectRect(RECTL* out, const RECTL* a, const RECTL* b);
// Turns a text direction vector for a rotated sub-page; TRUE when it applied.
BOOL SetNupTextDirection(const LayoutContext* ctx, LONG directionCode, POINTL* vector);
// Writes the print direction for a rotated sub-page; TRUE when nothing was due.
BOOL SetNupPrintDirection(LayoutContext* ctx, LONG angle, BOOL hpgl);

// Paper.
BOOL GetPaperFormat(const LayoutReaders* r, DriverDevmode* dm, PAPERFORMAT* pf, LONG paperIndex, WORD paperId,
                    SHORT orientation);
BOOL GetCustPaperFormat(const LayoutReaders* r, DriverDevmode* dm, PAPERFORMAT* pf, SHORT orientation);
LONG ValidateCurrPaperIndex(const LayoutReaders* r, DriverDevmode* dm);
