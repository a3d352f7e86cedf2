// The common property sheet UI: the structures that printer-interface DLLs receive (the
// sheet callback's info record, the document and device property headers), the
// property pages they add, and a headless host that runs a sheet (CommonPropertySheetUIW).
#pragma once
#include "types.h"
#include "devmode.h"
#include "user.h"

#define PROPSHEETUI_REASON_INIT 0
#define PROPSHEETUI_REASON_GET_INFO_HEADER 1
#define PROPSHEETUI_REASON_DESTROY 2
#define PROPSHEETUI_REASON_SET_RESULT 3
#define PROPSHEETUI_REASON_GET_ICON 4

typedef LONG_PTR (*PFNCOMPROPSHEET)(HANDLE hComPropSheet, UINT function, LPARAM lParam1, LPARAM lParam2);

typedef struct _PROPSHEETUI_INFO {
  WORD cbSize;
  WORD Version;
  WORD Flags;
  WORD Reason;
  HANDLE hComPropSheet;
  PFNCOMPROPSHEET pfnComPropSheet;
  LPARAM lParamInit;
  ULONG_PTR UserData;
  ULONG_PTR Result;
} PROPSHEETUI_INFO, *PPROPSHEETUI_INFO;

typedef struct _DOCUMENTPROPERTYHEADER {
  WORD cbSize;
  WORD Reserved;
  HANDLE hPrinter;
  LPWSTR pszPrinterName;
  PDEVMODEW pdmIn;
  PDEVMODEW pdmOut;
  DWORD cbOut;
  DWORD fMode;
} DOCUMENTPROPERTYHEADER, *PDOCUMENTPROPERTYHEADER;

typedef struct _DEVICEPROPERTYHEADER {
  WORD cbSize;
  WORD Flags;
  HANDLE hPrinter;
  LPWSTR pszPrinterName;
} DEVICEPROPERTYHEADER, *PDEVICEPROPERTYHEADER;

// fMode of the document property header.
#define DM_UPDATE 1
#define DM_COPY 2
#define DM_PROMPT 4
#define DM_MODIFY 8
#define DM_IN_BUFFER DM_MODIFY
#define DM_OUT_BUFFER DM_COPY
#define DM_USER_DEFAULT 0x40  // printing preferences: the user's default devmode

// ---- property pages ----
struct _PROPSHEETPAGEW;
typedef UINT (*LPFNPSPCALLBACKW)(HWND hwnd, UINT msg, struct _PROPSHEETPAGEW* page);

#define PSP_DEFAULT 0x0000
#define PSP_USETITLE 0x0008
#define PSP_USECALLBACK 0x0080
#define PSPCB_RELEASE 1
#define PSPCB_CREATE 2

// One page: a dialog template of the module and its dialog procedure, which receives a
// pointer to the host's copy of this record as the WM_INITDIALOG parameter. Addresses
// are native: the record lives in one process only.
typedef struct _PROPSHEETPAGEW {
  DWORD dwSize;
  DWORD dwFlags;
  HINSTANCE hInstance;
  LPCWSTR pszTemplate;  // MAKEINTRESOURCEW(id)
  HICON hIcon;
  LPCWSTR pszTitle;     // with PSP_USETITLE
  DLGPROC pfnDlgProc;
  LPARAM lParam;
  LPFNPSPCALLBACKW pfnCallback;  // with PSP_USECALLBACK
  UINT* pcRefParent;
  LPCWSTR pszHeaderTitle;
  LPCWSTR pszHeaderSubTitle;
} PROPSHEETPAGEW, *LPPROPSHEETPAGEW;
typedef const PROPSHEETPAGEW* LPCPROPSHEETPAGEW;

// Notifications a page receives (WM_NOTIFY with a PSHNOTIFY) and what it answers through
// DWLP_MSGRESULT.
#define PSN_FIRST (0U - 200U)
#define PSN_SETACTIVE (PSN_FIRST - 0)
#define PSN_KILLACTIVE (PSN_FIRST - 1)
#define PSN_APPLY (PSN_FIRST - 2)
#define PSN_RESET (PSN_FIRST - 3)
#define PSNRET_NOERROR 0
#define PSNRET_INVALID 1
#define PSNRET_INVALID_NOCHANGEPAGE 2
typedef struct _PSHNOTIFY {
  NMHDR hdr;
  LPARAM lParam;  // PSN_APPLY: TRUE when the sheet closes (OK), FALSE for Apply
} PSHNOTIFY, *LPPSHNOTIFY;
// A page tells the sheet that it changed (enables Apply) or no longer differs.
#define PSM_CHANGED (WM_USER + 104)
#define PSM_UNCHANGED (WM_USER + 109)
// The sheet's Apply button.
#define IDC_PSUI_APPLY 0x3021

