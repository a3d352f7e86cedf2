// The plug-in's older pull-style header hooks: each call fills the driver's buffer with
// one piece, which is handed to PDLDeviceWrite of the user-mode library the description
// names (by default the spooler-side library itself).
#pragma once
#include <settings/oembind.h>

constexpr DWORD CUST_CMD_BUF_SIZE = 1024;
// A hook that never reports its end is cut off after this many calls.
constexpr DWORD OLD_HOOK_MAX_CALLS = 1024;

typedef DWORD (*PFN_PDLDeviceWrite)(DriverDevmode* dm, const BYTE* buffer, LONG count);

// Pulls the hook's pieces until it returns 0 and writes them; the number of bytes that
// PDLDeviceWrite accepted.
DWORD OldHookWrite(DriverDevmode* dm, PFN_OEM_PullHook hook);
// What PDLDeviceWrite returns; 0 without devmode, buffer or count, or when it cannot be
// reached.
DWORD DeviceWrite(DriverDevmode* dm, const BYTE* buffer, LONG count);
PFN_PDLDeviceWrite LoadDevWrite(DriverDevmode* dm);
void FreeDevWrite(DriverDevmode* dm);
// Whether a device-write binding is held (tests).
BOOL DevWriteBound();
// Loads a library named by a description: a bare file name, from the printer-driver
// folder only.
HMODULE LoadDriverFolderLibrary(LPCWSTR fileName);
