// Loading a printer's compiled configuration into a new block.
#include <settings/cfg_load.h>
#include <settings/memblock.h>

#include <settings/cfg.h>
#include <settings/cfg_store.h>

namespace {

// Fills a new configuration block from the printer's stores or its description.
void LoadFromStores(HGLOBAL hCfg, HANDLE printer, DriverDevmode* dm, BYTE* storeMark) {
  DDIReadCfgFile(hCfg, printer, dm ? &dm->dm : nullptr, storeMark);
}

PFN_CfgLoader g_cfgLoader = LoadFromStores;

}  // namespace

// DeviceConfig rather than the stored header's size: its descriptors hold pointers.
HGLOBAL DDIStartup(DWORD) { return MemAlloc(sizeof(DeviceConfig)); }

PFN_CfgLoader SetCfgLoader(PFN_CfgLoader loader) {
  PFN_CfgLoader old = g_cfgLoader;
  g_cfgLoader = loader ? loader : LoadFromStores;
  return old;
}

HGLOBAL PDDGetConfig(HANDLE printer, LPCWSTR, BYTE* storeMark, DriverDevmode* dm) {
  HGLOBAL h = DDIStartup(0);
  if (h) g_cfgLoader(h, printer, dm, storeMark);
  return h;
}
