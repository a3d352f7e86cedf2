// The settings API's keyword selectors: one table row per numeric keyword (or run of
// keywords that differ only by their colour class, margin or bit), one per string
// keyword, one per list keyword, and the string length protocol shared by the string
// and list functions.

#include "ddi_internal.h"

using namespace ddi;

namespace {

// Compared with dmPaperSize by keyword 56 to tell whether the current paper is the custom one.
constexpr WORD kCustomPaperId = 256;
constexpr LONG kConstant27 = 1;
constexpr LONG kConstant171 = 0x20006;

// Common shape of the getters in the numeric table. The devmode is not null here, because
// DDIGetDWord checks it before calling.
typedef LONG (*GetFn)(DriverDevmode* dm, DWORD keyword);
// The result is passed straight back by DDISetDWord, so each setter's own success value reaches
// the caller.
typedef LONG (*SetFn)(DriverDevmode* dm, DWORD keyword, LONG value);

// Keywords first to last share a getter and a setter (null: none); the keyword is
// passed on so that a run can tell its members apart.
struct NumericRow {
  // Both ends are inclusive; a single keyword has first equal to last.
  DWORD first, last;
  // A null getter makes DDIGetDWord answer -1, and a null setter makes DDISetDWord answer 0, which
  // is how a keyword becomes read-only.
  GetFn get;
  SetFn set;
};

// Colour classes of the runs: text, graphics, images in keyword order, and the classes
// of the colour-map and printer-dither runs, which start with all objects.
LONG Class3(DWORD keyword, DWORD first) { return LONG(keyword - first); }
LONG ClassAllFirst(DWORD keyword, DWORD first) {
  static constexpr LONG kClass[] = {DDI_CC_ALL, DDI_CC_TEXT, DDI_CC_GRAPHICS, DDI_CC_IMAGES};
  // Keyword 173 in the run starting at 172 gives position 1, the text class. The row bounds keep
  // the position within 0-3, so a run using this function must have at most four keywords.
  return kClass[keyword - first];
}

// The current paper's geometry value of keywords 11-16 and 111; -1 on failure.
LONG Geometry(DriverDevmode* dm, DWORD keyword) {
  LONG v[7];
  // One call fetches all seven values for the paper selected by paperIndex, and the keyword then
  // picks one of them.
  if (!DDIGetPaperDimensions(dm, dm->paperIndex, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6])) return -1;
  // Keywords 11 to 16 map to v[0] to v[5]. Keyword 111 lies outside that run and takes the last
  // value, so it needs its own case.
  return keyword == 111 ? v[6] : v[keyword - 11];
}

// Keywords 57 to 66 select the ten limits in the order in which DDIGetCustomPageLimits delivers
// them: 57 gives v[0] and 66 gives v[9].
LONG CustomLimit(DriverDevmode* dm, DWORD keyword) {
  LONG v[10];
  if (!DDIGetCustomPageLimits(dm, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9]))
    return -1;
  return v[keyword - 57];
}

LONG ResolutionValue(DriverDevmode* dm, DWORD keyword) {
  LONG x, y;
  // Both values belong to the resolution selected by resIndex; keyword 112 returns the first and
  // 113 the second.
  if (!DDIGetResolutionValues(dm, dm->resIndex, &x, &y)) return -1;
  return keyword == 112 ? x : y;
}

LONG NupMargin(DriverDevmode* dm, DWORD keyword) {
  // The order of the functions is the order of keywords 86 to 90: left, right, top, bottom, then
  // the C margin. The setter table below must keep the same order, or a keyword would read one
  // margin and write another.
  static constexpr LONG (*kGet[])(DriverDevmode*) = {DDIGetNUP_LMargin, DDIGetNUP_RMargin, DDIGetNUP_TMargin,
                                                     DDIGetNUP_BMargin, DDIGetNUP_CMargin};
  return kGet[keyword - 86](dm);
}

