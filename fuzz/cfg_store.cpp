// Arbitrary bytes as a "bdd" file and as a "BDD_Data" printer-data value, read back as
// a compiled configuration and freed: nothing may be overrun, a refused store must
// leave the configuration untouched, and nothing may stay allocated.
#include <plat/win32.h>
#include <settings/cfg_store.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_root.h"

namespace {

std::u16string g_wideFile;
fuzzroot::InputFile* g_input = nullptr;
HANDLE g_printer = 0;

// Reads one store into a fresh block and checks what a reader may rely on.
void ReadOnce(bool printerData) {
  HGLOBAL h = GlobalAlloc(GHND, sizeof(DeviceConfig));
  auto* cfg = static_cast<DeviceConfig*>(GlobalLock(h));
  if (!cfg) std::abort();
  BOOL ok = printerData ? ReadCfgRegistry(g_printer, cfg) : ReadCfgBinary(cfg, g_wideFile.c_str());
  if (ok) {
    for (const SectionInfo& s : cfg->sect) {
      if (s.pointer || (s.total != 0) != (s.handle != 0)) std::abort();
      if (s.total && GlobalSize(s.handle) < s.total) std::abort();
    }
  } else {
    static const DeviceConfig zero{};
    if (memcmp(cfg, &zero, sizeof zero) != 0) std::abort();
  }
  GlobalUnlock(h);
  FreeDeviceConfig(h);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string file = fuzzroot::Make("store") + "/fuzz.bdd";
  g_wideFile = plat::Utf8ToWide(file);
  g_input = new fuzzroot::InputFile(file);
  PlatPrinterSpec spec{u"Fuzz Printer", u"Quadrell PCL", u"C:\\DRV\\KMRENDER.DLL", u"C:\\DRV\\FUZZ.PDD",
                       u"C:\\DRV\\UICONFIG.DLL", u"C:\\port.prn"};
  if (!PlatAddPrinter(&spec) || !OpenPrinterW(const_cast<LPWSTR>(u"Fuzz Printer"), &g_printer, nullptr))
    std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  g_input->Write(data, size);
  if (SetPrinterDataW(g_printer, const_cast<LPWSTR>(CFG_REG_DATA), REG_BINARY, const_cast<LPBYTE>(data),
                      static_cast<DWORD>(size)) != ERROR_SUCCESS)
    std::abort();

  const SIZE_T before = PlatGlobalOutstanding();
  ReadOnce(false);
  ReadOnce(true);
  if (PlatGlobalOutstanding() != before) std::abort();
  return 0;
}
