// Arbitrary bytes as a stored configuration image, read and made the cached
// configuration, then walked by every section reader with indexes inside, at the edge
// of and far outside each section, in both orientations and at every resolution
// index: the readers may trust nothing a store says about its sections, and nothing may
// stay allocated. The image is read from memory (the file store only adds the file
// calls, which the store target covers).
#include <plat/win32.h>
#include <settings/cfg_store.h>
#include <settings/devinfo.h>
#include <settings/oembind.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz_root.h"

namespace {

// The input as an image source.
struct Cursor {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

BOOL ReadInput(void* ctx, void* dst, DWORD n) {
  auto* c = static_cast<Cursor*>(ctx);
  if (n > c->size - c->pos) return FALSE;
  memcpy(dst, c->data + c->pos, n);
  c->pos += n;
  return TRUE;
}

// Indexes a reader is tried with for a section of count entries: the first few, the
// last ones, one past the end and values that only a forged devmode or caller gives.
constexpr DWORD kMaxWalk = 40;
template <class F>
void EachIndex(DWORD count, F f) {
  for (DWORD i = 0; i < count && i < kMaxWalk; ++i) f(i);
  for (DWORD i = count > kMaxWalk ? count - 2 : count; i < count + 2; ++i) f(i);
  for (DWORD i : {0x7FFFu, 0xFFFFu, 0x7FFFFFFFu, 0xFFFFFFFFu}) f(i);
}

// The paper-size readers for the paper indexes `each` hands out, in both orientations
// and, for the pixel readers, at every resolution index.
template <class Indexes>
void WalkSizes(DriverDevmode* dm, DWORD resolutions, Indexes each) {
  char text[64];
  LONG a, b, c, d, e, f;
  for (SHORT orientation : {SHORT(DMORIENT_PORTRAIT), SHORT(DMORIENT_LANDSCAPE), SHORT(0)}) {
    dm->dm.dmOrientation = orientation;
    each([&](DWORD i) { GetPaperDimensionsEx(dm, LONG(i), &a, &b, &c, &d, &e, &f, orientation); });
    for (WORD res = 0; res <= resolutions && res < 8; ++res) {
      dm->resIndex = res;
      each([&](DWORD i) {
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
}

void WalkReaders(DriverDevmode* dm, const DeviceConfig* cfg) {
  char text[64];
  WCHAR wide[PLUGIN_NAME_CHARS + 1];
  LONG a, b, c, d;
  const DWORD papers = cfg->sect[SECT_PAPER_DIMS].count;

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
  WalkSizes(dm, cfg->sect[SECT_RES_DPI].count, [&](auto read) { EachIndex(papers, read); });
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
  fuzzroot::Make("readers");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const SIZE_T before = PlatGlobalOutstanding();
  HGLOBAL h = DDIStartup(0);
  auto* cfg = static_cast<DeviceConfig*>(GlobalLock(h));
  if (!cfg) std::abort();
  Cursor input{data, size, 0};
  BOOL ok = CfgReadImage(cfg, size, ReadInput, &input);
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
      const DeviceConfig* held = lock.cfg();
      WalkReaders(&dm, held);
      // Without a custom size in the devmode, only the custom paper reads differently.
      dm.customWidth = dm.customLength = 0;
      WalkSizes(&dm, held->sect[SECT_RES_DPI].count, [&](auto read) {
        read(DWORD(held->hdr.customPaperIndex));
        read(DWORD(held->hdr.customAliasIndex));
      });
    }
    DiscardDeviceInfo(nullptr);
  }
  if (PlatGlobalOutstanding() != before) std::abort();
  return 0;
}