LONG SetNupMargin(DriverDevmode* dm, DWORD keyword, LONG value) {
  static constexpr LONG (*kSet[])(DriverDevmode*, LONG) = {DDISetNUP_LMargin, DDISetNUP_RMargin, DDISetNUP_TMargin,
                                                           DDISetNUP_BMargin, DDISetNUP_CMargin};
  // Needs no range check of its own, since the table row sends only keywords 86 to 90 here.
  return kSet[keyword - 86](dm, value);
}

DWORD LoadBalanceBit(DWORD keyword) {
  // Keywords 185 to 187 name the three part bits and 188 the main load-balance bit. The row for
  // 188 has no setter, in line with DDISetLoadBalanceFlag, which refuses that bit.
  static constexpr DWORD kBits[] = {0x80000, 0x100000, 0x200000, 0x400000};
  return kBits[keyword - 185];
}

// Rows for the per-setting functions that take nothing but the devmode (G) or the
// devmode and the value (S).
#define G(fn) [](DriverDevmode* dm, DWORD) -> LONG { return fn(dm); }
// The wrapped functions do not take a keyword, so their addresses do not fit the table's pointer
// types. A lambda without captures converts to such a pointer and drops the extra argument.
#define S(fn) [](DriverDevmode* dm, DWORD, LONG v) -> LONG { return fn(dm, v); }
#define NONE nullptr

