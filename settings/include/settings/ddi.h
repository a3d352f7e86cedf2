// The DDI settings API: the driver's own interface to the per-job settings kept in a
// driver devmode and to the compiled configuration the devmode names. The generic entry
// points select a setting by its keyword number; behind each selector stands one small
// per-setting function. Every call takes the devmode first and locks its configuration
// only for the duration of the call; none loads a configuration itself, so a devmode
// whose configuration handle is 0 (or stale) answers every configuration question with
// that question's failure value.
//
// Strings are counted in WCHARs, terminator included; a null buffer asks for the length.
// Colour-correction classes: 0 text, 1 graphics, 2 images, 3 all objects.
// DDIStartup (a new configuration header block) is declared with the binding (oembind.h).
#pragma once
#include <plat/win32.h>
#include <settings/drvdevmode.h>

// Keyword numbers with a meaning of their own to callers outside the selector table.
enum DDIKeyword : DWORD {
  DDI_CALLER_NAME = 0,
  DDI_DEVICE_NAME = 1,
  DDI_PLUGIN_NAME = 2,
  DDI_CFG_MODEL_NAME = 3,
  DDI_MODEL_NAME = 4,
  DDI_JOB_NAME = 5,
  DDI_DEVICE_PORT = 6,
  DDI_UNC_NAME = 7,
  DDI_VERSION_STRING = 8,
  DDI_OEM_SESSION = 9,
  DDI_PAPER = 10,
  DDI_MEDIA_TYPE = 17,
  DDI_PAPER_SOURCE = 18,
  DDI_PAPER_DEST = 19,
  DDI_RESOLUTION = 20,
  DDI_COPIES = 21,
  DDI_ORIENTATION = 22,
  DDI_HALFTONE_PATTERN = 23,
  DDI_CC_TYPE_TEXT = 24,
  DDI_CC_TYPE_GRAPHICS = 25,
  DDI_CC_TYPE_IMAGES = 26,
  DDI_CC_LIGHTNESS_TEXT = 31,
  DDI_CC_LIGHTNESS_GRAPHICS = 32,
  DDI_CC_LIGHTNESS_IMAGES = 33,
  DDI_CC_SATURATION_TEXT = 34,
  DDI_CC_SATURATION_GRAPHICS = 35,
  DDI_CC_SATURATION_IMAGES = 36,
  DDI_FONT_MAPPING = 42,
  DDI_PAGES_PER_SHEET = 43,
  DDI_TT_DOWNLOAD_METHOD = 47,
  DDI_EMULATION = 48,
  DDI_DUPLEX = 49,
  DDI_COLLATE = 50,
  DDI_PDD_VERSION = 79,
  DDI_CC_RENDALG_TEXT = 107,
  DDI_CC_RENDALG_GRAPHICS = 108,
  DDI_CC_RENDALG_IMAGES = 109,
  DDI_MONO_HALFTONES = 110,
  DDI_FONT_MAPPING_INDEX = 114,
  DDI_CC_MODE = 165,
  DDI_CC_TYPE_ALL = 166,
  DDI_CC_LIGHTNESS_ALL = 168,
  DDI_CC_SATURATION_ALL = 169,
  DDI_CC_RENDALG_ALL = 170,
  DDI_COLORMAP_ALL = 172,
  DDI_COLORMAP_TEXT = 173,
  DDI_COLORMAP_GRAPHICS = 174,
  DDI_COLORMAP_IMAGES = 175,
  DDI_PDD_NAME = 177,
  DDI_PDD_PATH = 178,
  DDI_PRNDITHER_ALL = 179,
  DDI_PRNDITHER_TEXT = 180,
  DDI_PRNDITHER_GRAPHICS = 181,
  DDI_PRNDITHER_IMAGES = 182,
  DDI_COLOR_SPACE = 189,
  DDI_KEYWORD_LAST = 198,
};

// Colour-correction classes of the per-setting functions.
enum DDIColorClass : LONG {
  DDI_CC_TEXT = 0,
  DDI_CC_GRAPHICS = 1,
  DDI_CC_IMAGES = 2,
  DDI_CC_ALL = 3,
};

