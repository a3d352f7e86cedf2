// The OEM plug-in binding: the plug-in DLL of a printer (its description file's path with
// the extension "DLL") bound by entry-point names into a function table (FTAB), the
// plug-in's sessions kept in the devmode, and the OEM* exports through which the printer
// interface and the spooler side reach the plug-in. Every plug-in entry is optional.
#pragma once
#include <plat/win32.h>
#include <plat/compstui.h>
#include <settings/cfg_load.h>
#include <settings/drvdevmode.h>

// Why a session is opened (passed to OEM_BeginSession).
enum OEMSessionReason : DWORD {
  OEM_SESSION_DOC_PROPERTIES = 0,
  OEM_SESSION_DEV_PROPERTIES = 1,
  OEM_SESSION_START_DOC = 2,
  OEM_SESSION_DEV_INSTALL = 3,
  OEM_SESSION_USER_DEFAULT = 4,
  OEM_SESSION_READ_CUSTDATA = 5,
  OEM_SESSION_WRITE_CUSTDATA = 6,
};

// Plug-in entry points, as the plug-in exports them.
typedef DWORD (*PFN_OEM_BeginSession)(DriverDevmode* dm, HMODULE module, LPCWSTR printerName, DWORD zero,
                                      DWORD reason);
typedef DWORD (*PFN_OEM_Devmode)(DriverDevmode* dm);
typedef DWORD (*PFN_OEM_DevmodeValue)(DriverDevmode* dm, DWORD value);
typedef DWORD (*PFN_OEM_InitCustDataEx)(DriverDevmode* dm, HMODULE uiapi);
typedef DWORD (*PFN_OEM_UpdateCustData)(DriverDevmode* dm, DriverDevmode* other);
typedef DWORD (*PFN_OEM_GetCustDataSize)(void);
typedef DWORD (*PFN_OEM_GetCustDataSizeEx)(LPCWSTR printerName, DWORD value);
typedef LONG (*PFN_OEM_DevCaps)(LPCWSTR printerName, DWORD value, WORD capability, void* output,
                                DriverDevmode* dm, BOOL* handled);
typedef DWORD (*PFN_OEM_DevInstall)(DriverDevmode* dm, DWORD zero1, LPCWSTR printerName, DWORD zero2,
                                    DWORD zero3, DWORD zero4);
typedef LONG (*PFN_OEM_GetPropertyPages)(DriverDevmode* dm, void* pageArray, DWORD* pageCount);
typedef LONG (*PFN_DrvPropertySheets)(PROPSHEETUI_INFO* info, LPARAM param);
typedef DWORD (*PFN_OEM_StartDoc)(DriverDevmode* dm, LPCWSTR jobName);
// Header hooks that write through PDLDeviceWrite themselves.
typedef DWORD (*PFN_OEM_HeaderHook)(DriverDevmode* dm, DWORD hookValue, void* custData);
// Older pull hooks: fill the buffer with one piece, return its length, 0 when done.
typedef LONG (*PFN_OEM_PullHook)(DriverDevmode* dm, BYTE* buffer, DWORD size, DWORD hookValue, void* custData);
typedef DWORD (*PFN_OEM_GetWmarkParams)(DriverDevmode* dm, void*, void*, void*, void*, void*, void*, void*,
                                        void*, void*, void*, void*, void*);
typedef DWORD (*PFN_OEM_GetWmarkParamsEx)(DriverDevmode* dm, void*, void*, void*, void*, void*, void*, void*,
                                          void*, void*, void*, void*, void*, void*);
typedef DWORD (*PFN_OEM_GetIPPInfo)(DriverDevmode* dm, void*, void*, void*, void*, void*);

constexpr DWORD FTAB_VERSION = 4;

// The function table. Kept in one locked movable block; the devmode and the kept-table
// variables refer to it by the block's handle.
struct FTAB {
  DWORD size;
  DWORD version;
  DWORD refs;
  HMODULE module;
  HGLOBAL hName;  // copy of the printer name
  FARPROC AbortDoc;
  FARPROC BeginSession;
  FARPROC DevCaps;
  FARPROC DevInstall;
  FARPROC EndDoc;
  FARPROC EndSession;
  FARPROC GetCustDataSize;
  FARPROC GetCustDataSizeEx;
  FARPROC GetPropertyPages;
  FARPROC DocumentPropertySheets;
  FARPROC DevicePropertySheets;
  FARPROC OldDriverDialog;
  FARPROC OldPropSheet;
  FARPROC InitCustData;
  FARPROC InitCustDataEx;
  FARPROC PDLCustJobHeader;
  FARPROC PDLCustPageHeader;
  FARPROC PJLCustJobFooter;
  FARPROC PJLCustJobHeader;
  FARPROC PullPCLJobHeader;
  FARPROC PullPCLPageHeader;
  FARPROC PullPJLJobFooter;
  FARPROC PullPJLJobHeader;
  FARPROC ReadCustData;
  FARPROC StartDoc;
  FARPROC WriteCustData;
  FARPROC UpdateCustData;
  FARPROC GetWmarkParams;
  FARPROC GetWmarkParamsEx;
  FARPROC GetIPPInfo;
  FARPROC GetDiskFontList;
  FARPROC BidiGetPrinterData;
  FARPROC DriverDialog;
  FARPROC GetConfig;
  FARPROC InitUIData;
  FARPROC SetHPVList;
  // The uses of a devmode's kept table that hold a reference of it (FTAB_KEPT_FOR_*).
  DWORD keptFor;
};
constexpr DWORD FTAB_KEPT_FOR_PAGES = 0x1;  // from OEMGetPropertyPages to OEMEndSession
constexpr DWORD FTAB_KEPT_FOR_DOC = 0x2;    // from OEMStartDoc to OEMEndDoc or OEMAbortDoc

