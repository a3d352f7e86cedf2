// Private profiles: real INI files. A file name without a folder is in the Windows
// directory. Semantics follow the Windows functions: a null section lists the
// sections, a null key lists the section's keys (each terminated, the list ending in
// a second zero), a null key on writing deletes the section and a null value the key;
// results are character counts as Windows reports them, with truncation.
#pragma once
#include "types.h"

PLAT_API DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR def, LPWSTR out, DWORD cch,
                                        LPCWSTR file);
PLAT_API DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR out, DWORD cch, LPCSTR file);
PLAT_API UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT def, LPCWSTR file);
PLAT_API UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT def, LPCSTR file);
PLAT_API BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR file);
PLAT_API BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file);
PLAT_API DWORD GetPrivateProfileSectionW(LPCWSTR section, LPWSTR out, DWORD cch, LPCWSTR file);
// WIN.INI in the Windows directory.
PLAT_API DWORD GetProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR def, LPWSTR out, DWORD cch);
PLAT_API UINT GetProfileIntW(LPCWSTR section, LPCWSTR key, INT def);
PLAT_API BOOL WriteProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value);
