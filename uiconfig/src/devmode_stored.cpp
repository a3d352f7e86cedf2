// Reading the printer's stored default devmode back. The stored bytes come from another
// process (or an earlier driver): the copy is taken only when the stored block holds a
// whole devmode of this driver, of the size the plug-in asks for now, and its run-time
// slots are established afresh. Without such a copy the defaults are built from the
// configuration.
#include <uiconfig/devmode.h>
#include <settings/memblock.h>

#include <settings/devinfo.h>
#include <settings/drvlib.h>
#include <settings/oembind.h>

#include <cstring>
#include <string>

namespace {

// Whether a stored devmode's total is the one a default devmode of this printer has
// now: 484 and the plug-in's data. The graphics DLL never loads the plug-in; it takes the
// stored devmode at the size it records.
bool CurrentTotal(HANDLE printer, LPCWSTR printerName, DWORD total) {
#if QUADRELL_KERNEL
  (void)printer;
  (void)printerName;
  return total >= ENV_DevmodeSize();
#else
  return total == ULONGLONG(ENV_DevmodeSize()) + OEMGetCustDataSize(printerName) +
                      OEMGetCustDataSizeEx(printerName, printer);
#endif
}

// A copy of the stored default devmode when it is a whole devmode of this driver; null
// otherwise. name receives the printer's name as the spooler reports it.
DriverDevmode* CopyStored(HANDLE printer, std::u16string* name) {
  LPBYTE block = DRVLIB_GetPrinter(printer, 2);
  if (!block) return nullptr;
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(block);
  if (info->pPrinterName) *name = info->pPrinterName;
  const SIZE_T blockBytes = MemSize(MemHandle(block));
  const auto* stored = reinterpret_cast<const BYTE*>(info->pDevMode);
  DriverDevmode* copy = nullptr;
  if (stored && stored >= block && stored < block + blockBytes) {
    const SIZE_T available = SIZE_T(block + blockBytes - stored);
    const auto* dm = reinterpret_cast<const DriverDevmode*>(stored);
    // Enough bytes for the private mark before it is read, then its own sizes.
    if (available >= DM_PRIVATE_MARK && dm->dm.dmSize == DM_PUBLIC_SIZE && dm->privateMark == DM_PRIVATE_MARK) {
      const DWORD total = DM_Total(&dm->dm);
      if (total <= available && CurrentTotal(printer, name->c_str(), total)) {
        copy = ENV_AllocDevmode(total);
        if (copy) memcpy(copy, dm, total);
      }
    }
  }
  FreeLockedBlock(block);
  return copy;
}

DriverDevmode* ReadStored(HANDLE printer, DWORD loadArg, LPCWSTR printerName) {
  std::u16string name;
  DriverDevmode* dm = CopyStored(printer, &name);
  if (!dm) return nullptr;
  if (printerName && *printerName) name = printerName;
  if (!ENV_RefreshPrinterDefaults(dm, printer, name.c_str(), loadArg)) {
    ENV_FreeDevmode(dm);
    return nullptr;
  }
  return dm;
}

}  // namespace

BOOL ENV_RefreshPrinterDefaults(DriverDevmode* dm, HANDLE printer, LPCWSTR printerName, DWORD loadArg) {
  if (!dm) return FALSE;
  ClearReferences(dm);
  DM_SetCustDataSlot(dm);
  dm->hPrinter = printer;
  if (!ENV_AttachLongPrinterName(dm, printerName)) return FALSE;
  // A stored devmode is of no use where its configuration cannot be had (the plug-in
  // gone): every setting would answer its failure value.
  if (!RetrieveDeviceInfo(dm, loadArg)) return FALSE;
#if !QUADRELL_KERNEL
  OEMReadCustData(dm);
#endif
  return TRUE;
}

DriverDevmode* ENV_GetRegDefaults(HANDLE printer, DWORD loadArg) { return ReadStored(printer, loadArg, nullptr); }

DriverDevmode* ENV_GetPrinterDefaults(HANDLE printer, DWORD loadArg, LPCWSTR printerName) {
  DriverDevmode* dm = ReadStored(printer, loadArg, printerName);
  if (dm && dm->dm.dmDriverVersion != DM_DRIVER_VERSION) {
    ENV_FreeDevmode(dm);
    dm = nullptr;
  }
#if QUADRELL_KERNEL
  // The graphics DLL never builds or stores defaults.
  return dm;
#else
  return dm ? dm : ENV_MakePrinterDefaults(printer);
#endif
}
