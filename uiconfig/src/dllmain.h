// The printer interface DLL's process-wide state set up at attach.
#pragma once
#include <plat/win32.h>

// The one critical section that serialises the creation of stored defaults.
CRITICAL_SECTION* UI_CriticalSection();