// Length the path getters report to a length query: they cannot measure without copying.
constexpr LONG DDI_PATH_QUERY_CHARS = 260;

// ---- Exported entry points ----

// Numeric value of a keyword; -1 for a null devmode, a block without the private mark
// 484, or a keyword without a numeric getter.
DLL_EXPORT LONG DDIGetDWord(DriverDevmode* dm, DWORD keyword);
// Result of the keyword's setter (as a rule 1 stored, 0 refused); 0 for a null devmode
// or a keyword without a setter.
DLL_EXPORT LONG DDISetDWord(DriverDevmode* dm, DWORD keyword, LONG value);
// Text of a string keyword: 1 and *length the characters written (terminator included),
// or with a null buffer 1 and *length the characters needed; 0 on failure.
DLL_EXPORT BOOL DDIGetString(DriverDevmode* dm, DWORD keyword, LPWSTR buffer, LONG* length);
// No keyword takes a text: always 0.
DLL_EXPORT BOOL DDISetString(DriverDevmode* dm, DWORD keyword, LPCWSTR buffer, LONG length);
// Options of a list keyword: their number and the description's default; -1 for a null
// devmode, no configuration or a keyword without a list.
DLL_EXPORT LONG DDIGetKeywordNumOptions(DriverDevmode* dm, DWORD keyword);
DLL_EXPORT LONG DDIGetKeywordDefaultOption(DriverDevmode* dm, DWORD keyword);
// Internal name and display name of an option, with the length protocol of DDIGetString.
DLL_EXPORT BOOL DDIGetKeywordOptionString(DriverDevmode* dm, DWORD keyword, LONG option, LPWSTR buffer,
                                          LONG* length);
DLL_EXPORT BOOL DDIGetKeywordOptionTranslation(DriverDevmode* dm, DWORD keyword, LONG option, LPWSTR buffer,
                                               LONG* length);
// The plug-in's custom data that follows the private part (null when there is none or
// the devmode is null). The address is pointer-sized: a 32-bit slot cannot hold it.
DLL_EXPORT void DDIGetCustDataPtr(DriverDevmode* dm, void** custData);
// End of the plug-in's property-sheet dialog: 0 cancelled, 1 OK, 2 apply. OK and apply
// copy the devmode into the output devmode when one is attached: its slot (0x1A8) holds
// the handle of a movable block with the caller's output devmode, which must hold the
// whole devmode. 1 when the result was taken; 0 for a null devmode, another result, or
// an output block too small (then nothing changes).
DLL_EXPORT LONG DDISetDialogResult(DriverDevmode* dm, LONG result);

// Start and stop of a DLL that carries the settings library: attach tells the plug-in
// binding the DLL's own module handle (the plug-in finds this API through it); detach
// frees the DLL's configuration cache and font substitution table.
void DDIProcessAttach(HMODULE module);
void DDIProcessDetach();

// Returns the devmode's configuration handle; the handle given is not stored.
HGLOBAL DDISetCfgHandle(DriverDevmode* dm, HGLOBAL hCfg);

// ---- Copy rule and section readers ----

// Copies a wide (or ANSI, converted with the system code page) text: a negative count or
// missing source gives 0, an empty wide source 0 (an empty ANSI source 1); count 0 gives
// the characters needed with the terminator; a null buffer with a count gives 0;
// otherwise min(needed, count) characters with the last one the terminator, and that
// number. The N forms read at most maxChars characters of a source that need not be
// terminated.
LONG GetString(LPCWSTR source, LPWSTR buffer, LONG count);
LONG GetStringA2W(LPCSTR source, LPWSTR buffer, LONG count);
LONG GetStringN(LPCWSTR source, DWORD maxChars, LPWSTR buffer, LONG count);
LONG GetStringA2WN(LPCSTR source, DWORD maxChars, LPWSTR buffer, LONG count);

// Entry index of a section of texts, copied by the copy rule and never read past the
// section's entry width (nor past the width given, when it is not 0, in characters).
// 0 without a configuration, section data, or for an index outside the section.
LONG SECTINFO_GetString(DriverDevmode* dm, LPWSTR buffer, LONG count, LONG index, DWORD section, DWORD width);
LONG SECTINFO_GetStringA2W(DriverDevmode* dm, LPWSTR buffer, LONG count, LONG index, DWORD section,
                           DWORD width);
