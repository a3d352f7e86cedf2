// The job framing of the spooler side: when a job, a document, a sheet side and an N-up
// sub-page begin and end (the sequencing the spooler hooks call), and the PJL and PCL 5
// writers that put the framing around the renderer's page data. Every function takes
// the job's output context first; writers return the DevWrite result, which callers
// ignore: a failed port write latches and silences the rest of the job.
#pragma once
#include <plat/win32.h>
#include <render/layout.h>

#include "umpd.h"

// ---- Sequencing -------------------------------------------------------------------

// Every page, from DrvSplStartPage: job and document headers on the first page, the
// footer still pending from the previous page, then the new page's header.
BOOL WriteHeaders(_UMPDDATA* data);
BOOL WriteJobHeader(_UMPDDATA* data);
BOOL WriteDocHeader(_UMPDDATA* data);
BOOL WritePageHeader(_UMPDDATA* data);
// The page footer: closes the open sub-page and, when the side is full, the side.
BOOL WritePageFooter(_UMPDDATA* data);
BOOL WriteSubPageHeader(_UMPDDATA* data, BOOL blank);
BOOL WriteSubPageFooter(_UMPDDATA* data, BOOL blank);
// count blank cells: the sub-page counter advances, nothing reaches the printer.
void WriteBlankSubPages(_UMPDDATA* data, LONG count);
// Sheet-side framing. continued: the side goes on without a page header of its own.
BOOL SendPageHeader(_UMPDDATA* data, PageSelection* sel, BOOL continued);
BOOL SendPageFooter(_UMPDDATA* data);
// The selection of a plain page (no sub-pages) from the devmode.
void DeterminePageSelection(_UMPDDATA* data, PageSelection* sel);
void DetermineTraySelections(_UMPDDATA* data, PageSelection* sel);
// TRUE when a page with this selection cannot go on the current sheet.
BOOL ForcedPageEject(_UMPDDATA* data, const PageSelection* sel);
// The page-type line of an inserted sheet.
BOOL WritePageType(_UMPDDATA* data, const PageSelection* sel);
// End of the document, from DrvSplEndDoc.
BOOL WriteJobCleanUp(_UMPDDATA* data);
void FinishLastSheet(_UMPDDATA* data);
void SetOptBackCover(_UMPDDATA* data, const PageSelection* sel);
void PerformBackCover(_UMPDDATA* data, PageSelection* sel);
BOOL WriteDocFooter(_UMPDDATA* data);
BOOL WriteJobFooter(_UMPDDATA* data);

// Terms of the sequencing, from the context: n (the LAYOUT's N-up count, negative for
// plain pages), cells per side m, sides of a selection, and the position of the next
// sub-page on its side.
LONG NupCount(const _UMPDDATA* data);
LONG CellsPerSide(const _UMPDDATA* data);
LONG SidesOf(const PageSelection* sel);
// The selection of the page about to be framed: a plain page's from the devmode, or the
// sheet's from the layout block.
void CurrentPageSelection(_UMPDDATA* data, PageSelection* sel);

// ---- PJL job header ----------------------------------------------------------------

BOOL PDL_WriteJobHeader(_UMPDDATA* data);
BOOL PCL5_WriteStartJob(_UMPDDATA* data);
BOOL PJL_WriteDriverID(_UMPDDATA* data);
BOOL PJL_WriteEmulation(_UMPDDATA* data);
BOOL PJL_WriteDriverName(_UMPDDATA* data);
BOOL PJL_WritePDDVersion(_UMPDDATA* data);
BOOL PJL_WriteBuildDate(_UMPDDATA* data);
BOOL PJL_WriteCallerInfo(_UMPDDATA* data);
BOOL PJL_WriteJobName(_UMPDDATA* data);
BOOL PJL_WriteOrient(_UMPDDATA* data);
BOOL PJL_WriteGrayscaleOn(_UMPDDATA* data);
BOOL PJL_WriteResolution(_UMPDDATA* data, WORD resolution);
// The emulation's name in the identification line ("????" for an unknown word).
const char* PJL_EmulationName(WORD emulation);
// A text from outside made safe inside a PJL line: control characters (a line feed
// would start a new PJL command, an escape a PCL one) and the double quote (which ends a
// PJL string) become a blank. Works in place on count characters.
void PJL_SanitizeText(WCHAR* text, size_t count);
void PJL_SanitizeText(char* text, size_t count);
inline constexpr const char* kDriverRelease = "041902";
inline constexpr const char* kUnknownApp = "<Unknown App>";

// ---- PCL 5 document header ---------------------------------------------------------

BOOL PDL_WriteDocHeader(_UMPDDATA* data);
BOOL PCL5_WriteReset(_UMPDDATA* data);
BOOL PCL5_WriteUnitsOfMeasure(_UMPDDATA* data, LONG units);
BOOL PCL5_WriteResolution(_UMPDDATA* data, LONG resolution);
BOOL PCL5_WriteHPGLDefaults(_UMPDDATA* data);
BOOL DRVCC_Initialize(_UMPDDATA* data);
BOOL PDL_InitColorCorrect(_UMPDDATA* data);
BOOL PCLReservePalette(_UMPDDATA* data, LONG id);
// TRUE when every object class of a colour devmode maps to grayscale.
BOOL DRVCC_AllObjectsGrayscale(DriverDevmode* dm);
BOOL PDL_WriteDocFooter(_UMPDDATA* data);
BOOL PDL_WriteJobFooter(_UMPDDATA* data, DWORD pluginResult);
BOOL PCL5_WriteEndJob(_UMPDDATA* data);
inline constexpr LONG kReservedPalettes = 10;  // the DRVCC_OBJTYPE palette ids 0 to 9

