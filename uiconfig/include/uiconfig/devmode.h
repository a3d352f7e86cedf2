// The driver devmode's behaviour: its size, validation, the long printer name, the
// defaults built from the compiled configuration, the stored defaults read back, merging
// an application's devmode onto them, and conversion between devmode versions.
//
// Every devmode these functions return is a new movable global block, locked for its
// life, that the caller frees with ENV_FreeDevmode (long name first, then the block).
// A devmode from outside (an application, the spooler, storage) is bytes: only the
// public fields wholly below its dmSize are read or written, and its run-time slots are
// cleared whenever it is copied in or out.
#pragma once
#include <plat/win32.h>
#include <settings/drvdevmode.h>

// Devmode versions (dmSpecVersion) as the size of the public part tells them.
constexpr WORD DM_SPEC_VERSION_351 = 0x320;
constexpr WORD DM_SPEC_VERSION_400 = 0x400;
constexpr WORD DM_SIZE_351 = 188;
constexpr WORD DM_SIZE_400 = 212;
constexpr WORD DM_DRIVER_VERSION_351 = 0x350;
// A public part shorter than this cannot say which fields it carries (ends with dmFields).
constexpr WORD DM_FIXED_HEADER = offsetof(DEVMODEW, dmFields) + sizeof(DWORD);
// dmDriverExtra is 16 bits and totals are handed around as 16-bit sizes.
constexpr DWORD DM_MAX_TOTAL = 0xFFFF;

// TRUE when the devmode's public part (dmSize bytes) wholly holds the field at offset.
inline bool DM_Carries(const DEVMODEW* dm, size_t offset, size_t width) {
  return dm && offset + width <= dm->dmSize;
}
#define DM_FIELD(f) offsetof(DEVMODEW, f), sizeof(DEVMODEW::f)

// ---- size, validation, names ----

// 484: the devmode without custom data, and so the custom data's offset.
DWORD ENV_DevmodeSize(void);
DWORD ENV_CustDataOffset(void);

// A devmode of this driver and this printer model, of the expected total size.
BOOL ENV_ValidDevmode(const DriverDevmode* dm, const char* modelName, DWORD expectedTotal);
BOOL ENV_ValidSize(const DriverDevmode* dm, DWORD expectedTotal);
BOOL ENV_ValidVersion(const DriverDevmode* dm);
// Same length and equal ignoring case; at most the 32 characters of the field count.
BOOL ENV_ValidModelName(const DriverDevmode* dm, const char* modelName);

// Attaches a copy of a name of 32 or more characters as the long printer name (the
// reference is cleared first, never followed); FALSE when out of memory.
BOOL ENV_AttachLongPrinterName(DriverDevmode* dm, LPCWSTR printerName);
// Releases the devmode's long name; FALSE for a null devmode.
BOOL ENV_FreeLongPrinterName(DriverDevmode* dm);

// A new zeroed devmode block of total bytes (at least 484, at most DM_MAX_TOTAL).
DriverDevmode* ENV_AllocDevmode(DWORD total);
// Frees a devmode these functions returned: its long name, then the block.
void ENV_FreeDevmode(DriverDevmode* dm);

// Zeroes the run-time slots (handles and references meaningful in one process only);
// returns the devmode.
DriverDevmode* ClearReferences(DriverDevmode* dm);

// ---- defaults ----

// New default devmode for the printer (custom data included), or null.
DriverDevmode* ENV_MakePrinterDefaults(HANDLE printer);
// Fills a zeroed devmode of size bytes for the printer; TRUE when filled.
BOOL ENV_MakeRegDefaults(HANDLE printer, DriverDevmode* dm, DWORD size, LPCWSTR printerName);
// The colour-correction defaults into the devmode's block (set through the DDI settings
// API); FALSE for a null block.
BOOL DRVCC_SetDefaultCorrection(DriverDevmode* dm, BYTE* ccBlock);
// Per-field defaults, each filling the fields of its rule.
void DefaultResolution(DriverDevmode* dm);
void DefaultPaperTray(DriverDevmode* dm);
void DefaultPaperSize(DriverDevmode* dm);
void DefaultEmulation(DriverDevmode* dm);
void DefaultDuplex(DriverDevmode* dm);
void DefaultCollate(DriverDevmode* dm);
void DefaultOutputFlags(DriverDevmode* dm);
void DefaultFontSize(DriverDevmode* dm);
void DefaultEnvironmentVars(DriverDevmode* dm);
void DefaultDMFlags(DriverDevmode* dm);
void DefaultFontOptions(DriverDevmode* dm);
// dmPrintQuality and dmYResolution from the devmode's resolution index.
void SetCurrentResolution(DriverDevmode* dm);
// Halftone pattern size code for a resolution; 2 less when reduce is non-zero.
DWORD PickDefaultHTPatSize(LONG xdpi, LONG ydpi, BOOL reduce);

