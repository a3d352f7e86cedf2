// Arbitrary bytes as a spool-record stream handed to spoolside.dll through its hooks:
// every job must end as a good job or a failed one, with no sanitizer finding and no
// global memory left behind.
//
// The input is a list of operations, each led by one byte:
//   0: a raw record, a 16-bit little-endian length and that many bytes;
//   1: DrvSplStartPage; 2: DrvSplEndPage; 5: DrvSplAbort;
//   3: the device-record image of a real job, with one byte at a 16-bit offset set
//      (3 more input bytes), so the fields past the signatures are fuzzed too;
//   4: the printer's own devmode as a record, likewise with one byte set;
//   others: a data record of the next byte's count of bytes.
// The job ends with DrvSplEndDoc (unless aborted) and DrvSplClose. The printer's port
// is a file under the fuzz root, emptied after every input.
#include <plat/win32.h>
#include <settings/devinfo.h>
#include <uiconfig/devmode.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_root.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<BYTE>;

const WCHAR* const kPrinterName = u"Fuzz Spool";
constexpr DWORD kImageSize = 11952, kSignature = 0x50434C58;
HANDLE g_printer = 0;
std::string g_port;
Bytes g_devmode, g_image;

struct Hooks {
  HANDLE (*StartDoc)(HANDLE, DWORD);
  BOOL (*Write)(HANDLE, LPVOID, DWORD, LPDWORD);
  BOOL (*StartPage)(HANDLE);
  BOOL (*EndPage)(HANDLE);
  BOOL (*EndDoc)(HANDLE);
  BOOL (*Abort)(HANDLE);
  BOOL (*Close)(HANDLE);
} g;

void Check(bool ok) {
  if (!ok) std::abort();
}

template <class F>
F Fn(HMODULE m, const char* name) {
  auto f = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m, name)));
  Check(f != nullptr);
  return f;
}

void Install() {
  const std::string root = fuzzroot::Make("spool");
  const fs::path samples = QUADRELL_SAMPLES_DIR;
  const fs::path folder = fs::path(root) / "windows" / "fuzzspl";
  fs::create_directories(folder);
  fs::copy_file(samples / "qlx600.pdd", folder / "FUZZ.PDD");
  fs::copy_file(samples / "quadrell-common.inc", folder / "quadrell-common.inc");
  fs::copy_file(samples / "qlx600.DLL", folder / "FUZZ.DLL");
  const fs::path drivers = fs::path(root) / "windows" / "system32" / "spool" / "drivers" / "w32x86";
  fs::copy_file(fs::path(QUADRELL_BIN_DIR) / "spoolside.dll", drivers / "spoolside.dll");
  PlatPrinterSpec spec{kPrinterName, u"Quadrell PCL", u"C:\\WINDOWS\\FUZZSPL\\KMRENDER.DLL",
                       u"C:\\WINDOWS\\FUZZSPL\\FUZZ.PDD", u"C:\\WINDOWS\\FUZZSPL\\UICONFIG.DLL", u"C:\\port.prn"};
  Check(PlatAddPrinter(&spec) && OpenPrinterW(const_cast<LPWSTR>(kPrinterName), &g_printer, nullptr));
  g_port = root + "/port.prn";
  // Kept loaded, so the coverage counters of the plug-in stay mapped between inputs.
  Check(LoadLibraryW(u"C:\\WINDOWS\\FUZZSPL\\FUZZ.DLL") != 0);
  DriverDevmode* dm = ENV_MakePrinterDefaults(g_printer);
  Check(dm != nullptr);
  DWORD needed = 0;
  GetPrinterW(g_printer, 2, nullptr, 0, &needed);
  Bytes info(needed);
  Check(GetPrinterW(g_printer, 2, info.data(), needed, &needed));
  reinterpret_cast<PRINTER_INFO_2W*>(info.data())->pDevMode = &dm->dm;
  Check(SetPrinterW(g_printer, 2, info.data(), 0));
  ClearReferences(dm);
  const BYTE* p = reinterpret_cast<const BYTE*>(dm);
  g_devmode.assign(1, BYTE(2));
  g_devmode.insert(g_devmode.end(), p, p + DM_Total(&dm->dm));
  ENV_FreeDevmode(dm);
  DiscardDeviceInfo(nullptr);
  g_image.assign(1 + kImageSize, 0);
  g_image[0] = 1;
  memcpy(&g_image[1], &kSignature, 4);
  memcpy(&g_image[1 + 9824], &kSignature, 4);
  const LONG off = -1;  // layout processing off
  memcpy(&g_image[1 + 8056 + 316], &off, 4);
  HMODULE m = LoadLibraryW(u"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\spoolside.dll");
  Check(m != 0);
  g = Hooks{Fn<HANDLE (*)(HANDLE, DWORD)>(m, "DrvSplStartDoc"), Fn<BOOL (*)(HANDLE, LPVOID, DWORD, LPDWORD)>(m, "DrvSplWritePrinter"),
            Fn<BOOL (*)(HANDLE)>(m, "DrvSplStartPage"), Fn<BOOL (*)(HANDLE)>(m, "DrvSplEndPage"),
            Fn<BOOL (*)(HANDLE)>(m, "DrvSplEndDoc"),    Fn<BOOL (*)(HANDLE)>(m, "DrvSplAbort"),
            Fn<BOOL (*)(HANDLE)>(m, "DrvSplClose")};
}

