// Start and stop of the printer interface DLL: its critical section and the settings
// library's attach and detach. The property-sheet plug-in tables kept across calls are
// not freed here.
#include "dllmain.h"

#include <settings/ddi.h>

namespace {
CRITICAL_SECTION g_lock;
}  // namespace

CRITICAL_SECTION* UI_CriticalSection() { return &g_lock; }

DLL_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    InitializeCriticalSection(&g_lock);
    DDIProcessAttach(instance);
  } else if (reason == DLL_PROCESS_DETACH) {
    DDIProcessDetach();
    DeleteCriticalSection(&g_lock);
  }
  return TRUE;
}
