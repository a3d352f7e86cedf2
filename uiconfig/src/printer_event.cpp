// The spooler's printer events: at PRINTER_EVENT_INITIALIZE a new printer gets its
// default devmode, the plug-in's custom data, the spooler-side library's name, the
// transfer tables of a monochrome model and the configured papers as forms, and the
// plug-in runs its own installation step. Also the port name kept as "OldPort".
#include <settings/ddi.h>
#include <settings/devinfo.h>
#include <settings/drvlib.h>
#include <settings/oembind.h>
#include <settings/prndata.h>
#include <uiconfig/cfgquery.h>
#include <uiconfig/devmode.h>
#include <uiconfig/install.h>
#include <uiconfig/xfer_curve.h>

#include <cstring>
#include <string>

#include "dllmain.h"
#include "held.h"

// Converts 1/720 inch to the thousandths of a millimetre that forms use. The division drops any
// fraction of 0.1 mm first, so results are multiples of 100: 5953 gives 2100, then 210000. The
// 64-bit product keeps large sizes from overflowing.
LONG FormUnits(LONG v720) { return LONG(int64_t(v720) * 254 / 720) * 100; }

BOOL DrvPrinterEvent(LPWSTR printerName, INT event, DWORD /*flags*/, LPARAM /*param*/) {
  if (event != PRINTER_EVENT_INITIALIZE) return TRUE;
  NamedPrinter printer(printerName, PRINTER_ALL_ACCESS);
  if (!printer.get()) return TRUE;
  // Declared after the printer, so it is destroyed first: the devmode is freed while the handle is
  // still open.
  HeldDevmode defaults;
  {
    // Built and stored as one step, as the stored-defaults reader does it.
    EnterCriticalSection(UI_CriticalSection());
    defaults.reset(ENV_MakePrinterDefaults(printer.get()));
    // A failed store is not reported; the steps below work from the devmode in memory.
    if (defaults) ENV_SetPrinterDefaults(printer.get(), defaults.get());
    LeaveCriticalSection(UI_CriticalSection());
  }
  if (!defaults) return FALSE;
  Reg_CreateXferArrays(defaults.get());
  AddPrinterForms(defaults.get(), printer.get());
  WCHAR name[MAX_PATH + 1] = {};
  // printerName cannot be null here, since a null or empty name leaves the handle 0 and has
  // already returned.
  if (!DM_PrinterName(defaults.get(), name, MAX_PATH + 1)) wcscpy_cap(name, MAX_PATH + 1, printerName);
  OEMDevInstall(defaults.get(), name, 0, UI_Module());
  return TRUE;
}

BOOL Reg_CreateXferArrays(DriverDevmode* dm) {
  if (!dm) return FALSE;
  return IsColorDevice(dm) ? TRUE : UpdateXferArrays(dm);
}

// The marker starts at 0, so a missing value or one shorter than a DWORD counts as not present.
BOOL FormsAlreadyPresent(DriverDevmode*, HANDLE printer) {
  DWORD type = 0, size = 0;
  LPBYTE v = DRVLIB_GetPrinterData(printer, FORMS_VALUE_NAME, &type, &size);
  DWORD marker = 0;
  if (v && size >= sizeof marker) memcpy(&marker, v, sizeof marker);
  FreeLockedBlock(v);
  return type == REG_DWORD && marker != 0;
}

BOOL MarkFormsPresent(DriverDevmode*, HANDLE printer) {
  DWORD marker = FORMS_PRESENT;
  return DRVLIB_SetPrinterData(printer, FORMS_VALUE_NAME, REG_DWORD, reinterpret_cast<const BYTE*>(&marker),
                               sizeof marker) == ERROR_SUCCESS;
}

BOOL AddPrinterForms(DriverDevmode* dm, HANDLE printer) {
  if (!dm) return FALSE;
  if (FormsAlreadyPresent(dm, printer)) return TRUE;
  RetrieveDeviceInfo(dm, 0);
  const LONG count = DDIGetPaperSizeCount(dm);
  // Returns before the marker is written, so a later call tries again.
  if (count <= 0) return FALSE;
  for (LONG i = 0; i < count; ++i) {
    LONG w, l, iw, il, left, top;
    if (!DDIGetPaperDimensions(dm, i, &w, &l, &iw, &il, &left, &top, nullptr)) continue;
    WCHAR name[FORM_NAME_CHARS + 1] = {};
    if (DDIGetPaperSizeName(dm, name, FORM_NAME_CHARS + 1, i) <= 0 || !name[0]) continue;
    // The right and bottom edges are converted from the sum, so they are cut only once: left 180
    // and width 5580 give 2032 tenths, where separate conversions would give 63 + 1968 = 2031.
    FORM_INFO_1W form{FORM_PRINTER, name, {FormUnits(w), FormUnits(l)},
                      {FormUnits(left), FormUnits(top), FormUnits(left + iw), FormUnits(top + il)}};
    AddFormW(printer, 1, reinterpret_cast<LPBYTE>(&form));  // a refused form is left out
  }
  // Set even when some papers were skipped or refused, so later calls do not retry those.
  MarkFormsPresent(dm, printer);
  return TRUE;
}

BOOL RegSavePortName(HANDLE printer) {
  LPBYTE block = DRVLIB_GetPrinter(printer, 5);
  if (!block) return FALSE;
  const auto* info = reinterpret_cast<const PRINTER_INFO_5W*>(block);
  BOOL ok = FALSE;
  if (info->pPrinterName && info->pPortName) {
    NamedPrinter full(info->pPrinterName, PRINTER_ALL_ACCESS);
    if (full.get()) {
      const std::u16string port(info->pPortName);
      // The byte count leaves out the terminator: "LPT1:" is stored as 10 bytes.
      ok = SavePrinterDataToRegistry(full.get(), reinterpret_cast<const BYTE*>(port.data()),
                                     DWORD(port.size() * sizeof(WCHAR)), REGKEY_OLDPORT);
    }
  }
  // The names in info point into this block, so it is released only after their last use.
  FreeLockedBlock(block);
  return ok;
}

// Returns a Win32 error code, not a BOOL: 0 means success.
DWORD NTGetPrinterData(HANDLE printer, LPWSTR name, LPDWORD type, LPBYTE data, DWORD size, LPDWORD needed) {
  return GetPrinterDataW(printer, name, type, data, size, needed);
}

BOOL RegisterPrintProcessor(HANDLE) { return TRUE; }
