// Arbitrary bytes as a "bdd" store, read and made the cached configuration, then walked
// by every section reader with indexes inside, at the edge of and far outside each
// section, in both orientations and at every resolution index: the readers may trust
// nothing a store says about its sections, and nothing may stay allocated.
#include <plat/win32.h>
#include <settings/cfg_store.h>
#include <settings/devinfo.h>
#include <settings/oembind.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_root.h"

namespace {

std::string g_file;
std::u16string g_wideFile;

// Indexes a reader is tried with for a section of count entries: the first few, the
// last ones, one past the end and values that only a forged devmode or caller gives.
constexpr DWORD kMaxWalk = 40;
template <class F>
void EachIndex(DWORD count, F f) {
  for (DWORD i = 0; i < count && i < kMaxWalk; ++i) f(i);
  for (DWORD i = count > kMaxWalk ? count - 2 : count; i < count + 2; ++i) f(i);
  for (DWORD i : {0x7FFFu, 0xFFFFu, 0x7FFFFFFFu, 0xFFFFFFFFu}) f(i);
}

void WalkReaders(DriverDevmode* dm, const DeviceConfig* cfg) {
  char text[64];
  WCHAR wide[PLUGIN_NAME_CHARS + 1];
  LONG a, b, c, d, e, f;
  const DWORD papers = cfg->sect[SECT_PAPER_DIMS].count;
  const DWORD resolutions = cfg->sect[SECT_RES_DPI].count;

  EachIndex(cfg->sect[SECT_PAPER_ID].count, [&](DWORD i) {
    GetPaperID(dm, i);
    GetPaperIndex(dm, WORD(i));
    GetTrayIndex(dm, WORD(i));
    GetPaperSelect(dm, i, text, sizeof text - 1);
    GetPaperSelect(dm, i, nullptr, 0);
    GetTraySelect(dm, i);
    GetDstTraySelect(dm, i);
    GetDstTrayStackOrder(dm, i);
    GetDstTrayStapleDir(dm, i);
    GetInsertionCode(dm, i, text, sizeof text);
    IsCustomPaperIndex(dm, LONG(i));
  });
  for (SHORT orientation : {SHORT(DMORIENT_PORTRAIT), SHORT(DMORIENT_LANDSCAPE), SHORT(0)}) {
    dm->dm.dmOrientation = orientation;
    for (WORD res = 0; res <= resolutions && res < 8; ++res) {
      dm->resIndex = res;
      EachIndex(papers, [&](DWORD i) {
        GetPaperDimensionsEx(dm, LONG(i), &a, &b, &c, &d, &e, &f, orientation);
        GetPaperPixels(dm, LONG(i), &a, &b, orientation);
        CalcApproxPaperPixels(dm, LONG(i), &a, nullptr, orientation);
      });
    }
    dm->resIndex = 0xFFFF;
    GetPaperPixels(dm, 0, &a, &b, orientation);
    GetPaperDimensions(dm, -1, &a, &b, &c, &d, &e, &f);
    GetPaperIndexFromLengthAndWidthEx(dm, 2100, 2970, 10);
    GetPJLOrientString(dm, text, sizeof text);
    GetPJLOrientString(dm, text, 1);
  }
  GetCustPaperMargins(dm, &a, &b, &c, &d);
  GetPlugInName(dm, wide);
  GetPDDVersionString(dm, text);
  GetInsertionKey(dm, text, sizeof text);
  GetInsertionKey(dm, text, 1);
  for (DWORD s = 0; s <= CFG_SECTION_COUNT; ++s) {
    if (GetAndLockSection(dm, s)) ReleaseSectionLock(dm);
    if (GetAndHoldSectionData(dm, 0, s)) ReleaseSectionData(dm, s);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_file = fuzzroot::Make("readers") + "/fuzz.bdd";
  g_wideFile = plat::Utf8ToWide(g_file);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* fp = std::fopen(g_file.c_str(), "wb");
  if (!fp) std::abort();
  if (size && std::fwrite(data, 1, size, fp) != size) std::abort();
  std::fclose(fp);

  const SIZE_T before = PlatGlobalOutstanding();
  HGLOBAL h = DDIStartup(0);
  auto* cfg = static_cast<DeviceConfig*>(GlobalLock(h));
  if (!cfg) std::abort();
  BOOL ok = ReadCfgBinary(cfg, g_wideFile.c_str());
  GlobalUnlock(h);
  if (!ok) {
    FreeDeviceConfig(h);
  } else {
    DriverDevmode dm;
    memset(&dm, 0, sizeof dm);
    dm.dm.dmSize = sizeof(DEVMODEW);
    dm.privateMark = DM_PRIVATE_MARK;
    // The custom size a devmode may carry: none (taken from the paper) or the store's own.
    if (size >= 4) {
      memcpy(&dm.customWidth, data + size - 4, sizeof dm.customWidth);
      memcpy(&dm.customLength, data + size - 2, sizeof dm.customLength);
    }
    // A store without a product text is refused (and freed) here.
    if (AdoptDeviceInfo(&dm, h)) {
      CfgLock lock(&dm);
      if (!lock) std::abort();
      WalkReaders(&dm, lock.cfg());
      dm.customWidth = dm.customLength = 0;
      WalkReaders(&dm, lock.cfg());
    }
    DiscardDeviceInfo(nullptr);
  }
  if (PlatGlobalOutstanding() != before) std::abort();
  return 0;
}
