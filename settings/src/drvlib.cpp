// System access of the settings library: version code, printer information and data,
// temporary folder, DLL loading, executable versions, INI profiles.
#include <settings/drvlib.h>
#include <settings/memblock.h>
#include <settings/drvdevmode.h>
#include <settings/wpath.h>
#include <settings/prndata.h>
#include <settings/prnsvc.h>

#include <plat/user.h>

#include <cstring>
#include <string>

namespace {

constexpr DWORD kScratchOnStack = 100;  // printer-data compares below this size use the stack
// Levels index g_allowedLevel directly, so this bounds both the array and the level lists in
// ChooseLevels; a list with a higher level needs it raised first.
constexpr DWORD kMaxLevel = 9;

// A locked, zeroed movable block, or null.
LPBYTE AllocLocked(SIZE_T bytes) {
  // The caller gets only the locked pointer. FreeLockedBlock finds the handle again from it, so no
  // handle has to be carried along.
  HGLOBAL h = MemAlloc(bytes);
  if (!h) return nullptr;
  auto* p = static_cast<LPBYTE>(MemLock(h));
  if (!p) MemFree(h);
  return p;
}

// Level table of DRVLIB_GetPrinter, chosen at the first call that has one.
bool g_levelsChosen = false;
// Stays 0 until levels are chosen. DRVLIB_GetPrinter compares against it before indexing
// g_allowedLevel, which keeps the index inside the array.
DWORD g_highestLevel = 0;
bool g_allowedLevel[kMaxLevel + 1] = {};

// Fills the table once per process or until DRVLIB_ResetPrinterLevels. On a version without a list
// the chosen flag stays false, so the next call asks for the version again.
bool ChooseLevels() {
  if (g_levelsChosen) return true;
  static const DWORD k9x[] = {1, 2, 5};
  static const DWORD kNt4[] = {1, 2, 3, 4, 5, 7};
  static const DWORD kNt5[] = {1, 2, 3, 4, 5, 7, 8, 9};
  const DWORD* levels = nullptr;
  size_t n = 0;
  DWORD highest = 0;
  switch (DRVLIB_GetWindowsVersion()) {
    case WINVER_WIN95:
    case WINVER_WIN98: levels = k9x, n = std::size(k9x), highest = 5; break;
    case WINVER_NT351:
    case WINVER_NT4: levels = kNt4, n = std::size(kNt4), highest = 7; break;
    case WINVER_WIN2000:
    case WINVER_WINXP: levels = kNt5, n = std::size(kNt5), highest = 9; break;
    default: return false;  // nothing is kept: every call fails
  }
  for (bool& a : g_allowedLevel) a = false;
  for (size_t i = 0; i < n; i++) g_allowedLevel[levels[i]] = true;
  g_highestLevel = highest;
  g_levelsChosen = true;
  return true;
}

// A sub-folder text may hold separators but must not climb out of the directory.
template <class Ch>
bool SafeSubDir(const Ch* s) {
  if (!s) return true;
  // Reading p[1] is within the text even at the last character, where it is the terminator. The
  // test is on adjacent dots, not on whole path parts, so "a..b" is refused as well as "..\".
  for (const Ch* p = s; *p; p++)
    if (p[0] == Ch('.') && p[1] == Ch('.')) return false;
  return true;
}

// The device profile name of a printer into a caller buffer; false when unknown.
LPWSTR ProfileNameFor(LPCWSTR printerName) {
  // A null result is how the DRVINI functions learn that no profile exists; a non-null one is a
  // block they must give to FreeLockedBlock.
  if (!printerName || !*printerName) return nullptr;
  return DRVINI_GetProfileName(printerName);
}

}  // namespace

// Releases what AllocLocked made, including the blocks handed out by DRVLIB_GetPrinter,
// DRVLIB_GetPrinterData and DRVINI_GetProfileName. It must get the start of the block, and undoes
// the one lock taken at allocation.
void FreeLockedBlock(const void* block) {
  if (!block) return;
  HGLOBAL h = MemHandle(block);
  MemUnlock(h);
  MemFree(h);
}