LONG SECTINFO_GetStringTCHAR(DriverDevmode* dm, BOOL ansi, LPWSTR buffer, LONG count, LONG index,
                             DWORD section, DWORD width);
// 16-bit entry index of a section of words; 0 when unavailable.
WORD SECTINFO_GetWord(DriverDevmode* dm, LONG index, DWORD section, DWORD width);
// The section's entry count (0 without configuration) and its default index (-1 without
// configuration, and -1 when the stored default lies outside the entries).
LONG SECTINFO_GetEntryCount(DriverDevmode* dm, DWORD section);
LONG SECTINFO_GetDefaultEntry(DriverDevmode* dm, DWORD section);
// Copies the first length bytes of entry index of any section; 0 unless the section and
// index exist, a buffer is given and 0 < length <= the entry size.
LONG DDI_GetCfgSectDataByIndex(DriverDevmode* dm, DWORD section, LONG index, void* buffer, LONG length);

// ---- Lists of the configuration ----

LONG DDIGetPaperSizeCount(DriverDevmode* dm);
LONG DDIGetPaperSourceCount(DriverDevmode* dm);
LONG DDIGetResolutionCount(DriverDevmode* dm);
LONG DDIGetMediaTypeCount(DriverDevmode* dm);
LONG DDIGetPaperDestCount(DriverDevmode* dm);
LONG DDIGetFontMappingCount(DriverDevmode* dm);
LONG DDIGetDownloadMethodCount(DriverDevmode* dm);
LONG DDIGetMonoHTCount(DriverDevmode* dm);
LONG DDIGetColorMapCount(DriverDevmode* dm);
LONG DDIGetColorSpaceCount(DriverDevmode* dm);

LONG DDIDefaultPaperSize(DriverDevmode* dm);
LONG DDIDefaultPaperSource(DriverDevmode* dm);
LONG DDIDefaultResolution(DriverDevmode* dm);
LONG DDIDefaultMediaType(DriverDevmode* dm);
LONG DDIDefaultPaperDest(DriverDevmode* dm);
LONG DDIDefaultFontMapping(DriverDevmode* dm);
LONG DDIDefaultDownloadMethod(DriverDevmode* dm);
LONG DDIDefaultMonoHT(DriverDevmode* dm);
LONG DDIDefaultColorMap(DriverDevmode* dm);
LONG DDIDefaultColorSpace(DriverDevmode* dm);

// Display and internal names of a choice: (devmode, buffer, count, index), copy rule.
LONG DDIGetPaperSizeName(DriverDevmode* dm, LPWSTR buffer, LONG count, LONG index);
LONG DDIGetInternalPaperSizeName(DriverDevmode* dm, LPWSTR buffer, LONG count, LONG index);
LONG DDIGetPaperSourceName(DriverDevmode* dm, LPWSTR buffer, LONG count, LONG index);
LONG DDIGetInternalPaperSourceName(DriverDevmode* dm, LPWSTR buffer, LONG count, LONG index);
LONG DDIGetResolutionName(DriverDevmode* dm, LPWSTR buffer, LONG count, LONG index);
LONG DDIGetInternalResolutionName(DriverDevmode* dm, LPWSTR buffer, LONG count, LONG index);
LONG DDIGetMediaTypeName(DriverDevmode* dm, LPWSTR buffer, LONG count, LONG index);
LONG DDIGetInternalMediaTypeName(DriverDevmode* dm, LPWSTR buffer, LONG count, LONG index);
LONG DDIGetPaperDestName(DriverDevmode* dm, LPWSTR buffer, LONG count, LONG index);
LONG DDIGetInternalPaperDestName(DriverDevmode* dm, LPWSTR buffer, LONG count, LONG index);
LONG DDIGetFontMappingName(DriverDevmode* dm, LPWSTR buffer, LONG count, LONG index);
LONG DDIGetInternalFontMappingName(DriverDevmode* dm, LPWSTR buffer, LONG count, LONG index);
LONG DDIGetDownloadMethodName(DriverDevmode* dm, LPWSTR buffer, LONG count, LONG index);
LONG DDIGetInternalDownloadMethodName(DriverDevmode* dm, LPWSTR buffer, LONG count, LONG index);
LONG DDIGetMonoHTName(DriverDevmode* dm, LPWSTR buffer, LONG count, LONG index);
LONG DDIGetInternalMonoHTName(DriverDevmode* dm, LPWSTR buffer, LONG count, LONG index);
LONG DDIGetColorMapName(DriverDevmode* dm, LPWSTR buffer, LONG count, LONG index);
LONG DDIGetInternalColorMapName(DriverDevmode* dm, LPWSTR buffer, LONG count, LONG index);
LONG DDIGetColorSpaceName(DriverDevmode* dm, LPWSTR buffer, LONG count, LONG index);
LONG DDIGetInternalColorSpaceName(DriverDevmode* dm, LPWSTR buffer, LONG count, LONG index);

