// The printer interface DLL's face to the system: the document and device property
// sheets (whose pages come from the OEM plug-in), the device capabilities, the spooler's
// devmode conversion, the job admission test and the upgrade call. The DLL entry is
// DllMain (dllmain.cpp); installation is in uiconfig/install.h.
#pragma once
#include <plat/compstui.h>
#include <plat/win32.h>
#include <settings/drvdevmode.h>

// The plug-in hands its pages to OEMGetPropertyPages as the handle of a movable global
// block of PROPSHEETPAGEW records, stored through the page-array address; the sheets add
// each page and free the block.
typedef HGLOBAL OEM_PAGE_ARRAY;

// Entry types: the plug-in's session reason for document properties.
constexpr DWORD ENTRY_DOCUMENT = 0;
constexpr DWORD ENTRY_USER_DEFAULT = 4;
// The size of a document's devmode of this driver without custom data.
constexpr DWORD DOC_DEVMODE_SIZE = 484;

DLL_EXPORT LONG DrvDocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM param);
DLL_EXPORT LONG DrvDevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM param);
// -1 (as a DWORD) for an unknown index or when no devmode can be had.
DLL_EXPORT DWORD DrvDeviceCapabilities(HANDLE printer, LPWSTR deviceName, WORD capability, void* output,
                                       DEVMODEW* devmode);
DLL_EXPORT BOOL DrvConvertDevMode(LPWSTR printerName, DEVMODEW* input, DEVMODEW* output, LONG* size, DWORD mode);
DLL_EXPORT BOOL DevQueryPrintEx(DEVQUERYPRINT_INFO* info);
DLL_EXPORT BOOL DrvUpgradePrinter(DWORD level, LPBYTE info);

// 4 for printing preferences (fMode's DM_USER_DEFAULT, or Explorer on Windows 2000 and
// XP), else 0.
DWORD GetEntryType(DWORD fMode);
BOOL AddPropertyPages(DriverDevmode* dm, LPCWSTR printerName, HANDLE sheet, PFNCOMPROPSHEET callback,
                      DWORD entryType);
BOOL AddDevicePropertyPages(DriverDevmode* dm, LPCWSTR printerName, HANDLE sheet, PFNCOMPROPSHEET callback);
// Document properties without sheets: the working devmode into the output, or the size
// of the devmode (stored in cbOut). -1 on failure.
LONG SimpleDocumentProperties(DOCUMENTPROPERTYHEADER* header);

// DC_DATATYPE_PRODUCED's answer: the names, one per DATATYPE_SLOT_CHARS-character slot,
// and their number.
constexpr DWORD DATATYPE_SLOT_CHARS = 64;
DWORD GetDataTypes(void* output);
// DC_MINEXTENT or DC_MAXEXTENT over the spooler's forms that are papers of the printer:
// width (0.1 mm) in the low word, length in the high word; 0 without such forms.
DWORD CalcMinMaxExtent(DriverDevmode* dm, HANDLE printer, WORD capability);

// The admission test of a job's devmode against the printer's defaults (its expected
// total and colour capability): 0, or the first failing code 19000-19010. Scale and
// duplex are tested only when their dmFields bits are set.
enum DevModeFieldError : LONG {
  DMERR_COLOR_DEVICE = 19000,
  DMERR_DRIVER_EXTRA = 19001,
  DMERR_DUPLEX = 19002,
  DMERR_COLOR = 19003,
  DMERR_PRINT_QUALITY = 19004,
  DMERR_COPIES = 19005,
  DMERR_SCALE = 19006,
  DMERR_ORIENTATION = 19007,
  DMERR_PAPER_SIZE = 19010,
};
LONG CheckDevModeFields(const DEVMODEW* devmode, DriverDevmode* printerDefaults);
