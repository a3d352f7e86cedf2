// The PCL 5 framing of a job: the document set-up after the PJL header, the sheet-side
// header (page size, orientation and top margin, duplex, picture frame, bins and trays,
// HP-GL/2 scaling), the N-up sub-page registration, the footers, and the single-command
// writers they and the watermark font are made of.
#include <cstring>

#include "headers.h"
#include "headers_ext.h"
#include "pdl/attrs.h"
#include "pdl/writers.h"
#include "settings/devinfo.h"

namespace {

constexpr char kEnterPcl[] = "@PJL ENTER LANGUAGE=PCL\n";
constexpr char kEndJob[] = "\x1B%-12345X";
// The literal is split because E is a hex digit: written as one string, the escape \x1B would take
// the E in as well.
constexpr char kReset[] = "\x1B" "E";
constexpr char kMonoPrint[] = "\x1B&b1M";
// Configure Image Data: device RGB, direct by pixel, 8 bits for each primary.
constexpr char kColorCID24[] = "\x1B*v6W\x00\x03\x00\x08\x08\x08";
constexpr LONG kDecipointsPerInch = 720;
constexpr LONG kPlotterUnitsPerInch = 1016;
constexpr LONG kRenderAlgorithm = 7;
constexpr BYTE kCCTypeGray = 4;  // colour-correction type: grayscale

PDLCONTEXT* Ctx(_UMPDDATA* d) { return &d->ctx; }

// Printable width and height of the sheet: the layout's sheet with sub-pages, else the
// page's own format.
void PrintableArea(const _UMPDDATA* d, LONG* w, LONG* h) {
  const PAPERFORMAT& pf = NupCount(d) >= 0 ? d->layout.sheet : d->paperFormat;
  *w = pf.printableWidth;
  *h = pf.printableHeight;
}

// True when exactly one of two things holds: the page is not portrait, or orientationKept is clear
// on a portrait page. A portrait page with orientationKept 0 lies landscape on the sheet, and a
// landscape page with orientationKept set does too; the other two pairs give portrait.
bool IsLandscapeOnSheet(const _UMPDDATA* d, LONG orientation) {
  const bool kept = d->layout.orientationKept != 0;
  return (orientation == DMORIENT_PORTRAIT && !kept) || (orientation != DMORIENT_PORTRAIT && kept);
}

// The product is formed in 64 bits so that large sizes do not overflow before the division, which
// cuts toward zero. Scale(5760, 600, 720) is 4800; a zero denominator gives 0.
LONG Scale(LONG v, LONG num, LONG den) { return den ? static_cast<LONG>(int64_t(v) * num / den) : 0; }

// The grayscale flag of one colour map of the configuration.
bool MapIsGray(const SectionView& gray, BYTE map) {
  const BYTE* e = gray.Entry(map);
  // A map without an entry counts as colour, so mono printing is not chosen on missing data.
  if (!e) return false;
  // The entry is a plain byte pointer with no promise of alignment, hence the copy instead of a
  // cast.
  WORD w;
  memcpy(&w, e, sizeof w);
  return w != 0;
}

}  // namespace

// Goes through OUTPUT_UNKNOWN first, so PCL is requested even when the context already holds
// OUTPUT_PCL. PDL_WriteDocHeader, by contrast, skips the request in that case.
void ForcePCLMode(_UMPDDATA* d) {
  if (d->ctx.outputMode != OUTPUT_UNKNOWN) SetOutputMode(Ctx(d), OUTPUT_UNKNOWN);
  SetOutputMode(Ctx(d), OUTPUT_PCL);
}

// ---- single commands ----

BOOL WriteAlphaNumericIDPageSet(_UMPDDATA* d, LONG count, const char* text) {
  // The count includes the x in front of the text, so callers pass the text length plus one: a
  // five-letter text needs 6. The text is written up to its NUL, and its length must agree with
  // the count or the printer reads following commands as data.
  return WriteFormatted(Ctx(d), "\x1B&n%dWx%s", count, text);
}

// The printer takes size bytes as data after the second escape. What follows is the header, the
// glyph and the trailer, so size has to be 8 + dataLength + 2; it is not checked here. A glyph of
// 100 bytes needs 110.
BOOL WriteCharCodeDescU(_UMPDDATA* d, UINT code, LONG size, const BYTE header[8], WORD dataLength,
                        const BYTE* glyph, const BYTE trailer[2]) {
  if (!WriteFormatted(Ctx(d), "\x1B*c%uE\x1B(s%dW", code, size)) return FALSE;
  if (!WriteBytes(Ctx(d), header, 8)) return FALSE;
  if (dataLength && !WriteBytes(Ctx(d), glyph, dataLength)) return FALSE;
  return WriteBytes(Ctx(d), trailer, 2);
}