// The table is searched from the top and the first matching row wins, so ranges must not overlap.
// Rows may read the devmode directly because the entry points reject a null one. Keywords that
// belong together can lie far apart: the text, graphics and images lightness is 31-33, and the one
// for all objects is 168. Several keywords may also reach the same field, as 28-30 and 107-109 do
// for the algorithm.
const NumericRow kNumeric[] = {
    {9, 9, [](DriverDevmode* dm, DWORD) -> LONG { return LONG(dm->oemSession); }, NONE},
    {10, 10, G(DDICurrentPaperSize), S(DDISetPaperSize)},
    {11, 16, Geometry, NONE},
    {17, 17, G(DDICurrentMediaType), S(DDISetMediaType)},
    {18, 18, G(DDICurrentPaperSource), S(DDISetPaperSource)},
    {19, 19, G(DDICurrentPaperDest), S(DDISetPaperDest)},
    {20, 20, G(DDICurrentResolution), S(DDISetResIndex)},
    {21, 21, G(DDIGetCopies), [](DriverDevmode* dm, DWORD, LONG v) -> LONG { return DDISetCopies(dm, SHORT(v)); }},
    {22, 22, G(DDIGetPageOrient), S(DDISetPageOrient)},
    {23, 23, G(DDIGetHalftonePattern), S(DDISetHalftonePattern)},
    {24, 26, [](DriverDevmode* dm, DWORD k) -> LONG { return DDIGetCCType(dm, Class3(k, 24)); },
     [](DriverDevmode* dm, DWORD k, LONG v) -> LONG { return DDISetCCType(dm, Class3(k, 24), v); }},
    {27, 27, [](DriverDevmode*, DWORD) -> LONG { return kConstant27; }, NONE},
    {28, 30, [](DriverDevmode* dm, DWORD k) -> LONG { return DDIGetCCRendAlg(dm, Class3(k, 28)); },
     [](DriverDevmode* dm, DWORD k, LONG v) -> LONG { return DDISetCCRendAlg(dm, Class3(k, 28), v); }},
    {31, 33, [](DriverDevmode* dm, DWORD k) -> LONG { return DDIGetCCLightness(dm, Class3(k, 31)); },
     [](DriverDevmode* dm, DWORD k, LONG v) -> LONG { return DDISetCCLightness(dm, Class3(k, 31), v); }},
    {34, 36, [](DriverDevmode* dm, DWORD k) -> LONG { return DDIGetCCSaturation(dm, Class3(k, 34)); },
     [](DriverDevmode* dm, DWORD k, LONG v) -> LONG { return DDISetCCSaturation(dm, Class3(k, 34), v); }},
    {40, 40, G(DDIGetPreset), S(DDISetPreset)},
    {41, 41, G(DDIGetCCGamma), S(DDISetCCGamma)},
    {42, 42, G(DDIGetFontMapping), S(DDISetFontMapping)},
    {43, 43, G(DDIGetPagesPerSheet), S(DDISetPagesPerSheet)},
    {44, 44, G(DDIGetPageBorder), S(DDISetPageBorder)},
    {45, 45, G(DDIGetBookletMode), S(DDISetBookletMode)},
    {46, 46, [](DriverDevmode* dm, DWORD) -> LONG { return LONG(WORD(DDIGetBookletPaperID(dm))); },
     [](DriverDevmode* dm, DWORD, LONG v) -> LONG { return DDISetBookletPaperID(dm, LONG(WORD(v))); }},
    {47, 47, G(DDIGetTTDownloadMethod), S(DDISetTTDownloadMethod)},
    {48, 48, G(DDIGetEmulation), S(DDISetEmulation)},
    {49, 49, G(DDIGetDuplexMode), S(DDISetDuplexMode)},
    {50, 50, G(DDIGetCollateMode), S(DDISetCollateMode)},
    {51, 51, G(DDIGetJobStatus), NONE},
    {52, 52, G(DDIGetOutputCaps), S(DDISetOutputCaps)},
    {53, 53, G(DDIGetICMMode), S(DDISetICMMode)},
    {54, 54, G(DDIGetICMIntent), S(DDISetICMIntent)},
    {55, 55, G(DDIGetCurrentPage), NONE},
    {56, 56, [](DriverDevmode* dm, DWORD) -> LONG { return WORD(dm->dm.dmPaperSize) == kCustomPaperId ? 1 : 0; },
     NONE},
    {57, 66, CustomLimit, NONE},
    {67, 68,
     [](DriverDevmode* dm, DWORD k) -> LONG {
       LONG w, l;
       // Both dimensions are read together and one is returned; a failure answers -1 for either
       // keyword.
       if (!DDIGetCustomPageSize(dm, &w, &l)) return -1;
       return k == 67 ? w : l;
     },
     [](DriverDevmode* dm, DWORD k, LONG v) -> LONG {
       // Each keyword supplies one dimension, and the one it does not name is passed as 0.
       return k == 67 ? DDISetCustomPageSize(dm, v, 0) : DDISetCustomPageSize(dm, 0, v);
     }},
    {69, 69, G(DDIGetLangVersion), NONE},
    {70, 70, G(DDIGetMeasUnits), NONE},
    {71, 71, G(DDIGetTextClipping), S(DDISetTextClipping)},
    {72, 72, [](DriverDevmode* dm, DWORD) -> LONG { return LONG(DDIGetPrinterHandle(dm)); }, NONE},
    {73, 73, [](DriverDevmode* dm, DWORD) -> LONG { return dm->watermarkFirstOnly; },
     [](DriverDevmode* dm, DWORD, LONG v) -> LONG { return dm->watermarkFirstOnly = BYTE(v); }},
    {74, 74, [](DriverDevmode* dm, DWORD) -> LONG { return dm->watermark; },
     [](DriverDevmode* dm, DWORD, LONG v) -> LONG { return dm->watermark = WORD(v); }},
    {76, 76, G(DDIGetFirstSheetSource), S(DDISetFirstSheetSource)},
    {77, 77, G(DDIGetPaperSourceControl), S(DDISetPaperSourceControl)},
    {78, 78, G(DDIGetCustomPaperIdx), NONE},
    {80, 80, [](DriverDevmode* dm, DWORD) -> LONG { return dm->verMajor; }, NONE},
    {81, 81, [](DriverDevmode* dm, DWORD) -> LONG { return dm->verMinor; }, NONE},
    {82, 82, [](DriverDevmode* dm, DWORD) -> LONG { return dm->verBuild; }, NONE},
    {83, 84, [](DriverDevmode* dm, DWORD k) -> LONG { return DDIGetApplyVisibility(dm, LONG(k - 83)); }, NONE},
    {85, 85, G(DDIGetHideROMFontsFlag), S(DDISetHideROMFontsFlag)},
    {86, 90, NupMargin, SetNupMargin},
    {91, 91, G(DDIGetSubP_StartCorner), S(DDISetSubP_StartCorner)},
    {92, 92, G(DDIGetSubP_Advance), S(DDISetSubP_Advance)},
    {93, 93, G(DDIGetDestPaper), S(DDISetDestPaper)},
    {94, 94, G(DDIGetOutputPapersize), S(DDISetOutputPapersize)},
    {95, 95, G(DDIGetZoom), S(DDISetZoom)},
    {96, 96, G(DDIGetZoomPercent), S(DDISetZoomPercent)},
    {97, 97, G(DDIGetFrontCover), S(DDISetFrontCover)},
    {98, 98, G(DDIGetFrontCoverSource), S(DDISetFrontCoverSource)},
    {99, 99, G(DDIGetFrontCoverPrinting), S(DDISetFrontCoverPrinting)},
    {100, 100, G(DDIGetBackCover), S(DDISetBackCover)},
    {101, 101, G(DDIGetBackCoverSource), S(DDISetBackCoverSource)},
    {102, 102, G(DDIGetBackCoverPrinting), S(DDISetBackCoverPrinting)},
    {103, 103, G(DDIGetSheetInsertion), S(DDISetSheetInsertion)},
    {104, 104, G(DDIGetMonoDitherOptions), NONE},
    {105, 105, G(DDIGetMonoDitherDefault), NONE},
    {106, 106, G(DDIGetMonoDitherCurrent), S(DDISetMonoDitherCurrent)},
    {107, 109, [](DriverDevmode* dm, DWORD k) -> LONG { return DDIGetCCRendAlg(dm, Class3(k, 107)); },
     [](DriverDevmode* dm, DWORD k, LONG v) -> LONG { return DDISetCCRendAlg(dm, Class3(k, 107), v); }},
    {110, 110, [](DriverDevmode*, DWORD) -> LONG { return -1; }, NONE},
    {111, 111, Geometry, NONE},
    {112, 113, ResolutionValue, NONE},
    {114, 114, G(DDIGetFontMappingIndex), S(DDISetFontMappingByIndex)},
    {115, 115, [](DriverDevmode* dm, DWORD) -> LONG { return DDIGetPaperDestStacking(dm, dm->binIndex); }, NONE},
    {116, 116, [](DriverDevmode* dm, DWORD) -> LONG { return DDIGetPaperDestStapleDir(dm, dm->binIndex); }, NONE},
    {117, 117, G(DDIGetJobDuplex), NONE},
    {118, 118, G(DDIGetJobOrient), NONE},
    {165, 165, G(DDIGetCC_Mode), S(DDISetCC_Mode)},
    {166, 166, [](DriverDevmode* dm, DWORD) -> LONG { return DDIGetCCType(dm, DDI_CC_ALL); },
     [](DriverDevmode* dm, DWORD, LONG v) -> LONG { return DDISetCCType(dm, DDI_CC_ALL, v); }},
    {167, 167, [](DriverDevmode* dm, DWORD) -> LONG { return DDIGetCCRendAlg(dm, DDI_CC_ALL); },
     [](DriverDevmode* dm, DWORD, LONG v) -> LONG { return DDISetCCRendAlg(dm, DDI_CC_ALL, v); }},
    {168, 168, [](DriverDevmode* dm, DWORD) -> LONG { return DDIGetCCLightness(dm, DDI_CC_ALL); },
     [](DriverDevmode* dm, DWORD, LONG v) -> LONG { return DDISetCCLightness(dm, DDI_CC_ALL, v); }},
    {169, 169, [](DriverDevmode* dm, DWORD) -> LONG { return DDIGetCCSaturation(dm, DDI_CC_ALL); },
     [](DriverDevmode* dm, DWORD, LONG v) -> LONG { return DDISetCCSaturation(dm, DDI_CC_ALL, v); }},
    {170, 170, [](DriverDevmode* dm, DWORD) -> LONG { return DDIGetCCRendAlg(dm, DDI_CC_ALL); },
     [](DriverDevmode* dm, DWORD, LONG v) -> LONG { return DDISetCCRendAlg(dm, DDI_CC_ALL, v); }},
    {171, 171, [](DriverDevmode*, DWORD) -> LONG { return kConstant171; }, NONE},
    {172, 175, [](DriverDevmode* dm, DWORD k) -> LONG { return DDIGetColorMapIndex(dm, ClassAllFirst(k, 172)); },
     [](DriverDevmode* dm, DWORD k, LONG v) -> LONG { return DDISetColorMapByIndex(dm, ClassAllFirst(k, 172), v); }},
    {176, 176, G(DDIGetGrayscaleColorMapIndex), NONE},
    {179, 182, [](DriverDevmode* dm, DWORD k) -> LONG { return DDIGetCCRendAlg(dm, ClassAllFirst(k, 179)); },
     [](DriverDevmode* dm, DWORD k, LONG v) -> LONG { return DDISetCCRendAlgByIndex(dm, LONG(k), v); }},
    {184, 184, G(DDIGetPoster), S(DDISetPoster)},
    {185, 187, [](DriverDevmode* dm, DWORD k) -> LONG { return DDIGetLoadBalanceFlag(dm, LoadBalanceBit(k)); },
     [](DriverDevmode* dm, DWORD k, LONG v) -> LONG { return DDISetLoadBalanceFlag(dm, LoadBalanceBit(k), v); }},
    {188, 188, [](DriverDevmode* dm, DWORD k) -> LONG { return DDIGetLoadBalanceFlag(dm, LoadBalanceBit(k)); },
     NONE},
    {189, 189, G(DDIGetColorSpaceIndex), S(DDISetColorSpaceByIndex)},
    {190, 190, [](DriverDevmode*, DWORD) -> LONG { return 1; }, [](DriverDevmode*, DWORD, LONG) -> LONG { return 1; }},
    // The eight output switches: accepted and without effect.
    {191, 198, [](DriverDevmode*, DWORD) -> LONG { return 0; }, [](DriverDevmode*, DWORD, LONG) -> LONG { return 1; }},
};
#undef G
#undef S
#undef NONE

