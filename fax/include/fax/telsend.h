// The two exports of telsend.dll, as a host calls them (C calling convention).
//   FaxSetup     lets the user choose a job's recipients and cover sheet; they are kept
//                under the printer's key of the current user. Returns 1 (OK), 2
//                (cancelled or closed) or -1 (the printer key cannot be opened).
//   FaxDocument  hands over the job's fax text at print time; when no recipients are
//                stored for the job it shows the Fax Setup dialog with FAX and Print
//                first. Returns 0 when the user cancelled it; 1 with the text in
//                *ppData and *pcbData (a locked movable global block the caller unlocks
//                and frees), or with NULL and 0 when the job is to print without fax
//                (Print, or the printer key cannot be opened); -1 when the text cannot
//                be made (it does not fit, or memory ran out; GetLastError says which),
//                so that a fax job never goes out without its recipients.
#pragma once

#include <plat/types.h>

DLL_EXPORT int FaxSetup(HWND hwndParent, LPCSTR szPrinterKey, DWORD dwJobId);
DLL_EXPORT int FaxDocument(HWND hwndParent, LPCSTR szPrinterKey, DWORD dwJobId, BOOL bPJL, LPVOID* ppData,
                           LPDWORD pcbData, LPCSTR szResolution);

typedef int (*PFN_FaxSetup)(HWND hwndParent, LPCSTR szPrinterKey, DWORD dwJobId);
typedef int (*PFN_FaxDocument)(HWND hwndParent, LPCSTR szPrinterKey, DWORD dwJobId, BOOL bPJL, LPVOID* ppData,
                               LPDWORD pcbData, LPCSTR szResolution);
