// The working devmode: the printer's stored defaults with an application's choices
// merged in. An application's devmode is only ever read: a devmode of this driver is
// merged from a private copy whose run-time slots are cleared, any other devmode is
// first rebuilt from the public fields it carries. Private values pass the settings
// API's setters on the way in, so a value the printer cannot take keeps the default.
#include <uiconfig/devmode.h>

#include <settings/ddi.h>
#include <settings/devinfo.h>
#include <uiconfig/cfgquery.h>

#include <cstring>
#include <string>
#include <vector>

#include "devmode_private.h"

namespace {

using namespace devmode;

// dmFields bits of the public fields merged only from a devmode of the current version.
constexpr DWORD FLD_LOGPIXELS = 0x20000;
constexpr DWORD FLD_BITSPERPEL = 0x40000;
constexpr DWORD FLD_PELSWIDTH = 0x80000;
constexpr DWORD FLD_PELSHEIGHT = 0x100000;
constexpr DWORD FLD_NUP = 0x200000;
constexpr DWORD FLD_DISPLAYFREQUENCY = 0x400000;
constexpr DWORD FLD_ICMMETHOD = 0x800000;
constexpr DWORD FLD_ICMINTENT = 0x1000000;
constexpr LONG kCustomTolerance = 10;  // 1/720 inch

// Copies a 32-character form name field, zero-terminated when shorter.
void CopyFormName(WCHAR* to, const WCHAR* from) { PutField32(to, from, FieldLen(from, CCHFORMNAME)); }

// The configuration's paper ids, tray ids and resolution pairs.
std::vector<WORD> PaperIds(DriverDevmode* dm) {
  std::vector<WORD> ids(GetPaperList(dm, nullptr, nullptr, nullptr, nullptr));
  if (!ids.empty()) GetPaperList(dm, ids.data(), nullptr, nullptr, nullptr);
  return ids;
}

std::vector<WORD> TrayIds(DriverDevmode* dm) {
  std::vector<WORD> ids(GetBinList(dm, nullptr, nullptr, nullptr));
  if (!ids.empty()) GetBinList(dm, ids.data(), nullptr, nullptr);
  return ids;
}

std::vector<LONG> ResPairs(DriverDevmode* dm) {
  std::vector<LONG> pairs(2 * size_t(GetResList(dm, nullptr, nullptr, 0, nullptr)));
  if (!pairs.empty()) GetResList(dm, pairs.data(), nullptr, 0, nullptr);
  return pairs;
}

LONG IndexOf(const std::vector<WORD>& ids, SHORT id) {
  for (size_t i = 0; i < ids.size(); ++i)
    if (ids[i] == WORD(id)) return LONG(i);
  return -1;
}

// A custom side as the configuration allows it: a value of 0 or less keeps the current
// one, and the rest lies within the limits (a limit of 0 is none) and 16 bits.
WORD ClampCustom(LONG value, LONG minimum, LONG maximum, WORD current) {
  if (value <= 0) return current;
  if (minimum > 0 && value < minimum)
    value = minimum;
  else if (maximum > 0 && value > maximum)
    value = maximum;
  return value > 0xFFFF ? 0xFFFF : WORD(value);
}

struct CustomLimits {
  LONG minWidth = 0, minLength = 0, maxWidth = 0, maxLength = 0;
};

CustomLimits LimitsOf(DriverDevmode* dm) {
  CustomLimits l;
  GetCustPaperLimits(dm, &l.minWidth, &l.minLength, &l.maxWidth, &l.maxLength, nullptr, nullptr);
  return l;
}

// One side of the custom paper from its public field (0.1 mm): the source's own custom
// value when the field agrees with it, else the field's value, within the limits. The
// public field follows a value the limits changed.
void MergeCustomSide(SHORT sourceTenths, WORD sourceCustom, LONG minimum, LONG maximum, WORD* custom,
                     SHORT* tenths) {
  *tenths = sourceTenths;
  const LONG fromField = FromTenthsMm(sourceTenths);
  const LONG wanted = RoughlyEqual(sourceCustom, fromField, kCustomTolerance) ? sourceCustom : fromField;
  *custom = ClampCustom(wanted, minimum, maximum, *custom);
  if (*custom != wanted) *tenths = static_cast<SHORT>(ToTenthsMm(*custom));
}

// Private values of the source through the setters; a refused one keeps the target's.
void MergePrivateSettings(DriverDevmode* t, const DriverDevmode* s) {
  DDISetFontMapping(t, s->fontMapping);
  DDISetPagesPerSheet(t, s->nup & NUP_PAGES_MASK);
  DDISetPageBorder(t, s->nup & NUP_BORDER);
  t->dmFlags = s->dmFlags;
  memcpy(t->nupMargins, s->nupMargins, sizeof t->nupMargins);
  t->outputPaperSize = s->outputPaperSize;
  t->zoomPercent = s->zoomPercent;
  // The booklet word's high byte goes with a mode the setter took.
  if (DDISetBookletMode(t, s->bookletMode & 0xFF) == 1)
    t->bookletMode = WORD((t->bookletMode & 0x00FF) | (s->bookletMode & 0xFF00));
  const WORD front = s->frontCover, back = s->backCover;
  DDISetFrontCover(t, (front & COVER_ON) ? 1 : 0);
  DDISetFrontCoverSource(t, front & COVER_TRAY_MASK);
  DDISetFrontCoverPrinting(t, (front >> 8) & ~(COVER_ON >> 8) & 0xFF);
  DDISetBackCover(t, (back & COVER_ON) ? 1 : 0);
  DDISetBackCoverSource(t, back & COVER_TRAY_MASK);
  DDISetBackCoverPrinting(t, (back >> 8) & ~(COVER_ON >> 8) & 0xFF);
  // Bit 0x10 is the renderer's mark for one document, not a method.
  DDISetTTDownloadMethod(t, s->ttDownloadMethod & 0x0F);
  t->outputFlags = s->outputFlags;
  t->watermark = s->watermark;
  t->watermarkFirstOnly = s->watermarkFirstOnly;
  t->oemSession = s->oemSession;
  t->winVersionCode = s->winVersionCode;
  t->paperSourceControl = s->paperSourceControl;
  DDISetFirstSheetSource(t, s->firstSheetSource <= 0x7FFFFFFF ? LONG(s->firstSheetSource) : -1);
  // The bin setter stores any value; an index must still name one of the bins.
  const LONG bins = DDIGetPaperDestCount(t);
  if (bins > 0 ? s->binIndex < bins : s->binIndex == 0) DDISetPaperDest(t, s->binIndex);
  t->commitCount = s->commitCount;
}

}  // namespace