DWORD DRVLIB_GetWindowsVersion(void) {
  OSVERSIONINFOA vi{};
  // GetVersionExA fails unless the structure size is set beforehand.
  vi.dwOSVersionInfoSize = sizeof vi;
  if (!GetVersionExA(&vi)) return WINVER_OTHER;
  const DWORD maj = vi.dwMajorVersion, min = vi.dwMinorVersion;
  // Versions are matched exactly, not as minimums: NT 5.1 gives WINVER_WINXP, but 5.2 gives
  // WINVER_OTHER, and callers that switch on the code then take their default path.
  switch (vi.dwPlatformId) {
    case VER_PLATFORM_WIN32s: return WINVER_WIN32S;
    case VER_PLATFORM_WIN32_WINDOWS:
      if (maj == 4 && min == 0) return WINVER_WIN95;
      if (maj == 4 && min == 10) return WINVER_WIN98;
      if (maj == 4 && min == 90) return WINVER_WINME;
      return WINVER_OTHER;
    case VER_PLATFORM_WIN32_NT:
      if (maj == 3 && min == 51) return WINVER_NT351;
      if (maj == 4 && min == 0) return WINVER_NT4;
      if (maj == 5 && min == 0) return WINVER_WIN2000;
      if (maj == 5 && min == 1) return WINVER_WINXP;
      return WINVER_OTHER;
    default: return WINVER_OTHER;
  }
}

BOOL DRVLIB_UsesPrinterDataStore(DWORD code) {
  return code == WINVER_NT4 || code == WINVER_WIN2000 || code == WINVER_WINXP;
}

// Makes the next DRVLIB_GetPrinter call determine the Windows version and its levels afresh.
void DRVLIB_ResetPrinterLevels(void) {
  g_levelsChosen = false;
  g_highestLevel = 0;
  for (bool& a : g_allowedLevel) a = false;
}

// Returns the printer information as a locked block that the caller frees with FreeLockedBlock, or
// null. The size is asked for first, then the data is read into a block of that size.
LPBYTE DRVLIB_GetPrinter(HANDLE printer, DWORD level) {
  if (!ChooseLevels()) return nullptr;
  // The highest level alone is not enough because the lists have gaps: level 6 is below 9 but is
  // missing from the NT 5 list, so it is refused.
  if (level == 0 || level > g_highestLevel || !g_allowedLevel[level]) return nullptr;
  DWORD needed = 0;
  // This call is made only for the size; its result is ignored and needed alone decides whether to
  // go on.
  PrnGetPrinter(printer, level, nullptr, 0, &needed);
  if (!needed) {
    // Some spoolers report the size only for a non-null buffer.
    PrnGetPrinter(printer, level, reinterpret_cast<LPBYTE>(1), 0, &needed);
    if (!needed) {
      // Last attempt at the size, with a real but tiny buffer in place of the dummy address.
      BYTE probe[4] = {};
      PrnGetPrinter(printer, level, probe, sizeof probe, &needed);
      if (!needed) return nullptr;
    }
  }
  LPBYTE block = AllocLocked(needed);
  if (!block) return nullptr;
  DWORD again = 0;
  if (!PrnGetPrinter(printer, level, block, needed, &again)) {
    FreeLockedBlock(block);
    return nullptr;
  }
  return block;
}

// Both outputs are optional and are zeroed first, so after a null return they read 0 rather than
// old values.
LPBYTE DRVLIB_GetPrinterData(HANDLE printer, LPCWSTR name, LPDWORD type, LPDWORD size) {
  if (type) *type = 0;
  if (size) *size = 0;
  if (!printer || !name || !*name) return nullptr;
  DWORD t = 0, needed = 0;
  DWORD rc = PrnGetPrinterData(printer, name, &t, nullptr, 0, &needed);
  // A size query may report success or one of the two "buffer too small" codes; other codes mean
  // the value can't be read.
  if (rc != ERROR_SUCCESS && rc != ERROR_INSUFFICIENT_BUFFER && rc != ERROR_MORE_DATA) return nullptr;
  // A stored value of zero bytes gives null, just like a missing one.
  if (!needed) return nullptr;
  LPBYTE block = AllocLocked(needed);
  if (!block) return nullptr;
  DWORD got = 0;
  // If the value changed size between the two calls, the lengths differ and the block is dropped,
  // so a caller never gets data with an unfilled tail.
  if (PrnGetPrinterData(printer, name, &t, block, needed, &got) != ERROR_SUCCESS || got != needed) {
    FreeLockedBlock(block);
    return nullptr;
  }
  if (type) *type = t;
  if (size) *size = got;
  return block;
}