// Current indexes (unsigned 16-bit fields); -1 for a null devmode.
LONG DDICurrentPaperSize(DriverDevmode* dm);
LONG DDICurrentPaperSource(DriverDevmode* dm);
LONG DDICurrentResolution(DriverDevmode* dm);
LONG DDICurrentMediaType(DriverDevmode* dm);
LONG DDICurrentPaperDest(DriverDevmode* dm);

// Choices by index; 1 stored, 0 refused (no configuration, index outside the list).
LONG DDISetPaperSize(DriverDevmode* dm, LONG index);
LONG DDISetPaperSource(DriverDevmode* dm, LONG index);
LONG DDISetResIndex(DriverDevmode* dm, LONG index);
// The low 16 bits are stored without a range check; refused only without configuration.
LONG DDISetMediaType(DriverDevmode* dm, LONG value);
LONG DDISetPaperDest(DriverDevmode* dm, LONG value);

// x and y dots per inch of a resolution into the optional outputs; 1, or 0 without
// configuration or for an index outside the resolutions.
LONG DDIGetResolutionValues(DriverDevmode* dm, LONG index, LONG* x, LONG* y);
// Geometry of a paper for the devmode's orientation, 1/720 inch, into the optional
// outputs, and the feed value of its record; 1, or 0 as above.
LONG DDIGetPaperDimensions(DriverDevmode* dm, LONG index, LONG* width, LONG* length, LONG* imgWidth,
                           LONG* imgLength, LONG* left, LONG* top, LONG* feed);

// ---- Paper geometry, custom paper, versions ----

// Minimum width and length, maximum width and length, default width and length, left,
// top, right and bottom margin of the custom paper; 1, or 0 without configuration.
LONG DDIGetCustomPageLimits(DriverDevmode* dm, LONG* minWidth, LONG* minLength, LONG* maxWidth,
                            LONG* maxLength, LONG* defWidth, LONG* defLength, LONG* left, LONG* top,
                            LONG* right, LONG* bottom);
LONG DDIGetCustomPageSize(DriverDevmode* dm, LONG* width, LONG* length);
// Clamps each non-zero side to the configuration's limits and stores it; 1, or 0
// without configuration.
LONG DDISetCustomPageSize(DriverDevmode* dm, LONG width, LONG length);
LONG DDIGetCustomPaperIdx(DriverDevmode* dm);
// Helpers of DDISetPaperSize for the custom paper.
BOOL GetDefaultCustomSize(DriverDevmode* dm, LONG* width, LONG* length);
BOOL SetCustomSizeFields(DriverDevmode* dm);
LONG DDIGetPDDVersion(DriverDevmode* dm, LPWSTR buffer, LONG count);
LONG DDIGetLangVersion(DriverDevmode* dm);
LONG DDIGetMeasUnits(DriverDevmode* dm);
// "major.minor.build" of the devmode's version fields: its length plus 1, copied only
// when a buffer is given and it fits; 0 when it does not fit.
LONG FillVersionString(DriverDevmode* dm, LPWSTR buffer, LONG count);

// ---- Copies, orientation, duplex, collation, emulation ----