// A linear search with inclusive bounds: keyword 174 lands in the row 172-175. Numbers in the
// gaps, such as 37 or 75, return null, which callers must test.
const NumericRow* FindNumeric(DWORD keyword) {
  for (const NumericRow& r : kNumeric)
    if (keyword >= r.first && keyword <= r.last) return &r;
  return nullptr;
}

// A getter of the length protocol: fills buffer (count characters; 0 asks for the length).
typedef LONG (*TextFn)(DriverDevmode* dm, LPWSTR buffer, LONG count);

struct StringRow {
  // A string keyword stands alone; unlike the other two tables this one has no runs.
  DWORD keyword;
  // The getters differ in what they count: the path getters leave out the terminator, while
  // CopyWhole includes it. LengthProtocol accepts both, so a caller must not assume that the
  // returned length has the terminator in it.
  TextFn get;
};

// Keywords without a row make DDIGetString answer FALSE. The network-name getter takes an unsigned
// count and therefore needs a wrapper; the cast loses nothing, because LengthProtocol passes on
// either 0 or a positive count.
const StringRow kStrings[] = {
    {DDI_CALLER_NAME, DDIGetCallerName},
    {DDI_DEVICE_NAME, DDIGetDeviceName},
    {DDI_PLUGIN_NAME, DDIGetPlugInName},
    {DDI_CFG_MODEL_NAME, DDIGetCfgModelName},
    {DDI_MODEL_NAME, DDIGetModelName},
    {DDI_JOB_NAME, DDIGetJobName},
    {DDI_DEVICE_PORT, DDIGetDevicePort},
    {DDI_UNC_NAME, [](DriverDevmode* dm, LPWSTR b, LONG n) -> LONG { return DDIGetUNCName(dm, b, DWORD(n)); }},
    {DDI_VERSION_STRING, FillVersionString},
    {DDI_PDD_VERSION, DDIGetPDDVersion},
    {DDI_PDD_NAME, DDIGetPDDName},
    {DDI_PDD_PATH, DDIGetPDDPath},
};

