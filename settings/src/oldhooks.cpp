// Pull loop for the plug-in's older header hooks and the device-write binding it uses.
// The buffer and the binding are process-wide: one pull loop at a time per process.
#include <settings/oldhooks.h>
#include <settings/memblock.h>
#include <settings/wpath.h>

#include <settings/devinfo.h>
#include <settings/drvlib.h>
#include <settings/prnsvc.h>

#include <cstring>

namespace {

BYTE g_custCmdBuf[CUST_CMD_BUF_SIZE];

// The device-write binding, held in a global block while bound.
struct JW {
  HMODULE module;
  PFN_PDLDeviceWrite write;
};
HGLOBAL g_jw = 0;

}  // namespace

HMODULE LoadDriverFolderLibrary(LPCWSTR fileName) {
  if (!IsBareFileName(fileName)) return 0;
  return DRVLIB_LoadLibrary(fileName);
}

BOOL DevWriteBound() { return g_jw != 0; }

void FreeDevWrite(DriverDevmode*) {
  if (!g_jw) return;
  if (auto* jw = static_cast<JW*>(MemLock(g_jw))) {
    if (jw->module) ModFreeLibrary(jw->module);
    jw->module = 0;
    jw->write = nullptr;
    MemUnlock(g_jw);
  }
  MemFree(g_jw);
  g_jw = 0;
}

PFN_PDLDeviceWrite LoadDevWrite(DriverDevmode* dm) {
  if (g_jw) {
    PFN_PDLDeviceWrite write = nullptr;
    if (auto* jw = static_cast<JW*>(MemLock(g_jw))) {
      write = jw->write;
      MemUnlock(g_jw);
    }
    if (write) return write;
    FreeDevWrite(dm);
  }
  WCHAR name[PLUGIN_NAME_CHARS + 1] = {};
  if (!GetPlugInName(dm, name)) return nullptr;
  g_jw = MemAlloc(sizeof(JW));
  if (!g_jw) return nullptr;
  auto* jw = static_cast<JW*>(MemLock(g_jw));
  if (jw) {
    jw->module = LoadDriverFolderLibrary(name);
    if (jw->module)
      jw->write = reinterpret_cast<PFN_PDLDeviceWrite>(
          reinterpret_cast<void*>(ModGetProcAddress(jw->module, "PDLDeviceWrite")));
  }
  PFN_PDLDeviceWrite write = jw ? jw->write : nullptr;
  if (jw) MemUnlock(g_jw);
  if (!write) FreeDevWrite(dm);
  return write;
}

DWORD DeviceWrite(DriverDevmode* dm, const BYTE* buffer, LONG count) {
  if (!dm || !buffer || count <= 0) return 0;
  PFN_PDLDeviceWrite write = LoadDevWrite(dm);
  return write ? write(dm, buffer, count) : 0;
}

DWORD OldHookWrite(DriverDevmode* dm, PFN_OEM_PullHook hook) {
  if (!dm || !hook) return 0;
  DWORD total = 0;
  for (DWORD calls = 0; calls < OLD_HOOK_MAX_CALLS; ++calls) {
    LONG n = hook(dm, g_custCmdBuf, CUST_CMD_BUF_SIZE, dm->hookValue, DM_CustomData(dm));
    if (n == 0) break;
    if (n < 0) continue;
    // A hook that claims more than the buffer holds gets no more than the buffer.
    if (DWORD(n) > CUST_CMD_BUF_SIZE) n = CUST_CMD_BUF_SIZE;
    if (DeviceWrite(dm, g_custCmdBuf, n)) total += DWORD(n);
  }
  FreeDevWrite(dm);
  return total;
}