BOOL WriteWtrMarkFontID(_UMPDDATA* d, LONG id) { return WriteFormatted(Ctx(d), "\x1B*c%dD", id); }
BOOL WriteWtrMarkFontDescriptor(_UMPDDATA* d, LONG size) { return WriteFormatted(Ctx(d), "\x1B)s%dW", size); }
// The font is selected first because the copy (6) works on the currently selected font. The copy
// and the step that makes it permanent (5) apply to the font id set last, so WriteWtrMarkFontID
// must have been sent before.
BOOL WritePermanentFont(_UMPDDATA* d, LONG id) { return WriteFormatted(Ctx(d), "\x1B(%dX\x1B*c6F\x1B*c5F", id); }
// Deletion (2) acts on the font id set last, so the id is set again in the same write.
BOOL WriteDeleteWatermarkFont(_UMPDDATA* d, LONG id) { return WriteFormatted(Ctx(d), "\x1B*c%dD\x1B*c2F", id); }

// Lower-case letters chain commands that share one prefix, and the capital ends the chain. The top
// margin comes last: it is counted in lines of the spacing just set, and a change of paper or
// orientation puts the margins back to their defaults.
BOOL WritePageSelect(_UMPDDATA* d, LONG paperCode, LONG orientation, LONG linesPerInch, LONG lines) {
  return WriteFormatted(Ctx(d), "\x1B&l%da%do%dd%dE", paperCode, orientation, linesPerInch, lines);
}
BOOL WritePageOrientation(_UMPDDATA* d, LONG orientation, LONG linesPerInch, LONG lines) {
  return WriteFormatted(Ctx(d), "\x1B&l%do%dd%dE", orientation, linesPerInch, lines);
}
BOOL WriteSimplexDuplex(_UMPDDATA* d, LONG code) { return WriteFormatted(Ctx(d), "\x1B&l%dS", code); }
// The cursor goes to 0,0 first (a missing number reads as 0), because 0T anchors the frame at the
// cursor. Width and height are in decipoints.
BOOL WritePictureFrame(_UMPDDATA* d, LONG width, LONG height) {
  return WriteFormatted(Ctx(d), "\x1B*pxY\x1B*c%dx%dy0T", width, height);
}
BOOL WriteNumberOfCopies(_UMPDDATA* d, WORD copies) { return WriteFormatted(Ctx(d), "\x1B&l%dX", copies); }
BOOL WritePresentation(_UMPDDATA* d, LONG mode) { return WriteFormatted(Ctx(d), "\x1B*r%dF", mode); }
BOOL WriteMonoPrint(_UMPDDATA* d) { return WriteBytes(Ctx(d), kMonoPrint, sizeof kMonoPrint - 1); }
// The command holds NUL bytes, so it must go out by its size and not as a formatted string.
BOOL WriteColorCID24(_UMPDDATA* d) { return WriteBytes(Ctx(d), kColorCID24, sizeof kColorCID24 - 1); }
BOOL WritePDLEnterPCL(_UMPDDATA* d) { return WriteBytes(Ctx(d), kEnterPcl, sizeof kEnterPcl - 1); }
BOOL WriteFF(_UMPDDATA* d) { return WriteBytes(Ctx(d), "\f", 1); }
BOOL PCL5_WritePaperTraySelect(_UMPDDATA* d, LONG code) { return WriteFormatted(Ctx(d), "\x1B&l%dH", code); }
BOOL PCL5_WriteOutputBinSelect(_UMPDDATA* d, LONG code) { return WriteFormatted(Ctx(d), "\x1B&l%dG", code); }
BOOL PCL5_WriteLeftOffsetRegistration(_UMPDDATA* d, LONG v) { return WriteFormatted(Ctx(d), "\x1B&l%dU", v); }
BOOL PCL5_WriteTopOffsetRegistration(_UMPDDATA* d, LONG v) { return WriteFormatted(Ctx(d), "\x1B&l%dZ", v); }
BOOL PCL5_WriteUnitsOfMeasure(_UMPDDATA* d, LONG units) { return WriteFormatted(Ctx(d), "\x1B&u%dD", units); }
BOOL PCL5_WriteResolution(_UMPDDATA* d, LONG dpi) { return WriteFormatted(Ctx(d), "\x1B*t%dR", dpi); }
BOOL PCL5_WriteReset(_UMPDDATA* d) { return WriteBytes(Ctx(d), kReset, sizeof kReset - 1); }
BOOL PCL5_WriteEndJob(_UMPDDATA* d) { return WriteBytes(Ctx(d), kEndJob, sizeof kEndJob - 1); }