// Monochrome defaults write the printer's transfer tables through the transfer-curve
// writer; a test can stand in for it (null restores the writer).
typedef BOOL (*PFN_XferWriter)(DriverDevmode* dm);
PFN_XferWriter ENV_SetXferWriter(PFN_XferWriter writer);

// ---- stored defaults ----

// A new copy of the printer's stored default devmode, refreshed for this process; built
// from the configuration when none of this driver is stored. The load argument goes to
// RetrieveDeviceInfo.
DriverDevmode* ENV_GetPrinterDefaults(HANDLE printer, DWORD loadArg, LPCWSTR printerName);
// The stored default devmode copied and refreshed, or null when none of this driver is
// stored whole.
DriverDevmode* ENV_GetRegDefaults(HANDLE printer, DWORD loadArg);
// Clears the run-time slots of a copied devmode and establishes them for this process:
// printer handle, custom-data slot, long name, configuration, the plug-in's custom data.
// FALSE when the long name cannot be attached or no configuration is available.
BOOL ENV_RefreshPrinterDefaults(DriverDevmode* dm, HANDLE printer, LPCWSTR printerName, DWORD loadArg);

// ---- merge ----

// The working devmode: the stored defaults with the application's choices merged in, or
// null. The application's devmode is only read.
DriverDevmode* GetDM(HANDLE printer, const DEVMODEW* appDevmode, LPCWSTR printerName);
// Merges the source's settings into the target (both driver devmodes of this printer),
// each private value through its setter's rule: a refused value keeps the target's.
void MergeEnvironment(DriverDevmode* target, const DriverDevmode* source);
void MergePaperSizeFields(DriverDevmode* target, const DriverDevmode* source, DWORD fields);
BOOL RoughlyEqual(LONG a, LONG b, LONG tolerance);
// The stored defaults with a foreign devmode's public settings, or null.
DriverDevmode* ENV_CreateInputDM(const DEVMODEW* source, HANDLE printer, LPCWSTR printerName, DWORD loadArg);
// TRUE when the name is the devmode's printer name (ignoring case) or its model name.
BOOL ENV_ValidDeviceName(const DriverDevmode* dm, LPCWSTR printerName);

// ---- conversion ----

// Conversion modes of the spooler.
constexpr DWORD CDM_CONVERT = 1;
constexpr DWORD CDM_CONVERT351 = 2;
constexpr DWORD CDM_DRIVER_DEFAULT = 4;

// The dmSpecVersion by size (188, 212, 220; else the block's own); 0 for null or a
// public part shorter than the fixed header.
WORD CheckDevmodeVersion(const DEVMODEW* dm);
// Copies the public fields both carry and the private bytes both carry; bytes copied,
// -1 when either version is 0.
LONG ConvertDevmode(const DEVMODEW* source, DEVMODEW* destination);
// The working devmode into the application's output, in the input's sizes where they
// are smaller (the whole working devmode without an input).
BOOL ConvertDevmodeOut(const DriverDevmode* working, const DEVMODEW* input, DEVMODEW* output);
// The spooler's conversion: 1 done, 2 the caller fills the driver default, 0 failed with
// the thread's last error set. size holds the output's capacity and receives the size.
LONG CommonDrvConvertDevmode(LPCWSTR printerName, const DEVMODEW* input, DEVMODEW* output, LONG* size,
                             DWORD mode);
