// The printer services of the settings and devmode code in the graphics DLL. A kernel
// driver cannot call the spooler: the printer and its data come through the engine
// (EngGetPrinter, EngGetPrinterData, EngSetPrinterData), the driver's files from the
// device being enabled (EngGetPrinterDataFileName, EngGetDriverName). What only the
// user-mode side does (opening printers by name, the driver folder, loading the
// plug-in) is refused with ERROR_NOT_SUPPORTED, which its callers take as "not there".
#include <settings/prnsvc.h>
#include <plat/winddi.h>

#include <cstring>

#include "config/kcfg.h"
#include "device/pdev.h"

namespace {

BOOL Refuse(DWORD error) {
  EngSetLastError(error);
  return FALSE;
}

ULONGLONG TextBytes(LPCWSTR s) {
  if (!s) return 0;
  ULONGLONG n = 0;
  while (s[n]) ++n;
  return (n + 1) * sizeof(WCHAR);
}

// Lays out a structure and the texts it points to in the caller's buffer: the
// structure first, each text behind it.
class InfoBuffer {
 public:
  InfoBuffer(LPBYTE buf, ULONGLONG fixed) : buf_(buf), pos_(fixed) {}
  LPWSTR Put(LPCWSTR s) {
    if (!s) return nullptr;
    const ULONGLONG n = TextBytes(s);
    auto* at = reinterpret_cast<LPWSTR>(buf_ + pos_);
    memcpy(at, s, size_t(n));
    pos_ += n;
    return at;
  }

 private:
  LPBYTE buf_;
  ULONGLONG pos_;
};

// The size check of a query: TRUE when buf can hold needed bytes; otherwise the size is
// reported and ERROR_INSUFFICIENT_BUFFER set.
BOOL Fits(ULONGLONG total, LPBYTE buf, DWORD cb, LPDWORD needed) {
  if (total > 0xFFFFFFFFull) return Refuse(ERROR_NOT_ENOUGH_MEMORY);
  if (needed) *needed = DWORD(total);
  if (!buf || cb < total) return Refuse(ERROR_INSUFFICIENT_BUFFER);
  return TRUE;
}

// PRINTER_INFO_5 from what level 2 says of the printer.
BOOL PrinterInfo5(HANDLE printer, LPBYTE buf, DWORD cb, LPDWORD needed) {
  DWORD size = 0;
  EngGetPrinter(printer, 2, nullptr, 0, &size);
  if (size < sizeof(PRINTER_INFO_2W)) return FALSE;  // the engine's error stands
  auto* block = static_cast<LPBYTE>(EngAllocMem(FL_ZERO_MEMORY, size, kPoolTag));
  if (!block) return Refuse(ERROR_NOT_ENOUGH_MEMORY);
  BOOL ok = EngGetPrinter(printer, 2, block, size, &size);
  if (ok) {
    const auto* two = reinterpret_cast<const PRINTER_INFO_2W*>(block);
    ok = Fits(sizeof(PRINTER_INFO_5W) + TextBytes(two->pPrinterName) + TextBytes(two->pPortName), buf, cb, needed);
    if (ok) {
      InfoBuffer out(buf, sizeof(PRINTER_INFO_5W));
      PRINTER_INFO_5W five{};
      five.pPrinterName = out.Put(two->pPrinterName);
      five.pPortName = out.Put(two->pPortName);
      five.Attributes = two->Attributes;
      memcpy(buf, &five, sizeof five);
    }
  }
  EngFreeMem(block);
  return ok;
}

}  // namespace

BOOL PrnGetPrinter(HANDLE printer, DWORD level, LPBYTE buf, DWORD cb, LPDWORD needed) {
  if (needed) *needed = 0;
  if (level == 2) return EngGetPrinter(printer, 2, buf, cb, needed);
  if (level == 5) return PrinterInfo5(printer, buf, cb, needed);
  return Refuse(ERROR_INVALID_LEVEL);
}

DWORD PrnGetPrinterData(HANDLE printer, LPCWSTR name, LPDWORD type, LPBYTE data, DWORD size, LPDWORD needed) {
  return EngGetPrinterData(printer, const_cast<LPWSTR>(name), type, data, size, needed);
}

DWORD PrnSetPrinterData(HANDLE printer, LPCWSTR name, DWORD type, const BYTE* data, DWORD size) {
  return EngSetPrinterData(printer, const_cast<LPWSTR>(name), type, const_cast<LPBYTE>(data), size);
}

DWORD PrnSetPrinterDataValues(HANDLE, const PlatPrinterValue*, DWORD) {
  EngSetLastError(ERROR_NOT_SUPPORTED);
  return ERROR_NOT_SUPPORTED;
}

BOOL PrnGetPrinterDriver(HANDLE printer, DWORD level, LPBYTE buf, DWORD cb, LPDWORD needed) {
  if (needed) *needed = 0;
  if (level != 2) return Refuse(ERROR_INVALID_LEVEL);
  const PCLPDEV* pdev = KernelPdevOfPrinter(printer);
  if (!pdev) return Refuse(ERROR_INVALID_HANDLE);
  // The engine names the graphics DLL by the device, which the record knows from
  // DrvCompletePDEV on.
  LPCWSTR driver = pdev->hdev ? EngGetDriverName(pdev->hdev) : nullptr;
  if (!Fits(sizeof(DRIVER_INFO_2W) + TextBytes(pdev->dataFile) + TextBytes(driver), buf, cb, needed)) return FALSE;
  InfoBuffer out(buf, sizeof(DRIVER_INFO_2W));
  DRIVER_INFO_2W info{};
  info.pDataFile = out.Put(pdev->dataFile);
  info.pDriverPath = out.Put(driver);
  memcpy(buf, &info, sizeof info);
  return TRUE;
}

BOOL PrnGetPrinterDriverDirectoryW(LPBYTE, DWORD, LPDWORD needed) {
  if (needed) *needed = 0;
  return Refuse(ERROR_NOT_SUPPORTED);
}

BOOL PrnGetPrinterDriverDirectoryA(LPBYTE buf, DWORD cb, LPDWORD needed) {
  return PrnGetPrinterDriverDirectoryW(buf, cb, needed);
}

BOOL PrnOpenPrinter(LPCWSTR, LPHANDLE printer, LPPRINTER_DEFAULTSW) {
  if (printer) *printer = 0;
  return Refuse(ERROR_NOT_SUPPORTED);
}

// Nothing is ever opened here.
BOOL PrnClosePrinter(HANDLE) { return Refuse(ERROR_INVALID_HANDLE); }

HMODULE ModLoadLibraryW(LPCWSTR) {
  EngSetLastError(ERROR_NOT_SUPPORTED);
  return 0;
}

HMODULE ModLoadLibraryA(LPCSTR) { return ModLoadLibraryW(nullptr); }

FARPROC ModGetProcAddress(HMODULE, LPCSTR) {
  EngSetLastError(ERROR_NOT_SUPPORTED);
  return nullptr;
}

BOOL ModFreeLibrary(HMODULE) { return Refuse(ERROR_INVALID_HANDLE); }
