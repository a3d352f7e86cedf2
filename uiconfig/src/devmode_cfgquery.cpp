// Configuration queries of the printer interface. Each locks the devmode's configuration
// for one call (loading it when the devmode's model is not the cached one) and reads only
// what the sections hold: lists are as long as their own section says, entries missing
// from a companion section read as 0, and default indexes stay inside their list.
#include <uiconfig/cfgquery.h>
#include <settings/memblock.h>

#include <settings/drvlib.h>

#include <iterator>

#include "devmode_private.h"

namespace {

using namespace devmode;

// Turns a printer model's configuration into flags, defaults, lists and environment texts. A query
// takes a CfgLock on the devmode and answers 0, FALSE or null when that fails; a SectionView then
// gives access to one section. The flag getters share IsCfgFlagSet and CfgFlagsOf, while the list
// queries pair sections by index and take their count from one leading section. The functions at
// the end work on a DeviceConfig the caller already holds, or on plain memory.
constexpr WORD kEmulationGdi = EMU_GDI;
constexpr WORD kEmulationGdiColor = EMU_GDI | EMU_COLOR;

// Fills n slots of slotBytes from the section's entries: each zero-filled, then as much
// of the entry as fits.
void FillSlots(const SectionView& v, BYTE* out, DWORD n, DWORD slotBytes) {
  for (DWORD i = 0; i < n; ++i) {
    BYTE* slot = out + size_t(i) * slotBytes;
    memset(slot, 0, slotBytes);
    const BYTE* e = i < v.count() ? v.Entry(i) : nullptr;
    // The smaller width wins: a 64-byte entry in a 48-byte slot is cut to 48 bytes with no
    // terminator added, while a 20-byte entry leaves 28 zero bytes behind it.
    if (e) memcpy(slot, e, v.entrySize() < slotBytes ? v.entrySize() : slotBytes);
  }
}

// Converts in two passes: the first call, without a buffer, returns the byte count and the second
// fills the string. The length is passed explicitly, so no terminator is counted. Empty text
// returns early because WideCharToMultiByte treats a length of 0 as an error.
std::string ToAnsi(const std::u16string& s) {
  if (s.empty()) return {};
  int n = WideCharToMultiByte(CP_ACP, 0, s.data(), int(s.size()), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(size_t(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, s.data(), int(s.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// A failed lock reads as no flags set, so the getters built on this answer FALSE both for "not
// supported" and for "not readable".
DWORD CfgFlagsOf(DriverDevmode* dm) {
  CfgLock lock(dm);
  return lock ? lock.cfg()->hdr.flags : 0;
}

}  // namespace

// ---- flags ----

BOOL IsCfgFlagSet(DriverDevmode* dm, DWORD mask) { return mask && (CfgFlagsOf(dm) & mask) ? TRUE : FALSE; }

// Only 0 selects the CFG_APPLY_IN_APPS bit; other values of which select CFG_APPLY_IN_PRINTERS.
BOOL GetApplyButtonVisibility(DriverDevmode* dm, DWORD which) {
  return IsCfgFlagSet(dm, which == 0 ? CFG_APPLY_IN_APPS : CFG_APPLY_IN_PRINTERS);
}
BOOL GetHideROMFontFlag(DriverDevmode* dm) { return IsCfgFlagSet(dm, CFG_HIDE_ROM_FONTS); }
BOOL GetMonoDitherDefault(DriverDevmode* dm) { return IsCfgFlagSet(dm, CFG_PRINTER_DITHER_DEFAULT); }
BOOL GetDuplexSupport(DriverDevmode* dm) { return IsCfgFlagSet(dm, CFG_DUPLEX); }
BOOL GetCollateSupport(DriverDevmode* dm) { return IsCfgFlagSet(dm, CFG_COLLATE); }
BOOL GetDefaultTextClip(DriverDevmode* dm) { return IsCfgFlagSet(dm, CFG_TEXT_CLIPPING); }
BOOL GetLandscapeReversal(DriverDevmode* dm) { return IsCfgFlagSet(dm, CFG_LANDSCAPE_MINUS90); }

// The lock argument indexes kLocks, so the order of that table is part of the interface: 2 asks
// for the fit lock, and 5 or more returns FALSE.
BOOL GetPaperLockingDefault(DriverDevmode* dm, DWORD lock) {
  static const DWORD kLocks[] = {CFG_LOCK_BOOKLET, CFG_LOCK_ZOOM, CFG_LOCK_FIT, CFG_LOCK_BINDING, CFG_LOCK_NUP};
  return lock < std::size(kLocks) ? IsCfgFlagSet(dm, kLocks[lock]) : FALSE;
}

BOOL GetDeviceScaling(DriverDevmode* dm) { return IsCfgFlagSet(dm, CFG_SCALING); }
BOOL GetDeviceTranslation(DriverDevmode* dm) { return IsCfgFlagSet(dm, CFG_TRANSLATION); }
BOOL GetDriver_FillTraps(DriverDevmode* dm) { return IsCfgFlagSet(dm, CFG_FILL_TRAPS); }
BOOL GetDriver_RasterRotation(DriverDevmode* dm) { return IsCfgFlagSet(dm, CFG_RASTER_ROTATION); }
BOOL GetDriver_StrokeTraps(DriverDevmode* dm) { return IsCfgFlagSet(dm, CFG_STROKE_TRAPS); }
BOOL GetDriver_LoadBalance(DriverDevmode* dm) { return IsCfgFlagSet(dm, CFG_LOAD_BALANCING); }

// ---- defaults ----

BOOL IsColorDevice(DriverDevmode* dm) {
  // Colour is a bit of languageLevel, not one of the hdr.flags bits that the flag getters test.
  CfgLock lock(dm);
  return lock && (lock.cfg()->hdr.languageLevel & EMU_COLOR) ? TRUE : FALSE;
}

WORD GetDefaultEmulation(DriverDevmode* dm) {
  CfgLock lock(dm);
  if (!lock) return 0;
  // Keeps the low 16 bits of languageLevel. EMU_ADS is then added whenever the renderer section
  // has data, so the result can carry a bit the header does not.
  WORD e = static_cast<WORD>(lock.cfg()->hdr.languageLevel);
  SectionView ads(lock.cfg(), SECT_ADSRENDERER);
  if (ads.data()) e |= EMU_ADS;
  return e;
}

BYTE GetDefaultFontSize(DriverDevmode* dm) {
  CfgLock lock(dm);
  return lock ? lock.cfg()->hdr.defaultPitch : 0;
}

// Besides returning the length, this rewrites dm->modelName, zero-padded. A name of
// DM_MODEL_NAME_CHARS characters ends without a terminator, which ENV_ValidModelName allows for by
// comparing bounded lengths. If the lock fails, the old name stays.
DWORD GetModelName(DriverDevmode* dm) {
  CfgLock lock(dm);
  if (!lock) return 0;
  SectionView product(lock.cfg(), SECT_PRODUCT);
  DWORD n = 0;
  while (n < product.size() && n < DM_MODEL_NAME_CHARS && product.data()[n]) ++n;
  memset(dm->modelName, 0, sizeof dm->modelName);
  if (n) memcpy(dm->modelName, product.data(), n);
  return n;
}

BYTE GetDefaultFontMapping(DriverDevmode* dm) {
  CfgLock lock(dm);
  if (!lock) return 0;
  SectionView ids(lock.cfg(), SECT_FONTMAP_ID);
  // Without a mapping section the emulation word decides, so it must be set before this call. The
  // match is exact: any further bit in dm->emulation gives 0 instead of 1.
  if (!ids.count() || !ids.data())
    return dm->emulation == kEmulationGdi || dm->emulation == kEmulationGdiColor ? 1 : 0;
  return static_cast<BYTE>(WordAt(ids, DefaultIndex(lock.cfg(), SECT_FONTMAP_ID, ids.count())));
}

BYTE GetDefaultDownloadMethod(DriverDevmode* dm) {
  CfgLock lock(dm);
  if (!lock) return 0;
  SectionView ids(lock.cfg(), SECT_DLMETHOD_ID);
  // The id section carries no default of its own: the group's mark is on its names.
  return static_cast<BYTE>(WordAt(ids, DefaultIndex(lock.cfg(), SECT_DLMETHOD_NAME, ids.count())));
}

// Each output pointer may be null. TRUE says only that the configuration could be read: a model
// without custom paper (index -1) also returns TRUE, with zeros written.
BOOL GetCustPaperLimits(DriverDevmode* dm, LONG* minWidth, LONG* minLength, LONG* maxWidth, LONG* maxLength,
                        LONG* defWidth, LONG* defLength) {
  CfgLock lock(dm);
  if (!lock) return FALSE;
  const CfgHeader& h = lock.cfg()->hdr;
  const bool has = h.customPaperIndex != -1;
  const LONG values[] = {LONG(h.customMinWidth), LONG(h.customMinLength), LONG(h.customMaxWidth),
                         LONG(h.customMaxLength), LONG(h.customDefWidth), LONG(h.customDefLength)};
  LONG* outs[] = {minWidth, minLength, maxWidth, maxLength, defWidth, defLength};
  for (size_t i = 0; i < std::size(outs); ++i)
    if (outs[i]) *outs[i] = has ? values[i] : 0;
  return TRUE;
}

// ---- lists ----

DWORD GetPaperList(DriverDevmode* dm, WORD* ids, LONG* sizes, WCHAR* names, DWORD* dflt) {
  CfgLock lock(dm);
  if (!lock) return 0;
  const DeviceConfig* cfg = lock.cfg();
  SectionView idv(cfg, SECT_PAPER_ID);
  // This count sizes the caller's arrays: n ids, 2 * n sizes and n name slots. Calling with null
  // outputs returns n alone, so a caller can allocate first.
  const DWORD n = idv.data() ? idv.count() : 0;
  if (ids)
    for (DWORD i = 0; i < n; ++i) ids[i] = WordAt(idv, i);
  if (sizes) {
    SectionView dims(cfg, SECT_PAPER_DIMS);
    const LONG custom = cfg->hdr.customPaperIndex, alias = cfg->hdr.customAliasIndex;
    for (DWORD i = 0; i < n; ++i) {
      LONG w = 0, l = 0;
      // The custom paper and its alias take their size from the devmode, not from the dimension
      // record. With customPaperIndex 7, sizes[14] and sizes[15] become customWidth and
      // customLength. Other papers without a record get 0 by 0.
      if (LONG(i) == custom || (alias != -1 && LONG(i) == alias)) {
        w = dm->customWidth;
        l = dm->customLength;
      } else if (const BYTE* r = i < dims.count() ? dims.Record(i, kDimsRecordSize) : nullptr) {
        w = ReadLong(r);
        l = ReadLong(r + sizeof(LONG));
      }
      sizes[2 * i] = w;
      sizes[2 * i + 1] = l;
    }
  }
  if (names) {
    SectionView nv(cfg, SECT_PAPER_NAME);
    FillSlots(nv, reinterpret_cast<BYTE*>(names), n, PAPER_NAME_SLOT_CHARS * sizeof(WCHAR));
  }
  // The id section carries no default of its own: the group's mark is on its names.
  if (dflt) *dflt = DefaultIndex(cfg, SECT_PAPER_NAME, n);
  return n;
}

DWORD GetBinList(DriverDevmode* dm, WORD* ids, WCHAR* names, DWORD* dflt) {
  CfgLock lock(dm);
  if (!lock) return 0;
  const DeviceConfig* cfg = lock.cfg();
  SectionView nv(cfg, SECT_TRAY_NAME);
  // Here the name section sets the count, unlike the paper list, where the ids do; a tray without
  // an id entry reads as 0.
  const DWORD n = nv.data() ? nv.count() : 0;
  if (ids) {
    SectionView idv(cfg, SECT_TRAY_ID);
    for (DWORD i = 0; i < n; ++i) ids[i] = WordAt(idv, i);
  }
  if (names) FillSlots(nv, reinterpret_cast<BYTE*>(names), n, TRAY_NAME_SLOT_CHARS * sizeof(WCHAR));
  if (dflt) *dflt = DefaultIndex(cfg, SECT_TRAY_NAME, n);
  return n;
}

DWORD GetResList(DriverDevmode* dm, LONG* dpi, BYTE* names, DWORD namesBytes, DWORD* dflt) {
  CfgLock lock(dm);
  if (!lock) return 0;
  const DeviceConfig* cfg = lock.cfg();
  SectionView nv(cfg, SECT_RES_NAME);
  const DWORD n = nv.data() ? nv.count() : 0;
  if (dpi) {
    SectionView dv(cfg, SECT_RES_DPI);
    for (DWORD i = 0; i < n; ++i) {
      // Both LONGs of the pair must fit in the entry. Otherwise the pair is stored as 0, 0, so
      // that dpi[2 * i] still belongs to name i.
      const BYTE* e = i < dv.count() && dv.entrySize() >= kDpiEntrySize ? dv.Entry(i) : nullptr;
      dpi[2 * i] = e ? ReadLong(e) : 0;
      dpi[2 * i + 1] = e ? ReadLong(e + sizeof(LONG)) : 0;
    }
  }
  // The names are copied as one raw block or not at all. When namesBytes is too small, names is
  // left untouched while the count is still returned.
  if (names && nv.size() <= namesBytes && nv.data()) memcpy(names, nv.data(), nv.size());
  if (dflt) *dflt = DefaultIndex(cfg, SECT_RES_NAME, n);
  return n;
}

LONG GetFeed(DriverDevmode* dm, DWORD paperIndex) {
  CfgLock lock(dm);
  if (!lock) return 0;
  SectionView dims(lock.cfg(), SECT_PAPER_DIMS);
  // A return of 0 can mean no configuration, no record for this paper or a stored feed of 0.
  const BYTE* r = paperIndex < dims.count() ? dims.Record(paperIndex, kDimsRecordSize) : nullptr;
  return r ? ReadLong(r + kDimsFeedOffset) : 0;
}

// ---- environment ----

char* GetEnvironmentEntry(DriverDevmode* dm, const char* key) {
  if (!key) return nullptr;
  CfgLock lock(dm);
  if (!lock) return nullptr;
  SectionView keys(lock.cfg(), SECT_ENV_KEY), values(lock.cfg(), SECT_ENV_VALUE);
  if (!keys.count() || !values.count() || !keys.data() || !values.data()) return nullptr;
  for (DWORD i = 0; i < keys.count(); ++i) {
    // Keys are stored wide, so each is converted before an exact, case-sensitive comparison. The
    // first match ends the search, even when it has no value entry.
    if (ToAnsi(SlotText(keys, i)) != key) continue;
    if (i >= values.count() || !values.Entry(i)) return nullptr;
    const std::string value = ToAnsi(SlotText(values, i));
    // The slot holds the wide text and its terminator, so its size holds the ANSI text.
    const DWORD bytes = values.entrySize() > value.size() ? values.entrySize() : DWORD(value.size()) + 1;
    HGLOBAL h = MemAlloc(bytes);
    char* p = h ? static_cast<char*>(MemLock(h)) : nullptr;
    if (!p) {
      if (h) MemFree(h);
      return nullptr;
    }
    memcpy(p, value.data(), value.size());
    // The block is returned still locked and belongs to the caller, who gives it back through
    // FreeEnvironmentEntry.
    return p;
  }
  return nullptr;
}

void FreeEnvironmentEntry(DriverDevmode*, char* value) { FreeLockedBlock(value); }

// ---- over a locked configuration ----

LONG FormSupportedOnPrinter(const DeviceConfig* cfg, const FORM_INFO_1W* form) {
  if (!cfg || !form || !form->pName) return -1;
  SectionView nv(cfg, SECT_PAPER_NAME);
  const std::u16string want(form->pName);
  for (DWORD i = 0; i < nv.count(); ++i) {
    if (!nv.Entry(i)) break;
    // The whole text must match, case included. The index returned is a position in the paper name
    // section, the one GetPaperList uses for its names.
    if (SlotText(nv, i) == want) return LONG(i);
  }
  return -1;
}

BOOL CopySectionToBuf(const DeviceConfig* cfg, DWORD section, void* buf, DWORD capacity) {
  if (!cfg || !buf || section >= CFG_SECTION_COUNT) return FALSE;
  SectionView v(cfg, section);
  // A section that does not fit is refused before anything is written; an empty one copies nothing
  // and still returns TRUE.
  if (v.size() > capacity) return FALSE;
  if (v.data()) memcpy(buf, v.data(), v.size());
  return TRUE;
}

BOOL CopySectionToFixedSzBuf(const DeviceConfig* cfg, DWORD section, void* buf, DWORD slotBytes) {
  if (!cfg || !buf || !slotBytes || section >= CFG_SECTION_COUNT) return FALSE;
  SectionView v(cfg, section);
  // The caller must provide v.count() * slotBytes bytes, as no capacity is passed in.
  FillSlots(v, static_cast<BYTE*>(buf), v.count(), slotBytes);
  return TRUE;
}

void CopyHandleToBuf(void* buf, const void* data, DWORD length) {
  if (buf && data && length) memcpy(buf, data, length);
}
