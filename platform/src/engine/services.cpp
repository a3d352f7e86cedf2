// The engine services a graphics DLL calls: names of its device, read-only file
// mappings and their resources, code pages, the printer store, palettes and surfaces,
// and the job records of EngWritePrinter.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <plat/errors.h>
#include <plat/files.h>
#include <plat/spooler.h>
#include <plat/strings.h>
#include <plat/system.h>

#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/engine.h"
#include "spooler/jobs.h"

namespace plat::engine {
namespace {

// Keeps the engine-side objects of a graphics DLL in tables keyed by handle, and serves its calls
// from them. Loaded files, palettes and surfaces draw their handles from one range, and devices
// registered from outside are keyed by HDEV. A single non-recursive mutex guards all tables: the
// API calls take it themselves, while NewHandle and LockedPalette expect the caller to hold it.
// Resources are stored by host path and found through a loaded module's handle. Written records go
// to the print job if there is one, else to a table here.
struct Mapping {
  std::string hostPath;
  void* view = nullptr;
  size_t size = 0;
};
struct Palette {
  ULONG mode;
  std::vector<ULONG> colors;
  FLONG masks[3];
};
struct Surface {
  // The SURFOBJ sits inside the table entry, so the pointer SurfaceObject returns lives as long as
  // the surface does.
  SURFOBJ so{};
  FLONG hooks = 0;
  bool banding = false;
};
struct Resource {
  std::string bytes;
};

struct State {
  internal::HandleRange range{kEngineHandles};
  std::unordered_map<HANDLE, DeviceNames> devices;
  // Kept apart from devices, so that a PDEV set before a surface is associated is still found by
  // EngAssociateSurface.
  std::unordered_map<HANDLE, DHPDEV> pdevs;
  std::unordered_map<HANDLE, Mapping> mappings;
  std::unordered_map<HANDLE, Palette> palettes;
  std::unordered_map<HANDLE, Surface> surfaces;
  // host path -> (type, name) -> bytes
  std::map<std::string, std::map<std::pair<INT, INT>, Resource>> resources;
  std::unordered_map<HANDLE, std::vector<std::string>> records;
  // Countdown to a simulated write failure; -1 means none is pending.
  LONG failWriteAt = -1;
};

State& S() {
  // Allocated once and never destroyed, so calls made while static objects are being torn down
  // still find it.
  static State* s = new State;
  return *s;
}

// Tells the handle range which values are taken. Bitmaps are asked too, because a handle shared by
// a surface and a bitmap would make EngDeleteSurface ambiguous.
bool InUse(HANDLE h) {
  State& s = S();
  return s.devices.count(h) || s.mappings.count(h) || s.palettes.count(h) || s.surfaces.count(h) ||
         BitmapInUse(h);
}

// Returns the stored text itself, not a copy: the pointer ends when the device is registered again
// or forgotten.
LPWSTR Text(const std::u16string& s) { return const_cast<LPWSTR>(reinterpret_cast<LPCWSTR>(s.c_str())); }

}  // namespace

std::mutex& Mutex() {
  static std::mutex* mu = new std::mutex;
  return *mu;
}

// Call with Mutex held, and store the object under the new handle before releasing it; until then
// InUse does not see the handle as taken.
HANDLE NewHandle() { return S().range.Next(InUse); }

void RegisterDevice(HDEV hdev, DeviceNames names) {
  std::lock_guard<std::mutex> lock(Mutex());
  S().devices[hdev] = std::move(names);
}

void ForgetDevice(HDEV hdev) {
  std::lock_guard<std::mutex> lock(Mutex());
  S().devices.erase(hdev);
  S().pdevs.erase(hdev);
}

void SetDevicePdev(HDEV hdev, DHPDEV pdev) {
  std::lock_guard<std::mutex> lock(Mutex());
  S().pdevs[hdev] = pdev;
  // Surfaces already associated with the device carry a copy of the PDEV, which has to follow the
  // change.
  for (auto& [h, surf] : S().surfaces)
    if (surf.so.hdev == hdev) surf.so.dhpdev = pdev;
}

// Does not lock: the caller must hold Mutex. The colors are copied, so the result stays usable
// after the lock is released. When the palette is unknown, out is left untouched.
bool LockedPalette(HPALETTE hpal, PaletteColors* out) {
  auto it = S().palettes.find(hpal);
  if (it == S().palettes.end()) return false;
  out->mode = it->second.mode;
  out->colors = it->second.colors;
  for (int i = 0; i < 3; ++i) out->masks[i] = it->second.masks[i];
  return true;
}

// Takes the lock itself, so it must not be called with Mutex held. The pointer survives the
// insertion of other surfaces, since unordered_map does not move its elements, but not
// EngDeleteSurface.
SURFOBJ* SurfaceObject(HSURF hsurf) {
  std::lock_guard<std::mutex> lock(Mutex());
  auto it = S().surfaces.find(hsurf);
  return it == S().surfaces.end() ? nullptr : &it->second.so;
}

}  // namespace plat::engine

