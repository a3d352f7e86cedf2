// The sample printers' plug-in. The driver binds it by the description's path with the
// extension "DLL"; every entry is optional, so it exports only what the sample printers
// use: a session per operation, whose handle the driver keeps in the devmode.
#include <plat/win32.h>

namespace {
// Session handles are never 0: 0 would refuse the operation.
DWORD g_lastSession = 0;
}  // namespace

DLL_EXPORT DWORD OEM_BeginSession(void*, HMODULE, LPCWSTR, DWORD, DWORD) {
  if (++g_lastSession == 0) g_lastSession = 1;
  return g_lastSession;
}

DLL_EXPORT DWORD OEM_EndSession(void*) { return 1; }
