// The printer services and the module loader as the settings and devmode code reach
// them. The user-mode builds call the spooler and the loader. The graphics DLL's build
// has neither: it reaches the printer store through the engine's services
// (render/config/kprnsvc.cpp), answers what the engine knows of the device being
// enabled, and refuses the rest (opening printers by name, the driver folder, loading
// DLLs) with ERROR_NOT_SUPPORTED, so that the same sources serve both.
#pragma once
#include <plat/module.h>
#include <plat/spooler.h>

#if QUADRELL_KERNEL
// Level 2 as the engine gives it; level 5 made from level 2 (the engine does not know
// the two timeouts: they come as 0). Other levels fail with ERROR_INVALID_LEVEL.
BOOL PrnGetPrinter(HANDLE printer, DWORD level, LPBYTE buf, DWORD cb, LPDWORD needed);
DWORD PrnGetPrinterData(HANDLE printer, LPCWSTR name, LPDWORD type, LPBYTE data, DWORD size, LPDWORD needed);
DWORD PrnSetPrinterData(HANDLE printer, LPCWSTR name, DWORD type, const BYTE* data, DWORD size);
// Refused: the graphics DLL never stores a configuration.
DWORD PrnSetPrinterDataValues(HANDLE printer, const PlatPrinterValue* values, DWORD count);
// Level 2 for a printer whose device is enabled: the printer data file and, once the
// engine has completed the device, the graphics DLL; the other members are null.
BOOL PrnGetPrinterDriver(HANDLE printer, DWORD level, LPBYTE buf, DWORD cb, LPDWORD needed);
BOOL PrnGetPrinterDriverDirectoryW(LPBYTE buf, DWORD cb, LPDWORD needed);
BOOL PrnGetPrinterDriverDirectoryA(LPBYTE buf, DWORD cb, LPDWORD needed);
BOOL PrnOpenPrinter(LPCWSTR name, LPHANDLE printer, LPPRINTER_DEFAULTSW defaults);
BOOL PrnClosePrinter(HANDLE printer);
HMODULE ModLoadLibraryW(LPCWSTR path);
HMODULE ModLoadLibraryA(LPCSTR path);
FARPROC ModGetProcAddress(HMODULE module, LPCSTR name);
BOOL ModFreeLibrary(HMODULE module);
#else
inline BOOL PrnGetPrinter(HANDLE printer, DWORD level, LPBYTE buf, DWORD cb, LPDWORD needed) {
  return GetPrinterW(printer, level, buf, cb, needed);
}
inline DWORD PrnGetPrinterData(HANDLE printer, LPCWSTR name, LPDWORD type, LPBYTE data, DWORD size,
                               LPDWORD needed) {
  return GetPrinterDataW(printer, const_cast<LPWSTR>(name), type, data, size, needed);
}
inline DWORD PrnSetPrinterData(HANDLE printer, LPCWSTR name, DWORD type, const BYTE* data, DWORD size) {
  return SetPrinterDataW(printer, const_cast<LPWSTR>(name), type, const_cast<LPBYTE>(data), size);
}
inline DWORD PrnSetPrinterDataValues(HANDLE printer, const PlatPrinterValue* values, DWORD count) {
  return PlatSetPrinterDataValues(printer, values, count);
}
inline BOOL PrnGetPrinterDriver(HANDLE printer, DWORD level, LPBYTE buf, DWORD cb, LPDWORD needed) {
  return GetPrinterDriverW(printer, nullptr, level, buf, cb, needed);
}
// The local server's default environment, level 1.
inline BOOL PrnGetPrinterDriverDirectoryW(LPBYTE buf, DWORD cb, LPDWORD needed) {
  return GetPrinterDriverDirectoryW(nullptr, nullptr, 1, buf, cb, needed);
}
inline BOOL PrnGetPrinterDriverDirectoryA(LPBYTE buf, DWORD cb, LPDWORD needed) {
  return GetPrinterDriverDirectoryA(nullptr, nullptr, 1, buf, cb, needed);
}
inline BOOL PrnOpenPrinter(LPCWSTR name, LPHANDLE printer, LPPRINTER_DEFAULTSW defaults) {
  return OpenPrinterW(const_cast<LPWSTR>(name), printer, defaults);
}
inline BOOL PrnClosePrinter(HANDLE printer) { return ClosePrinter(printer); }
inline HMODULE ModLoadLibraryW(LPCWSTR path) { return LoadLibraryW(path); }
inline HMODULE ModLoadLibraryA(LPCSTR path) { return LoadLibraryA(path); }
inline FARPROC ModGetProcAddress(HMODULE module, LPCSTR name) { return GetProcAddress(module, name); }
inline BOOL ModFreeLibrary(HMODULE module) { return FreeLibrary(module); }
#endif