using namespace plat::engine;

// Computes a * b / c with a 64-bit product, so only the quotient has to fit in 32 bits. Division
// by zero and an overflowing quotient give -1, which can also be a genuine result.
INT EngMulDiv(INT a, INT b, INT c) {
  if (c == 0) return -1;
  int64_t n = static_cast<int64_t>(a) * b;
  int64_t d = c;
  // Moving the sign into the numerator leaves a positive divisor for the rounding. Negating
  // INT32_MIN is fine here because d is 64 bits wide.
  if (d < 0) {
    n = -n;
    d = -d;
  }
  // Round half away from zero.
  int64_t q = n >= 0 ? (n + d / 2) / d : -((-n + d / 2) / d);
  if (q > INT32_MAX || q < INT32_MIN) return -1;
  return static_cast<INT>(q);
}

LPWSTR EngGetDriverName(HDEV hdev) {
  std::lock_guard<std::mutex> lock(Mutex());
  auto it = S().devices.find(hdev);
  return it == S().devices.end() ? nullptr : Text(it->second.driver);
}

LPWSTR EngGetPrinterDataFileName(HDEV hdev) {
  std::lock_guard<std::mutex> lock(Mutex());
  auto it = S().devices.find(hdev);
  return it == S().devices.end() ? nullptr : Text(it->second.dataFile);
}

