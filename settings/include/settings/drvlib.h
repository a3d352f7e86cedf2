// Wrappers through which the settings library and the user-mode DLLs reach the
// system: the running Windows version as one code, printer information and printer
// data in owned blocks, printer data written only when it changes, the temporary
// folder, loading DLLs from the printer-driver directory, executable versions, and
// the driver and device INI profiles.
#pragma once
#include <plat/win32.h>

// WinVersionCode: the running system as one code.
enum WinVersionCode : DWORD {
  WINVER_WIN32S = 1,
  WINVER_WIN95 = 4,
  WINVER_WIN98 = 5,
  WINVER_NT351 = 6,
  WINVER_NT4 = 7,
  WINVER_WIN2000 = 8,
  WINVER_WINME = 9,
  WINVER_WINXP = 10,
  WINVER_OTHER = 11,
};

// The driver profile in the Windows directory.
#define DRV_PROFILE_NAME u"Quadrell.INI"

// The WinVersionCode of the running system (11 when the version cannot be read).
DWORD DRVLIB_GetWindowsVersion(void);
// TRUE for the systems that keep the driver's stored data as printer data (7, 8, 10).
BOOL DRVLIB_UsesPrinterDataStore(DWORD winVersionCode);

// Frees a block these functions return (locked movable global memory): unlocks it and
// frees it through its handle. Null is ignored.
void FreeLockedBlock(const void* block);

// Printer information of a level (1 to 9, as the system family allows) in a new locked
// movable block; the caller unlocks and frees it through its handle. Null on failure.
LPBYTE DRVLIB_GetPrinter(HANDLE printer, DWORD level);
// Forgets the level table chosen by the first DRVLIB_GetPrinter call (for tests that
// change the system version within one process).
void DRVLIB_ResetPrinterLevels(void);

// The whole printer-data value in a new locked block (caller unlocks and frees), or null.
// type and size (optional) receive the value's type and size, both 0 on failure.
LPBYTE DRVLIB_GetPrinterData(HANDLE printer, LPCWSTR name, LPDWORD type, LPDWORD size);
// Writes a printer-data value unless it already holds the same type and bytes. Returns
// the spooler's result, 0 for success (also for a skipped write).
DWORD DRVLIB_SetPrinterData(HANDLE printer, LPCWSTR name, DWORD type, const BYTE* data, DWORD size);
DWORD NTSetPrinterData(HANDLE printer, LPCWSTR name, DWORD type, const BYTE* data, DWORD size);

// The temporary folder without trailing separator, or the Windows folder when the
// temporary folder's drive cannot hold files. Returns the length written, or the
// failing system call's result (0, or the length needed).
DWORD DRVLIB_GetTempPathW(DWORD cch, LPWSTR buf);
BOOL IsValidTmpDriveW(LPCWSTR path);
BOOL IsValidTmpDriveA(LPCSTR path);

// Loads a DLL from the printer-driver directory (its "2" subfolder first, then the
// directory itself). Only plain file names are accepted: no folder separators, no "..".
HMODULE DRVLIB_LoadLibrary(LPCWSTR name);
HMODULE DRVLIB_LoadPrinterLibraryW(LPCWSTR name);
HMODULE DRVLIB_LoadPrinterLibraryA(LPCSTR name);
// Loads dir + subDir + name, where dir is the text in dirBuf (capacity size characters),
// and restores dirBuf before returning. Null when the result does not fit.
HMODULE DRVLIB_LoadSubDirLibraryW(LPCWSTR name, LPCWSTR subDir, LPWSTR dirBuf, DWORD size);
HMODULE DRVLIB_LoadSubDirLibraryA(LPCSTR name, LPCSTR subDir, LPSTR dirBuf, DWORD size);

// The product version (else the file version) of an executable: 1 when a version was
// delivered, else 0. Every output is optional. Dispatches the calling thread's pending
// messages before it reads the version.
DWORD DRVLIB_GetExeVersion(LPCWSTR path, WORD* major, WORD* minor, WORD* build, WORD* revision);

// An integer from the driver profile.
INT GetPCLProfileInt(LPCWSTR section, LPCWSTR key, INT dflt);

// Capacity of a device-profile name block, in characters.
constexpr DWORD DRVINI_NAME_CCH = 260;
// The device profile's file name (the description file's name with the extension
// ".INI", no folder) in a new locked block of 260 characters (caller unlocks and frees),
// or null.
LPWSTR DRVINI_GetProfileName(LPCWSTR printerName);
DWORD DRVINI_GetDevProfileString(LPCWSTR printerName, LPCWSTR section, LPCWSTR key, LPCWSTR dflt, LPWSTR buf,
                                 INT cch);
INT DRVINI_GetDevProfileInt(LPCWSTR printerName, LPCWSTR section, LPCWSTR key, INT dflt);
BOOL DRVINI_PutDevProfileString(LPCWSTR printerName, LPCWSTR section, LPCWSTR key, LPCWSTR value);
BOOL DRVINI_PutDevProfileInt(LPCWSTR printerName, LPCWSTR section, LPCWSTR key, INT value);

// Converts wide text to the ANSI code page into buf of size bytes (at most size - 1
// characters and a terminator). Returns buf, or null for a size of 0 or less or a null
// buffer or text.
LPSTR CopyUnicode2Str(LPSTR buf, LPCWSTR text, INT size);
