// A spooler-side library for the pull-hook tests: its PDLDeviceWrite records every
// write (length and bytes) and answers a result the test sets.
#include <plat/win32.h>

#include <string>
#include <vector>

namespace {
std::vector<LONG> g_writes;
std::string g_bytes;
DWORD g_result = 1;
}  // namespace

DLL_EXPORT DWORD PDLDeviceWrite(void*, const BYTE* buf, LONG count) {
  g_writes.push_back(count);
  if (buf && count > 0) g_bytes.append(reinterpret_cast<const char*>(buf), size_t(count));
  return g_result;
}

DLL_EXPORT int DW_Writes() { return static_cast<int>(g_writes.size()); }
DLL_EXPORT LONG DW_Write(int i) { return i >= 0 && size_t(i) < g_writes.size() ? g_writes[size_t(i)] : -1; }
DLL_EXPORT const char* DW_Bytes() { return g_bytes.c_str(); }
DLL_EXPORT size_t DW_ByteCount() { return g_bytes.size(); }
DLL_EXPORT void DW_SetResult(DWORD r) { g_result = r; }
DLL_EXPORT void DW_Reset() {
  g_writes.clear();
  g_bytes.clear();
  g_result = 1;
}
