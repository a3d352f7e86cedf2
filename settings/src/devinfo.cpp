// The device-info cache and section access. One configuration is cached per process,
// keyed by the model name the devmode carries and by the description it came from;
// calls come one at a time, so nothing is locked beyond the memory blocks themselves.
#include <settings/devinfo.h>
#include <settings/memblock.h>
#include <settings/cfg_store.h>
#include <settings/oembind.h>
#include <settings/prndata.h>

#include <cstring>

#if QUADRELL_KERNEL
#include "config/kcfg.h"
#endif

namespace {

HGLOBAL g_hCfg = 0;      // the cached DeviceConfig
HGLOBAL g_cfgModel = 0;  // its product text, zero-terminated ANSI

// Where the cached configuration came from: the description path of the printer it was
// loaded for ("" for one adopted without a printer). The devmode keeps only 32
// characters of the product text, so the model alone cannot tell two printers apart.
constexpr DWORD kSourceCch = MAX_PATH + 1;
WCHAR g_cfgSource[kSourceCch];
bool g_haveSource = false;
// The printer handle through which that path was last found, so that a devmode that was
// given the configuration through it needs no lookup on every reader call.
HANDLE g_sourcePrinter = 0;

// Configurations let go of while something still held them locked; each is freed once
// its last lock is released.
constexpr size_t kMaxRetired = 16;
HGLOBAL g_retired[kMaxRetired];

// Locks taken through the section-access functions, so that each release finds the
// configuration it was taken on even after the devmode has moved to another one.
struct Hold {
  const DriverDevmode* dm;
  HGLOBAL cfg;
  HGLOBAL data;   // the section's block; 0 for a lock of the whole configuration
  DWORD section;  // kWholeConfig for a lock of the whole configuration
};
constexpr DWORD kWholeConfig = CFG_SECTION_COUNT;
constexpr size_t kMaxHolds = 32;
Hold g_holds[kMaxHolds];
size_t g_holdCount = 0;

// Length of the text in a fixed field that need not be terminated.
size_t FieldLen(const char* s, size_t width) {
  size_t n = 0;
  while (n < width && s[n]) ++n;
  return n;
}

bool Locked(HGLOBAL h) {
  UINT flags = MemFlags(h);
  return !(flags & GMEM_INVALID_HANDLE) && (flags & GMEM_LOCKCOUNT) != 0;
}

// Whether the configuration or one of its sections is locked.
bool InUse(HGLOBAL hCfg) {
  if (Locked(hCfg)) return true;
  auto* cfg = static_cast<DeviceConfig*>(MemLock(hCfg));
  if (!cfg) return false;
  bool used = false;
  for (DWORD s = 0; s < CFG_SECTION_COUNT && !used; ++s) used = cfg->sect[s].handle && Locked(cfg->sect[s].handle);
  MemUnlock(hCfg);
  return used;
}

// Frees a configuration now, or when nothing holds it locked any more.
void ReleaseConfig(HGLOBAL h) {
  if (!h) return;
  if (!InUse(h)) {
    FreeDeviceConfig(h);
    return;
  }
  for (HGLOBAL& r : g_retired) {
    if (!r) {
      r = h;
      return;
    }
  }
  // More configurations held at once than a process ever uses: this one stays rather
  // than being freed under its holder.
}

void FreeUnusedRetired() {
  for (HGLOBAL& r : g_retired) {
    if (r && !InUse(r)) {
      FreeDeviceConfig(r);
      r = 0;
    }
  }
}

// The latest hold of the devmode on the section (kWholeConfig: on the configuration),
// taken out of the table; false when there is none.
bool TakeHold(const DriverDevmode* dm, DWORD section, Hold* out) {
  for (size_t i = g_holdCount; i-- > 0;) {
    if (g_holds[i].dm == dm && g_holds[i].section == section) {
      *out = g_holds[i];
      for (size_t j = i + 1; j < g_holdCount; ++j) g_holds[j - 1] = g_holds[j];
      --g_holdCount;
      return true;
    }
  }
  return false;
}

// What identifies a devmode's configuration: its printer's description path (the stores
// are made from it and the plug-in is named after it). A devmode without a printer can
// only have one adopted without a printer. False when the printer's path is unknown.
bool SourceOf(const DriverDevmode* dm, WCHAR* buf) {
  buf[0] = 0;
  return !dm->hPrinter || GetPrinterDriverDataFile(dm->hPrinter, buf, kSourceCch);
}

void SetSource(const DriverDevmode* dm) {
  g_haveSource = SourceOf(dm, g_cfgSource);
  g_sourcePrinter = dm->hPrinter;
}

bool SameModel(const DriverDevmode* dm) {
  if (!g_cfgModel) return false;
  const char* model = static_cast<const char*>(MemLock(g_cfgModel));
  if (!model) return false;
  // The devmode keeps at most 32 characters of the product text, so only that much of
  // the cached text can take part in the comparison.
  size_t n = FieldLen(dm->modelName, DM_MODEL_NAME_CHARS);
  size_t m = FieldLen(model, DM_MODEL_NAME_CHARS);
  bool same = n == m && memcmp(model, dm->modelName, n) == 0;
  MemUnlock(g_cfgModel);
  return same;
}

bool SameSource(const DriverDevmode* dm) {
  if (!g_haveSource) return false;
  if (dm->hCfg == g_hCfg && dm->hPrinter == g_sourcePrinter) return true;  // checked when it was given
  WCHAR source[kSourceCch];
  return SourceOf(dm, source) && wcscmp16(source, g_cfgSource) == 0;
}

}  // namespace

