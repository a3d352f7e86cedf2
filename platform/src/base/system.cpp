// System services: the configured Windows version, ticks, the thread's last error,
// critical sections, network connections, atom names and the clock.
#include <plat/errors.h>
#include <plat/memory.h>
#include <plat/strings.h>
#include <plat/system.h>

#include "base/internal.h"
#include "store/store.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

namespace {

// ---- version ----

struct VersionSetting {
  bool set = false;  // false: the environment, else Windows NT 4.0
  LONG platform = VER_PLATFORM_WIN32_NT;
  DWORD major = 4, minor = 0;
  bool fail = false;
};

std::mutex g_versionMu;
VersionSetting g_version;

// The build number each known release reports.
DWORD BuildFor(DWORD platform, DWORD major, DWORD minor) {
  struct Known {
    DWORD platform, major, minor, build;
  };
  static const Known known[] = {
      {VER_PLATFORM_WIN32_NT, 3, 51, 1057},     {VER_PLATFORM_WIN32_NT, 4, 0, 1381},
      {VER_PLATFORM_WIN32_NT, 5, 0, 2195},      {VER_PLATFORM_WIN32_NT, 5, 1, 2600},
      {VER_PLATFORM_WIN32_WINDOWS, 4, 0, 950},  {VER_PLATFORM_WIN32_WINDOWS, 4, 10, 1998},
      {VER_PLATFORM_WIN32_WINDOWS, 4, 90, 3000},
  };
  for (const Known& k : known)
    if (k.platform == platform && k.major == major && k.minor == minor) return k.build;
  return 0;
}

// Parses "platform.major.minor" (decimal numbers); false for anything else.
bool ParseWinVer(const char* s, DWORD* platform, DWORD* major, DWORD* minor) {
  DWORD v[3];
  const char* p = s;
  for (int i = 0; i < 3; i++) {
    if (*p < '0' || *p > '9') return false;
    unsigned long n = 0;
    while (*p >= '0' && *p <= '9') {
      n = n * 10 + static_cast<unsigned long>(*p - '0');
      if (n > 0xFFFF) return false;
      p++;
    }
    v[i] = static_cast<DWORD>(n);
    if (i < 2) {
      if (*p != '.') return false;
      p++;
    }
  }
  if (*p) return false;
  *platform = v[0];
  *major = v[1];
  *minor = v[2];
  return true;
}

// ---- atoms ----

constexpr ATOM kFirstStringAtom = 0xC000;
constexpr ATOM kMaxIntAtom = 0xBFFF;
constexpr size_t kMaxAtomName = 255;

// An integer atom given as MAKEINTATOM or as "#123": sets *atom and returns true.
// *atom is 0 for an integer outside 1..0xBFFF.
bool IntegerAtom(LPCWSTR name, ATOM* atom) {
  uintptr_t v = reinterpret_cast<uintptr_t>(name);
  if (v <= 0xFFFF) {
    *atom = (v >= 1 && v <= kMaxIntAtom) ? static_cast<ATOM>(v) : 0;
    return true;
  }
  if (name[0] != u'#' || name[1] == 0) return false;
  unsigned long n = 0;
  for (const WCHAR* p = name + 1; *p; p++) {
    if (*p < u'0' || *p > u'9') return false;
    if (n <= kMaxIntAtom) n = n * 10 + (*p - u'0');
  }
  *atom = (n >= 1 && n <= kMaxIntAtom) ? static_cast<ATOM>(n) : 0;
  return true;
}

// Checks a name; false (last error set) when it cannot be an atom.
bool ValidAtomName(LPCWSTR name) {
  if (!name || !name[0]) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (wcslen16(name) > kMaxAtomName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return true;
}

thread_local DWORD t_lastError = 0;

void FillTime(LPSYSTEMTIME st, bool local) {
  if (!st) return;
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  time_t t = ts.tv_sec;
  tm parts{};
  if (local)
    localtime_r(&t, &parts);
  else
    gmtime_r(&t, &parts);
  st->wYear = static_cast<WORD>(parts.tm_year + 1900);
  st->wMonth = static_cast<WORD>(parts.tm_mon + 1);
  st->wDayOfWeek = static_cast<WORD>(parts.tm_wday);
  st->wDay = static_cast<WORD>(parts.tm_mday);
  st->wHour = static_cast<WORD>(parts.tm_hour);
  st->wMinute = static_cast<WORD>(parts.tm_min);
  st->wSecond = static_cast<WORD>(parts.tm_sec > 59 ? 59 : parts.tm_sec);
  st->wMilliseconds = static_cast<WORD>(ts.tv_nsec / 1000000);
}

}  // namespace

// ---- version ----

// Fills the 148-byte structure with the configured version. FALSE (ERROR_INSUFFICIENT_BUFFER)
// when dwOSVersionInfoSize is not 148, and while a test asks for failure.
BOOL GetVersionExA(LPOSVERSIONINFOA info) {
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  VersionSetting v;
  {
    std::lock_guard<std::mutex> lock(g_versionMu);
    v = g_version;
  }
  if (v.fail) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return FALSE;
  }
  DWORD platform = VER_PLATFORM_WIN32_NT, major = 4, minor = 0;
  if (v.set) {
    platform = static_cast<DWORD>(v.platform);
    major = v.major;
    minor = v.minor;
  } else if (const char* env = getenv("QUADRELL_WINVER")) {
    DWORD p, ma, mi;
    if (ParseWinVer(env, &p, &ma, &mi)) {
      platform = p;
      major = ma;
      minor = mi;
    }
  }
  DWORD build = BuildFor(platform, major, minor);
  info->dwMajorVersion = major;
  info->dwMinorVersion = minor;
  info->dwPlatformId = platform;
  // The Windows 9x family keeps the version in the build number's high word.
  info->dwBuildNumber =
      platform == VER_PLATFORM_WIN32_WINDOWS ? ((major & 0xFF) << 24) | ((minor & 0xFF) << 16) | (build & 0xFFFF)
                                             : build;
  memset(info->szCSDVersion, 0, sizeof(info->szCSDVersion));
  return TRUE;
}

