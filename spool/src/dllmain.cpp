// Start and stop of the spooler-side DLL: the settings library's attach and detach, and
// the reader through which its settings API sees the running job.
#include <settings/ddi.h>

#include "spool.h"

DLL_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    DDIProcessAttach(instance);
    UMPD_RegisterJobContextReader();
  }
  if (reason == DLL_PROCESS_DETACH) {
    UMPD_UnregisterJobContextReader();
    DDIProcessDetach();
  }
  return TRUE;
}
