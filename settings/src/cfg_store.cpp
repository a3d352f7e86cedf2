// The stored image of a compiled configuration, its two stores and the load flow.
//
// Image: the 92-byte header, 53 descriptors of six 32-bit fields (count, entry size,
// total, default, handle slot, pointer slot; both slots 0), then every non-empty
// section in section order. Readers trust nothing in it: the version, every
// descriptor and the sum of the totals are checked before a byte of a section is read.
#include <settings/cfg_store.h>
#include <settings/memblock.h>
#include <settings/wpath.h>
#include <settings/drvlib.h>
#include <settings/pdd.h>
#include <settings/prndata.h>
#include <settings/prnsvc.h>

#include <bit>
#include <cstddef>
#include <cstring>
#include <ctime>

static_assert(std::endian::native == std::endian::little, "the stored image is little-endian");
static_assert(offsetof(CfgHeader, hPddData) == 0x00);
static_assert(offsetof(CfgHeader, version) == 0x04);
static_assert(offsetof(CfgHeader, printerLanguage) == 0x0A);
static_assert(offsetof(CfgHeader, languageLevel) == 0x0E);
static_assert(offsetof(CfgHeader, languageId) == 0x12);
static_assert(offsetof(CfgHeader, customMinWidth) == 0x1F);
static_assert(offsetof(CfgHeader, customBottomMargin) == 0x43);
static_assert(offsetof(CfgHeader, customPaperIndex) == 0x47);
static_assert(offsetof(CfgHeader, customAliasIndex) == 0x4B);
static_assert(offsetof(CfgHeader, defaultPitch) == 0x4F);
static_assert(offsetof(CfgHeader, flags) == 0x50);
static_assert(offsetof(CfgHeader, throughput) == 0x54);
static_assert(sizeof(CfgHeader) == 0x5C);
static_assert(CFG_IMAGE_DESCRIPTOR_SIZE == 6 * sizeof(DWORD));
static_assert(CFG_IMAGE_HEADER_SIZE == 0x5C + 53 * 24);

