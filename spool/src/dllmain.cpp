// Start and stop of the spooler-side DLL: the plug-in binding is told this module's
// handle, through which the plug-in finds the settings API; at detach the configuration
// cache and the font substitution table go.
#include <settings/devinfo.h>
#include <settings/fontsub.h>
#include <settings/oembind.h>

DLL_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      OEM_SetUIAPIModule(instance);
      break;
    case DLL_PROCESS_DETACH:
      DiscardDeviceInfo(nullptr);
      FreeFontSubTable(nullptr);
      OEM_SetUIAPIModule(0);
      break;
    default:
      break;
  }
  return TRUE;
}
