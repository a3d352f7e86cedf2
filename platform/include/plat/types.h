// Windows base types with the widths the stored formats need. Handles are 32-bit
// values so that every structure that stores one keeps its original layout.
#pragma once

#include <cstddef>
#include <cstdint>

#define WINAPI
#define CALLBACK
#define APIENTRY

#if defined(__GNUC__)
// C linkage keeps each exported name unmangled, so these functions cannot be overloaded. The
// attribute keeps the symbol exported even when the library is built with hidden visibility by
// default.
#define PLAT_API extern "C" __attribute__((visibility("default")))
#define DLL_EXPORT extern "C" __attribute__((visibility("default")))
#else
#define PLAT_API extern "C"
#define DLL_EXPORT extern "C"
#endif

typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef uint64_t DWORDLONG;
// Built on int32_t, because the C type long is 64 bits wide on 64-bit Linux and would change the
// layout of stored structures.
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int16_t SHORT;
typedef uint16_t USHORT;
typedef int32_t INT;
typedef uint32_t UINT;
// A 32-bit integer and not the C++ bool, so a true value need not be 1: test against FALSE, not
// TRUE.
typedef int32_t BOOL;
typedef uint8_t BOOLEAN;
typedef char CHAR;
typedef unsigned char UCHAR;
// Matches u"..." literals. An L"..." literal has 32-bit characters on Linux and does not convert.
typedef char16_t WCHAR;
typedef float FLOAT;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
// The _PTR types follow the pointer size, so a structure that holds one has no fixed layout across
// 32-bit and 64-bit builds.
typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef size_t SIZE_T;
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
typedef WORD ATOM;
typedef DWORD LCID;
typedef WORD LANGID;
typedef LONG HRESULT;

typedef void VOID;
typedef void* PVOID;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef BYTE* PBYTE;
typedef BYTE* LPBYTE;
typedef WORD* PWORD;
typedef WORD* LPWORD;
typedef DWORD* PDWORD;
typedef DWORD* LPDWORD;
typedef LONG* PLONG;
typedef LONG* LPLONG;
typedef BOOL* LPBOOL;
typedef INT* LPINT;
typedef CHAR* LPSTR;
typedef CHAR* PSTR;
typedef const CHAR* LPCSTR;
typedef const CHAR* PCSTR;
typedef WCHAR* LPWSTR;
typedef WCHAR* PWSTR;
typedef const WCHAR* LPCWSTR;
typedef const WCHAR* PCWSTR;

// 32-bit handles. 0 is the null handle; INVALID_HANDLE_VALUE is all ones.
typedef uint32_t HANDLE;
// The handle names below are aliases of one integer type: the compiler accepts an HWND where an
// HDC is wanted, and overloads cannot tell them apart.
typedef HANDLE* PHANDLE;
typedef HANDLE* LPHANDLE;
typedef HANDLE HGLOBAL;
typedef HANDLE HLOCAL;
typedef HANDLE HMODULE;
typedef HANDLE HINSTANCE;
typedef HANDLE HKEY;
typedef HKEY* PHKEY;
typedef HANDLE HWND;
typedef HANDLE HDC;
typedef HANDLE HFONT;
typedef HANDLE HPEN;
typedef HANDLE HBRUSH;
typedef HANDLE HGDIOBJ;
typedef HANDLE HBITMAP;
typedef HANDLE HICON;
typedef HANDLE HCURSOR;
typedef HANDLE HMENU;
typedef HANDLE HRSRC;
typedef int32_t HFILE;

typedef intptr_t (*FARPROC)();

#define TRUE 1
#define FALSE 0
#ifndef NULL
#define NULL nullptr
#endif
#define INVALID_HANDLE_VALUE ((HANDLE)0xFFFFFFFFu)
#define HFILE_ERROR ((HFILE)-1)
#define MAX_PATH 260
#define CCHDEVICENAME 32
#define CCHFORMNAME 32

// The cast to DWORD drops the upper half of a 64-bit message parameter first: 0x12345678 gives
// LOWORD 0x5678 and HIWORD 0x1234.
#define LOWORD(l) ((WORD)(((DWORD)(l)) & 0xffff))
#define HIWORD(l) ((WORD)((((DWORD)(l)) >> 16) & 0xffff))
#define LOBYTE(w) ((BYTE)(((DWORD)(w)) & 0xff))
#define HIBYTE(w) ((BYTE)((((DWORD)(w)) >> 8) & 0xff))
// Each half is cut to 16 bits before joining, so a negative low part cannot spill into the high
// one: MAKELONG(-1, 2) is 0x0002FFFF.
#define MAKELONG(a, b) ((LONG)(((WORD)(a)) | ((DWORD)((WORD)(b))) << 16))
#define MAKEWORD(a, b) ((WORD)(((BYTE)(a)) | ((WORD)((BYTE)(b))) << 8))
// The primary language takes the low ten bits, the sublanguage the rest: MAKELANGID(9, 1) is
// 0x0409, and PRIMARYLANGID gives 9 back.
#define MAKELANGID(p, s) ((((WORD)(s)) << 10) | (WORD)(p))
#define PRIMARYLANGID(lgid) ((WORD)(lgid) & 0x3ff)

typedef struct tagPOINT { LONG x; LONG y; } POINT, *PPOINT, *LPPOINT;
typedef struct tagPOINTL { LONG x; LONG y; } POINTL, *PPOINTL;
typedef struct tagSIZE { LONG cx; LONG cy; } SIZE, *PSIZE, *LPSIZE;
typedef struct tagRECT { LONG left; LONG top; LONG right; LONG bottom; } RECT, *PRECT, *LPRECT;
typedef const RECT* LPCRECT;
typedef struct tagRECTL { LONG left; LONG top; LONG right; LONG bottom; } RECTL, *PRECTL;
typedef struct _SIZEL { LONG cx; LONG cy; } SIZEL, *PSIZEL;

// Two DWORDs need only 4-byte alignment. Join the halves by shifting; do not read the structure
// through a 64-bit pointer.
typedef struct _FILETIME { DWORD dwLowDateTime; DWORD dwHighDateTime; } FILETIME, *PFILETIME, *LPFILETIME;
typedef struct _SYSTEMTIME {
  WORD wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond, wMilliseconds;
} SYSTEMTIME, *PSYSTEMTIME, *LPSYSTEMTIME;

static_assert(sizeof(WCHAR) == 2 && sizeof(LONG) == 4 && sizeof(BOOL) == 4 && sizeof(HANDLE) == 4);