LONG DDIGetCopies(DriverDevmode* dm);
LONG DDISetCopies(DriverDevmode* dm, SHORT copies);
LONG DM2DDI_Orient(DriverDevmode* dm);
LONG DDIGetPageOrient(DriverDevmode* dm);
LONG DDISetPageOrient(DriverDevmode* dm, LONG code);
LONG DM2DDI_Duplex(DriverDevmode* dm, SHORT duplex);
LONG DDIGetDuplexMode(DriverDevmode* dm);
// Returns the code stored, -1 when refused.
LONG DDISetDuplexMode(DriverDevmode* dm, LONG code);
LONG DDIGetCollateMode(DriverDevmode* dm);
// Returns the value stored; 0 without DM_COLLATE, -1 for a value other than 0 or 1.
LONG DDISetCollateMode(DriverDevmode* dm, LONG value);
LONG DDIGetEmulation(DriverDevmode* dm);
LONG DDISetEmulation(DriverDevmode* dm, LONG code);

// ---- N-up, booklet, layout and paper handling ----

LONG DDIGetPagesPerSheet(DriverDevmode* dm);
LONG DDISetPagesPerSheet(DriverDevmode* dm, LONG pages);
LONG DDIGetPageBorder(DriverDevmode* dm);
LONG DDISetPageBorder(DriverDevmode* dm, LONG on);
LONG DDIGetNUP_LMargin(DriverDevmode* dm);
LONG DDIGetNUP_RMargin(DriverDevmode* dm);
LONG DDIGetNUP_TMargin(DriverDevmode* dm);
LONG DDIGetNUP_BMargin(DriverDevmode* dm);
LONG DDIGetNUP_CMargin(DriverDevmode* dm);
LONG DDISetNUP_LMargin(DriverDevmode* dm, LONG value);
LONG DDISetNUP_RMargin(DriverDevmode* dm, LONG value);
LONG DDISetNUP_TMargin(DriverDevmode* dm, LONG value);
LONG DDISetNUP_BMargin(DriverDevmode* dm, LONG value);
LONG DDISetNUP_CMargin(DriverDevmode* dm, LONG value);
LONG DDIGetSubP_StartCorner(DriverDevmode* dm);
LONG DDISetSubP_StartCorner(DriverDevmode* dm, LONG corner);
LONG DDIGetSubP_Advance(DriverDevmode* dm);
LONG DDISetSubP_Advance(DriverDevmode* dm, LONG advance);
LONG DDIGetSheetInsertion(DriverDevmode* dm);
LONG DDISetSheetInsertion(DriverDevmode* dm, LONG on);
LONG DDIGetBookletMode(DriverDevmode* dm);
LONG DDISetBookletMode(DriverDevmode* dm, LONG mode);
LONG DDIGetBookletPaperID(DriverDevmode* dm);
LONG DDISetBookletPaperID(DriverDevmode* dm, LONG id);
LONG DDIGetDestPaper(DriverDevmode* dm);
LONG DDISetDestPaper(DriverDevmode* dm, LONG mode);
LONG DDIGetOutputPapersize(DriverDevmode* dm);
LONG DDISetOutputPapersize(DriverDevmode* dm, LONG value);
LONG DDIGetZoom(DriverDevmode* dm);
LONG DDISetZoom(DriverDevmode* dm, LONG on);
LONG DDIGetZoomPercent(DriverDevmode* dm);
LONG DDISetZoomPercent(DriverDevmode* dm, LONG percent);
LONG DDIGetPoster(DriverDevmode* dm);
LONG DDISetPoster(DriverDevmode* dm, LONG on);
LONG DDIGetFrontCover(DriverDevmode* dm);
LONG DDISetFrontCover(DriverDevmode* dm, LONG on);
LONG DDIGetBackCover(DriverDevmode* dm);
LONG DDISetBackCover(DriverDevmode* dm, LONG on);
LONG DDIGetFrontCoverSource(DriverDevmode* dm);
LONG DDISetFrontCoverSource(DriverDevmode* dm, LONG tray);
LONG DDIGetBackCoverSource(DriverDevmode* dm);
LONG DDISetBackCoverSource(DriverDevmode* dm, LONG tray);
LONG DDIGetFrontCoverPrinting(DriverDevmode* dm);
LONG DDISetFrontCoverPrinting(DriverDevmode* dm, LONG mode);
LONG DDIGetBackCoverPrinting(DriverDevmode* dm);
LONG DDISetBackCoverPrinting(DriverDevmode* dm, LONG mode);
LONG DDIGetFirstSheetSource(DriverDevmode* dm);
LONG DDISetFirstSheetSource(DriverDevmode* dm, LONG tray);
LONG DDIGetPaperSourceControl(DriverDevmode* dm);
LONG DDISetPaperSourceControl(DriverDevmode* dm, LONG value);
// Flags of the current output bin (the index argument is not used).
LONG DDIGetPaperDestStacking(DriverDevmode* dm, LONG binIndex);
LONG DDIGetPaperDestStapleDir(DriverDevmode* dm, LONG binIndex);

