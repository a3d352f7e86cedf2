// A new default devmode for a printer, built from its compiled configuration and the
// plug-in's custom data. The per-field rules run in a fixed order: later ones read what
// earlier ones set (the font mapping reads the emulation, the halftone pattern the
// resolution, the colour defaults the dithering flag).
#include <uiconfig/devmode.h>
#include <uiconfig/xfer_curve.h>

#include <settings/devinfo.h>
#include <settings/drvlib.h>
#include <settings/oembind.h>
#include <uiconfig/cfgquery.h>

#include <cstring>
#include <iterator>
#include <string>

#include "devmode_private.h"

namespace {

using namespace devmode;

// Builds the default devmode of one printer. ENV_MakePrinterDefaults looks up the printer's name,
// sizes and allocates the block and passes it to ENV_MakeRegDefaults, which writes the public
// header, loads the configuration, runs the field rules, lets the plug-in fill its data and ends
// with colour correction and transfer tables. Several rules take their own lock on the
// configuration and simply leave their fields alone when it fails. The writer of the transfer
// tables is shared state that ENV_SetXferWriter can replace.
constexpr DWORD kDefaultFields = DM_ORIENTATION | DM_COPIES | DM_COLOR | DM_TTOPTION;
constexpr DWORD kDefaultFontCacheSize = 1000;
constexpr BYTE kDefaultNup = 1 | NUP_BORDER;  // one page per sheet, border on
constexpr BYTE kVersionMajor = 2, kVersionMinor = 2;
constexpr WORD kVersionBuild = 784;
constexpr SHORT kTTOptionDownload = 2;

BOOL WriteTransferTables(DriverDevmode* dm) { return UpdateXferArrays(dm); }

// Never null, because ENV_SetXferWriter puts the built-in writer back when given null;
// ENV_MakeRegDefaults relies on that and calls it unchecked.
PFN_XferWriter g_xferWriter = WriteTransferTables;

// Saturates instead of wrapping: 70000 becomes 65535, where a bare cast would give 4464, and
// negative values become 0.
WORD Clamp16(LONG v) { return v < 0 ? 0 : v > 0xFFFF ? 0xFFFF : WORD(v); }

// The decimal number at the start of a text (digits only), saturated.
DWORD LeadingDecimal(const char* s) {
  // The sum is 64 bits wide so that one more digit cannot wrap before the range check. "64abc"
  // gives 64, and a text without a leading digit gives 0.
  ULONGLONG v = 0;
  for (; *s >= '0' && *s <= '9'; ++s) {
    v = v * 10 + ULONGLONG(*s - '0');
    if (v > 0xFFFFFFFFull) return 0xFFFFFFFFu;
  }
  return DWORD(v);
}

// DMFlags bits that follow a CfgFlags bit of the configuration.
struct FlagRule {
  DWORD cfg, dm;
};
// DefaultDMFlags walks this table and only sets bits, never clears them, so a further one-to-one
// flag needs just another row.
constexpr FlagRule kDMFlagRules[] = {
    {CFG_LOCK_BOOKLET, DMF_LOCK_BOOKLET},
    {CFG_LOCK_ZOOM, DMF_LOCK_ZOOM},
    {CFG_LOCK_FIT, DMF_LOCK_FIT},
    {CFG_LOCK_BINDING, DMF_LOCK_BINDING},
    {CFG_LOCK_NUP, DMF_LOCK_NUP},
    {CFG_APPLY_IN_APPS, DMF_APPLY_IN_APPS},
    {CFG_APPLY_IN_PRINTERS, DMF_APPLY_IN_PRINTERS},
    {CFG_PRINTER_DITHER_DEFAULT, DMF_PRINTER_DITHER},
    {CFG_SCALING, DMF_SCALING},
    {CFG_TRANSLATION, DMF_TRANSLATION},
    {CFG_FILL_TRAPS, DMF_FILL_TRAPS},
    {CFG_RASTER_ROTATION, DMF_RASTER_ROTATION},
    {CFG_STROKE_TRAPS, DMF_STROKE_TRAPS},
    {CFG_LOAD_BALANCING, DMF_LOAD_BALANCE},
};

// Both custom-data size calls of the plug-in, as one 64-bit sum.
ULONGLONG CustomDataSize(LPCWSTR printerName, HANDLE printer) {
  // The cast makes the addition 64-bit; added as 32-bit values, two large sizes could wrap to a
  // small sum and pass the limit checks.
  return ULONGLONG(OEMGetCustDataSize(printerName)) + OEMGetCustDataSizeEx(printerName, printer);
}

}  // namespace

