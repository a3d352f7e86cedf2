// The registry of the current user and of the local machine, in the same SQLite store
// as the printer data. Names are case-insensitive and keep their case.
#pragma once
#include "types.h"
#include "files.h"    // SECURITY_ATTRIBUTES

typedef DWORD REGSAM;

// Value types, shared by registry values and printer data.
#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_MULTI_SZ 7

#define HKEY_CLASSES_ROOT ((HKEY)0x80000000u)
#define HKEY_CURRENT_USER ((HKEY)0x80000001u)
#define HKEY_LOCAL_MACHINE ((HKEY)0x80000002u)
#define HKEY_USERS ((HKEY)0x80000003u)
#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_ALL_ACCESS 0xF003F
#define REG_OPTION_NON_VOLATILE 0
#define REG_CREATED_NEW_KEY 1
#define REG_OPENED_EXISTING_KEY 2

PLAT_API LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM sam, PHKEY result);
PLAT_API LONG RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR cls, DWORD options, REGSAM sam,
                              LPSECURITY_ATTRIBUTES sa, PHKEY result, LPDWORD disposition);
PLAT_API LONG RegCloseKey(HKEY key);
PLAT_API LONG RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD cb);
PLAT_API LONG RegSetValueExW(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD cb);
PLAT_API LONG RegDeleteValueW(HKEY key, LPCWSTR name);
// Fails while the key has subkeys.
PLAT_API LONG RegDeleteKeyW(HKEY key, LPCWSTR subKey);
PLAT_API LONG RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD cch, LPDWORD reserved, LPWSTR cls,
                            LPDWORD cchClass, LPFILETIME lastWrite);
PLAT_API LONG RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD cch, LPDWORD reserved, LPDWORD type,
                            LPBYTE data, LPDWORD cb);
PLAT_API LONG RegQueryInfoKeyW(HKEY key, LPWSTR cls, LPDWORD cchClass, LPDWORD reserved, LPDWORD subKeys,
                               LPDWORD maxSubKeyLen, LPDWORD maxClassLen, LPDWORD values, LPDWORD maxValueNameLen,
                               LPDWORD maxValueLen, LPDWORD securityDescriptor, LPFILETIME lastWrite);
