// Printer installation and the stored defaults: the printer-initialise event, the default
// devmode kept in PRINTER_INFO_2 (read back, rebuilt and stored under the DLL's critical
// section), the spooler-side library's registration in "SPLUserModePrinterDriver", the
// configured papers as spooler forms ("Forms" = 2 once added), the transfer tables of a
// monochrome printer and the port name kept as "OldPort". The default halftone pattern
// size (PickDefaultHTPatSize) is the devmode's (uiconfig/devmode.h).
#pragma once
#include <plat/win32.h>
#include <settings/drvdevmode.h>

constexpr const WCHAR* UMPD_VALUE_NAME = u"SPLUserModePrinterDriver";
constexpr const WCHAR* FORMS_VALUE_NAME = u"Forms";
constexpr DWORD FORMS_PRESENT = 2;
// Paper display names as the forms take them.
constexpr DWORD FORM_NAME_CHARS = 64;

// PRINTER_EVENT_INITIALIZE: stores the defaults, the plug-in's custom data, the library
// name, the transfer tables and the forms, and runs the plug-in's installation step.
// TRUE for every other event and for a printer that cannot be opened; FALSE when the
// defaults cannot be built (no configuration: the plug-in DLL missing).
DLL_EXPORT BOOL DrvPrinterEvent(LPWSTR printerName, INT event, DWORD flags, LPARAM param);

// The stored default devmode as every entry point reads it: a new copy refreshed for this
// process (the caller frees it with ENV_FreeDevmode). When none of this driver, size and
// version is stored, new defaults are built and stored. Holds the DLL's critical section
// throughout, so two threads never build and store at once. Null without configuration.
DriverDevmode* ENV_GetCurrentDefaults(HANDLE printer, DWORD loadArg, LPCWSTR printerName);
// Stores the devmode as the printer's defaults with the plug-in's custom data and the
// library name (forced); the registration's result.
BOOL ENV_SetPrinterDefaults(HANDLE printer, DriverDevmode* dm);
BOOL ENV_SetRegDefaults(HANDLE printer, DriverDevmode* dm);
// The devmode into PRINTER_INFO_2 (its run-time slots cleared in the stored copy); TRUE
// when the spooler took it.
BOOL StoreDefaultDevmode(DriverDevmode* dm, HANDLE printer);

// "SPLUserModePrinterDriver" = the configuration's PlugIn name (else the default
// library). Without force nothing is written when the value already names it (ignoring
// case). TRUE when nothing had to be written, or the write succeeded or was refused
// with ERROR_ACCESS_DENIED.
BOOL Reg_CreateUMPDKey(HANDLE printer, DriverDevmode* dm, BOOL force);
BOOL StoreUMPDNameAtKey(HANDLE printer, DriverDevmode* dm, LPCWSTR valueName, LPCWSTR fileName, BOOL force);

// Each configured paper as a spooler form (FORM_PRINTER, thousandths of a millimetre in
// whole tenths), once per printer: "Forms" marks it done. A refused form is skipped.
BOOL AddPrinterForms(DriverDevmode* dm, HANDLE printer);
BOOL FormsAlreadyPresent(DriverDevmode* dm, HANDLE printer);
BOOL MarkFormsPresent(DriverDevmode* dm, HANDLE printer);
// A 1/720-inch length as a form's thousandths of a millimetre, to whole tenths.
LONG FormUnits(LONG v720);

// TRUE for a colour device; the transfer tables written from the devmode otherwise.
BOOL Reg_CreateXferArrays(DriverDevmode* dm);
// The port name as "OldPort" through a handle opened by the printer's name.
BOOL RegSavePortName(HANDLE printer);
DWORD NTGetPrinterData(HANDLE printer, LPWSTR name, LPDWORD type, LPBYTE data, DWORD size, LPDWORD needed);
// There is no print processor of the driver's own: registers nothing.
BOOL RegisterPrintProcessor(HANDLE printer);

// This DLL's module handle (0 when it is not loaded as a module, as in a static copy).
HMODULE UI_Module();
// TRUE on the systems whose sheets copy the devmode out as the plug-in commits it
// (Windows 2000 and XP).
BOOL UI_CommitsOnDialogResult();