// ---- per-field rules ----

void SetCurrentResolution(DriverDevmode* dm) {
  CfgLock lock(dm);
  if (!lock) return;
  SectionView dpi(lock.cfg(), SECT_RES_DPI);
  // An index past the list or an entry too short for both LONGs leaves the two resolution fields
  // as they were.
  const BYTE* e = dm->resIndex < dpi.count() && dpi.entrySize() >= kDpiEntrySize ? dpi.Entry(dm->resIndex) : nullptr;
  if (!e) return;
  dm->dm.dmPrintQuality = static_cast<SHORT>(ReadLong(e));
  dm->dm.dmYResolution = static_cast<SHORT>(ReadLong(e + sizeof(LONG)));
}

void DefaultResolution(DriverDevmode* dm) {
  {
    // The inner scope ends this lock before SetCurrentResolution takes its own.
    CfgLock lock(dm);
    if (!lock) return;
    SectionView dpi(lock.cfg(), SECT_RES_DPI);
    dm->resIndex = static_cast<WORD>(DefaultIndex(lock.cfg(), SECT_RES_DPI, dpi.count()));
  }
  SetCurrentResolution(dm);
  dm->dm.dmFields |= DM_YRESOLUTION;
}

void DefaultPaperTray(DriverDevmode* dm) {
  CfgLock lock(dm);
  if (!lock) return;
  SectionView ids(lock.cfg(), SECT_TRAY_ID);
  // The id section carries no default of its own: the group's mark is on its names.
  const DWORD i = DefaultIndex(lock.cfg(), SECT_TRAY_NAME, ids.count());
  // trayIndex is a position in the tray list, while dmDefaultSource holds the id found there; the
  // two are not interchangeable.
  dm->trayIndex = static_cast<WORD>(i);
  dm->dm.dmDefaultSource = static_cast<SHORT>(WordAt(ids, i));
  dm->dm.dmFields |= DM_DEFAULTSOURCE;
}

void DefaultPaperSize(DriverDevmode* dm) {
  WORD id;
  {
    CfgLock lock(dm);
    if (!lock) return;
    SectionView ids(lock.cfg(), SECT_PAPER_ID), names(lock.cfg(), SECT_PAPER_NAME);
    const DWORD i = DefaultIndex(lock.cfg(), SECT_PAPER_NAME, ids.count());
    id = WordAt(ids, i);
    dm->paperIndex = static_cast<WORD>(i);
    dm->dm.dmPaperSize = static_cast<SHORT>(id);
    const std::u16string name = SlotText(names, i);
    PutField32(dm->dm.dmFormName, name.data(), name.size());
  }
  // The zeros matter: GetCustPaperLimits leaves its outputs untouched when its lock fails.
  LONG width = 0, length = 0;
  GetCustPaperLimits(dm, nullptr, nullptr, nullptr, nullptr, &width, &length);
  dm->customWidth = Clamp16(width);
  dm->customLength = Clamp16(length);
  // The public width and length are filled only for a custom paper, in the tenths of a millimetre
  // that DEVMODE uses; for other papers dmPaperSize alone tells the size.
  if (IsCustomPaperID(id)) {
    dm->dm.dmPaperWidth = static_cast<SHORT>(ToTenthsMm(dm->customWidth));
    dm->dm.dmPaperLength = static_cast<SHORT>(ToTenthsMm(dm->customLength));
  }
  dm->dm.dmFields |= DM_PAPERSIZE | DM_FORMNAME;
}

void DefaultEmulation(DriverDevmode* dm) { dm->emulation = GetDefaultEmulation(dm); }