// ---- document ----

BOOL DRVCC_AllObjectsGrayscale(DriverDevmode* dm) {
  if (!dm || !RetrieveDeviceInfo(dm, 0)) return FALSE;
  CfgLock lock(dm);
  if (!lock) return FALSE;
  SectionView names(lock.cfg(), SECT_COLORMAP_NAME);
  // The meaning of mapOrType depends on the configuration: with named colour maps it is an index
  // into the gray flags, without them it is a correction type to compare with kCCTypeGray. Mode 0
  // looks at the entry for all objects, mode 1 needs text, graphics and images to be gray
  // together.
  const DRVCC_ENTRY* cc = dm->cc;  // all objects, text, graphics, images
  if (names.data() && names.count() > 0) {
    SectionView gray(lock.cfg(), SECT_COLORMAP_GRAY);
    if (dm->ccMode == 0) return MapIsGray(gray, cc[0].mapOrType);
    if (dm->ccMode == 1)
      return MapIsGray(gray, cc[1].mapOrType) && MapIsGray(gray, cc[2].mapOrType) && MapIsGray(gray, cc[3].mapOrType);
    return FALSE;
  }
  if (dm->ccMode == 0) return cc[0].mapOrType == kCCTypeGray;
  if (dm->ccMode == 1)
    return cc[1].mapOrType == kCCTypeGray && cc[2].mapOrType == kCCTypeGray && cc[3].mapOrType == kCCTypeGray;
  return TRUE;
}

BOOL PCLReservePalette(_UMPDDATA* d, LONG id) { return WriteColorPaletteSave(Ctx(d), id); }

BOOL PDL_InitColorCorrect(_UMPDDATA* d) {
  for (LONG id = 0; id < kReservedPalettes; ++id) PCLReservePalette(d, id);
  return TRUE;
}

BOOL DRVCC_Initialize(_UMPDDATA* d) { return PDL_InitColorCorrect(d); }

BOOL PCL5_WriteHPGLDefaults(_UMPDDATA* d) {
  PDLCONTEXT* c = Ctx(d);
  EnterHPGL(c);
  // WU comes before PW because choosing the width unit resets the pen widths. The bare LT at the
  // end returns to solid lines.
  WriteFormatted(c, "WU0LT0,10,1;LTPW0");
  WriteFormatted(c, "TR0CF2");
  if (IsColorDevice(c)) WriteFormatted(c, "PC0,0,0,0SP0");
  SetHPGLLineCap(c, c->lineCap);
  SetHPGLLineJoin(c, c->lineJoin);
  SetHPGLMiterLimit(c, c->miterLimit);
  // %c sends the byte 3 itself, not the digit, as DT takes the next character as the label
  // terminator; the 1 keeps it from being printed.
  WriteFormatted(c, "LO21DT%c,1", 3);
  WriteFormatted(c, "PP1");
  return EnterPCL(c), TRUE;
}

BOOL PDL_WriteDocHeader(_UMPDDATA* d) {
  if (!d || !d->ctx.devmode) return FALSE;
  DriverDevmode* dm = d->ctx.devmode;
  const LONG r = dm->dm.dmPrintQuality;
  const bool colour = IsColorDevice(Ctx(d));
  WritePDLEnterPCL(d);
  // The reset puts PCL and HP-GL/2 settings back to their defaults, so everything below has to
  // follow it.
  PCL5_WriteReset(d);
  if (d->ctx.outputMode != OUTPUT_PCL) SetOutputMode(Ctx(d), OUTPUT_PCL);
  if (colour) {
    if (DRVCC_AllObjectsGrayscale(dm)) WriteMonoPrint(d);
    WriteColorCID24(d);
  }
  // Units and resolution get the same value, so one PCL unit is one dot.
  PCL5_WriteUnitsOfMeasure(d, r);
  PCL5_WriteResolution(d, r);
  if (colour) WriteRenderAlgorithm(Ctx(d), kRenderAlgorithm);
  WriteDeleteAllFonts(Ctx(d));
  if (colour) DRVCC_Initialize(d);
  PCL5_WriteHPGLDefaults(d);
  // Earlier results are dropped. A failed port write sets JOBFLAG_ABORT in DevWrite, which then
  // refuses later writes too, so the last result still shows the failure.
  return WriteNumberOfCopies(d, static_cast<WORD>(dm->dm.dmCopies));
}

