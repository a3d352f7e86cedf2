// The graphics DLL's configuration loaders, transfer tables and job devmode. The DLL
// never compiles a description and never creates default settings: it reads what the
// settings library and the printer interface stored, through the engine's services.
#pragma once
#include <plat/winddi.h>

#include <settings/drvdevmode.h>
#include <settings/memblock.h>

struct PCLPDEV;

// Device records by a 32-bit slot, so that a devmode (whose back slot is 32 bits) and
// the devmode code's load argument can name the record they belong to.
DWORD KernelRegisterPdev(PCLPDEV* pdev);
void KernelForgetPdev(PCLPDEV* pdev);
PCLPDEV* KernelPdevOfSlot(DWORD slot);
// A record enabled on the printer handle (all of them share its printer data file), or null.
PCLPDEV* KernelPdevOfPrinter(HANDLE printer);

// The device-info cache's loader in the graphics DLL: the stored configuration of the
// devmode's printer into a new block in dm->hCfg. loadArg, when not 0, is the slot of
// the record being enabled; otherwise the record the devmode points back to.
BOOL KernelLoadConfig(DriverDevmode* dm, DWORD loadArg);

namespace km {

// Printer data on the systems that keep it (version codes 7, 8, 10), else the "bdd" file
// beside the printer data file.
BOOL LoadCfgInfo(DriverDevmode* dm, LPCWSTR dataFile);
BOOL LoadFileCfgInfo(DriverDevmode* dm, LPCWSTR dataFile);
BOOL LoadRegistryCfgInfo(DriverDevmode* dm, LPCWSTR dataFile);
// A read-only view of a file; the caller releases *module with EngFreeModule.
BOOL MAPFILE(LPCWSTR fileName, HANDLE* module, const BYTE** view, ULONG* size);

// Transfer tables in the kernel pool.
BOOL AllocXfers(BYTE** red, BYTE** green, BYTE** blue);
void FreeXfers(BYTE** red, BYTE** green, BYTE** blue);
BOOL ReadXferTable(PCLPDEV* pdev, BYTE* red, BYTE* green, BYTE* blue);
BOOL XFER_ReadRegistry(HANDLE printer, BYTE* red, BYTE* green, BYTE* blue);
BOOL XFER_WriteRegistry(HANDLE printer, const BYTE* red, const BYTE* green, const BYTE* blue);
BOOL XFER_ReadFile(PCLPDEV* pdev, BYTE* red, BYTE* green, BYTE* blue);
BOOL ReadXferFile(LPCWSTR fileName, BYTE* red, BYTE* green, BYTE* blue);
// The single-byte name with its extension (after the last dot of the file name) replaced
// by "xfr", or ".xfr" appended when it has none; FALSE when the result does not fit
// into capacity bytes with its terminator.
BOOL MakeXferTableName(const char* name, char* destination, DWORD capacity);

// The job devmode. loadSlot is the record being enabled (KernelRegisterPdev).
DriverDevmode* ENV_GetPrinterDefaults(HANDLE printer, DWORD loadSlot, LPCWSTR deviceName);
// kind 2: the stored defaults with the application's public fields, and its private part
// too when it is a whole, valid devmode of this printer. Other kinds give the merge only.
DriverDevmode* ENV_CreateInputDMExt(const DEVMODEW* app, HANDLE printer, LPCWSTR printerName, DWORD kind,
                                    DWORD loadSlot);

}  // namespace km