// ---- Fonts, text, output options ----

LONG DDIGetFontMapping(DriverDevmode* dm);
LONG DDISetFontMapping(DriverDevmode* dm, LONG id);
LONG DDIGetFontMappingIndex(DriverDevmode* dm);
LONG DDISetFontMappingByIndex(DriverDevmode* dm, LONG index);
LONG DDIGetTTDownloadMethod(DriverDevmode* dm);
// 1 stored; 0 when the configuration lists methods and not this one; -1 for a method
// other than 0 or 1 and for a null devmode.
LONG DDISetTTDownloadMethod(DriverDevmode* dm, LONG method);
LONG DDIGetHideROMFontsFlag(DriverDevmode* dm);
// Changes the flag word of the shared configuration.
LONG DDISetHideROMFontsFlag(DriverDevmode* dm, LONG on);
LONG DDIGetTextClipping(DriverDevmode* dm);
LONG DDISetTextClipping(DriverDevmode* dm, LONG on);
LONG DDIGetOutputCaps(DriverDevmode* dm);
LONG DDISetOutputCaps(DriverDevmode* dm, LONG code);
LONG DDIGetApplyVisibility(DriverDevmode* dm, LONG which);
LONG DDIGetLoadBalanceFlag(DriverDevmode* dm, DWORD bit);
LONG DDISetLoadBalanceFlag(DriverDevmode* dm, DWORD bit, LONG value);

// ---- Colour correction ----

LONG DDIGetCCType(DriverDevmode* dm, LONG ccClass);
LONG DDISetCCType(DriverDevmode* dm, LONG ccClass, LONG type);
LONG DDIGetColorMapIndex(DriverDevmode* dm, LONG ccClass);
LONG DDISetColorMapByIndex(DriverDevmode* dm, LONG ccClass, LONG index);
LONG DDIGetCCRendAlg(DriverDevmode* dm, LONG ccClass);
LONG DDISetCCRendAlg(DriverDevmode* dm, LONG ccClass, LONG value);
LONG DDISetMonoHTIndex(DriverDevmode* dm, LONG ccClass, LONG index);
// selector: keyword 179 (all objects), 180 (text), 181 (graphics) or 182 (images).
LONG DDISetCCRendAlgByIndex(DriverDevmode* dm, LONG selector, LONG index);
LONG DDIGetCCLightness(DriverDevmode* dm, LONG ccClass);
LONG DDISetCCLightness(DriverDevmode* dm, LONG ccClass, LONG value);
LONG DDIGetCCSaturation(DriverDevmode* dm, LONG ccClass);
LONG DDISetCCSaturation(DriverDevmode* dm, LONG ccClass, LONG value);
LONG DDIGetColorSpaceIndex(DriverDevmode* dm);
LONG DDISetColorSpaceByIndex(DriverDevmode* dm, LONG index);
LONG DDIGetGrayscaleColorMapIndex(DriverDevmode* dm);
LONG DDIGetPreset(DriverDevmode* dm);
LONG DDISetPreset(DriverDevmode* dm, LONG preset);
LONG DDIGetCCGamma(DriverDevmode* dm);
LONG DDISetCCGamma(DriverDevmode* dm, LONG gamma);
LONG DDIGetCC_Mode(DriverDevmode* dm);
LONG DDISetCC_Mode(DriverDevmode* dm, LONG mode);
LONG DDIGetHalftonePattern(DriverDevmode* dm);
LONG DDISetHalftonePattern(DriverDevmode* dm, LONG size);
LONG DDIGetMonoDitherOptions(DriverDevmode* dm);
LONG DDIGetMonoDitherDefault(DriverDevmode* dm);
LONG DDIGetMonoDitherCurrent(DriverDevmode* dm);
LONG DDISetMonoDitherCurrent(DriverDevmode* dm, LONG value);