BOOL RoughlyEqual(LONG a, LONG b, LONG tolerance) {
  const int64_t d = int64_t(a) - int64_t(b);
  return (d < 0 ? -d : d) <= tolerance;
}

BOOL ENV_ValidDeviceName(const DriverDevmode* dm, LPCWSTR printerName) {
  if (!dm || !printerName) return FALSE;
  const size_t n = wcslen16(printerName);
  const std::u16string own = PrinterNameOf(dm);
  if (n == own.size() && wcsnicmp16(printerName, own.c_str(), n) == 0) return TRUE;
  const size_t m = FieldLen(dm->modelName, DM_MODEL_NAME_CHARS);
  if (n != m) return FALSE;
  for (size_t i = 0; i < n; ++i)
    if (printerName[i] != WCHAR(static_cast<unsigned char>(dm->modelName[i]))) return FALSE;
  return TRUE;
}

void MergePaperSizeFields(DriverDevmode* target, const DriverDevmode* source, DWORD fields) {
  if (!target || !source) return;
  DEVMODEW& t = target->dm;
  const DEVMODEW& s = source->dm;
  const CustomLimits lim = LimitsOf(target);
  if (fields & DM_PAPERSIZE) {
    // A paper the configuration lacks keeps the default paper.
    const LONG index = IndexOf(PaperIds(target), s.dmPaperSize);
    if (index >= 0) {
      t.dmPaperSize = s.dmPaperSize;
      target->paperIndex = WORD(index);
      target->paperFeed = WORD(GetFeed(target, DWORD(index)));
      target->customWidth = ClampCustom(source->customWidth, lim.minWidth, lim.maxWidth, target->customWidth);
      target->customLength = ClampCustom(source->customLength, lim.minLength, lim.maxLength, target->customLength);
      if (IsCustomPaperID(WORD(t.dmPaperSize))) {
        t.dmPaperWidth = static_cast<SHORT>(ToTenthsMm(target->customWidth));
        t.dmPaperLength = static_cast<SHORT>(ToTenthsMm(target->customLength));
      }
    }
  }
  const bool custom = IsCustomPaperID(WORD(t.dmPaperSize));
  if (fields & DM_PAPERLENGTH) {
    t.dmPaperLength = s.dmPaperLength;
    if (custom)
      MergeCustomSide(s.dmPaperLength, source->customLength, lim.minLength, lim.maxLength, &target->customLength,
                      &t.dmPaperLength);
  }
  if (fields & DM_PAPERWIDTH) {
    t.dmPaperWidth = s.dmPaperWidth;
    if (custom)
      MergeCustomSide(s.dmPaperWidth, source->customWidth, lim.minWidth, lim.maxWidth, &target->customWidth,
                      &t.dmPaperWidth);
  }
}