void DefaultDuplex(DriverDevmode* dm) {
  if (GetDuplexSupport(dm)) {
    // 1 is DMDUP_SIMPLEX: duplex support makes the field valid but leaves printing single-sided.
    dm->dm.dmDuplex = 1;
    dm->dm.dmFields |= DM_DUPLEX;
  } else {
    dm->dm.dmDuplex = 0;
    dm->dm.dmFields &= ~DWORD(DM_DUPLEX);
  }
}

void DefaultCollate(DriverDevmode* dm) {
  dm->dm.dmCollate = 0;
  if (GetCollateSupport(dm)) {
    // 1 is DMCOLLATE_TRUE, so unlike duplex, support alone turns collating on.
    dm->dm.dmCollate = 1;
    dm->dm.dmFields |= DM_COLLATE;
  }
}

void DefaultOutputFlags(DriverDevmode* dm) {
  if (GetDefaultTextClip(dm)) dm->outputFlags |= OUTF_TEXT_CLIPPING;
  if (GetLandscapeReversal(dm)) dm->outputFlags |= OUTF_LANDSCAPE_REVERSAL;
}

void DefaultFontSize(DriverDevmode* dm) { dm->defaultFontSize = GetDefaultFontSize(dm); }

void DefaultEnvironmentVars(DriverDevmode* dm) {
  // The constant stands only when the model has no FontCacheSize entry; an entry without leading
  // digits sets 0.
  dm->fontCacheSize = kDefaultFontCacheSize;
  if (char* v = GetEnvironmentEntry(dm, "FontCacheSize")) {
    dm->fontCacheSize = LeadingDecimal(v);
    FreeEnvironmentEntry(dm, v);
  }
}

void DefaultDMFlags(DriverDevmode* dm) {
  CfgLock lock(dm);
  if (!lock) return;
  const DWORD cfg = lock.cfg()->hdr.flags;
  for (const FlagRule& r : kDMFlagRules)
    if (cfg & r.cfg) dm->dmFlags |= r.dm;
}

void DefaultFontOptions(DriverDevmode* dm) {
  // Without a mapping section this reads dm->emulation, so DefaultEmulation has to run earlier.
  dm->fontMapping = GetDefaultFontMapping(dm);
  if (GetHideROMFontFlag(dm)) dm->dmFlags |= DMF_HIDE_ROM_FONTS;
}

DWORD PickDefaultHTPatSize(LONG xdpi, LONG ydpi, BOOL reduce) {
  static const struct {
    LONG minDpi;
    DWORD code;
  } kSteps[] = {{2400, 15}, {1800, 13}, {1200, 11}, {900, 9}, {400, 7}, {180, 5}};
  // The coarser axis decides. For 1200 by 600, m is 600, the first step it reaches is 400 and the
  // code is 7, or 5 with reduce. The steps must stay in descending order, since the first hit
  // wins; below 180 the code is 3.
  const LONG m = xdpi < ydpi ? xdpi : ydpi;
  DWORD code = 3;
  for (const auto& s : kSteps)
    if (m >= s.minDpi) {
      code = s.code;
      break;
    }
  return reduce ? code - 2 : code;
}

PFN_XferWriter ENV_SetXferWriter(PFN_XferWriter writer) {
  // The previous writer is returned so that a caller can put it back later.
  PFN_XferWriter old = g_xferWriter;
  g_xferWriter = writer ? writer : WriteTransferTables;
  return old;
}

// ---- the whole devmode ----

