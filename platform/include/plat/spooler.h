// The printer store: printers, their drivers, printer data and forms, kept in one
// SQLite database under the root folder (transactional, shared by processes).
#pragma once
#include "types.h"
#include "devmode.h"
#include "registry.h"  // REG_* value types of printer data

#define PRINTER_ACCESS_ADMINISTER 0x00000004
#define PRINTER_ACCESS_USE 0x00000008
#define PRINTER_ALL_ACCESS 0x000F000C
#define SERVER_ALL_ACCESS 0x000F0003

#define PRINTER_ATTRIBUTE_LOCAL 0x00000040
#define PRINTER_ATTRIBUTE_DEFAULT 0x00000004

typedef struct _PRINTER_DEFAULTSW {
  LPWSTR pDatatype;
  LPDEVMODEW pDevMode;
  DWORD DesiredAccess;
} PRINTER_DEFAULTSW, *LPPRINTER_DEFAULTSW;

typedef struct _PRINTER_INFO_1W {
  DWORD Flags;
  LPWSTR pDescription;
  LPWSTR pName;
  LPWSTR pComment;
} PRINTER_INFO_1W;

typedef struct _PRINTER_INFO_2W {
  LPWSTR pServerName;
  LPWSTR pPrinterName;
  LPWSTR pShareName;
  LPWSTR pPortName;
  LPWSTR pDriverName;
  LPWSTR pComment;
  LPWSTR pLocation;
  LPDEVMODEW pDevMode;
  LPWSTR pSepFile;
  LPWSTR pPrintProcessor;
  LPWSTR pDatatype;
  LPWSTR pParameters;
  LPVOID pSecurityDescriptor;
  DWORD Attributes;
  DWORD Priority;
  DWORD DefaultPriority;
  DWORD StartTime;
  DWORD UntilTime;
  DWORD Status;
  DWORD cJobs;
  DWORD AveragePPM;
} PRINTER_INFO_2W;

typedef struct _PRINTER_INFO_5W {
  LPWSTR pPrinterName;
  LPWSTR pPortName;
  DWORD Attributes;
  DWORD DeviceNotSelectedTimeout;
  DWORD TransmissionRetryTimeout;
} PRINTER_INFO_5W;

// Levels 8 and 9 (the global and the user's default devmode) both answer the stored
// default devmode.
typedef struct _PRINTER_INFO_8W {
  LPDEVMODEW pDevMode;
} PRINTER_INFO_8W;
typedef PRINTER_INFO_8W PRINTER_INFO_9W;

typedef struct _DRIVER_INFO_2W {
  DWORD cVersion;
  LPWSTR pName;
  LPWSTR pEnvironment;
  LPWSTR pDriverPath;
  LPWSTR pDataFile;
  LPWSTR pConfigFile;
} DRIVER_INFO_2W;

typedef struct _FORM_INFO_1W {
  DWORD Flags;
  LPWSTR pName;
  SIZEL Size;           // thousandths of a millimetre
  RECTL ImageableArea;  // thousandths of a millimetre
} FORM_INFO_1W;

#define FORM_USER 0x0
#define FORM_BUILTIN 0x1
#define FORM_PRINTER 0x2

// A null name opens the local print server: its handle reaches the forms only.
PLAT_API BOOL OpenPrinterW(LPWSTR name, LPHANDLE printer, LPPRINTER_DEFAULTSW defaults);
PLAT_API BOOL ClosePrinter(HANDLE printer);
// Levels 1, 2, 5, 8 and 9; other levels fail with ERROR_INVALID_LEVEL.
PLAT_API BOOL GetPrinterW(HANDLE printer, DWORD level, LPBYTE buf, DWORD cb, LPDWORD needed);
// The local printers (flags PRINTER_ENUM_LOCAL, no server name), ordered by name, at
// levels 1, 2 and 5: the structures one after another, then what they point to.
#define PRINTER_ENUM_LOCAL 0x00000002
PLAT_API BOOL EnumPrintersW(DWORD flags, LPWSTR name, DWORD level, LPBYTE buf, DWORD cb, LPDWORD needed,
                            LPDWORD returned);
// Level 2: port, comment and the default devmode; command 0.
PLAT_API BOOL SetPrinterW(HANDLE printer, DWORD level, LPBYTE info, DWORD command);
// Results: 0 success, ERROR_FILE_NOT_FOUND (2) missing value, ERROR_MORE_DATA (234)
// when the buffer is smaller than the value (needed receives the size).
PLAT_API DWORD GetPrinterDataW(HANDLE printer, LPWSTR name, LPDWORD type, LPBYTE data, DWORD size, LPDWORD needed);
PLAT_API DWORD SetPrinterDataW(HANDLE printer, LPWSTR name, DWORD type, LPBYTE data, DWORD size);
PLAT_API DWORD DeletePrinterDataW(HANDLE printer, LPWSTR name);
// Sets several printer-data values in one transaction: every reader, in any process,
// sees all of them old or all of them new, and a failure changes none. A value that
// already holds the same type and bytes is left untouched. Results as SetPrinterDataW.
struct PlatPrinterValue {
  const WCHAR* name;
  DWORD type;
  const BYTE* data;
  DWORD size;
};
PLAT_API DWORD PlatSetPrinterDataValues(HANDLE printer, const PlatPrinterValue* values, DWORD count);
PLAT_API BOOL GetPrinterDriverW(HANDLE printer, LPWSTR environment, DWORD level, LPBYTE buf, DWORD cb,
                                LPDWORD needed);
PLAT_API BOOL GetPrinterDriverDirectoryW(LPWSTR server, LPWSTR environment, DWORD level, LPBYTE buf, DWORD cb,
                                         LPDWORD needed);