HGLOBAL CachedCfgHandle() { return g_hCfg; }

BOOL ValidCfgModel(const DriverDevmode* dm) { return dm && SameModel(dm) && SameSource(dm); }

BOOL SetCfgModel(const DeviceConfig* cfg) {
  if (!cfg) return FALSE;
  SectionView product(cfg, SECT_PRODUCT);
  size_t n = product.data() ? FieldLen(reinterpret_cast<const char*>(product.data()), product.size()) : 0;
  if (n == 0) return FALSE;
  HGLOBAL h = MemAlloc(n + 1);
  char* p = h ? static_cast<char*>(MemLock(h)) : nullptr;
  if (!p) {
    if (h) MemFree(h);
    return FALSE;
  }
  memcpy(p, product.data(), n);
  p[n] = 0;
  MemUnlock(h);
  if (g_cfgModel) MemFree(g_cfgModel);
  g_cfgModel = h;
  return TRUE;
}

void DiscardDeviceInfo(DriverDevmode* dm) {
  // A reader of another devmode may still hold a section of it locked.
  ReleaseConfig(g_hCfg);
  g_hCfg = 0;
  FreeUnusedRetired();
  if (dm) {
    dm->hCfg = 0;
  } else if (g_cfgModel) {
    // Process detach: nothing loads again, so the model copy goes too.
    MemFree(g_cfgModel);
    g_cfgModel = 0;
  }
}

BOOL RetrieveDeviceInfo(DriverDevmode* dm, DWORD loadArg) {
  (void)loadArg;
  if (!dm) return FALSE;
  if (g_hCfg && ValidCfgModel(dm)) {
    dm->hCfg = g_hCfg;
    g_sourcePrinter = dm->hPrinter;
    return TRUE;
  }
  if (g_hCfg) DiscardDeviceInfo(dm);
  // Whatever handle the devmode still carries belongs to a configuration that is gone.
  dm->hCfg = 0;
#if QUADRELL_KERNEL
  // The kernel reads only what the settings library stored: no compiling, no freshness.
  BOOL ok = KernelLoadConfig(dm, loadArg);
#else
  BOOL ok = OEMGetConfig(dm, 0) != 0;
#endif
  auto* cfg = dm->hCfg ? static_cast<DeviceConfig*>(MemLock(dm->hCfg)) : nullptr;
  if (!cfg) {
    if (dm->hCfg) FreeDeviceConfig(dm->hCfg);
    dm->hCfg = 0;
    return FALSE;
  }
  g_hCfg = dm->hCfg;
  if (ok) ok = SetCfgModel(cfg);
  MemUnlock(g_hCfg);
  if (!ok) {
    DiscardDeviceInfo(dm);
    return FALSE;
  }
  SetSource(dm);
  return TRUE;
}

