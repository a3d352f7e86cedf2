// Arbitrary bytes as a printer description file (includes refused), compiled into a
// configuration and freed again: nothing may be overrun, and nothing may stay allocated.
#include <plat/win32.h>
#include <settings/cfg_store.h>
#include <settings/pdd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_root.h"

namespace {

std::string g_path;
std::u16string g_widePath;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_path = fuzzroot::Make("pdd") + "/fuzz.pdd";
  g_widePath = plat::Utf8ToWide(g_path);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* f = std::fopen(g_path.c_str(), "wb");
  if (!f) std::abort();
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);

  const SIZE_T before = PlatGlobalOutstanding();
  HGLOBAL h = GlobalAlloc(GHND, sizeof(DeviceConfig));
  auto* cfg = static_cast<DeviceConfig*>(GlobalLock(h));
  if (!cfg) std::abort();
  PddCompileOptions opts{nullptr, nullptr, TRUE};
  if (PDD_CompileFile(0, h, cfg, g_widePath.c_str(), &opts)) {
    // Every section the builder sized holds exactly its entries.
    for (DWORD s = 0; s < CFG_SECTION_COUNT; s++) {
      const SectionInfo& si = cfg->sect[s];
      if (si.pointer) std::abort();
      if (s == SECT_PAGEPIX ? si.total != 2ull * si.count * si.entrySize
                            : s != SECT_MONODITHER_DATA && si.total != static_cast<uint64_t>(si.count) * si.entrySize)
        std::abort();
      if (si.total && GlobalSize(si.handle) < si.total) std::abort();
    }
  }
  GlobalUnlock(h);
  FreeDeviceConfig(h);
  if (PlatGlobalOutstanding() != before) std::abort();
  return 0;
}
