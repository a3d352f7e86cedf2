// The device-info cache and section access. One configuration is cached per process,
// keyed by the model name the devmode carries; calls come one at a time, so nothing is
// locked beyond the memory blocks themselves.
#include <settings/devinfo.h>
#include <settings/cfg_store.h>
#include <settings/oembind.h>

#include <cstring>

namespace {

HGLOBAL g_hCfg = 0;      // the cached DeviceConfig
HGLOBAL g_cfgModel = 0;  // its product text, zero-terminated ANSI

// Length of the text in a fixed field that need not be terminated.
size_t FieldLen(const char* s, size_t width) {
  size_t n = 0;
  while (n < width && s[n]) ++n;
  return n;
}

void FreeConfig(HGLOBAL h) {
  if (h) FreeDeviceConfig(h);
}

}  // namespace

HGLOBAL CachedCfgHandle() { return g_hCfg; }

BOOL ValidCfgModel(const DriverDevmode* dm) {
  if (!dm || !g_cfgModel) return FALSE;
  const char* model = static_cast<const char*>(GlobalLock(g_cfgModel));
  if (!model) return FALSE;
  // The devmode keeps at most 32 characters of the product text, so only that much of
  // the cached text can take part in the comparison.
  size_t n = FieldLen(dm->modelName, DM_MODEL_NAME_CHARS);
  size_t m = FieldLen(model, DM_MODEL_NAME_CHARS);
  BOOL same = n == m && memcmp(model, dm->modelName, n) == 0;
  GlobalUnlock(g_cfgModel);
  return same;
}

BOOL SetCfgModel(const DeviceConfig* cfg) {
  if (!cfg) return FALSE;
  SectionView product(cfg, SECT_PRODUCT);
  size_t n = product.data() ? FieldLen(reinterpret_cast<const char*>(product.data()), product.size()) : 0;
  if (n == 0) return FALSE;
  HGLOBAL h = GlobalAlloc(GHND, n + 1);
  char* p = h ? static_cast<char*>(GlobalLock(h)) : nullptr;
  if (!p) {
    if (h) GlobalFree(h);
    return FALSE;
  }
  memcpy(p, product.data(), n);
  p[n] = 0;
  GlobalUnlock(h);
  if (g_cfgModel) GlobalFree(g_cfgModel);
  g_cfgModel = h;
  return TRUE;
}

void DiscardDeviceInfo(DriverDevmode* dm) {
  FreeConfig(g_hCfg);
  g_hCfg = 0;
  if (dm) {
    dm->hCfg = 0;
  } else if (g_cfgModel) {
    // Process detach: nothing loads again, so the model copy goes too.
    GlobalFree(g_cfgModel);
    g_cfgModel = 0;
  }
}

BOOL RetrieveDeviceInfo(DriverDevmode* dm, DWORD) {
  if (!dm) return FALSE;
  if (g_hCfg && ValidCfgModel(dm)) {
    dm->hCfg = g_hCfg;
    return TRUE;
  }
  if (g_hCfg) DiscardDeviceInfo(dm);
  // Whatever handle the devmode still carries belongs to a configuration that is gone.
  dm->hCfg = 0;
  BOOL ok = OEMGetConfig(dm, 0) != 0;
  auto* cfg = dm->hCfg ? static_cast<DeviceConfig*>(GlobalLock(dm->hCfg)) : nullptr;
  if (!cfg) {
    if (dm->hCfg) FreeConfig(dm->hCfg);
    dm->hCfg = 0;
    return FALSE;
  }
  g_hCfg = dm->hCfg;
  if (ok) ok = SetCfgModel(cfg);
  GlobalUnlock(g_hCfg);
  if (!ok) {
    DiscardDeviceInfo(dm);
    return FALSE;
  }
  return TRUE;
}

BOOL AdoptDeviceInfo(DriverDevmode* dm, HGLOBAL hCfg) {
  if (!dm || !hCfg) return FALSE;
  DiscardDeviceInfo(dm);
  auto* cfg = static_cast<DeviceConfig*>(GlobalLock(hCfg));
  BOOL ok = cfg && SetCfgModel(cfg);
  if (cfg) GlobalUnlock(hCfg);
  if (!ok) {
    FreeConfig(hCfg);
    return FALSE;
  }
  const char* model = static_cast<const char*>(GlobalLock(g_cfgModel));
  memset(dm->modelName, 0, sizeof dm->modelName);
  if (model) {
    memcpy(dm->modelName, model, FieldLen(model, DM_MODEL_NAME_CHARS));
    GlobalUnlock(g_cfgModel);
  }
  g_hCfg = hCfg;
  dm->hCfg = hCfg;
  return TRUE;
}

CfgLock::CfgLock(DriverDevmode* dm) {
  if (!RetrieveDeviceInfo(dm, 0)) return;
  h_ = dm->hCfg;
  cfg_ = static_cast<DeviceConfig*>(GlobalLock(h_));
  if (!cfg_) h_ = 0;
}

CfgLock::~CfgLock() {
  if (cfg_) GlobalUnlock(h_);
}

SectionView::SectionView(const DeviceConfig* cfg, DWORD section) {
  if (!cfg || section >= CFG_SECTION_COUNT) return;
  si_ = &cfg->sect[section];
  if (!si_->total || !si_->handle) return;
  data_ = static_cast<const BYTE*>(GlobalLock(si_->handle));
  if (!data_) return;
  h_ = si_->handle;
  SIZE_T have = GlobalSize(h_);
  size_ = have < si_->total ? static_cast<DWORD>(have) : si_->total;
}

SectionView::~SectionView() {
  if (h_) GlobalUnlock(h_);
}

const BYTE* SectionView::Record(DWORD index, DWORD stride) const {
  if (!data_ || stride == 0) return nullptr;
  uint64_t start = uint64_t(index) * stride;
  if (start + stride > size_) return nullptr;
  return data_ + start;
}

SectionInfo* GetAndLockSection(DriverDevmode* dm, DWORD section) {
  if (section >= CFG_SECTION_COUNT || !RetrieveDeviceInfo(dm, 0)) return nullptr;
  auto* cfg = static_cast<DeviceConfig*>(GlobalLock(dm->hCfg));
  return cfg ? &cfg->sect[section] : nullptr;
}

void ReleaseSectionLock(DriverDevmode* dm) {
  if (dm && dm->hCfg) GlobalUnlock(dm->hCfg);
}

void* GetAndHoldSectionData(DriverDevmode* dm, DWORD index, DWORD section) {
  SectionInfo* si = GetAndLockSection(dm, section);
  if (!si) return nullptr;
  void* entry = nullptr;
  if (si->total && si->handle && index < si->count && si->entrySize) {
    uint64_t start = uint64_t(index) * si->entrySize;
    if (start + si->entrySize <= si->total && start + si->entrySize <= GlobalSize(si->handle)) {
      if (auto* base = static_cast<BYTE*>(GlobalLock(si->handle))) entry = base + start;
    }
  }
  ReleaseSectionLock(dm);
  return entry;
}

void ReleaseSectionData(DriverDevmode* dm, DWORD section) {
  if (!dm || !dm->hCfg || section >= CFG_SECTION_COUNT) return;
  if (auto* cfg = static_cast<DeviceConfig*>(GlobalLock(dm->hCfg))) {
    if (cfg->sect[section].handle) GlobalUnlock(cfg->sect[section].handle);
    GlobalUnlock(dm->hCfg);
  }
}