BOOL AdoptDeviceInfo(DriverDevmode* dm, HGLOBAL hCfg) {
  if (!dm || !hCfg) return FALSE;
  DiscardDeviceInfo(dm);
  auto* cfg = static_cast<DeviceConfig*>(MemLock(hCfg));
  BOOL ok = cfg && SetCfgModel(cfg);
  if (cfg) MemUnlock(hCfg);
  if (!ok) {
    FreeDeviceConfig(hCfg);
    return FALSE;
  }
  const char* model = static_cast<const char*>(MemLock(g_cfgModel));
  memset(dm->modelName, 0, sizeof dm->modelName);
  if (model) {
    memcpy(dm->modelName, model, FieldLen(model, DM_MODEL_NAME_CHARS));
    MemUnlock(g_cfgModel);
  }
  g_hCfg = hCfg;
  dm->hCfg = hCfg;
  SetSource(dm);
  return TRUE;
}

CfgLock::CfgLock(DriverDevmode* dm) {
  if (!RetrieveDeviceInfo(dm, 0)) return;
  h_ = dm->hCfg;
  cfg_ = static_cast<DeviceConfig*>(MemLock(h_));
  if (!cfg_) h_ = 0;
}

CfgLock::~CfgLock() {
  if (!cfg_) return;
  MemUnlock(h_);
  if (h_ != g_hCfg) FreeUnusedRetired();  // it was let go of while this lock held it
}

SectionView::SectionView(const DeviceConfig* cfg, DWORD section) {
  if (!cfg || section >= CFG_SECTION_COUNT) return;
  si_ = &cfg->sect[section];
  if (!si_->total || !si_->handle) return;
  data_ = static_cast<const BYTE*>(MemLock(si_->handle));
  if (!data_) return;
  h_ = si_->handle;
  SIZE_T have = MemSize(h_);
  size_ = have < si_->total ? static_cast<DWORD>(have) : si_->total;
}

SectionView::~SectionView() {
  if (h_) MemUnlock(h_);
}

const BYTE* SectionView::Record(DWORD index, DWORD stride) const {
  if (!data_ || stride == 0) return nullptr;
  uint64_t start = uint64_t(index) * stride;
  if (start + stride > size_) return nullptr;
  return data_ + start;
}

SectionInfo* GetAndLockSection(DriverDevmode* dm, DWORD section) {
  if (section >= CFG_SECTION_COUNT || g_holdCount == kMaxHolds || !RetrieveDeviceInfo(dm, 0)) return nullptr;
  auto* cfg = static_cast<DeviceConfig*>(MemLock(dm->hCfg));
  if (!cfg) return nullptr;
  g_holds[g_holdCount++] = Hold{dm, dm->hCfg, 0, kWholeConfig};
  return &cfg->sect[section];
}

void ReleaseSectionLock(DriverDevmode* dm) {
  Hold hold;
  if (!TakeHold(dm, kWholeConfig, &hold)) return;
  MemUnlock(hold.cfg);
  FreeUnusedRetired();
}

void* GetAndHoldSectionData(DriverDevmode* dm, DWORD index, DWORD section) {
  SectionInfo* si = GetAndLockSection(dm, section);
  if (!si) return nullptr;
  void* entry = nullptr;
  if (si->total && si->handle && index < si->count && si->entrySize && g_holdCount < kMaxHolds) {
    uint64_t start = uint64_t(index) * si->entrySize;
    if (start + si->entrySize <= si->total && start + si->entrySize <= MemSize(si->handle)) {
      if (auto* base = static_cast<BYTE*>(MemLock(si->handle))) {
        entry = base + start;
        g_holds[g_holdCount++] = Hold{dm, dm->hCfg, si->handle, section};
      }
    }
  }
  ReleaseSectionLock(dm);
  return entry;
}

void ReleaseSectionData(DriverDevmode* dm, DWORD section) {
  Hold hold;
  if (!TakeHold(dm, section, &hold)) return;
  MemUnlock(hold.data);
  FreeUnusedRetired();
}
