// Hooks for tests: a fresh root folder per test, fault injection.
#pragma once
#include "types.h"

// Points the platform at a new root folder: closes the store, forgets open handles'
// caches and settings of the previous root. Creates the folder and its layout
// (windows/, windows/system32/spool/drivers/w32x86/, temp/).
PLAT_API BOOL PlatSetRoot(const char* hostFolder);
// Drive type and free space answered for a drive letter ('C' ...); DRIVE_FIXED for C:
// and DRIVE_NO_ROOT_DIR for the others unless set.
PLAT_API void PlatSetDriveType(char letter, UINT type, BOOL ready);
// Simulates a full disk: WriteFile/_lwrite write nothing more once this many bytes
// have been written from now on (-1 = no limit).
PLAT_API void PlatSetDiskSpace(LONGLONG bytes);
// Simulates a failing medium: reads of files (ReadFile, _lread, profiles) fail with a
// read fault once this many bytes have been read from now on (-1 = never).
PLAT_API void PlatSetReadFault(LONGLONG bytes);
// Whether files renamed into place and the store are made durable (fsync of the file
// and its folder, synchronous store commits). On unless a fuzz target turns it off:
// nothing but throw-away roots may run without it.
PLAT_API void PlatSetDurableWrites(BOOL durable);
PLAT_API BOOL PlatDurableWrites();
// The boot the global atom table belongs to, in place of the system's boot id (null:
// the system's again; so does PlatSetRoot). A new boot ends the atoms of the last one.
PLAT_API void PlatSetBootId(const char* id);
// How many times this process has forced a file or folder to the disk for a rename into
// place.
PLAT_API ULONG PlatDurableSyncs();
// The font families the GDI font enumeration reports under the current root, in place
// of the installed ones; a null list goes back to the installed fonts. A new root
// starts with the installed fonts again.
typedef struct {
  LPCWSTR face;
  BOOL trueType;
} PlatFontFamily;
PLAT_API void PlatSetFontFamilies(const PlatFontFamily* families, DWORD count);
// Printer-data writes (SetPrinterDataW, PlatSetPrinterDataValues) fail with this error
// from now on, as a spooler that refuses them would (0: they work again; so does
// PlatSetRoot).
PLAT_API void PlatFailPrinterDataWrites(DWORD error);