void PlatSetWindowsVersion(LONG platformId, DWORD major, DWORD minor, BOOL fail) {
  std::lock_guard<std::mutex> lock(g_versionMu);
  if (platformId < 0) {
    g_version = VersionSetting{};
    g_version.fail = fail != FALSE;
    return;
  }
  g_version.set = true;
  g_version.platform = platformId;
  g_version.major = major;
  g_version.minor = minor;
  g_version.fail = fail != FALSE;
}

// ---- ticks, errors, time ----

DWORD GetTickCount(void) {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
  return static_cast<DWORD>(ms);
}

DWORD GetLastError(void) { return t_lastError; }
void SetLastError(DWORD err) { t_lastError = err; }
void EngSetLastError(ULONG err) { t_lastError = err; }

void GetLocalTime(LPSYSTEMTIME st) { FillTime(st, true); }
void GetSystemTime(LPSYSTEMTIME st) { FillTime(st, false); }

// ---- critical sections (recursive; one that was never initialised is set up on first use) ----

namespace {
std::recursive_mutex* SectionMutex(LPCRITICAL_SECTION cs) {
  std::atomic_ref<void*> slot(cs->impl);
  void* cur = slot.load(std::memory_order_acquire);
  if (cur) return static_cast<std::recursive_mutex*>(cur);
  auto* fresh = new std::recursive_mutex;
  void* expected = nullptr;
  if (slot.compare_exchange_strong(expected, fresh, std::memory_order_acq_rel)) return fresh;
  delete fresh;
  return static_cast<std::recursive_mutex*>(expected);
}
}  // namespace

void InitializeCriticalSection(LPCRITICAL_SECTION cs) {
  if (!cs) return;
  cs->impl = new std::recursive_mutex;
}

void EnterCriticalSection(LPCRITICAL_SECTION cs) {
  if (!cs) return;
  SectionMutex(cs)->lock();
}

void LeaveCriticalSection(LPCRITICAL_SECTION cs) {
  if (!cs || !cs->impl) return;
  static_cast<std::recursive_mutex*>(cs->impl)->unlock();
}

void DeleteCriticalSection(LPCRITICAL_SECTION cs) {
  if (!cs || !cs->impl) return;
  delete static_cast<std::recursive_mutex*>(cs->impl);
  cs->impl = nullptr;
}

DWORD WNetGetConnectionW(LPCWSTR, LPWSTR, LPDWORD) { return ERROR_NOT_CONNECTED; }

// ---- global atoms (the table is in the store: store/atoms.cpp) ----

namespace {
// The atom, or 0 with the error as the last error.
ATOM AtomOrFail(DWORD err, ATOM atom) {
  if (err) {
    SetLastError(err);
    return 0;
  }
  return atom;
}
}  // namespace

// Adds a reference to the name's atom, making it when new. 0 on failure.
ATOM GlobalAddAtomW(LPCWSTR name) {
  ATOM atom = 0;
  if (name && IntegerAtom(name, &atom)) {
    if (!atom) SetLastError(ERROR_INVALID_PARAMETER);
    return atom;
  }
  if (!ValidAtomName(name)) return 0;
  DWORD err = plat::store::AddGlobalAtom(plat::store::View(name), &atom);
  return AtomOrFail(err, atom);
}

// The name's atom without adding a reference; 0 (ERROR_FILE_NOT_FOUND) when there is none.
ATOM GlobalFindAtomW(LPCWSTR name) {
  ATOM atom = 0;
  if (name && IntegerAtom(name, &atom)) {
    if (!atom) SetLastError(ERROR_INVALID_PARAMETER);
    return atom;
  }
  if (!ValidAtomName(name)) return 0;
  DWORD err = plat::store::FindGlobalAtom(plat::store::View(name), &atom);
  return AtomOrFail(err, atom);
}

// Drops one reference; the atom goes with its last. 0 on success, the atom itself
// (ERROR_INVALID_HANDLE) when it does not exist.
ATOM GlobalDeleteAtom(ATOM atom) {
  if (atom >= 1 && atom <= kMaxIntAtom) return 0;
  DWORD err = atom >= kFirstStringAtom ? plat::store::DeleteGlobalAtom(atom) : ERROR_INVALID_HANDLE;
  if (err) {
    SetLastError(err);
    return atom;
  }
  return 0;
}

void plat::internal::ResetSystem() {
  {
    std::lock_guard<std::mutex> lock(g_versionMu);
    g_version = VersionSetting{};
  }
  t_lastError = 0;
  PlatGlobalFailAfter(-1);  // a fault asked for under the old root must not strike later
}