BOOL PDL_WriteDocFooter(_UMPDDATA* d) {
  WriteDeleteAllFonts(Ctx(d));
  PCL5_WriteReset(d);
  // The exit sequence goes last because it leaves PCL; a reset sent after it would no longer be
  // read as part of the document.
  return PCL5_WriteEndJob(d);
}

BOOL PDL_WriteJobFooter(_UMPDDATA* d, DWORD pluginResult) { return pluginResult ? PCL5_WriteEndJob(d) : TRUE; }

// ---- sheet side ----

void PCL5_TopMarginSelect(_UMPDDATA* d, LONG out[2]) {
  const LONG t = NupCount(d) >= 0 ? d->layout.sheet.topMargin : d->paperFormat.topMargin;
  // One line is 120 decipoints at 6 lines per inch and 180 at 4; 150 is the midpoint. A margin of
  // 100 becomes one line of 120, one of 160 a line of 180.
  LONG perInch = t < 150 ? 6 : 4, lines;
  if (t <= 0)
    lines = 0;
  else if (t <= 180)
    lines = 1;
  else {
    // At 48 lines per inch a line is 15 decipoints, and the formula rounds up to whole lines: 195
    // gives 13 and 196 gives 14.
    perInch = 48;
    lines = static_cast<LONG>((2 * int64_t(t) + 29) / 30);
  }
  out[0] = perInch;
  out[1] = lines;
}

LONG PCL5_OrientationSelect(_UMPDDATA* d, const PageSelection* sel, LONG out[2]) {
  const bool landscape = NupCount(d) >= 0 ? IsLandscapeOnSheet(d, sel->orientation)
                                          : sel->orientation != DMORIENT_PORTRAIT;
  PrintableArea(d, &out[0], &out[1]);
  // PCL codes are 0 portrait, 1 landscape, and 2 and 3 the same turned by 180 degrees, so the
  // variant bit adds 2. For a landscape page without a layout, the variant bit and the reversal
  // below cancel: 1 becomes 3, then 1 again.
  LONG orientation = (landscape ? 1 : 0) + ((d->ctx.devmode->orientVariant & 0x1) ? 2 : 0);
  if (sel->orientation == DMORIENT_LANDSCAPE && (d->ctx.devmode->outputFlags & 0x08))
    orientation = orientation == 1 ? 3 : 1;  // landscape reversal
  return orientation;
}

BOOL PCL5_PageSelect(_UMPDDATA* d, PageSelection* sel) {
  LONG margin[2], frame[2];
  PCL5_TopMarginSelect(d, margin);
  const LONG orientation = PCL5_OrientationSelect(d, sel, frame);
  const DWORD code = GetPaperSelect(d->ctx.devmode, static_cast<DWORD>(sel->paperIndex), nullptr, 0);
  // Leaves before anything is sent or recorded, so lastSent still describes what the printer
  // holds.
  if (code == static_cast<DWORD>(-1)) return FALSE;
  PageSelection& last = d->lastSent;
  // lastSent holds what the printer was told, and only differences are sent. A new paper carries
  // orientation and margin with it; a new orientation alone uses the shorter command. After
  // SetPaperInfoToUnknown the fields are -1, so any real value counts as new.
  if (sel->paperId != last.paperId) {
    WritePageSelect(d, static_cast<LONG>(code), orientation, margin[0], margin[1]);
    last.paperId = sel->paperId;
    last.orientation = sel->orientation;
  } else if (sel->orientation != last.orientation) {
    WritePageOrientation(d, orientation, margin[0], margin[1]);
    last.orientation = sel->orientation;
  }
  if (sel->duplex != last.duplex) {
    // dmDuplex 2 (long edge) is PCL's 1 and 3 (short edge) its 2.
    if (sel->duplex != 0) WriteSimplexDuplex(d, sel->duplex == 1 ? 0 : sel->duplex == 2 ? 2 : 1);
    last.duplex = sel->duplex;
  }
  // The print direction goes back to 0 before the frame is set, because cursor positions follow
  // the print direction and the anchor would otherwise land elsewhere.
  WriteBytes(Ctx(d), "\x1B&a0P", 5);
  WritePictureFrame(d, frame[0], frame[1]);
  last.paperLength = sel->paperLength;
  last.paperWidth = sel->paperWidth;
  return TRUE;
}

