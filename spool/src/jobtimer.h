// Job timing, a debugging aid switched on by the driver profile: key "JOBTIME" of
// section "DebugFlags" (bit 0 shows the elapsed time in a message box, bit 1 appends it
// to "JOBTIME.LOG" in the Windows directory).
#pragma once
#include <plat/win32.h>

// The job's timer: [0] the start tick (0: not timing), [1] the flags.
enum : DWORD { JT_SHOW = 0x1, JT_LOG = 0x2 };

void JT_SetStartTime(DWORD* timer);
void JT_ShowEndTime(DWORD* timer, HGLOBAL docName);
void PopUpJobTime(const DWORD* timer);
void LogJobTime(const DWORD* timer, HGLOBAL docName);
