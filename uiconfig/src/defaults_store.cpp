// The printer's stored default devmode: read back for every entry point, rebuilt and
// stored when it is missing or not of this driver, size and version, and stored with the
// plug-in's custom data and the spooler-side library's name.
#include <settings/devinfo.h>
#include <settings/drvlib.h>
#include <settings/oembind.h>
#include <uiconfig/devmode.h>
#include <uiconfig/install.h>

#include <cstring>
#include <vector>

#include "dllmain.h"

namespace {

// The DLL's one lock, around reading, rebuilding and storing the defaults.
class DefaultsLock {
 public:
  DefaultsLock() { EnterCriticalSection(UI_CriticalSection()); }
  ~DefaultsLock() { LeaveCriticalSection(UI_CriticalSection()); }
  DefaultsLock(const DefaultsLock&) = delete;
  DefaultsLock& operator=(const DefaultsLock&) = delete;
};

// The text of a REG_SZ value of size bytes, without the terminator it may carry.
std::u16string ValueText(const BYTE* data, DWORD size) {
  std::u16string s(size / sizeof(WCHAR), u'\0');
  if (!s.empty()) memcpy(s.data(), data, s.size() * sizeof(WCHAR));
  size_t end = s.find(u'\0');
  if (end != s.npos) s.resize(end);
  return s;
}

}  // namespace

HMODULE UI_Module() { return GetModuleHandleW(DRIVER_UI_DLL); }

BOOL UI_CommitsOnDialogResult() {
  DWORD v = DRVLIB_GetWindowsVersion();
  return v == WINVER_WIN2000 || v == WINVER_WINXP;
}

DriverDevmode* ENV_GetCurrentDefaults(HANDLE printer, DWORD loadArg, LPCWSTR printerName) {
  DefaultsLock lock;
  // A stored block is copied only when it is long enough for the private mark, has
  // dmSize 220, the mark and the total the plug-in asks for now (ENV_GetRegDefaults).
  DriverDevmode* dm = ENV_GetRegDefaults(printer, loadArg);
  if (dm && dm->dm.dmDriverVersion != DM_DRIVER_VERSION) {
    ENV_FreeDevmode(dm);
    dm = nullptr;
  }
  // The copy's long name is the printer's own, as the spooler reports it.
  (void)printerName;
  if (dm) return dm;
  dm = ENV_MakePrinterDefaults(printer);
  if (dm) ENV_SetPrinterDefaults(printer, dm);
  return dm;
}

BOOL StoreDefaultDevmode(DriverDevmode* dm, HANDLE printer) {
  if (!dm || !DM_IsDriverDevmode(dm)) return FALSE;
  LPBYTE block = DRVLIB_GetPrinter(printer, 2);
  if (!block) return FALSE;
  // What another process reads must not lead to this process's handles.
  std::vector<BYTE> copy(reinterpret_cast<const BYTE*>(dm), reinterpret_cast<const BYTE*>(dm) + DM_Total(&dm->dm));
  ClearReferences(reinterpret_cast<DriverDevmode*>(copy.data()));
  PRINTER_INFO_2W info;
  memcpy(&info, block, sizeof info);
  info.pDevMode = reinterpret_cast<DEVMODEW*>(copy.data());
  // Only the devmode changes: the port and comment read a moment ago stay as they are now.
  info.pPortName = nullptr;
  info.pComment = nullptr;
  BOOL ok = SetPrinterW(printer, 2, reinterpret_cast<LPBYTE>(&info), 0);
  FreeLockedBlock(block);
  return ok;
}

BOOL ENV_SetRegDefaults(HANDLE printer, DriverDevmode* dm) {
  if (!dm) return FALSE;
  StoreDefaultDevmode(dm, printer);
  OEMWriteCustData(dm);
  return Reg_CreateUMPDKey(printer, dm, TRUE);
}

BOOL ENV_SetPrinterDefaults(HANDLE printer, DriverDevmode* dm) { return ENV_SetRegDefaults(printer, dm); }

BOOL Reg_CreateUMPDKey(HANDLE printer, DriverDevmode* dm, BOOL force) {
  return StoreUMPDNameAtKey(printer, dm, nullptr, nullptr, force);
}

BOOL StoreUMPDNameAtKey(HANDLE printer, DriverDevmode* dm, LPCWSTR valueName, LPCWSTR fileName, BOOL force) {
  if (!valueName) valueName = UMPD_VALUE_NAME;
  WCHAR plugin[PLUGIN_NAME_CHARS + 1] = {};
  if (!fileName) {
    if (!dm || !GetPlugInName(dm, plugin) || !plugin[0]) return FALSE;
    fileName = plugin;
  }
  const std::u16string name(fileName);
  if (!force) {
    DWORD type = 0, size = 0;
    LPBYTE current = DRVLIB_GetPrinterData(printer, valueName, &type, &size);
    const bool same = current && ValueText(current, size).size() == name.size() &&
                      wcsicmp16(ValueText(current, size).c_str(), name.c_str()) == 0;
    FreeLockedBlock(current);
    if (same) return TRUE;
  }
  DWORD rc = DRVLIB_SetPrinterData(printer, valueName, REG_SZ, reinterpret_cast<const BYTE*>(name.c_str()),
                                   DWORD((name.size() + 1) * sizeof(WCHAR)));
  return rc == ERROR_SUCCESS || rc == ERROR_ACCESS_DENIED;
}