void MergeEnvironment(DriverDevmode* target, const DriverDevmode* source) {
  if (!target || !source) return;
  // The configuration every setter below checks against is the target's own.
  RetrieveDeviceInfo(target, 0);
  DEVMODEW& t = target->dm;
  const DEVMODEW& s = source->dm;
  const DWORD f = s.dmFields;
  if (f & DM_ORIENTATION) {
    if (s.dmOrientation == DMORIENT_PORTRAIT || s.dmOrientation == DMORIENT_LANDSCAPE) t.dmOrientation = s.dmOrientation;
    target->orientVariant = source->orientVariant;
  }
  if (f & DM_COPIES) t.dmCopies = s.dmCopies < 1 ? 1 : s.dmCopies;
  if (f & (DM_PRINTQUALITY | DM_YRESOLUTION)) {
    if (s.dmYResolution) DDISetResIndex(target, source->resIndex);
    SetCurrentResolution(target);
  }
  if (f & DM_TTOPTION) t.dmTTOption = s.dmTTOption;
  if ((f & t.dmFields & DM_DUPLEX) && s.dmDuplex >= 1 && s.dmDuplex <= 3) t.dmDuplex = s.dmDuplex;
  if ((f & t.dmFields & DM_COLLATE) && (s.dmCollate == 0 || s.dmCollate == 1)) t.dmCollate = s.dmCollate;
  MergePaperSizeFields(target, source, f);
  if (f & t.dmFields & DM_DEFAULTSOURCE) DDISetPaperSource(target, source->trayIndex);
  if (f & DM_COLOR) t.dmColor = s.dmColor;
  if (s.dmSpecVersion == DM_SPEC_VERSION_CURRENT) {
    if (f & DM_FORMNAME) CopyFormName(t.dmFormName, s.dmFormName);
    if (f & FLD_LOGPIXELS) t.dmLogPixels = s.dmLogPixels;
    if (f & FLD_BITSPERPEL) t.dmBitsPerPel = s.dmBitsPerPel;
    if (f & FLD_PELSWIDTH) t.dmPelsWidth = s.dmPelsWidth;
    if (f & FLD_PELSHEIGHT) t.dmPelsHeight = s.dmPelsHeight;
    if (f & FLD_NUP) t.dmDisplayFlags = s.dmDisplayFlags;
    if (f & FLD_DISPLAYFREQUENCY) t.dmDisplayFrequency = s.dmDisplayFrequency;
    if (f & FLD_ICMMETHOD) t.dmICMMethod = s.dmICMMethod;
    if (f & FLD_ICMINTENT) t.dmICMIntent = s.dmICMIntent;
    if (f & DM_MEDIATYPE) t.dmMediaType = s.dmMediaType;
    if (f & DM_DITHERTYPE) t.dmDitherType = s.dmDitherType;
  }
  // Another private layout: its public fields are all that can be read.
  if (source->privateVersion != DM_PRIVATE_VERSION) return;

  target->privateVersion = source->privateVersion;
  target->hookValue = source->hookValue;
  if (source->halftoneSwitch) {
    target->emulation = EMU_PCL5E;
    target->halftoneSwitch = source->halftoneSwitch;
  } else {
    target->halftoneSwitch = 0;
    target->emulation = source->emulation;
  }
  MergeColorCorrection(target, source);
  DM_SetCustDataSlot(target);
  if (BYTE* to = DM_CustomData(target)) {
    const DWORD have = DM_Total(&s) > DM_PRIVATE_MARK ? DM_Total(&s) - DM_PRIVATE_MARK : 0;
    const DWORD room = DM_Total(&t) - DM_PRIVATE_MARK;
    if (have) memcpy(to, reinterpret_cast<const BYTE*>(source) + DM_PRIVATE_MARK, have < room ? have : room);
  }
  MergePrivateSettings(target, source);

  const std::u16string name = PrinterNameOf(source);
  ENV_FreeLongPrinterName(target);
  ENV_AttachLongPrinterName(target, name.c_str());
}

