// UTF-16 string helpers and the code page conversions: Windows-1252 is the ANSI code
// page, CP_UTF8 is UTF-8. No best-fit mapping: a character the code page lacks becomes
// the default character.
#include <plat/errors.h>
#include <plat/strings.h>
#include <plat/system.h>

#include <cstdarg>
#include <cstring>

namespace {

constexpr int kWsprintfMax = 1024;  // wsprintfW writes at most this many WCHARs, terminator included

// Windows-1252 bytes 0x80-0x9F. The five bytes the code page leaves undefined map to
// the C1 control of the same value, as Windows maps them.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

char16_t Cp1252ToWide(unsigned char b) {
  return (b >= 0x80 && b <= 0x9F) ? kCp1252High[b - 0x80] : b;
}

// The byte for a character, or -1 when Windows-1252 has none.
int WideToCp1252(char16_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
  for (int i = 0; i < 32; i++)
    if (kCp1252High[i] == c) return 0x80 + i;
  return -1;
}

enum class Cp { k1252, kUtf8, kBad };

Cp Resolve(UINT codePage) {
  switch (codePage) {
    case CP_ACP:
    case CP_OEMCP:
    case CP_1252:
      return Cp::k1252;
    case CP_UTF8:
      return Cp::kUtf8;
    default:
      return Cp::kBad;
  }
}

bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Encodes one code point as UTF-8; returns the byte count.
int EncodeUtf8(char32_t cp, char* out) {
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (cp >> 18));
  out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

// Decodes one UTF-8 sequence at s[0..n). Sets *used to the bytes taken (at least 1)
// and returns the code point, or -1 for an invalid or cut sequence (then *used is the
// maximal invalid prefix, so one U+FFFD replaces it).
long DecodeUtf8(const unsigned char* s, size_t n, size_t* used) {
  unsigned char b = s[0];
  *used = 1;
  if (b < 0x80) return b;
  int len;
  char32_t cp;
  unsigned char lo = 0x80, hi = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2;
    cp = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3;
    cp = b & 0x0F;
    if (b == 0xE0) lo = 0xA0;  // overlong
    if (b == 0xED) hi = 0x9F;  // surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4;
    cp = b & 0x07;
    if (b == 0xF0) lo = 0x90;  // overlong
    if (b == 0xF4) hi = 0x8F;  // above U+10FFFF
  } else {
    return -1;
  }
  for (int i = 1; i < len; i++) {
    if (static_cast<size_t>(i) >= n) return -1;
    unsigned char c = s[i];
    if (c < lo || c > hi) return -1;
    lo = 0x80;
    hi = 0xBF;
    cp = (cp << 6) | (c & 0x3F);
    *used = i + 1;
  }
  return static_cast<long>(cp);
}

// Bounded output of a conversion: counts when there is no buffer, fails when a unit
// does not fit.
template <typename T>
struct Sink {
  T* out;
  size_t cap;  // 0 = count only
  size_t n = 0;
  bool Put(const T* units, size_t count) {
    if (out) {
      if (n + count > cap) return false;
      memcpy(out + n, units, count * sizeof(T));
    }
    n += count;
    return true;
  }
};

// Case mapping ranges: each upper-case character c in [lo, hi] (every other one when
// alternating, starting at lo) has the lower case c + delta.
struct CaseRange {
  char16_t lo, hi;
  int delta;
  bool alternating;
};
constexpr CaseRange kCaseRanges[] = {
    {0x0041, 0x005A, 32, false},  {0x00C0, 0x00D6, 32, false},  {0x00D8, 0x00DE, 32, false},
    {0x0100, 0x012E, 1, true},    {0x0132, 0x0136, 1, true},    {0x0139, 0x0147, 1, true},
    {0x014A, 0x0176, 1, true},    {0x0178, 0x0178, -121, false}, {0x0179, 0x017D, 1, true},
    {0x0191, 0x0191, 1, false},   {0x0386, 0x0386, 38, false},  {0x0388, 0x038A, 37, false},
    {0x038C, 0x038C, 64, false},  {0x038E, 0x038F, 63, false},  {0x0391, 0x03A1, 32, false},
    {0x03A3, 0x03AB, 32, false},  {0x0400, 0x040F, 80, false},  {0x0410, 0x042F, 32, false},
    {0x0460, 0x0480, 1, true},    {0x048A, 0x04BE, 1, true},    {0xFF21, 0xFF3A, 32, false},
};