// ---- Job, printer and names ----

LONG DDIGetJobStatus(DriverDevmode* dm);
LONG DDIGetCurrentPage(DriverDevmode* dm);
LONG DDIGetJobOrient(DriverDevmode* dm);
LONG DDIGetJobDuplex(DriverDevmode* dm);
HANDLE DDIGetPrinterHandle(DriverDevmode* dm);
// Text getters: (devmode, buffer, count) with the copy rule unless noted.
LONG DDIGetDeviceName(DriverDevmode* dm, LPWSTR buffer, LONG count);
LONG DDIGetModelName(DriverDevmode* dm, LPWSTR buffer, LONG count);
LONG DDIGetCfgModelName(DriverDevmode* dm, LPWSTR buffer, LONG count);
LONG DDIGetPlugInName(DriverDevmode* dm, LPWSTR buffer, LONG count);
LONG DDIGetJobName(DriverDevmode* dm, LPWSTR buffer, LONG count);
LONG DDIGetCallerName(DriverDevmode* dm, LPWSTR buffer, LONG count);
// Port name of the printer: its length plus 1, copied only when it fits; 0 on failure.
LONG DDIGetDevicePort(DriverDevmode* dm, LPWSTR buffer, LONG count);
// Network name of the port, the same way; the count is 32-bit so that no large buffer
// reads as an empty one.
LONG DDIGetUNCName(DriverDevmode* dm, LPWSTR buffer, DWORD count);
// Path of the description file and its file name: length without terminator, copied
// only when it fits; DDI_PATH_QUERY_CHARS without a buffer; 0 on failure.
LONG DDIGetPDDPath(DriverDevmode* dm, LPWSTR buffer, LONG count);
LONG DDIGetPDDName(DriverDevmode* dm, LPWSTR buffer, LONG count);

// ---- Constant members ----

LONG DDIGetControlDAfter(DriverDevmode* dm);
LONG DDIGetControlDBefore(DriverDevmode* dm);
LONG DDIGetEPSOutput(DriverDevmode* dm);
LONG DDIGetInvert(DriverDevmode* dm);
LONG DDIGetMirrorImage(DriverDevmode* dm);
LONG DDIGetNoCompression(DriverDevmode* dm);
LONG DDIGetNoErrorPage(DriverDevmode* dm);
LONG DDIGetNoPassThru(DriverDevmode* dm);
LONG DDIShutdown(DriverDevmode* dm);
LONG DDISetControlDAfter(DriverDevmode* dm, LONG value);
LONG DDISetControlDBefore(DriverDevmode* dm, LONG value);
LONG DDISetEPSOutput(DriverDevmode* dm, LONG value);
LONG DDISetInvert(DriverDevmode* dm, LONG value);
LONG DDISetMirrorImage(DriverDevmode* dm, LONG value);
LONG DDISetNoCompression(DriverDevmode* dm, LONG value);
LONG DDISetNoErrorPage(DriverDevmode* dm, LONG value);
LONG DDISetNoPassThru(DriverDevmode* dm, LONG value);
LONG DDIGetICMMode(DriverDevmode* dm);
LONG DDIGetICMIntent(DriverDevmode* dm);
LONG DDISetICMMode(DriverDevmode* dm, LONG value);
LONG DDISetICMIntent(DriverDevmode* dm, LONG value);
LONG PDLSetWatermarkInfo(DriverDevmode* dm, LONG value);
LONG SetPrinterEnviron(DriverDevmode* dm, LONG value);
