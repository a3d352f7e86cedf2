// UTF-16 string helpers (wchar_t is 32-bit on Linux, so the C library's wide
// functions do not apply) and the ANSI code page conversions (Windows-1252).
#pragma once
#include "types.h"
#include <string>
#include <string_view>

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_1252 1252
#define CP_UTF8 65001

// MultiByteToWideChar: fail (ERROR_NO_UNICODE_TRANSLATION) on an invalid UTF-8 sequence
// instead of substituting U+FFFD. MB_PRECOMPOSED is accepted and has no effect.
#define MB_PRECOMPOSED 0x00000001
#define MB_ERR_INVALID_CHARS 0x00000008
// WideCharToMultiByte: fail on a lone surrogate (CP_UTF8). No best-fit mapping is done
// in either case, so WC_NO_BEST_FIT_CHARS is accepted and has no effect.
#define WC_ERR_INVALID_CHARS 0x00000080
#define WC_NO_BEST_FIT_CHARS 0x00000400

PLAT_API int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                                 LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                                 LPBOOL lpUsedDefaultChar);
PLAT_API int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                                 LPWSTR lpWideCharStr, int cchWideChar);
PLAT_API UINT GetACP(void);

PLAT_API int lstrlenW(LPCWSTR s);
PLAT_API LPWSTR lstrcpyW(LPWSTR dst, LPCWSTR src);
// Copies at most n - 1 characters and always terminates (n > 0).
PLAT_API LPWSTR lstrcpynW(LPWSTR dst, LPCWSTR src, int n);
PLAT_API LPWSTR lstrcatW(LPWSTR dst, LPCWSTR src);
PLAT_API int lstrcmpW(LPCWSTR a, LPCWSTR b);
PLAT_API int lstrcmpiW(LPCWSTR a, LPCWSTR b);
PLAT_API int lstrlenA(LPCSTR s);
PLAT_API int lstrcmpiA(LPCSTR a, LPCSTR b);
PLAT_API LPSTR lstrcpynA(LPSTR dst, LPCSTR src, int n);
PLAT_API int wsprintfW(LPWSTR out, LPCWSTR fmt, ...);

// C-library style wide helpers over WCHAR.
PLAT_API size_t wcslen16(const WCHAR* s);
PLAT_API int wcscmp16(const WCHAR* a, const WCHAR* b);
PLAT_API int wcsicmp16(const WCHAR* a, const WCHAR* b);
PLAT_API int wcsnicmp16(const WCHAR* a, const WCHAR* b, size_t n);
PLAT_API WCHAR* wcsrchr16(const WCHAR* s, WCHAR c);
PLAT_API WCHAR* wcschr16(const WCHAR* s, WCHAR c);
// Copies at most cap - 1 characters; returns FALSE (and an empty or cut, terminated
// destination) when src does not fit. cap 0 writes nothing and fails.
PLAT_API BOOL wcscpy_cap(WCHAR* dst, size_t cap, const WCHAR* src);
PLAT_API BOOL wcscat_cap(WCHAR* dst, size_t cap, const WCHAR* src);
PLAT_API WCHAR towupper16(WCHAR c);
PLAT_API WCHAR towlower16(WCHAR c);

// C++ conveniences for tests, tools and the platform itself.
namespace plat {
std::u16string Utf8ToWide(std::string_view s);
std::string WideToUtf8(std::u16string_view s);
std::string WideToUtf8(const WCHAR* s);
// ANSI (Windows-1252) conversions.
std::u16string AnsiToWide(std::string_view s);
std::string WideToAnsi(std::u16string_view s);
}  // namespace plat
