// System services: version, ticks, last error, critical sections, network connections.
#pragma once
#include "types.h"

#define VER_PLATFORM_WIN32s 0
#define VER_PLATFORM_WIN32_WINDOWS 1
#define VER_PLATFORM_WIN32_NT 2

typedef struct _OSVERSIONINFOA {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  CHAR szCSDVersion[128];
} OSVERSIONINFOA, *LPOSVERSIONINFOA;
static_assert(sizeof(OSVERSIONINFOA) == 148);

// Answers the configured version: PlatSetWindowsVersion, else the environment variable
// QUADRELL_WINVER ("platform.major.minor", e.g. "2.4.0"), else Windows NT 4.0.
PLAT_API BOOL GetVersionExA(LPOSVERSIONINFOA info);
// fail makes GetVersionExA fail (for tests) until the next call of this function.
// platformId -1 restores the default (the environment, else NT 4.0).
PLAT_API void PlatSetWindowsVersion(LONG platformId, DWORD major, DWORD minor, BOOL fail);

PLAT_API DWORD GetTickCount(void);
PLAT_API DWORD GetLastError(void);
PLAT_API void SetLastError(DWORD err);
PLAT_API void EngSetLastError(ULONG err);
PLAT_API void GetLocalTime(LPSYSTEMTIME st);
PLAT_API void GetSystemTime(LPSYSTEMTIME st);

typedef struct _CRITICAL_SECTION {
  void* impl;
} CRITICAL_SECTION, *LPCRITICAL_SECTION;
PLAT_API void InitializeCriticalSection(LPCRITICAL_SECTION cs);
PLAT_API void EnterCriticalSection(LPCRITICAL_SECTION cs);
PLAT_API void LeaveCriticalSection(LPCRITICAL_SECTION cs);
PLAT_API void DeleteCriticalSection(LPCRITICAL_SECTION cs);

// There are no network drives here: always ERROR_NOT_CONNECTED.
PLAT_API DWORD WNetGetConnectionW(LPCWSTR local, LPWSTR remote, LPDWORD cch);

// Global atom table of the user's login session, as on Windows: one table per user and
// boot, kept in the store of the root folder, so that an atom added by one program is
// found by the next until its last reference is deleted. Reference counts are shared by
// every process of the session.
PLAT_API ATOM GlobalAddAtomW(LPCWSTR name);
PLAT_API ATOM GlobalFindAtomW(LPCWSTR name);
PLAT_API ATOM GlobalDeleteAtom(ATOM atom);