// Writes the value only if the stored one differs in type, size or bytes; when they match it
// returns ERROR_SUCCESS without a write.
DWORD NTSetPrinterData(HANDLE printer, LPCWSTR name, DWORD type, const BYTE* data, DWORD size) {
  BYTE onStack[kScratchOnStack];
  // 99 bytes use the stack, 100 bytes a block. If that block can't be had, the comparison is
  // skipped and the value is simply written.
  LPBYTE scratch = size < kScratchOnStack ? onStack : AllocLocked(size);
  if (scratch && name && (data || !size)) {
    DWORD storedType = 0, storedSize = 0;
    // The buffer is exactly as large as the new data, so a longer stored value can't pass the
    // tests below and counts as different.
    DWORD rc = PrnGetPrinterData(printer, name, &storedType, scratch, size, &storedSize);
    bool same = rc == ERROR_SUCCESS && storedSize == size && storedType == type &&
                (size == 0 || memcmp(scratch, data, size) == 0);
    if (scratch != onStack) FreeLockedBlock(scratch);
    if (same) return ERROR_SUCCESS;
  } else if (scratch && scratch != onStack) {
    FreeLockedBlock(scratch);
  }
  return PrnSetPrinterData(printer, name, type, data, size);
}

DWORD DRVLIB_SetPrinterData(HANDLE printer, LPCWSTR name, DWORD type, const BYTE* data, DWORD size) {
  return NTSetPrinterData(printer, name, type, data, size);
}

BOOL IsValidTmpDriveA(LPCSTR path) {
  if (!path) return FALSE;
  char root[4] = {};
  // Only the root takes part: "C:\TEMP" gives "C:\". The zeroed fourth character terminates it,
  // and a shorter path stops at its own end.
  for (int i = 0; i < 3 && path[i]; i++) root[i] = path[i];
  UINT type = GetDriveTypeA(root);
  // Values below DRIVE_REMOVABLE stand for an unknown type or a missing root.
  if (type < DRIVE_REMOVABLE || type == DRIVE_CDROM) return FALSE;
  DWORD spc = 0, bps = 0, freeClusters = 0, total = 0;
  // Only the success of the query counts; it fails for a removable drive with no medium in it.
  return GetDiskFreeSpaceA(root, &spc, &bps, &freeClusters, &total) ? TRUE : FALSE;
}

BOOL IsValidTmpDriveW(LPCWSTR path) {
  if (!path) return FALSE;
  WCHAR head[4] = {};
  for (int i = 0; i < 3 && path[i]; i++) head[i] = path[i];
  // Three characters of up to two bytes each plus the terminator need 7 bytes, so 8 are enough.
  char root[8] = {};
  if (WideCharToMultiByte(CP_ACP, 0, head, -1, root, sizeof root, nullptr, nullptr) <= 0) return FALSE;
  return IsValidTmpDriveA(root);
}

// Returns the length without the terminator. As with GetTempPathW, 0 means failure and a value
// above cch is the size needed; both are passed on before the buffer is looked at.
DWORD DRVLIB_GetTempPathW(DWORD cch, LPWSTR buf) {
  DWORD r = GetTempPathW(cch, buf);
  if (r == 0 || r > cch || !buf) return r;
  if (!IsValidTmpDriveW(buf)) {
    r = GetWindowsDirectoryW(buf, cch);
    if (r == 0 || r > cch) return r;
  }
  size_t len = wcslen16(buf);
  // GetTempPathW ends its result with a separator and GetWindowsDirectoryW normally does not, so
  // removing it gives one form: "C:\TEMP\" becomes "C:\TEMP" with length 7.
  if (len && IsPathSeparator(buf[len - 1])) buf[--len] = 0;
  return static_cast<DWORD>(len);
}

