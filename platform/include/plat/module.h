// Modules over dlopen. Module handles are 32-bit and reference-counted per file.
#pragma once
#include "types.h"

// A module's exported DllMain, when it has one, is called with DLL_PROCESS_ATTACH (and
// its own handle) when the file is first loaded, and with DLL_PROCESS_DETACH before it
// is unloaded. FALSE from the attach call unloads it again: ERROR_DLL_INIT_FAILED.
#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3
typedef BOOL (*PLAT_DLLMAIN)(HINSTANCE instance, DWORD reason, LPVOID reserved);

// A name with a folder is that file; a bare name is a module already loaded under that
// file name, else the file in the system directory. A name without extension gets
// ".dll" (a trailing "." means none). ERROR_MOD_NOT_FOUND when there is no such file,
// ERROR_BAD_EXE_FORMAT when it is not a loadable shared object.
PLAT_API HMODULE LoadLibraryW(LPCWSTR name);
PLAT_API HMODULE LoadLibraryA(LPCSTR name);
PLAT_API BOOL FreeLibrary(HMODULE module);
// The export by its exact name, else by its undecorated name ("_Name@8" -> "Name").
PLAT_API FARPROC GetProcAddress(HMODULE module, LPCSTR name);
// Only modules loaded through LoadLibrary; null gives 0 (there is no "current
// executable" module here).
PLAT_API HMODULE GetModuleHandleW(LPCWSTR name);
PLAT_API DWORD GetModuleFileNameW(HMODULE module, LPWSTR buf, DWORD cch);
// The reference count of a loaded module (0 when not loaded), for tests.
PLAT_API DWORD PlatModuleRefCount(HMODULE module);
// Whether the file (by its host path's file name, case-insensitive) is loaded.
PLAT_API BOOL PlatModuleLoaded(LPCWSTR name);

// File version information. A module or executable FILE has a version when a side file
// FILE.version beside it holds lines "FileVersion=a.b.c.d" and/or "ProductVersion=a.b.c.d".
typedef struct tagVS_FIXEDFILEINFO {
  DWORD dwSignature;  // 0xFEEF04BD
  DWORD dwStrucVersion;
  DWORD dwFileVersionMS;
  DWORD dwFileVersionLS;
  DWORD dwProductVersionMS;
  DWORD dwProductVersionLS;
  DWORD dwFileFlagsMask;
  DWORD dwFileFlags;
  DWORD dwFileOS;
  DWORD dwFileType;
  DWORD dwFileSubtype;
  DWORD dwFileDateMS;
  DWORD dwFileDateLS;
} VS_FIXEDFILEINFO;

// No side file (or one without a version line): 0 with ERROR_RESOURCE_DATA_NOT_FOUND;
// no FILE: ERROR_FILE_NOT_FOUND; a malformed version line: ERROR_INVALID_DATA.
// GetFileVersionInfo* fails with ERROR_INSUFFICIENT_BUFFER when len is below the size.
PLAT_API DWORD GetFileVersionInfoSizeW(LPCWSTR file, LPDWORD handle);
PLAT_API BOOL GetFileVersionInfoW(LPCWSTR file, DWORD handle, DWORD len, LPVOID data);
PLAT_API DWORD GetFileVersionInfoSizeA(LPCSTR file, LPDWORD handle);
PLAT_API BOOL GetFileVersionInfoA(LPCSTR file, DWORD handle, DWORD len, LPVOID data);
// Only the root block "\" is answered.
PLAT_API BOOL VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* buffer, UINT* len);