BOOL PCL5_TraySelect(_UMPDDATA* d, PageSelection* sel) {
  if (sel->traySelect == d->lastSent.traySelect) return TRUE;
  d->lastSent.traySelect = sel->traySelect;
  // A tray of -1 is sent as 1, but only after another tray was recorded; right after
  // SetPaperInfoToUnknown both sides are -1 and nothing is sent.
  return PCL5_WritePaperTraySelect(d, sel->traySelect == -1 ? 1 : sel->traySelect);
}

BOOL ClearHPGLScale(_UMPDDATA* d, LONG xMax, LONG yMax) {
  return WriteFormatted(Ctx(d), "SC0,%d,0,%d,1,0,0;", xMax, yMax);
}

BOOL PCL5_InitHPGLScale(_UMPDDATA* d) {
  const DriverDevmode* dm = d->ctx.devmode;
  LONG w, h;
  PrintableArea(d, &w, &h);
  // User units become device dots: 5760 decipoints at 600 dpi give 4800. Width uses the horizontal
  // and height the vertical resolution.
  ClearHPGLScale(d, Scale(w, dm->dm.dmPrintQuality, kDecipointsPerInch),
                 Scale(h, dm->dm.dmYResolution, kDecipointsPerInch));
  // The first point is at the full height and the second at height 0, which turns the y axis over:
  // user coordinates start at the top left and grow downwards, as page coordinates do. 5760
  // decipoints are 8128 plotter units.
  return WriteFormatted(Ctx(d), "IP0,%ld,%ld,0;", static_cast<long>(Scale(h, kPlotterUnitsPerInch, kDecipointsPerInch)),
                        static_cast<long>(Scale(w, kPlotterUnitsPerInch, kDecipointsPerInch)));
}

BOOL PCL5_WriteHPGLPageHeader(_UMPDDATA* d) {
  EnterHPGL(Ctx(d));
  ClearHPGLClipping(Ctx(d));
  PCL5_InitHPGLScale(d);
  EnterPCL(Ctx(d));
  return TRUE;
}

BOOL PDL_SendPageHeader(_UMPDDATA* d, PageSelection* sel) {
  if (!d || !d->ctx.devmode || !sel) return FALSE;
  if (d->layout.subPage.sortFlags != 0) {
    // A sorted job's sides are played back in another order: each carries its whole
    // selection, except what a back side shares with its front.
    SetPaperInfoToUnknown(&d->lastSent);
    const LONG m = CellsPerSide(d);
    // The counter divided by the cells per side is the side's number. With two cells per side and
    // two sides per sheet, counters 2 and 3 fall on side 1, a back.
    if ((d->subPageCounter / m) % SidesOf(sel) == 1) {
      // Recording these as already sent keeps them from being repeated on the back, where a paper
      // or duplex command would end the sheet. Orientation stays unknown and is sent again.
      d->lastSent.paperId = sel->paperId;
      d->lastSent.duplex = sel->duplex;
      d->lastSent.traySelect = sel->traySelect;
    }
  }
  ForcePCLMode(d);
  PCL5_PageSelect(d, sel);
  PCL5_WriteOutputBinSelect(d, sel->binSelect);
  PCL5_TraySelect(d, sel);
  WritePresentation(d, 0);
  // With a layout, PDL_WriteSubPageHeader sends this for each cell, after the cell's offset is
  // set.
  if (NupCount(d) < 0) PCL5_WriteHPGLPageHeader(d);
  return TRUE;
}

BOOL PDL_SendPageFooter(_UMPDDATA* d, LONG) {
  // The form feed must be read as PCL, and the page may have ended in HP-GL/2.
  ForcePCLMode(d);
  return WriteFF(d);
}

BOOL PDL_WritePageType(_UMPDDATA* d, const char* text, LONG length) {
  return WriteAlphaNumericIDPageSet(d, length + 1, text);
}

// ---- sub-page ----

BOOL PCL5_WriteOffsetOrigin(_UMPDDATA* d, LONG x, LONG y) {
  // While a sorted job is captured the raw origin is stored instead of a finished offset, since
  // the offset depends on the side the cell falls on. The end tag is written even when storing
  // fails, so the tags stay paired.
  SORTWriteTag(d, SORTTAG_ORIGIN);
  BOOL ok = SORTStoreOriginData(d, x, y);
  SORTWriteTag(d, SORTTAG_END);
  return ok;
}