// Tries the "2" sub-folder of the printer driver directory first, then the directory itself, and
// returns the first module that loads, or 0.
HMODULE DRVLIB_LoadPrinterLibraryW(LPCWSTR name) {
  if (!IsBareFileName(name)) return 0;
  DWORD needed = 0;
  PrnGetPrinterDriverDirectoryW(nullptr, 0, &needed);
  if (!needed) return 0;
  const size_t nameBytes = (wcslen16(name) + 1) * sizeof(WCHAR);
  // needed is in bytes, as is the sum; the extra 8 bytes hold four wide characters, enough for the
  // longer infix "\2\".
  const size_t bytes = needed + nameBytes + 8;
  auto* path = reinterpret_cast<LPWSTR>(AllocLocked(bytes));
  if (!path) return 0;
  HMODULE mod = 0;
  if (PrnGetPrinterDriverDirectoryW(reinterpret_cast<LPBYTE>(path), needed, &needed)) {
    const size_t cap = bytes / sizeof(WCHAR);
    const size_t dirLen = wcslen16(path);
    static const WCHAR* const kSubs[] = {u"\\2\\", u"\\"};
    for (const WCHAR* sub : kSubs) {
      // Cuts off what the previous attempt appended, so that each candidate starts from the bare
      // directory.
      path[dirLen] = 0;
      if (wcscat_cap(path, cap, sub) && wcscat_cap(path, cap, name) && (mod = ModLoadLibraryW(path)) != 0) break;
    }
  }
  FreeLockedBlock(path);
  return mod;
}

HMODULE DRVLIB_LoadPrinterLibraryA(LPCSTR name) {
  if (!IsBareFileNameA(name)) return 0;
  DWORD needed = 0;
  PrnGetPrinterDriverDirectoryA(nullptr, 0, &needed);
  if (!needed) return 0;
  const size_t bytes = needed + strlen(name) + 1 + 4;
  auto* path = reinterpret_cast<LPSTR>(AllocLocked(bytes));
  if (!path) return 0;
  HMODULE mod = 0;
  if (PrnGetPrinterDriverDirectoryA(reinterpret_cast<LPBYTE>(path), needed, &needed)) {
    const size_t dirLen = strnlen(path, needed);
    static const char* const kSubs[] = {"\\2\\", "\\"};
    for (const char* sub : kSubs) {
      // Each candidate is built in its own string, so the directory in path needs no restoring
      // between attempts.
      std::string full(path, dirLen);
      full += sub;
      full += name;
      if (full.size() + 1 > bytes) continue;
      if ((mod = ModLoadLibraryA(full.c_str())) != 0) break;
    }
  }
  FreeLockedBlock(path);
  return mod;
}

HMODULE DRVLIB_LoadLibrary(LPCWSTR name) {
  // Only the driver's own folder is searched: a bare name on the default search path
  // could pick up a foreign module of the same name.
  if (!IsBareFileName(name)) return 0;
  switch (DRVLIB_GetWindowsVersion()) {
    case WINVER_WIN32S:
    case WINVER_WIN95:
    case WINVER_WIN98:
    case WINVER_WINME: {
      // A name that does not fit here makes the conversion fail, and nothing is loaded.
      char ansi[MAX_PATH];
      int n = WideCharToMultiByte(CP_ACP, 0, name, -1, ansi, sizeof ansi, nullptr, nullptr);
      if (n <= 0) return 0;
      return DRVLIB_LoadPrinterLibraryA(ansi);
    }
    default: return DRVLIB_LoadPrinterLibraryW(name);
  }
}

// On entry dirBuf holds the directory, and it doubles as the work space for the full path. No
// separator is inserted, so the directory and subDir must bring their own. size is in characters.
HMODULE DRVLIB_LoadSubDirLibraryW(LPCWSTR name, LPCWSTR subDir, LPWSTR dirBuf, DWORD size) {
  if (!IsBareFileName(name) || !SafeSubDir(subDir) || !dirBuf || !size) return 0;
  const size_t dirLen = FieldLen(dirBuf, size);
  // No terminator was found within size, so there is no usable directory text.
  if (dirLen >= size) return 0;
  HMODULE mod = 0;
  if ((!subDir || wcscat_cap(dirBuf, size, subDir)) && wcscat_cap(dirBuf, size, name)) mod = ModLoadLibraryW(dirBuf);
  // Restores the caller's directory whether or not the load succeeded, so the buffer can serve for
  // another name.
  dirBuf[dirLen] = 0;
  return mod;
}