// A list keyword: the section that counts its options and holds their default, and the
// sections of their display and internal names.
struct ListRow {
  // An inclusive run: the colour-map and printer-dither keywords share one list for their four
  // object classes.
  DWORD first, last;
  // Kept apart from the name section because the mono dithers of keyword 110 are counted by their
  // ids, so options exist there even when display names do not.
  DWORD countSection;
  DWORD nameSection;
  // Source of DDIGetKeywordOptionString, and of the translation when the fallback is used.
  DWORD internalSection;
  bool fallback;  // a missing display name falls back to the internal name
};

// Each keyword here also has a row in the numeric table, but the two tables are searched
// independently, so a new list keyword has to be entered in both. Colour maps and colour spaces
// have no fallback, so a missing display name is reported as a failure for them.
const ListRow kLists[] = {
    {10, 10, SECT_PAPER_NAME, SECT_PAPER_NAME, SECT_PAPER_INTNAME, true},
    {17, 17, SECT_MEDIA_NAME, SECT_MEDIA_NAME, SECT_MEDIA_INTNAME, true},
    {18, 18, SECT_TRAY_NAME, SECT_TRAY_NAME, SECT_TRAY_INTNAME, true},
    {19, 19, SECT_DBIN_NAME, SECT_DBIN_NAME, SECT_DBIN_INTNAME, true},
    {20, 20, SECT_RES_NAME, SECT_RES_NAME, SECT_RES_INTNAME, true},
    {47, 47, SECT_DLMETHOD_NAME, SECT_DLMETHOD_NAME, SECT_DLMETHOD_INTNAME, true},
    {110, 110, SECT_MONODITHER_ID, SECT_MONODITHER_NAME, SECT_MONODITHER_INTNAME, true},
    {114, 114, SECT_FONTMAP_NAME, SECT_FONTMAP_NAME, SECT_FONTMAP_INTNAME, true},
    {172, 175, SECT_COLORMAP_NAME, SECT_COLORMAP_NAME, SECT_COLORMAP_INTNAME, false},
    {179, 182, SECT_PRNDITHER_NAME, SECT_PRNDITHER_NAME, SECT_PRNDITHER_INTNAME, true},
    {189, 189, SECT_COLORSPACE_NAME, SECT_COLORSPACE_NAME, SECT_COLORSPACE_INTNAME, false},
};