DriverDevmode* ENV_CreateInputDM(const DEVMODEW* source, HANDLE printer, LPCWSTR printerName, DWORD loadArg) {
  if (!source || source->dmSize < DM_FIXED_HEADER) return nullptr;
  DriverDevmode* r = ENV_GetPrinterDefaults(printer, loadArg, printerName);
  if (!r) return nullptr;
  if (!ENV_ValidDeviceName(r, printerName)) {
    ENV_FreeDevmode(r);
    return nullptr;
  }
  DEVMODEW& d = r->dm;
  const DWORD f = source->dmFields;
  // A field is taken when the source says so and its public part really holds it.
  auto has = [&](DWORD bit, size_t offset, size_t width) {
    return (f & bit) && DM_Carries(source, offset, width);
  };
  d.dmFields = f;
  if (has(DM_ORIENTATION, DM_FIELD(dmOrientation))) d.dmOrientation = source->dmOrientation;
  if (has(DM_COPIES, DM_FIELD(dmCopies))) d.dmCopies = source->dmCopies;
  if (has(DM_SCALE, DM_FIELD(dmScale))) d.dmScale = source->dmScale;
  if (has(DM_PAPERSIZE, DM_FIELD(dmPaperSize))) {
    const LONG i = IndexOf(PaperIds(r), source->dmPaperSize);
    if (i >= 0) {
      d.dmPaperSize = source->dmPaperSize;
      r->paperFeed = WORD(GetFeed(r, DWORD(i)));
    }
  }
  if (has(DM_DEFAULTSOURCE, DM_FIELD(dmDefaultSource))) {
    const LONG i = IndexOf(TrayIds(r), source->dmDefaultSource);
    if (i >= 0) {
      d.dmDefaultSource = source->dmDefaultSource;
      r->trayIndex = WORD(i);
    }
  }
  if ((f & (DM_PRINTQUALITY | DM_YRESOLUTION)) && DM_Carries(source, DM_FIELD(dmYResolution)) &&
      source->dmPrintQuality > 0) {
    const std::vector<LONG> pairs = ResPairs(r);
    for (size_t i = 0; i + 1 < pairs.size(); i += 2)
      if (pairs[i] == source->dmPrintQuality && pairs[i + 1] == source->dmYResolution) {
        d.dmPrintQuality = source->dmPrintQuality;
        d.dmYResolution = source->dmYResolution;
        break;
      }
  }
  if (has(DM_DUPLEX, DM_FIELD(dmDuplex)) && d.dmDuplex) d.dmDuplex = source->dmDuplex ? source->dmDuplex : 1;
  if (DM_Carries(source, DM_FIELD(dmPaperWidth)) && d.dmPaperSize == source->dmPaperSize) {
    d.dmPaperLength = source->dmPaperLength;
    d.dmPaperWidth = source->dmPaperWidth;
  }
  if (has(DM_COLOR, DM_FIELD(dmColor))) d.dmColor = source->dmColor;
  if (has(DM_TTOPTION, DM_FIELD(dmTTOption))) d.dmTTOption = source->dmTTOption;
  if (has(DM_FORMNAME, DM_FIELD(dmFormName))) CopyFormName(d.dmFormName, source->dmFormName);
  if (CheckDevmodeVersion(source) == DM_SPEC_VERSION_CURRENT) {
    if (has(DM_COLLATE, DM_FIELD(dmCollate))) d.dmCollate = source->dmCollate;
    auto both = [](DWORD* to, DWORD from) {
      if (*to && from) *to = from;
    };
    if (has(FLD_ICMMETHOD, DM_FIELD(dmICMMethod))) both(&d.dmICMMethod, source->dmICMMethod);
    if (has(FLD_ICMINTENT, DM_FIELD(dmICMIntent))) both(&d.dmICMIntent, source->dmICMIntent);
    if (has(DM_MEDIATYPE, DM_FIELD(dmMediaType))) both(&d.dmMediaType, source->dmMediaType);
    if (has(DM_DITHERTYPE, DM_FIELD(dmDitherType))) both(&d.dmDitherType, source->dmDitherType);
  }
  return r;
}

DriverDevmode* GetDM(HANDLE printer, const DEVMODEW* appDevmode, LPCWSTR printerName) {
  DriverDevmode* defaults = ENV_GetPrinterDefaults(printer, 0, printerName);
  if (!defaults) return nullptr;
  DM_SetCustDataSlot(defaults);
  if (!appDevmode) return defaults;
  const DWORD total = DM_Total(&defaults->dm);
  const auto* own = reinterpret_cast<const DriverDevmode*>(appDevmode);
  DriverDevmode* source = nullptr;
  if (ENV_ValidDevmode(own, defaults->modelName, total)) {
    // A private copy: the caller's block is not ours to change, and none of its
    // references is followed here.
    source = ENV_AllocDevmode(total);
    if (source) {
      memcpy(source, own, total);
      ClearReferences(source);
      source->halftoneSwitch = own->halftoneSwitch;  // a setting, not a reference
      if (!ENV_AttachLongPrinterName(source, printerName)) {
        ENV_FreeDevmode(source);
        source = nullptr;
      }
    }
  } else {
    source = ENV_CreateInputDM(appDevmode, printer, printerName, 0);
  }
  if (!source) {
    ENV_FreeDevmode(defaults);
    return nullptr;
  }
  DM_SetCustDataSlot(source);
  MergeEnvironment(defaults, source);
  ENV_FreeDevmode(source);
  return defaults;
}