PLAT_API BOOL GetPrinterDriverDirectoryA(LPSTR server, LPSTR environment, DWORD level, LPBYTE buf, DWORD cb,
                                         LPDWORD needed);
// Built-in forms first, in Windows paper-id order (Letter = 1 ...), then added forms.
PLAT_API BOOL EnumFormsW(HANDLE printer, DWORD level, LPBYTE buf, DWORD cb, LPDWORD needed, LPDWORD returned);
PLAT_API BOOL AddFormW(HANDLE printer, DWORD level, LPBYTE form);
PLAT_API BOOL WritePrinter(HANDLE printer, LPVOID buf, DWORD cb, LPDWORD written);

// Events the spooler sends to a printer's interface DLL (DrvPrinterEvent).
#define PRINTER_EVENT_ADD_CONNECTION 1
#define PRINTER_EVENT_DELETE_CONNECTION 2
#define PRINTER_EVENT_INITIALIZE 3
#define PRINTER_EVENT_DELETE 4
#define PRINTER_EVENT_CACHE_REFRESH 5
#define PRINTER_EVENT_CACHE_DELETE 6
#define PRINTER_EVENT_FLAG_NO_UI 0x00000001
typedef BOOL (*PFN_DrvPrinterEvent)(LPWSTR printerName, INT event, DWORD flags, LPARAM param);

// The device capabilities an application asks of a printer (DeviceCapabilitiesW and the
// interface DLL's DrvDeviceCapabilities).
#define DC_FIELDS 1
#define DC_PAPERS 2
#define DC_PAPERSIZE 3
#define DC_MINEXTENT 4
#define DC_MAXEXTENT 5
#define DC_BINS 6
#define DC_DUPLEX 7
#define DC_SIZE 8
#define DC_EXTRA 9
#define DC_VERSION 10
#define DC_DRIVER 11
#define DC_BINNAMES 12
#define DC_ENUMRESOLUTIONS 13
#define DC_FILEDEPENDENCIES 14
#define DC_TRUETYPE 15
#define DC_PAPERNAMES 16
#define DC_ORIENTATION 17
#define DC_COPIES 18
#define DC_BINADJUST 19
#define DC_EMF_COMPLIANT 20
#define DC_DATATYPE_PRODUCED 21
#define DCTT_BITMAP 0x1
#define DCTT_DOWNLOAD 0x2
#define DCTT_SUBDEV 0x4

// The spooler's admission test of a job's devmode (DevQueryPrintEx).
typedef struct _DEVQUERYPRINT_INFO {
  WORD cbSize;
  WORD Level;
  HANDLE hPrinter;
  DEVMODEW* pDevMode;
  LPWSTR pszErrorStr;
  DWORD cchErrorStr;
  DWORD cchNeeded;
} DEVQUERYPRINT_INFO, *PDEVQUERYPRINT_INFO;

// What DrvUpgradePrinter is told at level 1.
typedef struct _DRIVER_UPGRADE_INFO_1 {
  LPWSTR pPrinterName;
  LPWSTR pOldDriverDirectory;
} DRIVER_UPGRADE_INFO_1, *PDRIVER_UPGRADE_INFO_1;

// Installing a printer here: the printer, its driver's files (host or drive paths) and
// port. The driver folder is the folder of driverPath. Fails when the name exists.
struct PlatPrinterSpec {
  const WCHAR* name;
  const WCHAR* driverName;
  const WCHAR* driverPath;  // the graphics DLL
  const WCHAR* dataFile;    // the printer description file
  const WCHAR* configFile;  // the printer interface DLL
  const WCHAR* port;        // a file path
};
PLAT_API BOOL PlatAddPrinter(const PlatPrinterSpec* spec);
// Removes the printer from the store: its default devmode and printer data, and the
// printer forms (FORM_PRINTER) it used that no other printer uses. Its files stay.
PLAT_API BOOL PlatDeletePrinter(LPCWSTR name);
// Installs a printer as the spooler does: adds it (as PlatAddPrinter, and a port of
// control characters is refused too), enters it in WIN.INI's "devices" and
// "PrinterPorts" sections, loads its interface DLL (configFile) and sends it
// PRINTER_EVENT_INITIALIZE. When the DLL cannot be loaded, has no DrvPrinterEvent or
// the event fails, everything is taken back (the printer, what the DLL stored, the forms
// it added, the WIN.INI entries) and the call fails. Installs and removals of every
// process of the root run one at a time.
PLAT_API BOOL PlatInstallPrinter(const PlatPrinterSpec* spec);
// Removes an installed printer: sends its interface DLL PRINTER_EVENT_DELETE when the
// DLL loads (the removal goes on when it does not), then as PlatDeletePrinter, and takes
// its WIN.INI entries out.
PLAT_API BOOL PlatRemovePrinter(LPCWSTR name);
// An advisory lock on a printer's settings, shared by every process of the root, held
// through the printer handle: a caller that reads the stored default devmode, changes
// it and stores it back holds it throughout, so that two such updates never interleave
// and neither change is lost. Waits while another handle (in any process) holds it;
// ERROR_BUSY when this handle holds it already. Closing the handle, or the end of the
// process, releases it.
PLAT_API BOOL PlatLockPrinterSettings(HANDLE printer);
PLAT_API BOOL PlatUnlockPrinterSettings(HANDLE printer);
// Number of printer-data values actually written (SetPrinterDataW calls, and values that
// PlatSetPrinterDataValues changed).
PLAT_API DWORD PlatPrinterDataWrites(void);
// Outstanding printer handles.
PLAT_API DWORD PlatPrinterHandlesOutstanding(void);