// Null means that the keyword has no option list, even if DDIGetDWord knows it as a plain number;
// keyword 21 is such a case.
const ListRow* FindList(DWORD keyword) {
  for (const ListRow& r : kLists)
    if (keyword >= r.first && keyword <= r.last) return &r;
  return nullptr;
}

// The string length protocol around one getter call. A given buffer must hold at least
// one character; the getter's answer goes to *length and must be positive and, when a
// buffer was given, within its size.
template <class Getter>
BOOL LengthProtocol(LPWSTR buffer, LONG* length, Getter get) {
  // The length is both input and output, so nothing can be answered without it, not even a size
  // query.
  if (!length) return FALSE;
  // Stays 0 when there is no buffer, which the getters take as a request for the length.
  LONG count = 0;
  if (buffer) {
    // Refused before the getter runs, so *length keeps the caller's value in this case.
    if (*length <= 0) return FALSE;
    count = *length;
  }
  // The capacity is read into count above before this result replaces it. The answer is stored on
  // failure too, so *length may then hold 0 or a negative number.
  LONG result = get(buffer, count);
  *length = result;
  // An answer larger than the buffer is a failure, but it stays in *length: with room for 8 and an
  // answer of 13 the caller gets FALSE and 13. Without a buffer any positive answer succeeds.
  if (result <= 0 || (buffer && result > count)) return FALSE;
  return TRUE;
}

}  // namespace

