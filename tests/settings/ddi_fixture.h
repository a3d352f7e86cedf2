// Devmodes for the settings API's tests: a sample printer installed with its plug-in,
// its configuration loaded, and the devmode's settings filled straight from that
// configuration's defaults.
#pragma once
#include <settings/ddi.h>

#include <cstring>
#include <string>

#include "plugins/plugtest.h"

namespace dditest {

using namespace plugtest;

class DdiTest : public BindingTest {
 protected:
  // The monochrome (QLX 600) or colour (QCX 450) sample, its configuration loaded.
  DriverDevmode Mono() { return Sample("QLX", "qlx600", "Quadrell QLX 600", &mono_); }
  DriverDevmode Colour() { return Sample("QCX", "qcx450", "Quadrell QCX 450", &colour_); }

  // The devmode's configuration, for tests that forge parts of it.
  static DeviceConfig* LockCfg(const DriverDevmode& dm) { return static_cast<DeviceConfig*>(GlobalLock(dm.hCfg)); }
  static void UnlockCfg(const DriverDevmode& dm) { GlobalUnlock(dm.hCfg); }

  // A text of the API as UTF-8 (a getter returning a count of characters).
  static std::string Text(const WCHAR* s) { return plat::WideToUtf8(s); }

  Printer mono_, colour_;

 private:
  DriverDevmode Sample(const char* name, const char* stem, const char* model, Printer* p) {
    if (!p->handle) *p = Add(name, SampleFile(std::string(stem) + ".pdd"), SampleFile(std::string(stem) + ".DLL"), stem);
    DriverDevmode dm = MakeDevmode(*p, model);
    EXPECT_TRUE(RetrieveDeviceInfo(&dm, 0));
    FillDefaults(&dm);
    return dm;
  }

  // The defaults a new devmode takes from its configuration, written into the fields.
  static void FillDefaults(DriverDevmode* dm) {
    DeviceConfig* cfg = LockCfg(*dm);
    ASSERT_NE(cfg, nullptr);
    auto word = [&](DWORD section, DWORD index) {
      WORD w = 0;
      const SectionInfo& si = cfg->sect[section];
      if (index < si.count) memcpy(&w, static_cast<BYTE*>(GlobalLock(si.handle)) + index * si.entrySize, 2);
      if (index < si.count) GlobalUnlock(si.handle);
      return w;
    };
    dm->paperIndex = WORD(cfg->sect[SECT_PAPER_ID].dflt);
    dm->dm.dmPaperSize = SHORT(word(SECT_PAPER_ID, dm->paperIndex));
    dm->trayIndex = WORD(cfg->sect[SECT_TRAY_ID].dflt);
    dm->dm.dmDefaultSource = SHORT(word(SECT_TRAY_ID, dm->trayIndex));
    dm->resIndex = WORD(cfg->sect[SECT_RES_DPI].dflt);
    LONG dpi[2] = {};
    const SectionInfo& res = cfg->sect[SECT_RES_DPI];
    memcpy(dpi, static_cast<BYTE*>(GlobalLock(res.handle)) + dm->resIndex * res.entrySize, sizeof dpi);
    GlobalUnlock(res.handle);
    dm->dm.dmPrintQuality = SHORT(dpi[0]);
    dm->dm.dmYResolution = SHORT(dpi[1]);
    dm->emulation = WORD(cfg->hdr.languageLevel);
    dm->dm.dmFields = 0x4901 | DM_PAPERSIZE | DM_DEFAULTSOURCE | DM_YRESOLUTION | DM_FORMNAME;
    dm->dm.dmCopies = 1;
    dm->dm.dmTTOption = 2;
    dm->nup = 0x81;
    dm->verMajor = 2;
    dm->verMinor = 2;
    dm->verBuild = 784;
    for (DRVCC_ENTRY& e : dm->cc) e.lightness = e.saturation = 100;
    UnlockCfg(*dm);
  }
};

}  // namespace dditest