BOOL ENV_MakeRegDefaults(HANDLE printer, DriverDevmode* dm, DWORD size, LPCWSTR printerName) {
  if (!dm || !printerName || !*printerName || size < DM_PRIVATE_MARK || size > DM_MAX_TOTAL) return FALSE;
  // Handles already in dm are overwritten, not released, so pass a block that owns no long name.
  memset(dm, 0, DM_PRIVATE_MARK);
  dm->privateMark = DM_PRIVATE_MARK;
  dm->hPrinter = printer;
  PutField32(dm->dm.dmDeviceName, printerName, wcslen16(printerName));
  // From here on dm may own a name block. The later FALSE returns do not release it; that is left
  // to the caller.
  if (!ENV_AttachLongPrinterName(dm, printerName)) return FALSE;
  dm->dm.dmDriverVersion = DM_DRIVER_VERSION;
  dm->dm.dmSpecVersion = DM_SPEC_VERSION_CURRENT;
  dm->dm.dmSize = DM_PUBLIC_SIZE;
  dm->dm.dmDriverExtra = static_cast<WORD>(size - DM_PUBLIC_SIZE);
  dm->dm.dmFields = kDefaultFields;

  const ULONGLONG custom = CustomDataSize(PrinterNameOf(dm).c_str(), printer);
  if (custom > DM_MAX_TOTAL - DM_PRIVATE_MARK) return FALSE;
  dm->custDataSize = DWORD(custom);
  DM_SetCustDataSlot(dm);

  if (!RetrieveDeviceInfo(dm, 0)) return FALSE;
  GetModelName(dm);
  DefaultResolution(dm);
  DefaultPaperTray(dm);
  DefaultPaperSize(dm);
  DefaultEmulation(dm);
  DefaultDuplex(dm);
  DefaultCollate(dm);
  DefaultOutputFlags(dm);
  DefaultFontSize(dm);
  DefaultEnvironmentVars(dm);
  DefaultDMFlags(dm);
  DefaultFontOptions(dm);
  // The fields set after this call end with the values below, whatever the plug-in stored in them.
  if (!OEMInitCustData(dm)) return FALSE;

  dm->dm.dmOrientation = DMORIENT_PORTRAIT;
  dm->dm.dmTTOption = kTTOptionDownload;
  dm->dm.dmCopies = 1;
  dm->dm.dmFields |= DM_COLOR;
  if (IsColorDevice(dm)) {
    dm->dm.dmColor = 2;
  } else {
    dm->dm.dmColor = 1;
    // Uses the resolution that DefaultResolution stored; colour devices keep the zero from the
    // initial clear.
    dm->htPatternSize = PickDefaultHTPatSize(dm->dm.dmPrintQuality, dm->dm.dmYResolution, FALSE);
  }
  DRVCC_SetDefaultCorrection(dm, DM_CCBlock(dm));
  // The curves read the text lightness, so the tables are written once the corrections
  // hold their defaults (before, a zero lightness byte reads as -100: near-black tables).
  if (!IsColorDevice(dm)) g_xferWriter(dm);

  dm->privateVersion = DM_PRIVATE_VERSION;
  // Set a second time: the first call served the font mapping, and this one replaces whatever the
  // plug-in left in the field.
  DefaultEmulation(dm);
  dm->nup = kDefaultNup;
  dm->ttDownloadMethod = 0;  // bitmap, whatever the description prefers
  dm->winVersionCode = static_cast<SHORT>(DRVLIB_GetWindowsVersion());
  dm->verMajor = kVersionMajor;
  dm->verMinor = kVersionMinor;
  dm->verBuild = kVersionBuild;
  dm->paperSourceControl = 0;
  dm->firstSheetSource = dm->trayIndex;
  return TRUE;
}

DriverDevmode* ENV_MakePrinterDefaults(HANDLE printer) {
  LPBYTE block = DRVLIB_GetPrinter(printer, 2);
  if (!block) return nullptr;
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(block);
  // The name is copied out because info points into the block freed on the next line.
  const std::u16string name = info->pPrinterName ? info->pPrinterName : u"";
  FreeLockedBlock(block);
  if (name.empty()) return nullptr;
  // dmDriverExtra is 16 bits: a plug-in asking for more than it can count gets nothing.
  const ULONGLONG size = ENV_DevmodeSize() + CustomDataSize(name.c_str(), printer);
  if (size > DM_MAX_TOTAL) return nullptr;
  DriverDevmode* dm = ENV_AllocDevmode(DWORD(size));
  if (!dm) return nullptr;
  if (!ENV_MakeRegDefaults(printer, dm, DWORD(size), name.c_str())) {
    // A failed build may already have attached a long name, which ENV_FreeDevmode releases along
    // with the block.
    ENV_FreeDevmode(dm);
    return nullptr;
  }
  return dm;
}