bool InRange(const CaseRange& r, int c) {
  return c >= r.lo && c <= r.hi && (!r.alternating || (c - r.lo) % 2 == 0);
}

}  // namespace

UINT GetACP(void) { return CP_1252; }

// Converts UTF-16 to the code page. cchWideChar -1 takes the terminator along;
// cbMultiByte 0 asks for the size. Returns the bytes written (or needed), 0 on failure
// (ERROR_INVALID_PARAMETER, ERROR_INSUFFICIENT_BUFFER, ERROR_NO_UNICODE_TRANSLATION).
int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar, LPSTR lpMultiByteStr,
                        int cbMultiByte, LPCSTR lpDefaultChar, LPBOOL lpUsedDefaultChar) {
  Cp cp = Resolve(CodePage);
  if (cp == Cp::kBad || !lpWideCharStr || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 ||
      (cbMultiByte > 0 && !lpMultiByteStr) ||
      (cp == Cp::kUtf8 && (lpDefaultChar || lpUsedDefaultChar))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t n = cchWideChar == -1 ? wcslen16(lpWideCharStr) + 1 : static_cast<size_t>(cchWideChar);
  Sink<char> sink{cbMultiByte ? lpMultiByteStr : nullptr, static_cast<size_t>(cbMultiByte)};
  char defChar = lpDefaultChar ? lpDefaultChar[0] : '?';
  bool usedDefault = false;
  for (size_t i = 0; i < n; i++) {
    char16_t c = lpWideCharStr[i];
    char buf[4];
    int len;
    if (cp == Cp::k1252) {
      int b = WideToCp1252(c);
      if (b < 0) {
        usedDefault = true;
        buf[0] = defChar;
      } else {
        buf[0] = static_cast<char>(b);
      }
      len = 1;
    } else {
      char32_t code = c;
      if (IsHigh(c) && i + 1 < n && IsLow(lpWideCharStr[i + 1])) {
        code = 0x10000 + ((c - 0xD800) << 10) + (lpWideCharStr[i + 1] - 0xDC00);
        i++;
      } else if (IsHigh(c) || IsLow(c)) {
        if (dwFlags & WC_ERR_INVALID_CHARS) {
          SetLastError(ERROR_NO_UNICODE_TRANSLATION);
          return 0;
        }
        code = 0xFFFD;
      }
      len = EncodeUtf8(code, buf);
    }
    if (!sink.Put(buf, len)) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
  }
  if (lpUsedDefaultChar) *lpUsedDefaultChar = usedDefault ? TRUE : FALSE;
  return static_cast<int>(sink.n);
}

// Converts the code page to UTF-16, with the same length conventions. An invalid UTF-8
// sequence becomes U+FFFD, or fails with MB_ERR_INVALID_CHARS.
int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte, LPWSTR lpWideCharStr,
                        int cchWideChar) {
  Cp cp = Resolve(CodePage);
  if (cp == Cp::kBad || !lpMultiByteStr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 ||
      (cchWideChar > 0 && !lpWideCharStr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t n = cbMultiByte == -1 ? strlen(lpMultiByteStr) + 1 : static_cast<size_t>(cbMultiByte);
  const unsigned char* s = reinterpret_cast<const unsigned char*>(lpMultiByteStr);
  Sink<char16_t> sink{cchWideChar ? lpWideCharStr : nullptr, static_cast<size_t>(cchWideChar)};
  for (size_t i = 0; i < n;) {
    char16_t buf[2];
    size_t len = 1;
    if (cp == Cp::k1252) {
      buf[0] = Cp1252ToWide(s[i]);
      i++;
    } else {
      size_t used;
      long code = DecodeUtf8(s + i, n - i, &used);
      i += used;
      if (code < 0) {
        if (dwFlags & MB_ERR_INVALID_CHARS) {
          SetLastError(ERROR_NO_UNICODE_TRANSLATION);
          return 0;
        }
        code = 0xFFFD;
      }
      if (code >= 0x10000) {
        buf[0] = static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
        buf[1] = static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        len = 2;
      } else {
        buf[0] = static_cast<char16_t>(code);
      }
    }
    if (!sink.Put(buf, len)) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
  }
  return static_cast<int>(sink.n);
}

// ---- case ----

WCHAR towlower16(WCHAR c) {
  for (const CaseRange& r : kCaseRanges)
    if (InRange(r, c)) return static_cast<WCHAR>(c + r.delta);
  return c;
}

WCHAR towupper16(WCHAR c) {
  if (c == 0x03C2) return 0x03A3;  // final sigma
  for (const CaseRange& r : kCaseRanges)
    if (InRange(r, c - r.delta)) return static_cast<WCHAR>(c - r.delta);
  return c;
}

// ---- C-library style helpers (null counts as the empty string) ----

size_t wcslen16(const WCHAR* s) {
  if (!s) return 0;
  size_t n = 0;
  while (s[n]) n++;
  return n;
}

int wcscmp16(const WCHAR* a, const WCHAR* b) {
  static const WCHAR empty[1] = {0};
  if (!a) a = empty;
  if (!b) b = empty;
  for (;; a++, b++) {
    if (*a != *b) return *a < *b ? -1 : 1;
    if (!*a) return 0;
  }
}

int wcsnicmp16(const WCHAR* a, const WCHAR* b, size_t n) {
  static const WCHAR empty[1] = {0};
  if (!a) a = empty;
  if (!b) b = empty;
  for (size_t i = 0; i < n; i++) {
    WCHAR x = towlower16(a[i]), y = towlower16(b[i]);
    if (x != y) return x < y ? -1 : 1;
    if (!x) return 0;
  }
  return 0;
}

int wcsicmp16(const WCHAR* a, const WCHAR* b) { return wcsnicmp16(a, b, SIZE_MAX); }

WCHAR* wcschr16(const WCHAR* s, WCHAR c) {
  if (!s) return nullptr;
  for (;; s++) {
    if (*s == c) return const_cast<WCHAR*>(s);
    if (!*s) return nullptr;
  }
}

WCHAR* wcsrchr16(const WCHAR* s, WCHAR c) {
  if (!s) return nullptr;
  const WCHAR* last = nullptr;
  for (;; s++) {
    if (*s == c) last = s;
    if (!*s) return const_cast<WCHAR*>(last);
  }
}

// Copies what fits (cap - 1 characters) and terminates; FALSE when src was cut.
BOOL wcscpy_cap(WCHAR* dst, size_t cap, const WCHAR* src) {
  if (!dst || cap == 0) return FALSE;
  size_t len = wcslen16(src);
  size_t n = len < cap ? len : cap - 1;
  if (n) memmove(dst, src, n * sizeof(WCHAR));
  dst[n] = 0;
  return n == len ? TRUE : FALSE;
}

// Appends what fits and terminates; FALSE when src was cut or dst holds no terminator
// within cap (then dst is terminated at its last character).
BOOL wcscat_cap(WCHAR* dst, size_t cap, const WCHAR* src) {
  if (!dst || cap == 0) return FALSE;
  size_t used = 0;
  while (used < cap && dst[used]) used++;
  if (used == cap) {
    dst[cap - 1] = 0;
    return FALSE;
  }
  return wcscpy_cap(dst + used, cap - used, src);
}

// ---- lstr* ----

int lstrlenW(LPCWSTR s) { return static_cast<int>(wcslen16(s)); }

int lstrlenA(LPCSTR s) { return s ? static_cast<int>(strlen(s)) : 0; }

LPWSTR lstrcpyW(LPWSTR dst, LPCWSTR src) {
  if (!dst) return nullptr;
  size_t n = wcslen16(src);
  if (n) memmove(dst, src, n * sizeof(WCHAR));
  dst[n] = 0;
  return dst;
}

LPWSTR lstrcpynW(LPWSTR dst, LPCWSTR src, int n) {
  if (!dst || n <= 0) return dst;
  wcscpy_cap(dst, static_cast<size_t>(n), src);
  return dst;
}

LPSTR lstrcpynA(LPSTR dst, LPCSTR src, int n) {
  if (!dst || n <= 0) return dst;
  size_t len = src ? strlen(src) : 0;
  size_t k = len < static_cast<size_t>(n) ? len : static_cast<size_t>(n) - 1;
  if (k) memmove(dst, src, k);
  dst[k] = 0;
  return dst;
}

LPWSTR lstrcatW(LPWSTR dst, LPCWSTR src) {
  if (!dst) return nullptr;
  lstrcpyW(dst + wcslen16(dst), src);
  return dst;
}

int lstrcmpW(LPCWSTR a, LPCWSTR b) { return wcscmp16(a, b); }

int lstrcmpiW(LPCWSTR a, LPCWSTR b) { return wcsicmp16(a, b); }

int lstrcmpiA(LPCSTR a, LPCSTR b) {
  if (!a) a = "";
  if (!b) b = "";
  for (;; a++, b++) {
    WCHAR x = towlower16(Cp1252ToWide(static_cast<unsigned char>(*a)));
    WCHAR y = towlower16(Cp1252ToWide(static_cast<unsigned char>(*b)));
    if (x != y) return x < y ? -1 : 1;
    if (!x) return 0;
  }
}

// ---- wsprintfW ----

namespace {

struct Out {
  WCHAR* p;
  int n = 0;
  void Put(WCHAR c) {
    if (n < kWsprintfMax - 1) p[n++] = c;
  }
};

struct Spec {
  bool left = false, alt = false, zero = false;
  int width = 0;
  int precision = -1;
};

void PutPadded(Out& out, const Spec& sp, const WCHAR* prefix, const WCHAR* body, int bodyLen, bool numeric) {
  int prefixLen = static_cast<int>(wcslen16(prefix));
  int zeros = 0;
  if (numeric && sp.precision > bodyLen) zeros = sp.precision - bodyLen;
  int total = prefixLen + zeros + bodyLen;
  int pad = sp.width > total ? sp.width - total : 0;
  bool zeroPad = sp.zero && !sp.left && !(numeric && sp.precision >= 0);
  if (!sp.left && !zeroPad)
    for (int i = 0; i < pad; i++) out.Put(u' ');
  for (int i = 0; i < prefixLen; i++) out.Put(prefix[i]);
  if (zeroPad)
    for (int i = 0; i < pad; i++) out.Put(u'0');
  for (int i = 0; i < zeros; i++) out.Put(u'0');
  for (int i = 0; i < bodyLen; i++) out.Put(body[i]);
  if (sp.left)
    for (int i = 0; i < pad; i++) out.Put(u' ');
}

int Digits(uint32_t v, unsigned base, bool upper, WCHAR* buf) {
  const char* dig = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  WCHAR tmp[16];
  int n = 0;
  do {
    tmp[n++] = static_cast<WCHAR>(dig[v % base]);
    v /= base;
  } while (v);
  for (int i = 0; i < n; i++) buf[i] = tmp[n - 1 - i];
  return n;
}

}  // namespace

// Formats into out (at most 1024 WCHARs with the terminator). Supports %s (wide),
// %S (narrow, ANSI), %c, %C, %d, %i, %u, %x, %X, the l and h size prefixes, the flags
// '-', '0', '#', widths and precisions. Integers are 32-bit, as LONG is. Returns the
// characters written without the terminator.
int wsprintfW(LPWSTR out, LPCWSTR fmt, ...) {
  if (!out) return 0;
  Out o{out};
  if (!fmt) {
    out[0] = 0;
    return 0;
  }
  va_list ap;
  va_start(ap, fmt);
  for (const WCHAR* f = fmt; *f; f++) {
    if (*f != u'%') {
      o.Put(*f);
      continue;
    }
    f++;
    if (!*f) break;
    Spec sp;
    for (;; f++) {
      if (*f == u'-') sp.left = true;
      else if (*f == u'#') sp.alt = true;
      else if (*f == u'0') sp.zero = true;
      else break;
    }
    while (*f >= u'0' && *f <= u'9') {
      if (sp.width < 10000) sp.width = sp.width * 10 + (*f - u'0');
      f++;
    }
    if (*f == u'.') {
      f++;
      sp.precision = 0;
      while (*f >= u'0' && *f <= u'9') {
        if (sp.precision < 10000) sp.precision = sp.precision * 10 + (*f - u'0');
        f++;
      }
    }
    int size = 0;  // 1 = l (wide), -1 = h (narrow)
    if (*f == u'l') {
      size = 1;
      f++;
    } else if (*f == u'h') {
      size = -1;
      f++;
    }
    if (!*f) break;
    WCHAR buf[24];
    switch (*f) {
      case u'%':
        o.Put(u'%');
        break;
      case u'c':
      case u'C': {
        bool narrow = (*f == u'C' && size == 0) || size == -1;
        int v = va_arg(ap, int);
        buf[0] = narrow ? Cp1252ToWide(static_cast<unsigned char>(v)) : static_cast<WCHAR>(v);
        Spec s2 = sp;
        s2.precision = -1;
        PutPadded(o, s2, u"", buf, 1, false);
        break;
      }
      case u's':
      case u'S': {
        bool narrow = (*f == u'S' && size == 0) || size == -1;
        if (narrow) {
          const char* s = va_arg(ap, const char*);
          if (!s) s = "(null)";
          int len = static_cast<int>(strlen(s));
          if (sp.precision >= 0 && len > sp.precision) len = sp.precision;
          if (len > kWsprintfMax) len = kWsprintfMax;
          WCHAR wide[kWsprintfMax];
          for (int i = 0; i < len; i++) wide[i] = Cp1252ToWide(static_cast<unsigned char>(s[i]));
          Spec s2 = sp;
          s2.precision = -1;
          PutPadded(o, s2, u"", wide, len, false);
        } else {
          const WCHAR* s = va_arg(ap, const WCHAR*);
          if (!s) s = u"(null)";
          int len = static_cast<int>(wcslen16(s));
          if (sp.precision >= 0 && len > sp.precision) len = sp.precision;
          Spec s2 = sp;
          s2.precision = -1;
          PutPadded(o, s2, u"", s, len, false);
        }
        break;
      }
      case u'd':
      case u'i': {
        int32_t v = va_arg(ap, int32_t);
        uint32_t mag = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
        int len = (sp.precision == 0 && v == 0) ? 0 : Digits(mag, 10, false, buf);
        PutPadded(o, sp, v < 0 ? u"-" : u"", buf, len, true);
        break;
      }
      case u'u':
      case u'x':
      case u'X': {
        uint32_t v = va_arg(ap, uint32_t);
        unsigned base = *f == u'u' ? 10 : 16;
        int len = (sp.precision == 0 && v == 0) ? 0 : Digits(v, base, *f == u'X', buf);
        const WCHAR* prefix = u"";
        if (sp.alt && base == 16 && v != 0) prefix = *f == u'X' ? u"0X" : u"0x";
        PutPadded(o, sp, prefix, buf, len, true);
        break;
      }
      default:
        o.Put(*f);  // unknown type: the character itself
        break;
    }
  }
  va_end(ap);
  out[o.n] = 0;
  return o.n;
}

// ---- C++ conveniences ----

namespace plat {

std::u16string Utf8ToWide(std::string_view s) {
  std::u16string r;
  r.reserve(s.size());
  const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data());
  for (size_t i = 0; i < s.size();) {
    size_t used;
    long code = DecodeUtf8(p + i, s.size() - i, &used);
    i += used;
    if (code < 0) code = 0xFFFD;
    if (code >= 0x10000) {
      r.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
      r.push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
    } else {
      r.push_back(static_cast<char16_t>(code));
    }
  }
  return r;
}

std::string WideToUtf8(std::u16string_view s) {
  std::string r;
  r.reserve(s.size());
  for (size_t i = 0; i < s.size(); i++) {
    char32_t code = s[i];
    if (IsHigh(s[i]) && i + 1 < s.size() && IsLow(s[i + 1])) {
      code = 0x10000 + ((s[i] - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      i++;
    } else if (IsHigh(s[i]) || IsLow(s[i])) {
      code = 0xFFFD;
    }
    char buf[4];
    r.append(buf, EncodeUtf8(code, buf));
  }
  return r;
}

std::string WideToUtf8(const WCHAR* s) { return s ? WideToUtf8(std::u16string_view(s)) : std::string(); }

std::u16string AnsiToWide(std::string_view s) {
  std::u16string r(s.size(), u'\0');
  for (size_t i = 0; i < s.size(); i++) r[i] = Cp1252ToWide(static_cast<unsigned char>(s[i]));
  return r;
}

std::string WideToAnsi(std::u16string_view s) {
  std::string r(s.size(), '\0');
  for (size_t i = 0; i < s.size(); i++) {
    int b = WideToCp1252(s[i]);
    r[i] = b < 0 ? '?' : static_cast<char>(b);
  }
  return r;
}

}  // namespace plat
