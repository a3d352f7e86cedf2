// Start and stop of the spooler-side DLL: the settings library's attach and detach.
#include <settings/ddi.h>

DLL_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) DDIProcessAttach(instance);
  if (reason == DLL_PROCESS_DETACH) DDIProcessDetach();
  return TRUE;
}