HMODULE DRVLIB_LoadSubDirLibraryA(LPCSTR name, LPCSTR subDir, LPSTR dirBuf, DWORD size) {
  if (!IsBareFileNameA(name) || !SafeSubDir(subDir) || !dirBuf || !size) return 0;
  const size_t dirLen = strnlen(dirBuf, size);
  if (dirLen >= size) return 0;
  const size_t subLen = subDir ? strlen(subDir) : 0, nameLen = strlen(name);
  HMODULE mod = 0;
  // The strict comparison leaves room for the terminator: 10 + 2 + 5 characters need a size of at
  // least 18.
  if (dirLen + subLen + nameLen < size) {
    if (subLen) memcpy(dirBuf + dirLen, subDir, subLen);
    memcpy(dirBuf + dirLen + subLen, name, nameLen + 1);
    mod = ModLoadLibraryA(dirBuf);
  }
  dirBuf[dirLen] = 0;
  return mod;
}

// Returns 1 when a version was found and 0 otherwise, in which case the outputs are left
// untouched. Each output may be null. Windows codes that are in neither the ansi nor the wide set
// give 0 at once.
DWORD DRVLIB_GetExeVersion(LPCWSTR path, WORD* major, WORD* minor, WORD* build, WORD* revision) {
  if (!path || !*path) return 0;
  const DWORD code = DRVLIB_GetWindowsVersion();
  const bool ansi = code == WINVER_WIN95 || code == WINVER_WIN98 || code == WINVER_WINME;
  const bool wide = code == WINVER_NT4 || code == WINVER_WIN2000 || code == WINVER_WINXP;
  if (!ansi && !wide) return 0;
  std::string ansiPath;
  DWORD handle = 0, size = 0;
  if (ansi) {
    int n = WideCharToMultiByte(CP_ACP, 0, path, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return 0;
    ansiPath.resize(static_cast<size_t>(n));
    if (WideCharToMultiByte(CP_ACP, 0, path, -1, ansiPath.data(), n, nullptr, nullptr) <= 0) return 0;
    size = GetFileVersionInfoSizeA(ansiPath.c_str(), &handle);
  } else {
    size = GetFileVersionInfoSizeW(path, &handle);
  }
  if (!size) return 0;
  LPBYTE block = AllocLocked(size);
  if (!block) return 0;
  BOOL got = ansi ? GetFileVersionInfoA(ansiPath.c_str(), handle, size, block)
                  : GetFileVersionInfoW(path, handle, size, block);
  VS_FIXEDFILEINFO* info = nullptr;
  UINT len = 0;
  // info points into block, so the block must live until the fields have been read. A result
  // shorter than the structure is discarded.
  if (got && (!VerQueryValueA(block, "\\", reinterpret_cast<LPVOID*>(&info), &len) || len < sizeof *info))
    info = nullptr;
  // The version query may take a while on a real system; keep the caller's windows alive.
  MSG msg;
  // Dispatching runs the window procedures of this thread, so the caller's own handlers may be
  // entered before this function returns.
  while (PeekMessageW(&msg, 0, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  DWORD result = 0;
  if (got && info) {
    DWORD ms = 0, ls = 0;
    // The product version wins; the file version is used only when the upper half of the product
    // version is zero. An upper half of 0x00050001 gives major 5 and minor 1.
    if (info->dwProductVersionMS) {
      ms = info->dwProductVersionMS, ls = info->dwProductVersionLS;
    } else if (info->dwFileVersionMS) {
      ms = info->dwFileVersionMS, ls = info->dwFileVersionLS;
    }
    if (ms) {
      if (major) *major = HIWORD(ms);
      if (minor) *minor = LOWORD(ms);
      if (build) *build = HIWORD(ls);
      if (revision) *revision = LOWORD(ls);
      result = 1;
    }
  }
  FreeLockedBlock(block);
  return result;
}

INT GetPCLProfileInt(LPCWSTR section, LPCWSTR key, INT dflt) {
  return static_cast<INT>(GetPrivateProfileIntW(section, key, dflt, DRV_PROFILE_NAME));
}

// Takes the name from the printer's description file: "LASER.PPD" gives "LASER.INI". The result
// has no folder, so the Windows profile functions look for it in the Windows directory. The caller
// frees it with FreeLockedBlock.
LPWSTR DRVINI_GetProfileName(LPCWSTR printerName) {
  if (!printerName || !*printerName) return nullptr;
  HANDLE printer = 0;
  if (!PrnOpenPrinter(printerName, &printer, nullptr)) return nullptr;
  WCHAR dataFile[MAX_PATH];
  BOOL have = GetPrinterDriverDataFile(printer, dataFile, MAX_PATH);
  PrnClosePrinter(printer);
  if (!have) return nullptr;
  // Only the file name counts: a dot in a folder name is no extension.
  const WCHAR* base = PathFileName(dataFile);
  if (!*base) return nullptr;
  // The last dot counts, so "A.B.PPD" gives "A.B.INI"; without a dot the extension is added to the
  // whole name.
  const WCHAR* dot = wcsrchr16(base, u'.');
  const size_t stem = dot ? static_cast<size_t>(dot - base) : wcslen16(base);
  static const WCHAR kExt[] = u".INI";
  const size_t extLen = std::size(kExt) - 1;
  // A name that would not fit with its extension and terminator is refused rather than cut, since
  // a cut name could refer to another printer's profile.
  if (stem + extLen + 1 > DRVINI_NAME_CCH) return nullptr;
  auto* out = reinterpret_cast<LPWSTR>(AllocLocked(DRVINI_NAME_CCH * sizeof(WCHAR)));
  if (!out) return nullptr;
  memcpy(out, base, stem * sizeof(WCHAR));
  memcpy(out + stem, kExt, (extLen + 1) * sizeof(WCHAR));
  return out;
}

DWORD DRVINI_GetDevProfileString(LPCWSTR printerName, LPCWSTR section, LPCWSTR key, LPCWSTR dflt, LPWSTR buf,
                                 INT cch) {
  if (!buf || cch <= 0) return 0;
  if (LPWSTR profile = ProfileNameFor(printerName)) {
    DWORD n = GetPrivateProfileStringW(section, key, dflt, buf, static_cast<DWORD>(cch), profile);
    FreeLockedBlock(profile);
    return n;
  }
  // Without a profile the default is delivered by hand, cut and terminated as the profile call
  // would do: with cch 4, "LETTER" gives "LET" and returns 3.
  if (!dflt) {
    buf[0] = 0;
    return 0;
  }
  size_t len = wcslen16(dflt);
  if (len > static_cast<size_t>(cch) - 1) len = static_cast<size_t>(cch) - 1;
  memcpy(buf, dflt, len * sizeof(WCHAR));
  buf[len] = 0;
  return static_cast<DWORD>(len);
}

// Each call opens the printer again to find the profile name, so a caller reading many keys pays
// for that every time.
INT DRVINI_GetDevProfileInt(LPCWSTR printerName, LPCWSTR section, LPCWSTR key, INT dflt) {
  LPWSTR profile = ProfileNameFor(printerName);
  if (!profile) return dflt;
  INT v = static_cast<INT>(GetPrivateProfileIntW(section, key, dflt, profile));
  FreeLockedBlock(profile);
  return v;
}

// A null value removes the key and a null key the whole section, as WritePrivateProfileStringW
// defines. Without a profile nothing is written and FALSE is returned.
BOOL DRVINI_PutDevProfileString(LPCWSTR printerName, LPCWSTR section, LPCWSTR key, LPCWSTR value) {
  LPWSTR profile = ProfileNameFor(printerName);
  if (!profile) return FALSE;
  BOOL ok = WritePrivateProfileStringW(section, key, value, profile);
  FreeLockedBlock(profile);
  return ok;
}

BOOL DRVINI_PutDevProfileInt(LPCWSTR printerName, LPCWSTR section, LPCWSTR key, INT value) {
  // The longest text, "-2147483648", takes 12 characters with its terminator.
  WCHAR text[16];
  wsprintfW(text, u"%d", value);
  return DRVINI_PutDevProfileString(printerName, section, key, text);
}

LPSTR CopyUnicode2Str(LPSTR buf, LPCWSTR text, INT size) {
  // Without a size there is no bound to convert into.
  if (!buf || !text || size <= 0) return nullptr;
  size_t count = wcslen16(text) + 1;
  // The count includes the terminator unless the text is cut here. "ABCDE" with size 4 converts
  // four characters, and the last is then overwritten to leave "ABC".
  if (count > static_cast<size_t>(size)) count = static_cast<size_t>(size);
  int n = WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(count), buf, static_cast<int>(count), nullptr, nullptr);
  if (n <= 0) n = 0;
  buf[count - 1] = 0;
  // Ends the text where the conversion stopped; after a failed conversion n is 0 and the result is
  // an empty string. The test keeps the write inside the buffer when n equals count.
  if (static_cast<size_t>(n) < count) buf[n] = 0;
  return buf;
}
