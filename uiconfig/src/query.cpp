// The spooler's questions beside the sheets: devmode conversion, whether a job's devmode
// may print, and the upgrade of a printer's stored defaults.
#include <settings/devinfo.h>
#include <uiconfig/cfgquery.h>
#include <uiconfig/devmode.h>
#include <uiconfig/entry_points.h>
#include <uiconfig/install.h>

#include <cstring>

#include "held.h"

namespace {

constexpr SHORT kMaxScale = 1000;
constexpr SHORT kMaxCopies = 999;

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

}  // namespace

BOOL DrvConvertDevMode(LPWSTR printerName, DEVMODEW* input, DEVMODEW* output, LONG* size, DWORD mode) {
  if (!size) return Fail(ERROR_INVALID_PARAMETER);
  const LONG capacity = *size;
  const LONG r = CommonDrvConvertDevmode(printerName, input, output, size, mode);
  if (r == 1) return TRUE;
  if (r != 2 || mode != CDM_DRIVER_DEFAULT) return FALSE;
  // The stored defaults go out whole: their own total decides whether they fit.
  NamedPrinter printer(printerName);
  if (!printer.get()) return Fail(ERROR_INVALID_PRINTER_NAME);
  HeldDevmode defaults(ENV_GetCurrentDefaults(printer.get(), 0, printerName));
  if (!defaults) return FALSE;
  const DWORD total = DM_Total(&defaults->dm);
  *size = LONG(total);
  if (!output || capacity < 0 || DWORD(capacity) < total) return Fail(ERROR_INSUFFICIENT_BUFFER);
  memcpy(output, defaults.get(), total);
  ClearReferences(reinterpret_cast<DriverDevmode*>(output));
  return TRUE;
}

LONG CheckDevModeFields(const DEVMODEW* dm, DriverDevmode* printerDefaults) {
  // Every field tested lies in the first part of the public part; a devmode too short to
  // hold them is not one this driver made.
  if (!dm || !DM_Carries(dm, DM_FIELD(dmDuplex))) return DMERR_DRIVER_EXTRA;
  const DWORD f = dm->dmFields;
  if (dm->dmOrientation != DMORIENT_PORTRAIT && dm->dmOrientation != DMORIENT_LANDSCAPE) return DMERR_ORIENTATION;
  if ((f & DM_PAPERLENGTH) && (f & DM_PAPERWIDTH) && (dm->dmPaperLength == 0 || dm->dmPaperWidth == 0))
    return DMERR_PAPER_SIZE;
  if ((f & DM_SCALE) && (dm->dmScale < 1 || dm->dmScale > kMaxScale)) return DMERR_SCALE;
  if (dm->dmCopies < 1 || dm->dmCopies > kMaxCopies) return DMERR_COPIES;
  if (dm->dmColor != 1 && dm->dmColor != 2) return DMERR_COLOR;
  if (dm->dmColor == 2 && !(printerDefaults && IsColorDevice(printerDefaults))) return DMERR_COLOR_DEVICE;
  if ((f & DM_DUPLEX) && (dm->dmDuplex < 1 || dm->dmDuplex > 3)) return DMERR_DUPLEX;
  // No private part, or this printer's own devmode of the total it has now (custom data
  // included).
  if (dm->dmDriverExtra != 0 && !(printerDefaults && DM_Total(dm) == DM_Total(&printerDefaults->dm)))
    return DMERR_DRIVER_EXTRA;
  if (dm->dmPrintQuality < 0) return DMERR_PRINT_QUALITY;
  return 0;
}

BOOL DevQueryPrintEx(DEVQUERYPRINT_INFO* info) {
  if (!info) return Fail(ERROR_INVALID_PARAMETER);
  if (!info->pDevMode) return TRUE;
  HeldDevmode defaults(ENV_GetCurrentDefaults(info->hPrinter, 0, nullptr));
  return CheckDevModeFields(info->pDevMode, defaults.get()) == 0;
}

BOOL DrvUpgradePrinter(DWORD level, LPBYTE info) {
  if (level != 1 || !info) return Fail(ERROR_INVALID_PARAMETER);
  const auto* upgrade = reinterpret_cast<const DRIVER_UPGRADE_INFO_1*>(info);
  NamedPrinter printer(upgrade->pPrinterName);
  if (!printer.get()) return Fail(ERROR_INVALID_PARAMETER);
  HeldDevmode defaults(ENV_GetCurrentDefaults(printer.get(), 0, upgrade->pPrinterName));
  return defaults != nullptr;
}