// ---- the sheet callback's functions ----
#define CPSFUNC_ADD_PROPSHEETPAGEW 1
#define CPSFUNC_GET_PAGECOUNT 8
#define CPSFUNC_SET_RESULT 9
#define CPSFUNC_INSERT_PSUIPAGEW 17

// What CPSFUNC_INSERT_PSUIPAGEW inserts, and where (relative to the handle it is given).
#define PSUIPAGEINSERT_PROPSHEETPAGE 3
#define INSPSUIPAGE_MODE_BEFORE 0
#define INSPSUIPAGE_MODE_AFTER 1
#define INSPSUIPAGE_MODE_FIRST_CHILD 2
#define INSPSUIPAGE_MODE_LAST_CHILD 3
typedef struct _INSERTPSUIPAGE_INFO {
  WORD cbSize;
  BYTE Type;
  BYTE Mode;
  ULONG_PTR dwData1;  // PSUIPAGEINSERT_PROPSHEETPAGE: the PROPSHEETPAGEW
  ULONG_PTR dwData2;
  ULONG_PTR dwData3;
} INSERTPSUIPAGE_INFO, *PINSERTPSUIPAGE_INFO;

// PROPSHEETUI_REASON_GET_INFO_HEADER's parameter: the sheet's title and flags.
#define PSUIHDRF_NOAPPLYNOW 0x0002
#define PSUIHDRF_PROPTITLE 0x0004  // the title is followed by " Properties"
typedef struct _PROPSHEETUI_INFO_HEADER {
  WORD cbSize;
  WORD Flags;
  LPCWSTR pTitle;
  HWND hWndParent;
  HINSTANCE hInst;
  HICON hIcon;
} PROPSHEETUI_INFO_HEADER, *PPROPSHEETUI_INFO_HEADER;

// PROPSHEETUI_REASON_SET_RESULT's parameter.
typedef struct _SETRESULT_INFO {
  WORD cbSize;
  WORD wReserved;
  HANDLE hSetResult;
  LRESULT Result;
} SETRESULT_INFO, *PSETRESULT_INFO;

// Results of a sheet.
#define CPSUI_CANCEL 0
#define CPSUI_OK 1
#define ERR_CPSUI_GETLASTERROR (-1)
#define PROPSHEETUI_INFO_VERSION 0x0100

typedef LONG (*PFNPROPSHEETUI)(PPROPSHEETUI_INFO info, LPARAM param);

// Runs a property sheet: calls pfn with PROPSHEETUI_REASON_INIT (lParamInit = lParam),
// in which it adds its pages through the callback, then GET_INFO_HEADER, shows the
// pages as a modal sheet with OK, Cancel and (unless PSUIHDRF_NOAPPLYNOW) Apply, and
// calls DESTROY (parameter TRUE after OK) when it closes. OK sends PSN_KILLACTIVE to the
// page shown and PSN_APPLY to every page, and closes only when none refuses; Cancel
// sends PSN_RESET. Headless: a test drives the sheet through the plat::ui steps, which
// receive the sheet window (see PlatSheetPage); without a step it closes as cancelled.
// *result receives what the driver reported with CPSFUNC_SET_RESULT, else CPSUI_OK or
// CPSUI_CANCEL by the button. Returns 1, or ERR_CPSUI_GETLASTERROR when INIT failed or
// the sheet could not be shown.
PLAT_API LONG CommonPropertySheetUIW(HWND owner, PFNPROPSHEETUI pfn, LPARAM lParam, LPDWORD result);
// The window of the index-th page of a sheet window (0 when there is none), and the
// number of its pages.
PLAT_API HWND PlatSheetPage(HWND sheet, UINT index);
PLAT_API UINT PlatSheetPageCount(HWND sheet);
// Sheets being run (a test checks that none is left).
PLAT_API UINT PlatSheetsOpen(void);
