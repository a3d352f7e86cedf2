// A plug-in for the binding tests, built in variants from this one source:
//   TESTPLUG_NEW     the current entry names only
//   TESTPLUG_BOTH    the current names and, beside them, the older names
//   TESTPLUG_OLD     the older names only
//   TESTPLUG_EX      the Ex entry names
//   TESTPLUG_PULL    the older pull-style header hooks
//   TESTPLUG_REFUSE  a session that is refused
// Every entry counts its calls and notes the session the devmode held during the call;
// the test reads them (and sets results) through the TP_* exports while it holds a
// reference to the module.
#include <plat/win32.h>
#include <settings/drvdevmode.h>

#include <cstring>
#include <map>
#include <string>

namespace {

struct Call {
  int count = 0;
  DWORD session = 0;  // the devmode's session during the last call
};
std::map<std::string, Call> g_calls;
std::map<std::string, LONG> g_results;
LONG g_script[64];
int g_scriptLen = 0, g_scriptPos = 0;
bool g_repeatLast = false;
DWORD g_nextSession = 9;

DWORD Note(const char* name, const DriverDevmode* dm, DWORD dflt) {
  Call& c = g_calls[name];
  ++c.count;
  c.session = dm ? dm->oemSession : 0;
  auto it = g_results.find(name);
  return it == g_results.end() ? dflt : static_cast<DWORD>(it->second);
}

// One piece of a pull hook: the next scripted length, the buffer filled with a letter
// per call so that the writer's bytes can be told apart.
[[maybe_unused]] LONG Pull(const char* name, DriverDevmode* dm, BYTE* buf, DWORD size) {
  Note(name, dm, 0);
  LONG n;
  if (g_scriptPos < g_scriptLen)
    n = g_script[g_scriptPos++];
  else
    n = g_repeatLast && g_scriptLen ? g_script[g_scriptLen - 1] : 0;
  if (n > 0) memset(buf, 'A' + (g_calls[name].count - 1) % 26, n < LONG(size) ? n : size);
  return n;
}

}  // namespace

// ---- test access ----
DLL_EXPORT int TP_Count(const char* name) {
  auto it = g_calls.find(name);
  return it == g_calls.end() ? 0 : it->second.count;
}
DLL_EXPORT DWORD TP_Session(const char* name) {
  auto it = g_calls.find(name);
  return it == g_calls.end() ? 0 : it->second.session;
}
DLL_EXPORT void TP_SetResult(const char* name, LONG value) { g_results[name] = value; }
DLL_EXPORT void TP_SetScript(const LONG* values, int n, BOOL repeatLast) {
  g_scriptLen = n < 64 ? n : 64;
  memcpy(g_script, values, sizeof(LONG) * g_scriptLen);
  g_scriptPos = 0;
  g_repeatLast = repeatLast;
}
DLL_EXPORT void TP_Reset() {
  g_calls.clear();
  g_results.clear();
  g_scriptLen = g_scriptPos = 0;
  g_repeatLast = false;
  g_nextSession = 9;
}

// ---- sessions ----
#if !defined(TESTPLUG_OLD) && !defined(TESTPLUG_PULL)
// The session handle is 9 unless the test sets another (0 refuses).
DLL_EXPORT DWORD OEM_BeginSession(DriverDevmode* dm, HMODULE, LPCWSTR, DWORD, DWORD reason) {
  DWORD session = Note("OEM_BeginSession", dm, g_nextSession);
  g_calls["reason"].session = reason;
#if defined(TESTPLUG_REFUSE)
  (void)session;
  return 0;
#else
  return session;
#endif
}
DLL_EXPORT DWORD OEM_EndSession(DriverDevmode* dm) { return Note("OEM_EndSession", dm, 1); }
#endif