LONG DDIGetDWord(DriverDevmode* dm, DWORD keyword) {
  // The mark is checked before a row reads the private fields, so a devmode whose private part
  // does not carry it gets -1 for every keyword.
  if (!dm || dm->privateMark != DM_PRIVATE_MARK) return -1;
  const NumericRow* r = FindNumeric(keyword);
  // The value -1 is ambiguous: it stands for an unknown keyword, a keyword without a getter or a
  // failed getter, but a lightness of -1 is a regular setting as well.
  return r && r->get ? r->get(dm, keyword) : -1;
}

LONG DDISetDWord(DriverDevmode* dm, DWORD keyword, LONG value) {
  if (!dm) return 0;
  const NumericRow* r = FindNumeric(keyword);
  // An unknown or read-only keyword answers 0. Otherwise the answer is the setter's own: keywords
  // 73 and 74 return the value they stored, and a few setters answer -1 for a refused argument, so
  // nonzero does not by itself mean success.
  return r && r->set ? r->set(dm, keyword, value) : 0;
}

BOOL DDIGetString(DriverDevmode* dm, DWORD keyword, LPWSTR buffer, LONG* length) {
  if (!dm) return FALSE;
  for (const StringRow& r : kStrings) {
    if (r.keyword != keyword) continue;
    // The first match ends the search. The lambda captures by reference, which holds because
    // LengthProtocol calls it before returning.
    return LengthProtocol(buffer, length, [&](LPWSTR b, LONG n) { return r.get(dm, b, n); });
  }
  return FALSE;
}

// No string keyword can be written; the arguments are ignored and the call fails for each of them.
BOOL DDISetString(DriverDevmode*, DWORD, LPCWSTR, LONG) { return FALSE; }

LONG DDIGetKeywordNumOptions(DriverDevmode* dm, DWORD keyword) {
  const ListRow* r = FindList(keyword);
  // The temporary DevCfg only asks whether a configuration is present and is unlocked again before
  // the next statement. Since it does not load one, a devmode without a configuration answers -1
  // here instead of having the section reader bring one in.
  if (!r || !DevCfg(dm)) return -1;
  return SECTINFO_GetEntryCount(dm, r->countSection);
}

LONG DDIGetKeywordDefaultOption(DriverDevmode* dm, DWORD keyword) {
  const ListRow* r = FindList(keyword);
  if (!r || !DevCfg(dm)) return -1;
  // The default is kept with the section that counts the options, not with the names. For keyword
  // 110 that is the id section.
  return SECTINFO_GetDefaultEntry(dm, r->countSection);
}

BOOL DDIGetKeywordOptionString(DriverDevmode* dm, DWORD keyword, LONG option, LPWSTR buffer, LONG* length) {
  const ListRow* r = FindList(keyword);
  if (!r || !DevCfg(dm)) return FALSE;
  // Returns the internal name of the option and nothing else; an option without one fails even
  // when it has a display name.
  return LengthProtocol(buffer, length, [&](LPWSTR b, LONG n) {
    // The option number is the entry index within the section, the same numbering that the count
    // and the default use.
    return SECTINFO_GetString(dm, b, n, option, r->internalSection, 0);
  });
}

BOOL DDIGetKeywordOptionTranslation(DriverDevmode* dm, DWORD keyword, LONG option, LPWSTR buffer,
                                    LONG* length) {
  const ListRow* r = FindList(keyword);
  if (!r || !DevCfg(dm)) return FALSE;
  return LengthProtocol(buffer, length, [&](LPWSTR b, LONG n) {
    // The display name is tried first, with the same buffer and count as the fallback, so a size
    // query measures the very text that a later copy would deliver.
    LONG got = SECTINFO_GetString(dm, b, n, option, r->nameSection, 0);
    // Only an answer of 0 leads to the internal name; a negative answer is passed on to
    // LengthProtocol, which turns it into a failure. Where fallback is false the 0 stands and the
    // call fails.
    if (got == 0 && r->fallback) got = SECTINFO_GetString(dm, b, n, option, r->internalSection, 0);
    return got;
  });
}