namespace {

constexpr DWORD kPathCch = MAX_PATH;

// Offsets of a descriptor's fields in the image.
constexpr size_t kDescCount = 0, kDescEntrySize = 4, kDescTotal = 8, kDescDefault = 12, kDescHandle = 16,
                 kDescPointer = 20;

// Entry sizes of the sections whose entries have a fixed layout.
DWORD FixedEntrySize(DWORD section) {
  switch (section) {
    case SECT_PAPER_DIMS: return 56;
    case SECT_RES_DPI:
    case SECT_PAGEPIX: return 8;
    case SECT_MONODITHER_MATRIX: return 16;
    case SECT_PAPER_ID:
    case SECT_TRAY_ID:
    case SECT_DBIN_FLAGS:
    case SECT_FONTMAP_ID:
    case SECT_DLMETHOD_ID:
    case SECT_MONODITHER_ID:
    case SECT_COLORMAP_GRAY: return 2;
    default: return 0;
  }
}

// The bytes a descriptor must have for its count and entry size.
ULONGLONG ExpectedTotal(DWORD section, DWORD count, DWORD entrySize) {
  switch (section) {
    case SECT_MONODITHER_DATA: return entrySize;  // one entry of all thresholds
    case SECT_PAGEPIX: return 2ull * count * entrySize;  // portrait and landscape blocks
    default: return ULONGLONG(count) * entrySize;
  }
}

DWORD Get32(const BYTE* p) {
  DWORD v;
  memcpy(&v, p, sizeof v);
  return v;
}

void Put32(BYTE* p, DWORD v) { memcpy(p, &v, sizeof v); }

ULONGLONG SectionBytes(const DeviceConfig* cfg) {
  ULONGLONG sum = 0;
  for (const SectionInfo& s : cfg->sect) sum += s.total;
  return sum;
}

// ---- byte sources and sinks ----

struct MemCursor {
  BYTE* data;
  ULONGLONG size;
  ULONGLONG pos;
};

BOOL MemWrite(void* ctx, const void* src, DWORD n) {
  auto* c = static_cast<MemCursor*>(ctx);
  if (n > c->size - c->pos) return FALSE;
  memcpy(c->data + c->pos, src, n);
  c->pos += n;
  return TRUE;
}

BOOL MemRead(void* ctx, void* dst, DWORD n) {
  auto* c = static_cast<MemCursor*>(ctx);
  if (n > c->size - c->pos) return FALSE;
  memcpy(dst, c->data + c->pos, n);
  c->pos += n;
  return TRUE;
}

BOOL FileWrite(void* ctx, const void* src, DWORD n) {
  HANDLE f = *static_cast<HANDLE*>(ctx);
  DWORD done = 0;
  return WriteFile(f, src, n, &done, nullptr) && done == n;
}

BOOL FileRead(void* ctx, void* dst, DWORD n) {
  HANDLE f = *static_cast<HANDLE*>(ctx);
  DWORD done = 0;
  return ReadFile(f, dst, n, &done, nullptr) && done == n;
}

// Process-wide path buffers of the load flow (loads are one at a time per process).
WCHAR g_pddPath[kPathCch];
WCHAR g_bddPath[kPathCch];

// The file store works on wide paths, so that a description whose path the ANSI code
// page cannot spell still gets a store; the ANSI entry points convert and come here.
bool WidePath(LPCSTR ansi, WCHAR (&out)[kPathCch]) {
  return ansi && *ansi && MultiByteToWideChar(CP_ACP, 0, ansi, -1, out, kPathCch) > 0;
}

// "BDD_Time" later than the description's modification time.
BOOL RegistryCurrentW(HANDLE printer, LPCWSTR pddPath) {
  if (!printer || !pddPath) return FALSE;
  DWORD size = 0;
  LPBYTE value = DRVLIB_GetPrinterData(printer, CFG_REG_TIME, nullptr, &size);
  if (!value) return FALSE;
  DWORD stored = 0;
  if (size >= sizeof stored) memcpy(&stored, value, sizeof stored);
  FreeLockedBlock(value);
  if (size < sizeof stored) return FALSE;
  PlatFileStat st{};
  if (!PlatStatW(pddPath, &st)) return FALSE;
  // The stored time is an unsigned 32-bit count of seconds.
  return st.mtime < 0 || static_cast<ULONGLONG>(st.mtime) < stored;
}

BOOL BinaryCurrentW(LPCWSTR pddPath, LPCWSTR bddPath) {
  PlatFileStat pdd{}, bdd{};
  if (!PlatStatW(pddPath, &pdd) || !PlatStatW(bddPath, &bdd)) return FALSE;
  return bdd.size > 0 && pdd.mtime < bdd.mtime;
}

// Seconds since 1970 as a file time (100 ns steps since 1601).
FILETIME FileTimeOf(DWORD seconds) {
  const ULONGLONG v = (ULONGLONG(seconds) + 11644473600ull) * 10000000ull;
  return FILETIME{static_cast<DWORD>(v), static_cast<DWORD>(v >> 32)};
}

// Writes a temporary file beside the store and renames it into place, durably: a failed
// write or a crash leaves the previous store, never a partial one. stamp, when given,
// becomes the store's modification time (seconds since 1970).
BOOL WriteBinaryW(const DeviceConfig* cfg, LPCWSTR path, const DWORD* stamp = nullptr) {
  WCHAR temp[kPathCch];
  if (!PlatCreateReplacementW(path, temp, kPathCch)) return FALSE;
  HANDLE f = CreateFileW(temp, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, 0);
  if (f == INVALID_HANDLE_VALUE) {
    DeleteFileW(temp);
    return FALSE;
  }
  BOOL ok = CfgWriteImage(cfg, FileWrite, &f);
  if (ok && stamp) {
    const FILETIME written = FileTimeOf(*stamp);
    ok = SetFileTime(f, nullptr, nullptr, &written);
  }
  if (!CloseHandle(f)) ok = FALSE;
  if (ok) ok = MoveFileExW(temp, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (!ok) DeleteFileW(temp);
  return ok;
}

}  // namespace

// ---- the image ----

void CfgEncodeImageHeader(const DeviceConfig* cfg, BYTE* out) {
  memcpy(out, &cfg->hdr, sizeof(CfgHeader));
  Put32(out + offsetof(CfgHeader, hPddData), 0);
  const WORD version = CFG_FORMAT_VERSION;
  memcpy(out + offsetof(CfgHeader, version), &version, sizeof version);
  BYTE* d = out + sizeof(CfgHeader);
  for (const SectionInfo& s : cfg->sect) {
    Put32(d + kDescCount, s.count);
    Put32(d + kDescEntrySize, s.entrySize);
    Put32(d + kDescTotal, s.total);
    Put32(d + kDescDefault, s.dflt);
    Put32(d + kDescHandle, 0);
    Put32(d + kDescPointer, 0);
    d += CFG_IMAGE_DESCRIPTOR_SIZE;
  }
}

BOOL CfgDecodeImageHeader(const BYTE* image, ULONGLONG available, DeviceConfig* out) {
  if (!image || !out || available < CFG_IMAGE_HEADER_SIZE) return FALSE;
  WORD version;
  memcpy(&version, image + offsetof(CfgHeader, version), sizeof version);
  if (version != CFG_FORMAT_VERSION) return FALSE;
  DeviceConfig tmp{};
  memcpy(&tmp.hdr, image, sizeof(CfgHeader));
  tmp.hdr.hPddData = 0;
  ULONGLONG sum = 0;
  const BYTE* d = image + sizeof(CfgHeader);
  for (DWORD i = 0; i < CFG_SECTION_COUNT; i++, d += CFG_IMAGE_DESCRIPTOR_SIZE) {
    SectionInfo& s = tmp.sect[i];
    s.count = Get32(d + kDescCount);
    s.entrySize = Get32(d + kDescEntrySize);
    s.total = Get32(d + kDescTotal);
    s.dflt = Get32(d + kDescDefault);
    if (ExpectedTotal(i, s.count, s.entrySize) != s.total) return FALSE;
    // Entries of a fixed layout have their size even when the image holds no bytes for
    // them: a count over a zero entry size would send readers through entries that
    // are not there.
    const DWORD fixed = FixedEntrySize(i);
    if (s.count && fixed && s.entrySize != fixed) return FALSE;
    sum += s.total;
  }
  if (sum > available - CFG_IMAGE_HEADER_SIZE) return FALSE;
  *out = tmp;
  return TRUE;
}

BOOL CfgWriteImage(const DeviceConfig* cfg, CfgImageWriteFn write, void* ctx) {
  if (!cfg || !write) return FALSE;
  BYTE header[CFG_IMAGE_HEADER_SIZE];
  CfgEncodeImageHeader(cfg, header);
  if (!write(ctx, header, sizeof header)) return FALSE;
  for (const SectionInfo& s : cfg->sect) {
    if (!s.total) continue;
    // The section's own block must hold what its descriptor claims.
    if (!s.handle || MemSize(s.handle) < s.total) return FALSE;
    const void* p = MemLock(s.handle);
    if (!p) return FALSE;
    BOOL ok = write(ctx, p, s.total);
    MemUnlock(s.handle);
    if (!ok) return FALSE;
  }
  return TRUE;
}

BOOL CfgReadImage(DeviceConfig* cfg, ULONGLONG available, CfgImageReadFn read, void* ctx) {
  if (!cfg || !read || available < CFG_IMAGE_HEADER_SIZE) return FALSE;
  // Sections already held would be lost under the new descriptors.
  for (const SectionInfo& s : cfg->sect)
    if (s.handle) return FALSE;
  BYTE header[CFG_IMAGE_HEADER_SIZE];
  DeviceConfig tmp;
  if (!read(ctx, header, sizeof header) || !CfgDecodeImageHeader(header, available, &tmp)) return FALSE;
  SectionInfo* si = tmp.sect;
  BOOL ok = AllocSectionHandles(si, CFG_SECTION_COUNT) && LockSectionHandles(si, CFG_SECTION_COUNT);
  for (DWORD i = 0; ok && i < CFG_SECTION_COUNT; i++)
    if (si[i].total) ok = read(ctx, si[i].pointer, si[i].total);
  UnlockSectionHandles(si, CFG_SECTION_COUNT);
  if (!ok) {
    FreeSectionHandles(si, CFG_SECTION_COUNT);
    return FALSE;
  }
  *cfg = tmp;
  return TRUE;
}

// ---- names and freshness ----

BOOL GetCfgFileName(HANDLE printer, const DEVMODEW* /*devmode*/, LPWSTR buf, DWORD cch) {
  if (!printer || !buf || !cch) return FALSE;
  return GetPrinterDriverDataFile(printer, buf, cch);
}

BOOL MakeCfgBinaryName(LPCWSTR path, LPWSTR dst, DWORD cch, DWORD type) {
  if (!path || !dst || !cch || type != 1) return FALSE;
  const WCHAR* dot = PathExtensionDot(path);
  const size_t keep = dot ? static_cast<size_t>(dot - path) + 1 : wcslen16(path);
  static const WCHAR kExt[] = u"bdd";
  const bool needDot = !dot;
  const size_t len = keep + (needDot ? 1 : 0) + 3;
  if (len + 1 > cch) {
    dst[0] = 0;
    return FALSE;
  }
  memmove(dst, path, keep * sizeof(WCHAR));
  size_t at = keep;
  if (needDot) dst[at++] = u'.';
  memcpy(dst + at, kExt, sizeof kExt);
  return TRUE;
}

BOOL CfgRegistryCurrent(HANDLE printer, LPCSTR pddPath) {
  WCHAR pdd[kPathCch];
  return WidePath(pddPath, pdd) && RegistryCurrentW(printer, pdd);
}

BOOL CfgBinaryCurrent(LPCSTR pddPath, LPCSTR bddPath) {
  WCHAR pdd[kPathCch], bdd[kPathCch];
  return WidePath(pddPath, pdd) && WidePath(bddPath, bdd) && BinaryCurrentW(pdd, bdd);
}

// ---- the printer data store ----

BOOL ReadCfgRegistry(HANDLE printer, DeviceConfig* cfg) {
  if (!printer || !cfg) return FALSE;
  DWORD type = 0, size = 0;
  LPBYTE value = DRVLIB_GetPrinterData(printer, CFG_REG_DATA, &type, &size);
  if (!value) return FALSE;
  BOOL ok = FALSE;
  if (type == REG_BINARY) {
    MemCursor cur{value, size, 0};
    ok = CfgReadImage(cfg, size, MemRead, &cur);
  }
  FreeLockedBlock(value);
  return ok;
}

namespace {

// Both values in one transaction, so that no reader ever pairs a new time with an old
// image (or the reverse); stamp is the time to store as "BDD_Time".
BOOL WriteRegImage(HANDLE printer, const DeviceConfig* cfg, DWORD stamp) {
  if (!printer || !cfg) return FALSE;
  const ULONGLONG sum = SectionBytes(cfg);
  if (!sum) return FALSE;
  const ULONGLONG size = CFG_IMAGE_HEADER_SIZE + sum;
  if (size > 0xFFFFFFFFull) return FALSE;
  HGLOBAL h = MemAlloc(static_cast<SIZE_T>(size));
  if (!h) return FALSE;
  auto* image = static_cast<BYTE*>(MemLock(h));
  BOOL ok = FALSE;
  if (image) {
    MemCursor cur{image, size, 0};
    const PlatPrinterValue values[] = {
        {CFG_REG_DATA, REG_BINARY, image, static_cast<DWORD>(size)},
        {CFG_REG_TIME, REG_DWORD, reinterpret_cast<const BYTE*>(&stamp), sizeof stamp},
    };
    ok = CfgWriteImage(cfg, MemWrite, &cur) && cur.pos == size &&
         PrnSetPrinterDataValues(printer, values, 2) == ERROR_SUCCESS;
    MemUnlock(h);
  }
  MemFree(h);
  return ok;
}

}  // namespace

BOOL WriteRegBinary(HANDLE printer, const DeviceConfig* cfg) {
  return WriteRegImage(printer, cfg, static_cast<DWORD>(time(nullptr)));
}

// ---- the file store ----

BOOL ReadCfgBinary(DeviceConfig* cfg, LPCWSTR bddPath) {
  if (!cfg || !bddPath) return FALSE;
  // A store shorter than its header cannot be read. Looking first also keeps the open
  // from waiting for the writer of a pipe (a pipe or a device has no size).
  PlatFileStat st{};
  if (!PlatStatW(bddPath, &st) || st.size < CFG_IMAGE_HEADER_SIZE) return FALSE;
  HANDLE f = CreateFileW(bddPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, 0);
  if (f == INVALID_HANDLE_VALUE) return FALSE;
  DWORD high = 0;
  SetLastError(NO_ERROR);
  const DWORD low = GetFileSize(f, &high);
  BOOL ok = FALSE;
  if (!(low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR)) {
    const ULONGLONG size = (ULONGLONG(high) << 32) | low;
    ok = CfgReadImage(cfg, size, FileRead, &f);
  }
  CloseHandle(f);
  return ok;
}

BOOL WriteCfgBinary(const DeviceConfig* cfg, LPCSTR bddPath) {
  WCHAR path[kPathCch];
  return cfg && WidePath(bddPath, path) && WriteBinaryW(cfg, path);
}

// ---- the load flow ----

namespace {

void (*g_compileHook)(void*) = nullptr;
void* g_compileHookCtx = nullptr;

bool SameSource(const PlatFileStat& a, const PlatFileStat& b) { return a.size == b.size && a.mtime == b.mtime; }

// Shared by both stores: read when marked and current, else compile and store. A
// store is written only when the description is still the one compiled, and either
// store is stamped with the time the compilation began ("BDD_Time", the file's
// modification time): a description changed during or after it, even one changed
// after the check, is then never older than its stamp.
template <class Current, class Read, class Write>
BOOL LoadConfig(HGLOBAL hCfg, HANDLE printer, BYTE* mark, bool havePaths, Current current, Read read, Write write) {
  auto* cfg = static_cast<DeviceConfig*>(MemLock(hCfg));
  if (!cfg) return FALSE;
  const bool marked = mark && (*mark & CFG_STORE_MARK);
  BOOL ok = marked && havePaths && current() && read(cfg);
  if (!ok) {
    const DWORD began = static_cast<DWORD>(time(nullptr));
    // The description's status (not opened here) as the compilation finds it, and after.
    PlatFileStat compiled{}, now{};
    const bool known = PlatStatW(g_pddPath, &compiled);
    ok = DDIReadPDDFile(printer, hCfg, cfg, g_pddPath);
    if (ok) {
      if (g_compileHook) g_compileHook(g_compileHookCtx);
      // A failed or skipped write only costs a compilation next time.
      if (havePaths && known && PlatStatW(g_pddPath, &now) && SameSource(compiled, now)) write(cfg, began);
      if (mark) *mark |= CFG_STORE_MARK;
    }
  }
  MemUnlock(hCfg);
  return ok;
}

}  // namespace

void CfgSetCompileHook(void (*hook)(void* ctx), void* ctx) {
  g_compileHook = hook;
  g_compileHookCtx = ctx;
}

BOOL BDD_ReadRegistry(HGLOBAL hCfg, HANDLE printer, const DEVMODEW* devmode, BYTE* mark) {
  if (!hCfg || !GetCfgFileName(printer, devmode, g_pddPath, kPathCch)) return FALSE;
  return LoadConfig(
      hCfg, printer, mark, true, [&] { return RegistryCurrentW(printer, g_pddPath); },
      [&](DeviceConfig* cfg) { return ReadCfgRegistry(printer, cfg); },
      [&](DeviceConfig* cfg, DWORD began) { return WriteRegImage(printer, cfg, began); });
}

BOOL BDD_ReadFile(HGLOBAL hCfg, HANDLE printer, const DEVMODEW* devmode, BYTE* mark) {
  if (!hCfg || !GetCfgFileName(printer, devmode, g_pddPath, kPathCch)) return FALSE;
  const bool havePaths = MakeCfgBinaryName(g_pddPath, g_bddPath, kPathCch, 1);
  return LoadConfig(
      hCfg, printer, mark, havePaths, [&] { return BinaryCurrentW(g_pddPath, g_bddPath); },
      [&](DeviceConfig* cfg) { return ReadCfgBinary(cfg, g_bddPath); },
      [&](DeviceConfig* cfg, DWORD began) { return WriteBinaryW(cfg, g_bddPath, &began); });
}

void DDIReadCfgFile(HGLOBAL hCfg, HANDLE printer, const DEVMODEW* devmode, BYTE* mark) {
  if (DRVLIB_UsesPrinterDataStore(DRVLIB_GetWindowsVersion()))
    BDD_ReadRegistry(hCfg, printer, devmode, mark);
  else
    BDD_ReadFile(hCfg, printer, devmode, mark);
}
