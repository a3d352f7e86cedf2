// Papers, trays, resolutions, media and output bins of the settings API, the custom
// paper and the configuration's version texts. A setter checks everything before it
// changes anything, so a refusal leaves the devmode as it was.
#include "ddi_internal.h"

using namespace ddi;

namespace {

constexpr LONG kUnitsPerInch = 720;
constexpr LONG kTenthsMmPerInch = 254;
constexpr WORD kCustomPaperId = 256;
constexpr LONG kEnglish = 9;

// 1/720 inch to 0.1 mm, as the public paper fields hold it.
SHORT ToTenthsMm(LONG v) {
  // Widened to 64 bits so that the product cannot overflow. A side of 6120 units, 8.5 inches,
  // gives 6120 * 254 / 720 = 2159, or 215.9 mm. The result is cut to what a SHORT holds.
  int64_t t = int64_t(v) * kTenthsMmPerInch / kUnitsPerInch;
  return SHORT(t < 0 ? 0 : t > 0x7FFF ? 0x7FFF : t);
}

// The custom size fields are 16-bit; a larger side keeps the largest they hold.
WORD ToCustomSide(LONG v) { return WORD(v < 0 ? 0 : v > 0xFFFF ? 0xFFFF : v); }

// The indexes are 16-bit and unsigned, so -1 for a null devmode cannot be mistaken for a stored
// one.
LONG CurrentIndex(const DriverDevmode* dm, WORD DriverDevmode::*field) { return dm ? LONG(dm->*field) : -1; }

// Lets callers pass null for each result they do not need.
void Put(LONG* out, LONG v) {
  if (out) *out = v;
}

// A side raised to the minimum or lowered to the maximum; a limit of 0 is none.
LONG ClampSide(LONG side, DWORD minimum, DWORD maximum) {
  // In 64 bits the signed side and the unsigned limits compare by value. Otherwise a negative side
  // would turn into a huge unsigned number and pass the minimum.
  int64_t v = side;
  if (minimum && v < int64_t(minimum))
    v = minimum;
  else if (maximum && v > int64_t(maximum))
    v = maximum;
  // The side is kept in 16 bits; nothing below one unit is a paper.
  return LONG(v < 1 ? 1 : v > 0xFFFF ? 0xFFFF : v);
}

}  // namespace

LONG DDICurrentPaperSize(DriverDevmode* dm) { return CurrentIndex(dm, &DriverDevmode::paperIndex); }
LONG DDICurrentPaperSource(DriverDevmode* dm) { return CurrentIndex(dm, &DriverDevmode::trayIndex); }
LONG DDICurrentResolution(DriverDevmode* dm) { return CurrentIndex(dm, &DriverDevmode::resIndex); }
LONG DDICurrentMediaType(DriverDevmode* dm) { return CurrentIndex(dm, &DriverDevmode::mediaIndex); }
LONG DDICurrentPaperDest(DriverDevmode* dm) { return CurrentIndex(dm, &DriverDevmode::binIndex); }

BOOL GetDefaultCustomSize(DriverDevmode* dm, LONG* width, LONG* length) {
  DevCfg c(dm);
  if (!c) return FALSE;
  LONG index = c.hdr().customPaperIndex;
  // An index of -1 means no custom paper in the configuration. That counts as success with a size
  // of 0 by 0, not as a failure.
  if (index == -1) {
    Put(width, 0);
    Put(length, 0);
    return TRUE;
  }
  return CfgPaperRecordSize(c.cfg(), index, width, length);
}

BOOL SetCustomSizeFields(DriverDevmode* dm) {
  if (!dm) return FALSE;
  LONG w = dm->customWidth, l = dm->customLength;
  // One missing side is enough to replace both: with a width of 6120 and a length of 0, the
  // default supplies the width as well. The devmode is written only after the lookup has
  // succeeded.
  if (!w || !l) {
    if (!GetDefaultCustomSize(dm, &w, &l)) return FALSE;
    dm->customWidth = ToCustomSide(w);
    dm->customLength = ToCustomSide(l);
  }
  // The private sides are in 1/720 inch and the public ones in 0.1 mm. The DM_ bits then tell
  // readers of the devmode to use the public sides.
  dm->dm.dmPaperWidth = ToTenthsMm(dm->customWidth);
  dm->dm.dmPaperLength = ToTenthsMm(dm->customLength);
  dm->dm.dmFields |= DM_PAPERWIDTH | DM_PAPERLENGTH;
  return TRUE;
}

