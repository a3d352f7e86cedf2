// A configuration compiled from a description text in the test's root, made the cached
// one for a devmode, as the settings library would load it for a printer.
#pragma once
#include <gtest/gtest.h>
#include <settings/cfg_load.h>
#include <settings/cfg_store.h>
#include <settings/devinfo.h>
#include <settings/memblock.h>
#include <settings/pdd.h>

#include <cstring>
#include <string>

#include "support/testroot.h"

namespace rendertest {

// One resolution, paper, tray and bin: what a description needs to compile.
inline const char kMinimalDescription[] =
    "*PDD-OXN: 1.0\n"
    "*Product: \"Render Test\"\n"
    "*PrinterLanguage: pcl5\n"
    "*DefaultResolution: 600dpi\n"
    "*Resolution 600dpi/600 dpi: \"@PJL SET RESOLUTION=600\"\n"
    "*DefaultPageSize: Letter\n"
    "*PageSize Letter/Letter: \"2\"\n"
    "*PaperDimension Letter: \"612 792\"\n"
    "*ImageableArea Letter: \"12 12 600 780\"\n"
    "*DefaultInputSlot: Upper\n"
    "*InputSlot Upper/Tray 1: 1\n"
    "*DefaultOutputBin: Upper\n"
    "*OutputBin Upper/Face Down: 1\n";

// TRUE when the description compiled and the devmode now refers to its configuration.
inline bool AdoptDescription(DriverDevmode* dm, const std::string& text, const char* file = "test.pdd") {
  const std::string path = plat::RootFolder() + "/" + file;
  testsupport::WriteHostFile(path, text);
  HGLOBAL h = DDIStartup(0);
  if (!h) return false;
  auto* cfg = static_cast<DeviceConfig*>(MemLock(h));
  HANDLE server = 0;
  OpenPrinterW(nullptr, &server, nullptr);
  const std::u16string wide = plat::Utf8ToWide(path);
  const BOOL compiled = PDD_CompileFile(server, h, cfg, wide.c_str(), nullptr);
  if (server) ClosePrinter(server);
  MemUnlock(h);
  if (!compiled) {
    ADD_FAILURE() << "the description did not compile";
    FreeDeviceConfig(h);
    return false;
  }
  if (!dm->dm.dmSize) dm->dm.dmSize = sizeof(DEVMODEW);
  dm->privateMark = DM_PRIVATE_MARK;
  return AdoptDeviceInfo(dm, h);
}

}  // namespace rendertest