HANDLE EngLoadModule(LPWSTR pwsz) {
  if (!pwsz || !*pwsz) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string host = plat::HostPath(pwsz);
  int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  struct stat st;
  // Folders and devices can be opened too, but only a regular file is accepted for mapping.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  Mapping m;
  m.hostPath = host;
  m.size = static_cast<size_t>(st.st_size);
  // mmap refuses a length of zero, so an empty file keeps a null view and still gets a handle.
  if (m.size) {
    m.view = mmap(nullptr, m.size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (m.view == MAP_FAILED) {
      close(fd);
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return 0;
    }
  }
  // The mapping stays valid without the descriptor.
  close(fd);
  std::lock_guard<std::mutex> lock(Mutex());
  HANDLE h = NewHandle();
  if (!h) {
    // Until the mapping is in the table nothing else owns the view, so it has to be released here.
    if (m.view) munmap(m.view, m.size);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  S().mappings[h] = std::move(m);
  return h;
}

PVOID EngMapModule(HANDLE h, PULONG pSize) {
  std::lock_guard<std::mutex> lock(Mutex());
  auto it = S().mappings.find(h);
  // The size is reported as a 32-bit ULONG, so a file of 4 GiB or more is refused here even though
  // it loaded.
  if (it == S().mappings.end() || it->second.size > 0xFFFFFFFFu) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (pSize) *pSize = static_cast<ULONG>(it->second.size);
  // An empty file still maps: to an address that must not be read.
  static const char kEmpty = 0;
  return it->second.view ? it->second.view : const_cast<char*>(&kEmpty);
}

// Ends the addresses EngMapModule gave out for this handle. Resources stay, since they belong to
// the path.
VOID EngFreeModule(HANDLE h) {
  std::lock_guard<std::mutex> lock(Mutex());
  auto it = S().mappings.find(h);
  if (it == S().mappings.end()) return;
  if (it->second.view) munmap(it->second.view, it->second.size);
  S().mappings.erase(it);
}

BOOL PlatEngAddResource(LPCWSTR modulePath, INT iName, INT iType, LPCVOID data, ULONG size) {
  if (!modulePath || (!data && size)) return FALSE;
  std::string host = plat::HostPath(modulePath);
  std::lock_guard<std::mutex> lock(Mutex());
  // Adding the same type and name again replaces the bytes. The module need not be loaded yet,
  // because the key is its host path.
  S().resources[host][{iType, iName}].bytes.assign(static_cast<const char*>(data), size);
  return TRUE;
}

VOID PlatEngRemoveResources(LPCWSTR modulePath) {
  if (!modulePath) return;
  std::string host = plat::HostPath(modulePath);
  std::lock_guard<std::mutex> lock(Mutex());
  S().resources.erase(host);
}

// The handle only leads to the file's path; the bytes come from the resource table, not from the
// mapping. The pointer therefore outlives EngFreeModule, but not a replacement or removal of the
// resource.
PVOID EngFindResource(HANDLE h, INT iName, INT iType, PULONG pulSize) {
  std::lock_guard<std::mutex> lock(Mutex());
  auto m = S().mappings.find(h);
  if (m == S().mappings.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  auto file = S().resources.find(m->second.hostPath);
  if (file != S().resources.end()) {
    auto r = file->second.find({iType, iName});
    if (r != file->second.end()) {
      if (pulSize) *pulSize = static_cast<ULONG>(r->second.bytes.size());
      return r->second.bytes.data();
    }
  }
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return nullptr;
}

VOID EngMultiByteToUnicodeN(LPWSTR out, ULONG maxBytes, PULONG written, PCHAR in, ULONG inBytes) {
  std::u16string w = plat::AnsiToWide(std::string_view(in ? in : "", in ? inBytes : 0));
  // Sizes are in bytes, and a spare odd byte is unused: 7 bytes hold 3 characters. Longer text is
  // cut without an error, and no terminator is added.
  size_t n = std::min<size_t>(w.size(), out ? maxBytes / 2 : 0);
  if (n) memcpy(out, w.data(), n * 2);
  if (written) *written = static_cast<ULONG>(n * 2);
}

VOID EngUnicodeToMultiByteN(PCHAR out, ULONG maxBytes, PULONG written, PWSTR in, ULONG inBytes) {
  std::string a = plat::WideToAnsi(std::u16string_view(in ? reinterpret_cast<const char16_t*>(in) : u"",
                                                       in ? inBytes / 2 : 0));
  size_t n = std::min<size_t>(a.size(), out ? maxBytes : 0);
  if (n) memcpy(out, a.data(), n);
  // Reports the bytes copied, not the bytes the whole text would need; a null out therefore
  // reports 0.
  if (written) *written = static_cast<ULONG>(n);
}

BOOL EngGetPrinter(HANDLE hPrinter, DWORD dwLevel, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded) {
  if (dwLevel != 2) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  return GetPrinterW(hPrinter, dwLevel, pPrinter, cbBuf, pcbNeeded);
}

DWORD EngGetPrinterData(HANDLE hPrinter, LPWSTR name, LPDWORD type, LPBYTE data, DWORD size, LPDWORD needed) {
  DWORD local = 0;
  // Without a buffer the size is forced to 0, which makes the call a size query. The local stands
  // in when the caller passes no place for the needed size.
  return GetPrinterDataW(hPrinter, name, type, data, data ? size : 0, needed ? needed : &local);
}

DWORD EngSetPrinterData(HANDLE hPrinter, LPWSTR name, DWORD type, LPBYTE data, DWORD size) {
  return SetPrinterDataW(hPrinter, name, type, data, size);
}

BOOL EngWritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten) {
  if (pcWritten) *pcWritten = 0;
  if (!hPrinter || (!pBuf && cbBuf)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  {
    std::lock_guard<std::mutex> lock(Mutex());
    State& s = S();
    // With failWriteAt at 3, two writes pass and the third fails, after which the fault is off.
    // The count runs across printers, and calls rejected for bad parameters do not use it up.
    if (s.failWriteAt > 0 && --s.failWriteAt == 0) {
      s.failWriteAt = -1;
      SetLastError(ERROR_WRITE_FAULT);
      return FALSE;
    }
  }
  // Inside a print job the record goes to the job's spool file.
  if (BOOL ok; plat::jobs::SpoolRecord(hPrinter, pBuf, cbBuf, &ok)) {
    if (ok && pcWritten) *pcWritten = cbBuf;
    return ok;
  }
  std::lock_guard<std::mutex> lock(Mutex());
  S().records[hPrinter].emplace_back(static_cast<const char*>(pBuf), cbBuf);
  if (pcWritten) *pcWritten = cbBuf;
  return TRUE;
}

DWORD PlatEngRecordCount(HANDLE hPrinter) {
  // The job's records take precedence; the table here answers only when the job code does not.
  if (DWORD n = 0; plat::jobs::RecordCount(hPrinter, &n)) return n;
  std::lock_guard<std::mutex> lock(Mutex());
  auto it = S().records.find(hPrinter);
  return it == S().records.end() ? 0 : static_cast<DWORD>(it->second.size());
}

// Returns the stored bytes, not a copy, so the pointer is good only while the records stay
// unchanged. An index out of range gives null and leaves size unset.
const BYTE* PlatEngRecord(HANDLE hPrinter, DWORD i, DWORD* size) {
  if (const std::string* r = nullptr; plat::jobs::RecordAt(hPrinter, i, &r)) {
    if (r && size) *size = static_cast<DWORD>(r->size());
    return r ? reinterpret_cast<const BYTE*>(r->data()) : nullptr;
  }
  std::lock_guard<std::mutex> lock(Mutex());
  auto it = S().records.find(hPrinter);
  if (it == S().records.end() || i >= it->second.size()) return nullptr;
  if (size) *size = static_cast<DWORD>(it->second[i].size());
  return reinterpret_cast<const BYTE*>(it->second[i].data());
}

// Clears only the records kept in this table, not those of a print job.
VOID PlatEngClearRecords(HANDLE hPrinter) {
  std::lock_guard<std::mutex> lock(Mutex());
  S().records.erase(hPrinter);
}

VOID PlatEngFailWriteAt(LONG k) {
  std::lock_guard<std::mutex> lock(Mutex());
  S().failWriteAt = k > 0 ? k : -1;
}

HPALETTE EngCreatePalette(ULONG iMode, ULONG cColors, ULONG* pulColors, FLONG flRed, FLONG flGreen, FLONG flBlue) {
  if (iMode != PAL_INDEXED && iMode != PAL_BITFIELDS && iMode != PAL_RGB && iMode != PAL_BGR) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (iMode == PAL_INDEXED && cColors && !pulColors) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard<std::mutex> lock(Mutex());
  HANDLE h = NewHandle();
  if (h) {
    Palette p{iMode, {}, {flRed, flGreen, flBlue}};
    // Only an indexed palette keeps colors; the masks are stored for the other modes as well.
    if (iMode == PAL_INDEXED && cColors) p.colors.assign(pulColors, pulColors + cColors);
    S().palettes[h] = std::move(p);
  }
  return h;
}

BOOL EngDeletePalette(HPALETTE hpal) {
  std::lock_guard<std::mutex> lock(Mutex());
  return S().palettes.erase(hpal) ? TRUE : FALSE;
}

HSURF EngCreateDeviceSurface(DHSURF dhsurf, SIZEL sizl, ULONG iFormatCompat) {
  // The format check relies on the BMF values from 1 to 32 bits per pixel being consecutive.
  if (sizl.cx <= 0 || sizl.cy <= 0 || iFormatCompat < BMF_1BPP || iFormatCompat > BMF_32BPP) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard<std::mutex> lock(Mutex());
  HANDLE h = NewHandle();
  if (!h) return 0;
  Surface s;
  s.so.dhsurf = dhsurf;
  s.so.hsurf = h;
  s.so.sizlBitmap = sizl;
  s.so.iBitmapFormat = iFormatCompat;
  s.so.iType = STYPE_DEVICE;
  S().surfaces[h] = s;
  return h;
}

BOOL EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks) {
  std::lock_guard<std::mutex> lock(Mutex());
  auto it = S().surfaces.find(hsurf);
  auto dev = S().devices.find(hdev);
  // Both handles are checked before anything is written, so a failed call leaves the surface as it
  // was.
  if (it == S().surfaces.end() || dev == S().devices.end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  it->second.so.hdev = hdev;
  auto pdev = S().pdevs.find(hdev);
  // The PDEV may not be set yet; SetDevicePdev fills it in later.
  it->second.so.dhpdev = pdev == S().pdevs.end() ? nullptr : pdev->second;
  it->second.hooks = flHooks;
  return TRUE;
}

BOOL EngMarkBandingSurface(HSURF hsurf) {
  std::lock_guard<std::mutex> lock(Mutex());
  auto it = S().surfaces.find(hsurf);
  if (it == S().surfaces.end()) return FALSE;
  it->second.banding = true;
  return TRUE;
}

BOOL EngDeleteSurface(HSURF hsurf) {
  std::lock_guard<std::mutex> lock(Mutex());
  if (S().surfaces.erase(hsurf)) return TRUE;
  // A handle not in the surface table may be a bitmap's. DeleteBitmap is called with Mutex still
  // held, so it must not take it again.
  return DeleteBitmap(hsurf) ? TRUE : FALSE;
}

FLONG PlatEngSurfaceHooks(HSURF hsurf) {
  std::lock_guard<std::mutex> lock(Mutex());
  auto it = S().surfaces.find(hsurf);
  return it == S().surfaces.end() ? 0 : it->second.hooks;
}

BOOL PlatEngSurfaceBanding(HSURF hsurf) {
  std::lock_guard<std::mutex> lock(Mutex());
  auto it = S().surfaces.find(hsurf);
  return it != S().surfaces.end() && it->second.banding;
}

// Counts what a DLL has to free itself: modules, palettes, surfaces and bitmaps. Devices,
// resources and records are left out.
DWORD PlatEngObjectsOutstanding(void) {
  std::lock_guard<std::mutex> lock(Mutex());
  return static_cast<DWORD>(S().mappings.size() + S().palettes.size() + S().surfaces.size() +
                            BitmapObjectsOutstanding());
}