// Binding.
FTAB* FillFunctionTableEx(DriverDevmode* dm, LPCWSTR printerName, FTAB* existing);
FTAB* FillFunctionTable(DriverDevmode* dm, LPCWSTR printerName);
void FreeFunctionTable(FTAB* table, BOOL force);
BOOL FillOEMFuncPtrs(FTAB* table, HMODULE module);
BOOL FTAB_Valid(const FTAB* table);
BOOL FTAB_ThisDevice(const FTAB* table, LPCWSTR printerName);
// The table a devmode or kept-table variable refers to (by its block's handle).
FTAB* FTAB_FromHandle(HGLOBAL h);
HGLOBAL FTAB_Handle(const FTAB* table);
// The plug-in's path for a printer (bound through the handle when there is one, else
// opened by name, which must be a printer of this driver).
BOOL GetOEMDLLName(HANDLE printer, LPCWSTR printerName, WCHAR* buf, DWORD cap);
// The path with the extension after its last dot replaced; FALSE without an extension
// or when the result does not fit.
BOOL ReplaceExtension(LPCWSTR path, LPCWSTR ext, WCHAR* buf, DWORD cap);
HGLOBAL AllocAndCopyString(LPCWSTR text);
void PushSession(DriverDevmode* dm, DWORD session);
DWORD PopSession(DriverDevmode* dm);
DWORD OpenDevConfig(DriverDevmode* dm);
// The devmode's printer name: the long name when there is one, else dmDeviceName.
BOOL DM_PrinterName(const DriverDevmode* dm, WCHAR* buf, DWORD cap);

// Module handle of the DLL that calls the plug-in (set at process attach).
void OEM_SetUIAPIModule(HMODULE module);
// Releases the kept property-sheet tables (tests; the process does not free them).
void OEM_ReleaseKeptTables();

// Names of this driver's own DLLs: a printer bound by name must use one of them.
constexpr const WCHAR* DRIVER_RENDER_DLL = u"kmrender.dll";
constexpr const WCHAR* DRIVER_UI_DLL = u"uiconfig.dll";

// Exports.
DLL_EXPORT DWORD OEMGetConfig(DriverDevmode* dm, DWORD value);
DLL_EXPORT DWORD OEMGetConfigEx(DWORD a, DWORD b);
DLL_EXPORT DWORD OEMGetCustDataSize(LPCWSTR printerName);
DLL_EXPORT DWORD OEMGetCustDataSizeEx(LPCWSTR printerName, DWORD value);
DLL_EXPORT DWORD OEMInitCustData(DriverDevmode* dm);
DLL_EXPORT DWORD OEMReadCustData(DriverDevmode* dm);
DLL_EXPORT DWORD OEMWriteCustData(DriverDevmode* dm);
DLL_EXPORT DWORD OEMUpdateCustData(DriverDevmode* dm, DriverDevmode* other);
DLL_EXPORT LONG OEMDevCaps(LPCWSTR printerName, DWORD value, DWORD capability, void* output, DriverDevmode* dm,
                           BOOL* handled);
DLL_EXPORT DWORD OEMDevInstall(DriverDevmode* dm, LPCWSTR printerName, DWORD ignored, HMODULE module);
DLL_EXPORT LONG OEMGetPropertyPages(DriverDevmode* dm, LPCWSTR printerName, HMODULE module, DWORD reason,
                                    void* pageArray, DWORD* pageCount);
DLL_EXPORT void OEMEndSession(DriverDevmode* dm);
DLL_EXPORT BOOL OEMKelvaroUI(LPCWSTR printerName);
DLL_EXPORT LONG OEMDocPropSheets(PROPSHEETUI_INFO* info, LPARAM param);
DLL_EXPORT LONG OEMDevPropSheets(PROPSHEETUI_INFO* info, LPARAM param);
DLL_EXPORT WORD OEMStartDoc(DriverDevmode* dm, LPCWSTR jobName);
DLL_EXPORT WORD OEMEndDoc(DriverDevmode* dm);
DLL_EXPORT void OEMAbortDoc(DriverDevmode* dm);
DLL_EXPORT DWORD OEMPJLCustJobHeader(DriverDevmode* dm);
DLL_EXPORT DWORD OEMPDLCustJobHeader(DriverDevmode* dm);
DLL_EXPORT DWORD OEMPDLCustPageHeader(DriverDevmode* dm);
DLL_EXPORT DWORD OEMPJLCustJobFooter(DriverDevmode* dm);
DLL_EXPORT DWORD OEMGetWmarkParams(DriverDevmode* dm, void* a2, void* a3, void* a4, void* a5, void* a6,
                                   void* a7, void* a8, void* a9, void* a10, void* a11, void* a12, void* a13,
                                   void* a14);
DLL_EXPORT DWORD OEMGetIPPInfo(DriverDevmode* dm, void* a2, void* a3, void* a4, void* a5, void* a6);
DLL_EXPORT DWORD OEMBidiGetPrinterData(DriverDevmode* dm, DWORD value);
DLL_EXPORT DWORD OEMGetDiskFontList(DWORD a, DWORD b, DWORD c, DWORD d);
DLL_EXPORT DWORD OEMEnable(LPCWSTR printerName, HGLOBAL* table);
DLL_EXPORT DWORD OEMDisable(HGLOBAL* table);
DLL_EXPORT LONG OEMReadFontSubs(DWORD a, DWORD b, DWORD c);
DLL_EXPORT LONG OEMWriteFontSubs(DWORD a, DWORD b, DWORD c, DWORD d);
DLL_EXPORT DWORD OEMSetHPVList(DWORD a, DWORD b);