// A template record with one byte set at a 16-bit offset from the input.
Bytes Patched(const Bytes& base, const uint8_t*& p, const uint8_t* end) {
  Bytes r = base;
  if (end - p >= 3) {
    const size_t at = 1 + (size_t(p[0]) | size_t(p[1]) << 8) % (r.size() - 1);
    r[at] = p[2];
    p += 3;
  }
  return r;
}

void RunJob(const uint8_t* p, const uint8_t* end) {
  HANDLE job = g.StartDoc(g_printer, 1);
  if (!job) return;
  bool aborted = false;
  DWORD written = 0;
  while (p < end) {
    const uint8_t op = *p++;
    Bytes r;
    switch (op) {
      case 0: {
        if (end - p < 2) break;
        const size_t n = std::min(size_t(p[0]) | size_t(p[1]) << 8, size_t(end - p - 2));
        r.assign(p + 2, p + 2 + n);
        p += 2 + n;
        // An empty record is given without a buffer of its own.
        g.Write(job, r.empty() ? nullptr : r.data(), DWORD(r.size()), &written);
        continue;
      }
      case 1: g.StartPage(job); continue;
      case 2: g.EndPage(job); continue;
      case 5: aborted = g.Abort(job) || aborted; continue;
      case 3: r = Patched(g_image, p, end); break;
      case 4: r = Patched(g_devmode, p, end); break;
      default: {
        const size_t n = p < end ? std::min(size_t(*p), size_t(end - p - 1)) : 0;
        r.assign(1, BYTE(4));
        if (p < end) r.insert(r.end(), p + 1, p + 1 + n), p += 1 + n;
        break;
      }
    }
    if (!r.empty()) g.Write(job, r.data(), DWORD(r.size()), &written);
  }
  if (!aborted) g.EndDoc(job);
  g.Close(job);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Install();
  // One whole job first, so that what the library keeps for the process (the
  // configuration cache) is in place before memory is counted.
  const uint8_t warm[] = {3, 0x58, 0x1B, 0, 4, 0, 0, 'F', 1, 9, 2, 'h', 'i', 2};
  RunJob(warm, warm + sizeof warm);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const SIZE_T before = PlatGlobalOutstanding();
  RunJob(data, data + size);
  // Whatever the job did, it leaves nothing behind.
  Check(PlatGlobalOutstanding() == before);
  if (truncate(g_port.c_str(), 0) != 0 && errno != ENOENT) std::abort();
  return 0;
}