LONG DDIGetPaperDimensions(DriverDevmode* dm, LONG index, LONG* width, LONG* length, LONG* imgWidth,
                           LONG* imgLength, LONG* left, LONG* top, LONG* feed) {
  DevCfg c(dm);
  if (!c) return 0;
  return CfgPaperDimensions(dm, c.cfg(), index, dm->dm.dmOrientation, width, length, imgWidth, imgLength, left, top,
                            feed);
}

// The paper ID decides the case: below 256 the ID alone names the size, 256 is the custom paper,
// and above it the paper is described by its sides and form name. The lookups come first and the
// writes last.
LONG DDISetPaperSize(DriverDevmode* dm, LONG index) {
  WORD id;
  if (!InRange(index, Count(dm, SECT_PAPER_ID)) || !WordAt(dm, SECT_PAPER_ID, index, &id)) return 0;
  LONG feed = 0, w = 0, l = 0;
  // A failed size lookup does not refuse the paper; it only leaves the feed at 0.
  if (!DDIGetPaperDimensions(dm, index, &w, &l, nullptr, nullptr, nullptr, nullptr, &feed)) feed = 0;
  // Zeroed first because the whole array is copied into the devmode later, which leaves no tail of
  // a longer earlier name.
  WCHAR form[CCHFORMNAME] = {};
  if (id > kCustomPaperId) DDIGetPaperSizeName(dm, form, CCHFORMNAME, index);
  if (id == kCustomPaperId) {
    // Established before anything changes: a failed lookup refuses the paper.
    if (!SetCustomSizeFields(dm)) return 0;
  } else if (id > kCustomPaperId) {
    dm->dm.dmPaperWidth = ToTenthsMm(w);
    dm->dm.dmPaperLength = ToTenthsMm(l);
    dm->dm.dmFields |= DM_PAPERWIDTH | DM_PAPERLENGTH;
    memcpy(dm->dm.dmFormName, form, sizeof form);
  } else {
    // Width and length bits left from an earlier custom paper or form would override the size that
    // the ID stands for.
    dm->dm.dmFields &= ~DWORD(DM_PAPERWIDTH | DM_PAPERLENGTH);
  }
  // The public ID and the private index describe the same paper and must change together.
  dm->dm.dmPaperSize = SHORT(id);
  dm->paperIndex = WORD(index);
  dm->paperFeed = WORD(feed);
  return 1;
}

LONG DDISetPaperSource(DriverDevmode* dm, LONG index) {
  WORD id;
  if (!InRange(index, Count(dm, SECT_TRAY_ID)) || !WordAt(dm, SECT_TRAY_ID, index, &id)) return 0;
  // The public field takes the tray's ID from the table, while trayIndex keeps its position there.
  dm->dm.dmDefaultSource = SHORT(id);
  dm->trayIndex = WORD(index);
  return 1;
}

LONG DDIGetResolutionValues(DriverDevmode* dm, LONG index, LONG* x, LONG* y) {
  DevCfg c(dm);
  if (!c) return 0;
  SectionView v(c.cfg(), SECT_RES_DPI);
  if (index < 0 || DWORD(index) >= v.count()) return 0;
  // A record is two LONGs, x then y. It is copied out with memcpy, so its address in the
  // configuration need not be aligned.
  const BYTE* e = v.Record(DWORD(index), 2 * sizeof(LONG));
  if (!e) return 0;
  LONG xy[2];
  memcpy(xy, e, sizeof xy);
  Put(x, xy[0]);
  Put(y, xy[1]);
  return 1;
}

LONG DDISetResIndex(DriverDevmode* dm, LONG index) {
  LONG x, y;
  // x and y are set only on success, so nothing may use them before this test.
  if (!DDIGetResolutionValues(dm, index, &x, &y)) return 0;
  dm->resIndex = WORD(index);
  // The horizontal value goes into dmPrintQuality: a record of 600 and 1200 stores 600 there and
  // 1200 in dmYResolution.
  dm->dm.dmPrintQuality = SHORT(x);
  dm->dm.dmYResolution = SHORT(y);
  return 1;
}

// Needs a usable configuration but does not compare the value with a table, so the caller answers
// for the index. Only the private index changes, not the public media field.
LONG DDISetMediaType(DriverDevmode* dm, LONG value) {
  if (!DevCfg(dm)) return 0;
  dm->mediaIndex = WORD(value);
  return 1;
}

LONG DDISetPaperDest(DriverDevmode* dm, LONG value) {
  if (!DevCfg(dm)) return 0;
  dm->binIndex = WORD(value);
  return 1;
}