void PCL5_CheckMixOrientPrinting(_UMPDDATA* d, LONG* dx, LONG* dy) {
  LAYOUT& l = d->layout;
  // The flag is set anew for each cell and also cleared here; ReadJobContext hands it on to
  // readers of the job context.
  l.rotated = l.selection.orientation != d->ctx.devmode->dm.dmOrientation ? 1 : 0;
  if (!l.rotated) return;
  const LONG x = *dx, y = *dy;
  // The offset turns by 90 degrees, the direction depending on the page's orientation and
  // orientationKept. From (30, 10) a left turn gives (-10, 30), the other (10, -30).
  const bool turnLeft = (l.selection.orientation == DMORIENT_LANDSCAPE) == (l.orientationKept == 0);
  if (turnLeft) {
    *dx = -y;
    *dy = x;
  } else {
    *dx = y;
    *dy = -x;
  }
}

void PCL5_CheckDuplexPrinting(_UMPDDATA* d, LONG c, LONG* dx, LONG* dy) {
  const LONG n = NupCount(d);
  const LONG duplex = n >= 0 ? d->layout.selection.duplex : d->ctx.devmode->dm.dmDuplex;
  if (duplex < 2) return;
  // With four cells per side, cell 5 is on side 1, a back. A count of 0 must not divide, so there
  // each cell counts as a side.
  const bool back = (n > 0 ? (c / n) % 2 : c % 2) != 0;
  if (!back) return;
  if (duplex == 2) *dy = -*dy;
  if (duplex == 3) *dx = -*dx;
}

void PCL5_CheckReversePrinting(_UMPDDATA* d, LONG* dx, LONG* dy) {
  // This is the bit that adds 2 in PCL5_OrientationSelect: on a sheet turned by 180 degrees both
  // offsets change sign.
  if (!(d->ctx.devmode->orientVariant & 0x1)) return;
  *dx = -*dx;
  *dy = -*dy;
}

BOOL PCL5_WriteOffsetRegist(_UMPDDATA* d, LONG x, LONG y) {
  ForcePCLMode(d);
  PCL5_WriteLeftOffsetRegistration(d, x);
  return PCL5_WriteTopOffsetRegistration(d, y);
}

BOOL PDL_NupOffsetRegist(_UMPDDATA* d, LONG x, LONG y, LONG orientation, LONG regX, LONG regY, LONG c) {
  if (NupCount(d) < 0) return FALSE;
  const DriverDevmode* dm = d->ctx.devmode;
  if (dm->dm.dmPrintQuality <= 0 || dm->dm.dmYResolution <= 0) return FALSE;
  // Offsets go from dots to decipoints, relative to the registration point: 300 dots at 600 dpi
  // become 360.
  LONG dx = Scale(x - regX, kDecipointsPerInch, dm->dm.dmPrintQuality);
  LONG dy = Scale(y - regY, kDecipointsPerInch, dm->dm.dmYResolution);
  // On a landscape sheet the axes swap: (360, 180) becomes (180, -360).
  if (IsLandscapeOnSheet(d, orientation)) {
    const LONG t = dx;
    dx = dy;
    dy = -t;
  }
  PCL5_CheckMixOrientPrinting(d, &dx, &dy);
  // The duplex step negates a single axis, so it has to follow the turns that swap the axes.
  PCL5_CheckDuplexPrinting(d, c, &dx, &dy);
  PCL5_CheckReversePrinting(d, &dx, &dy);
  return PCL5_WriteOffsetRegist(d, dx, dy);
}

BOOL PDL_WriteSubPageHeader(_UMPDDATA* d) {
  if (NupCount(d) < 0) return TRUE;
  ForcePCLMode(d);
  const LAYOUT& l = d->layout;
  if (SORT_JobOpen(d))
    PCL5_WriteOffsetOrigin(d, l.originX, l.originY);
  else
    PDL_NupOffsetRegist(d, l.originX, l.originY, d->ctx.devmode->dm.dmOrientation, l.registrationX, l.registrationY,
                        d->subPageCounter);
  return PCL5_WriteHPGLPageHeader(d);
}

BOOL PDL_WriteSubPageFooter(_UMPDDATA* d) {
  // Only the mode changes here; the form feed is left to PDL_SendPageFooter, as more cells may
  // follow on the same side.
  ForcePCLMode(d);
  return TRUE;
}
