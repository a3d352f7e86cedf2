// Start and stop of the printer interface DLL: its critical section, the plug-in
// binding told this module's handle (through which the plug-in finds the settings
// API), and at detach the configuration cache and the font substitution table freed.
// The property-sheet plug-in tables kept across calls are not freed here.
#include "dllmain.h"

#include <settings/devinfo.h>
#include <settings/fontsub.h>
#include <settings/oembind.h>

namespace {
CRITICAL_SECTION g_lock;
}  // namespace

CRITICAL_SECTION* UI_CriticalSection() { return &g_lock; }

DLL_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      InitializeCriticalSection(&g_lock);
      OEM_SetUIAPIModule(instance);
      break;
    case DLL_PROCESS_DETACH:
      DiscardDeviceInfo(nullptr);
      FreeFontSubTable(nullptr);
      OEM_SetUIAPIModule(0);
      DeleteCriticalSection(&g_lock);
      break;
    default:
      break;
  }
  return TRUE;
}