// The width and length limits are in the units of the custom sides, since DDISetCustomPageSize
// compares them directly. A minimum or maximum of 0 means no limit.
LONG DDIGetCustomPageLimits(DriverDevmode* dm, LONG* minWidth, LONG* minLength, LONG* maxWidth,
                            LONG* maxLength, LONG* defWidth, LONG* defLength, LONG* left, LONG* top,
                            LONG* right, LONG* bottom) {
  DevCfg c(dm);
  if (!c) return 0;
  const CfgHeader& h = c.hdr();
  Put(minWidth, LONG(h.customMinWidth));
  Put(minLength, LONG(h.customMinLength));
  Put(maxWidth, LONG(h.customMaxWidth));
  Put(maxLength, LONG(h.customMaxLength));
  Put(defWidth, LONG(h.customDefWidth));
  Put(defLength, LONG(h.customDefLength));
  Put(left, LONG(h.customLeftMargin));
  Put(top, LONG(h.customTopMargin));
  Put(right, LONG(h.customRightMargin));
  Put(bottom, LONG(h.customBottomMargin));
  return 1;
}

LONG DDIGetCustomPageSize(DriverDevmode* dm, LONG* width, LONG* length) {
  if (!dm) return 0;
  Put(width, dm->customWidth);
  Put(length, dm->customLength);
  return 1;
}

LONG DDISetCustomPageSize(DriverDevmode* dm, LONG width, LONG length) {
  DevCfg c(dm);
  if (!c) return 0;
  const CfgHeader& h = c.hdr();
  // A side of 0 means leave it as it is. A negative one is not 0 and is raised: with a minimum of
  // 2160, both -5 and 500 become 2160, which is 762 in the public field. The dmFields bits are set
  // when the custom paper is selected, through SetCustomSizeFields.
  if (width) {
    dm->customWidth = WORD(ClampSide(width, h.customMinWidth, h.customMaxWidth));
    dm->dm.dmPaperWidth = ToTenthsMm(dm->customWidth);
  }
  if (length) {
    dm->customLength = WORD(ClampSide(length, h.customMinLength, h.customMaxLength));
    dm->dm.dmPaperLength = ToTenthsMm(dm->customLength);
  }
  return 1;
}

LONG DDIGetCustomPaperIdx(DriverDevmode* dm) {
  DevCfg c(dm);
  // The result is -1 both without a configuration and when the configuration has no custom paper.
  return c ? c.hdr().customPaperIndex : -1;
}

LONG DDIGetPDDVersion(DriverDevmode* dm, LPWSTR buffer, LONG count) {
  if (count < 0) return 0;
  return SECTINFO_GetStringA2W(dm, buffer, count, 0, SECT_FILEVERSION, 0);
}

LONG DDIGetLangVersion(DriverDevmode* dm) {
  DevCfg c(dm);
  return c ? c.hdr().languageId : kEnglish;
}

LONG DDIGetMeasUnits(DriverDevmode* dm) {
  DevCfg c(dm);
  // Without a configuration the answer is 0, the same as for English units.
  return c && (c.hdr().flags & CFG_NOT_ENGLISH) ? 1 : 0;
}

LONG DDIGetPaperDestStacking(DriverDevmode* dm, LONG) {
  WORD flags = 0;
  // Looks at the bin now selected in the devmode; the second parameter is ignored. Bit 0 of the
  // flags is the answer, and a failed lookup gives 0.
  return dm && WordAt(dm, SECT_DBIN_FLAGS, dm->binIndex, &flags) ? flags & 0x1 : 0;
}

LONG DDIGetPaperDestStapleDir(DriverDevmode* dm, LONG) {
  WORD flags = 0;
  // Bit 1 of the same flags word: 0x2 gives 1 and 0x1 gives 0.
  return dm && WordAt(dm, SECT_DBIN_FLAGS, dm->binIndex, &flags) ? (flags >> 1) & 0x1 : 0;
}

LONG DDIGetFirstSheetSource(DriverDevmode* dm) { return dm ? LONG(dm->firstSheetSource) : -1; }

LONG DDISetFirstSheetSource(DriverDevmode* dm, LONG tray) {
  // The range check stands before the only write and also has to refuse a null devmode. The value
  // kept is a tray position, not an ID.
  if (!InRange(tray, Count(dm, SECT_TRAY_NAME))) return 0;
  dm->firstSheetSource = WORD(tray);
  return 1;
}