// ---- current names ----
#if defined(TESTPLUG_NEW) || defined(TESTPLUG_BOTH) || defined(TESTPLUG_REFUSE)
DLL_EXPORT DWORD OEM_GetConfig(DriverDevmode* dm, DWORD) { return Note("OEM_GetConfig", dm, 1); }
DLL_EXPORT DWORD OEM_GetCustDataSize() { return Note("OEM_GetCustDataSize", nullptr, 100); }
DLL_EXPORT DWORD OEM_InitCustData(DriverDevmode* dm) { return Note("OEM_InitCustData", dm, 7); }
DLL_EXPORT DWORD OEM_ReadCustData(DriverDevmode* dm) { return Note("OEM_ReadCustData", dm, 5); }
DLL_EXPORT DWORD OEM_WriteCustData(DriverDevmode* dm) { return Note("OEM_WriteCustData", dm, 6); }
DLL_EXPORT DWORD OEM_UpdateCustData(DriverDevmode* dm, DriverDevmode*) { return Note("OEM_UpdateCustData", dm, 8); }
DLL_EXPORT LONG OEM_DevCaps(LPCWSTR, DWORD, WORD capability, void*, DriverDevmode* dm, BOOL* handled) {
  *handled = TRUE;
  return static_cast<LONG>(Note("OEM_DevCaps", dm, 40 + capability));
}
DLL_EXPORT DWORD OEM_DevInstall(DriverDevmode* dm, DWORD, LPCWSTR, DWORD, DWORD, DWORD) {
  return Note("OEM_DevInstall", dm, 0);
}
DLL_EXPORT DWORD OEM_StartDoc(DriverDevmode* dm, LPCWSTR) { return Note("OEM_StartDoc", dm, 1); }
DLL_EXPORT DWORD OEM_EndDoc(DriverDevmode* dm) { return Note("OEM_EndDoc", dm, 3); }
DLL_EXPORT DWORD OEM_AbortDoc(DriverDevmode* dm) { return Note("OEM_AbortDoc", dm, 0); }
DLL_EXPORT DWORD OEM_PJLCustJobHeader(DriverDevmode* dm, DWORD, void*) { return Note("OEM_PJLCustJobHeader", dm, 11); }
DLL_EXPORT DWORD OEM_PDLCustJobHeader(DriverDevmode* dm, DWORD, void*) { return Note("OEM_PDLCustJobHeader", dm, 12); }
DLL_EXPORT DWORD OEM_PDLCustPageHeader(DriverDevmode* dm, DWORD, void*) {
  return Note("OEM_PDLCustPageHeader", dm, 13);
}
DLL_EXPORT DWORD OEM_PJLCustJobFooter(DriverDevmode* dm, DWORD, void*) { return Note("OEM_PJLCustJobFooter", dm, 14); }
DLL_EXPORT DWORD OEM_GetWmarkParams(DriverDevmode* dm, void*, void*, void*, void*, void*, void*, void*, void*, void*,
                                    void*, void*, void*) {
  return Note("OEM_GetWmarkParams", dm, 21);
}
DLL_EXPORT DWORD OEM_GetIPPInfo(DriverDevmode* dm, void*, void*, void*, void*, void*) { return Note("OEM_GetIPPInfo", dm, 22); }
DLL_EXPORT DWORD OEM_BidiGetPrinterData(DriverDevmode* dm, DWORD value) {
  return Note("OEM_BidiGetPrinterData", dm, value + 1);
}
DLL_EXPORT DWORD OEM_InitUIData(DriverDevmode* dm) { return Note("OEM_InitUIData", dm, 1); }
DLL_EXPORT LONG OEM_GetPropertyPages(DriverDevmode* dm, void*, DWORD* count) {
  *count = static_cast<DWORD>(Note("pages", dm, 2));
  return static_cast<LONG>(Note("OEM_GetPropertyPages", dm, 1));
}
DLL_EXPORT LONG DrvDocumentPropertySheets(void*, LPARAM) { return static_cast<LONG>(Note("DrvDocumentPropertySheets", nullptr, 1)); }
DLL_EXPORT LONG DrvDevicePropertySheets(void*, LPARAM) { return static_cast<LONG>(Note("DrvDevicePropertySheets", nullptr, 1)); }
#endif

// ---- older names ----
#if defined(TESTPLUG_OLD) || defined(TESTPLUG_BOTH)
DLL_EXPORT DWORD OEMGetCustDataSize() { return Note("OEMGetCustDataSize", nullptr, 50); }
DLL_EXPORT DWORD OEMInitCustData(DriverDevmode* dm) { return Note("OEMInitCustData", dm, 17); }
DLL_EXPORT DWORD OEMReadCustData(DriverDevmode* dm) { return Note("OEMReadCustData", dm, 15); }
DLL_EXPORT DWORD OEMWriteCustData(DriverDevmode* dm) { return Note("OEMWriteCustData", dm, 16); }
DLL_EXPORT DWORD OEMUpdateCustData(DriverDevmode* dm, DriverDevmode*) { return Note("OEMUpdateCustData", dm, 18); }
DLL_EXPORT LONG OEMDevCaps(LPCWSTR, DWORD, WORD, void*, DriverDevmode* dm, BOOL* handled) {
  *handled = TRUE;
  return static_cast<LONG>(Note("OEMDevCaps", dm, 30));
}
#endif

// ---- Ex names ----
#if defined(TESTPLUG_EX)
DLL_EXPORT DWORD OEM_GetCustDataSizeEx(LPCWSTR, DWORD value) { return Note("OEM_GetCustDataSizeEx", nullptr, value); }
DLL_EXPORT DWORD OEM_InitCustDataEx(DriverDevmode* dm, HMODULE) { return Note("OEM_InitCustDataEx", dm, 27); }
DLL_EXPORT DWORD OEMInitCustData(DriverDevmode* dm) { return Note("OEMInitCustData", dm, 17); }
DLL_EXPORT DWORD OEM_GetWmarkParamsEx(DriverDevmode* dm, void*, void*, void*, void*, void*, void*, void*, void*,
                                      void*, void*, void*, void*, void*) {
  return Note("OEM_GetWmarkParamsEx", dm, 23);
}
#endif

// ---- pull hooks ----
#if defined(TESTPLUG_PULL)
DLL_EXPORT LONG OEMPJLCustJobHeader(DriverDevmode* dm, BYTE* buf, DWORD size, DWORD, void*) {
  return Pull("OEMPJLCustJobHeader", dm, buf, size);
}
DLL_EXPORT LONG OEMPCLCustJobHeader(DriverDevmode* dm, BYTE* buf, DWORD size, DWORD, void*) {
  return Pull("OEMPCLCustJobHeader", dm, buf, size);
}
DLL_EXPORT LONG OEMPCLCustPageHeader(DriverDevmode* dm, BYTE* buf, DWORD size, DWORD, void*) {
  return Pull("OEMPCLCustPageHeader", dm, buf, size);
}
DLL_EXPORT LONG OEMPJLCustJobFooter(DriverDevmode* dm, BYTE* buf, DWORD size, DWORD, void*) {
  return Pull("OEMPJLCustJobFooter", dm, buf, size);
}
#endif
