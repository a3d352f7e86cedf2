// Hooks between the platform's own modules (not part of its interface).
#pragma once
#include <plat/win32.h>

#include <string>

namespace plat::internal {
// Called by PlatSetRoot after the root folder changed, so each module forgets the
// state of the previous root (open store, cached settings).
void ResetFiles();   // files.cpp / profile.cpp
void ResetStore();   // the SQLite store (printers, printer data, forms, registry)
void ResetSystem();  // version setting, last error (atoms live in the store)
void ResetWindows(); // window layer
}  // namespace plat::internal
