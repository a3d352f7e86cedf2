// Arbitrary bytes as an application's devmode, merged onto the printer's defaults and
// converted between versions: every result must be a devmode of this printer with each
// setting inside its list, or a refusal; nothing may be read or written past the sizes
// the devmodes state, and nothing may stay allocated.
//
// The first byte chooses the form: even, the bytes are the devmode as they stand; odd,
// they are laid over the printer's own default devmode (its sizes, versions and model
// name kept), so that the private part of a devmode this driver accepts is fuzzed too.
#include <plat/win32.h>
#include <settings/ddi.h>
#include <settings/devinfo.h>
#include <settings/oembind.h>
#include <uiconfig/cfgquery.h>
#include <uiconfig/devmode.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_root.h"

namespace {

namespace fs = std::filesystem;

const WCHAR* const kPrinterName = u"Fuzz Printer";
HANDLE g_printer = 0;
std::vector<BYTE> g_defaults;  // the printer's default devmode, as bytes

void Check(bool ok) {
  if (!ok) std::abort();
}

void Install() {
  const std::string root = fuzzroot::Make("devmode");
  PlatSetDurableWrites(FALSE);
  const fs::path samples = QUADRELL_SAMPLES_DIR;
  const fs::path folder = fs::path(root) / "windows" / "fuzzdrv";
  fs::create_directories(folder);
  fs::copy_file(samples / "qlx600.pdd", folder / "FUZZ.PDD");
  fs::copy_file(samples / "quadrell-common.inc", folder / "quadrell-common.inc");
  fs::copy_file(samples / "qlx600.DLL", folder / "FUZZ.DLL");
  PlatPrinterSpec spec{kPrinterName, u"Quadrell PCL", u"C:\\WINDOWS\\FUZZDRV\\KMRENDER.DLL",
                       u"C:\\WINDOWS\\FUZZDRV\\FUZZ.PDD", u"C:\\WINDOWS\\FUZZDRV\\UICONFIG.DLL", u"C:\\port.prn"};
  Check(PlatAddPrinter(&spec) && OpenPrinterW(const_cast<LPWSTR>(kPrinterName), &g_printer, nullptr));
  // The binding loads and unloads the plug-in on every call; kept loaded here, its
  // coverage counters stay mapped for the fuzzer between calls.
  Check(LoadLibraryW(u"C:\\WINDOWS\\FUZZDRV\\FUZZ.DLL") != 0);
  DriverDevmode* dm = ENV_MakePrinterDefaults(g_printer);
  Check(dm != nullptr);
  ClearReferences(dm);
  const BYTE* p = reinterpret_cast<const BYTE*>(dm);
  g_defaults.assign(p, p + DM_Total(&dm->dm));
  ENV_FreeDevmode(dm);
}

// The application's block: its bytes, padded with zeros to what its own sizes state
// (an application's devmode holds at least that much).
std::vector<BYTE> AppBlock(const uint8_t* data, size_t size) {
  std::vector<BYTE> block;
  if (size && (data[0] & 1)) {
    block = g_defaults;
    const size_t keepEnd = offsetof(DEVMODEW, dmFields);  // sizes and versions stay
    const size_t modelAt = offsetof(DriverDevmode, modelName), modelEnd = modelAt + DM_MODEL_NAME_CHARS;
    for (size_t i = 1, at = keepEnd; i < size && at < block.size(); ++i, ++at) {
      if (at == modelAt) at = modelEnd;
      if (at < block.size()) block[at] = data[i];
    }
    return block;
  }
  if (size) block.assign(data + 1, data + size);
  if (block.size() < DM_FIXED_HEADER) block.resize(DM_FIXED_HEADER, 0);
  const DWORD stated = DM_Total(reinterpret_cast<const DEVMODEW*>(block.data()));
  if (block.size() < stated) block.resize(stated, 0);
  return block;
}

// A result of the merge is a whole devmode of this printer whose choices name entries
// of the configuration's lists.
void CheckWorking(DriverDevmode* dm) {
  const auto* own = reinterpret_cast<const DriverDevmode*>(g_defaults.data());
  Check(ENV_ValidDevmode(dm, own->modelName, DWORD(g_defaults.size())));
  Check(dm->privateMark == DM_PRIVATE_MARK && dm->privateVersion == DM_PRIVATE_VERSION);
  const LONG trays = DDIGetPaperSourceCount(dm);
  Check(dm->paperIndex < GetPaperList(dm, nullptr, nullptr, nullptr, nullptr));
  Check(dm->resIndex < DWORD(DDIGetResolutionCount(dm)));
  Check(dm->trayIndex < trays && dm->firstSheetSource < DWORD(trays));
  Check(dm->binIndex < std::max<LONG>(DDIGetPaperDestCount(dm), 1));
  Check((dm->frontCover & COVER_TRAY_MASK) < trays && (dm->backCover & COVER_TRAY_MASK) < trays);
  Check((dm->bookletMode & 0xFF) <= 4);
  Check(dm->ttDownloadMethod <= 1 && dm->fontMapping <= 5);
  Check(dm->dm.dmCopies >= 1);
  for (const DRVCC_ENTRY& e : dm->cc) Check(e.lightness <= 200 && e.saturation <= 200 && e.mapOrType <= 7);
  LONG w = 0, l = 0, minW = 0, minL = 0, maxW = 0, maxL = 0;
  GetCustPaperLimits(dm, &minW, &minL, &maxW, &maxL, nullptr, nullptr);
  DDIGetCustomPageSize(dm, &w, &l);
  Check(!w || ((!minW || w >= minW) && (!maxW || w <= maxW)));
  Check(!l || ((!minL || l >= minL) && (!maxL || l <= maxL)));
}

void Convert(const std::vector<BYTE>& app, const DriverDevmode* working) {
  auto* in = reinterpret_cast<const DEVMODEW*>(app.data());
  // To the 3.51 layout, into a buffer of exactly the size asked for.
  LONG size = 0;
  if (CommonDrvConvertDevmode(kPrinterName, in, nullptr, &size, CDM_CONVERT351) == 0 && size > 0) {
    std::vector<BYTE> out(static_cast<size_t>(size));
    if (CommonDrvConvertDevmode(kPrinterName, in, reinterpret_cast<DEVMODEW*>(out.data()), &size,
                                CDM_CONVERT351) == 1) {
      const auto* o = reinterpret_cast<const DEVMODEW*>(out.data());
      Check(o->dmSize == 188 && DM_Total(o) == out.size() && LONG(out.size()) == size);
    }
  }
  // Into a devmode of the current layout, its sizes those of the defaults.
  std::vector<BYTE> out = g_defaults;
  size = LONG(out.size());
  if (CommonDrvConvertDevmode(kPrinterName, in, reinterpret_cast<DEVMODEW*>(out.data()), &size, CDM_CONVERT) == 1)
    Check(DWORD(size) == g_defaults.size());
  // The working devmode back into the application's buffer, in the application's sizes.
  if (working) {
    std::vector<BYTE> back(app.size());
    if (ConvertDevmodeOut(working, in, reinterpret_cast<DEVMODEW*>(back.data())))
      Check(DM_Total(reinterpret_cast<const DEVMODEW*>(back.data())) <= app.size());
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Install();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0x20000) return 0;
  std::vector<BYTE> app = AppBlock(data, size);
  const std::vector<BYTE> before = app;
  const SIZE_T outstanding = PlatGlobalOutstanding();
  DriverDevmode* dm = GetDM(g_printer, reinterpret_cast<const DEVMODEW*>(app.data()), kPrinterName);
  if (dm) CheckWorking(dm);
  Convert(app, dm);
  ENV_FreeDevmode(dm);
  Check(app == before);  // the application's devmode is only read
  Check(PlatGlobalOutstanding() == outstanding);
  return 0;
}
