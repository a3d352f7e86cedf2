// A tiny module for the loader tests. It reports its attach and detach through the
// global atom table, which lives in the platform and outlives the module.
#include <plat/win32.h>

namespace {
HINSTANCE g_self = 0;
}

// Refuses to attach while the atom "testmod-refuse" exists.
DLL_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    if (GlobalFindAtomW(u"testmod-refuse")) return FALSE;
    g_self = instance;
    GlobalAddAtomW(u"testmod-attached");
  } else if (reason == DLL_PROCESS_DETACH) {
    GlobalAddAtomW(u"testmod-detached");
  }
  return TRUE;
}

DLL_EXPORT int Answer() { return 42; }

// Reached by its decorated name "_Other@8" as well.
DLL_EXPORT int Other(int a, int b) { return a * 10 + b; }

DLL_EXPORT HINSTANCE Self() { return g_self; }
