// The sample printers' plug-in. The driver binds it by the description's path with the
// extension "DLL"; every entry is optional, so it exports only what the sample printers
// use: a session per operation, whose handle the driver keeps in the devmode, and the
// initialisation of a new devmode, which it does through the driver's settings API.
#include <plat/win32.h>

namespace {
// Session handles are never 0: 0 would refuse the operation.
DWORD g_lastSession = 0;

// The settings API as the driver exports it; the plug-in finds it through the module
// handle the driver gives it and never links against the driver.
constexpr DWORD kPagesPerSheet = 43;
constexpr DWORD kPageBorder = 44;
typedef LONG (*PFN_DDIGetDWord)(void* devmode, DWORD keyword);
typedef LONG (*PFN_DDISetDWord)(void* devmode, DWORD keyword, LONG value);
}  // namespace

DLL_EXPORT DWORD OEM_BeginSession(void*, HMODULE, LPCWSTR, DWORD, DWORD) {
  if (++g_lastSession == 0) g_lastSession = 1;
  return g_lastSession;
}

DLL_EXPORT DWORD OEM_EndSession(void*) { return 1; }

// A new devmode of a sample printer frames its sheets: with one page per sheet the
// N-up page border is on. A driver that does not offer the settings API leaves the
// devmode as it is; the devmode is fine either way.
DLL_EXPORT DWORD OEM_InitCustDataEx(void* devmode, HMODULE driver) {
  auto get = reinterpret_cast<PFN_DDIGetDWord>(reinterpret_cast<void*>(GetProcAddress(driver, "DDIGetDWord")));
  auto set = reinterpret_cast<PFN_DDISetDWord>(reinterpret_cast<void*>(GetProcAddress(driver, "DDISetDWord")));
  if (get && set && get(devmode, kPagesPerSheet) == 1) set(devmode, kPageBorder, 1);
  return 1;
}