// ---- PCL 5 page level --------------------------------------------------------------

BOOL PDL_SendPageHeader(_UMPDDATA* data, PageSelection* sel);
BOOL PCL5_PageSelect(_UMPDDATA* data, PageSelection* sel);
// Lines per inch and lines of the top margin.
void PCL5_TopMarginSelect(_UMPDDATA* data, LONG out[2]);
// The PCL orientation; out receives the picture frame's width and height (1/720 inch).
LONG PCL5_OrientationSelect(_UMPDDATA* data, const PageSelection* sel, LONG out[2]);
BOOL PCL5_TraySelect(_UMPDDATA* data, PageSelection* sel);
BOOL PCL5_WritePaperTraySelect(_UMPDDATA* data, LONG code);
BOOL PCL5_WriteOutputBinSelect(_UMPDDATA* data, LONG code);
BOOL PCL5_WriteHPGLPageHeader(_UMPDDATA* data);
BOOL PCL5_InitHPGLScale(_UMPDDATA* data);
BOOL ClearHPGLScale(_UMPDDATA* data, LONG xMax, LONG yMax);
BOOL PDL_SendPageFooter(_UMPDDATA* data, LONG ignored);
BOOL PDL_WritePageType(_UMPDDATA* data, const char* text, LONG length);
// Switches to PCL whatever mode the context records (always writes ESC%0A).
void ForcePCLMode(_UMPDDATA* data);

// ---- PCL 5 sub-page level ----------------------------------------------------------

BOOL PDL_WriteSubPageHeader(_UMPDDATA* data);
BOOL PCL5_WriteOffsetOrigin(_UMPDDATA* data, LONG x, LONG y);
BOOL PDL_NupOffsetRegist(_UMPDDATA* data, LONG x, LONG y, LONG orientation, LONG regX, LONG regY,
                         LONG subPageCounter);
void PCL5_CheckMixOrientPrinting(_UMPDDATA* data, LONG* dx, LONG* dy);
void PCL5_CheckDuplexPrinting(_UMPDDATA* data, LONG subPageCounter, LONG* dx, LONG* dy);
void PCL5_CheckReversePrinting(_UMPDDATA* data, LONG* dx, LONG* dy);
BOOL PCL5_WriteOffsetRegist(_UMPDDATA* data, LONG x, LONG y);
BOOL PCL5_WriteLeftOffsetRegistration(_UMPDDATA* data, LONG decipoints);
BOOL PCL5_WriteTopOffsetRegistration(_UMPDDATA* data, LONG decipoints);
BOOL PDL_WriteSubPageFooter(_UMPDDATA* data);

// ---- Text helpers ------------------------------------------------------------------

// count UTF-16 characters written as count ANSI bytes; 0 and nothing written for a
// count <= 0 or when the text cannot be converted.
BOOL DevWriteTSTR2STR(_UMPDDATA* data, const WCHAR* text, LONG count);
// The text in ANSI in one process-wide buffer, cut at 99 characters, always terminated.
const char* TStr2Str(const WCHAR* text);
inline constexpr size_t kTStr2StrChars = 99;

// ---- Single-command writers --------------------------------------------------------

BOOL WriteAlphaNumericIDPageSet(_UMPDDATA* data, LONG count, const char* text);
// A soft-font glyph: stops at the first failed write.
BOOL WriteCharCodeDescU(_UMPDDATA* data, UINT code, LONG size, const BYTE header[8], WORD dataLength,
                        const BYTE* glyph, const BYTE trailer[2]);
BOOL WriteWtrMarkFontID(_UMPDDATA* data, LONG id);
BOOL WriteWtrMarkFontDescriptor(_UMPDDATA* data, LONG size);
BOOL WritePermanentFont(_UMPDDATA* data, LONG id);
BOOL WriteDeleteWatermarkFont(_UMPDDATA* data, LONG id);
BOOL WritePageSelect(_UMPDDATA* data, LONG paperCode, LONG orientation, LONG linesPerInch, LONG lines);
BOOL WritePageOrientation(_UMPDDATA* data, LONG orientation, LONG linesPerInch, LONG lines);
BOOL WriteSimplexDuplex(_UMPDDATA* data, LONG code);
BOOL WritePictureFrame(_UMPDDATA* data, LONG width, LONG height);
BOOL WriteNumberOfCopies(_UMPDDATA* data, WORD copies);
BOOL WritePresentation(_UMPDDATA* data, LONG mode);
BOOL WriteMonoPrint(_UMPDDATA* data);
BOOL WriteColorCID24(_UMPDDATA* data);
BOOL WritePDLEnterPCL(_UMPDDATA* data);
BOOL WriteFF(_UMPDDATA* data);
