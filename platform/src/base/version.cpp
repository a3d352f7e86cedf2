// File version information of a module, from a side file FILE.version beside it: lines
// "FileVersion=a.b.c.d" and "ProductVersion=a.b.c.d", answered as a VS_VERSION_INFO
// block holding the fixed file information.
#include <plat/errors.h>
#include <plat/files.h>
#include <plat/module.h>
#include <plat/strings.h>
#include <plat/system.h>

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <string>
#include <string_view>

namespace {

// An empty host path fails before stat is tried, and directories or devices do not count. On
// success *st holds the file's details, which ReadVersion uses for its size check.
bool StatRegular(const std::string& host, struct stat* st) {
  return !host.empty() && stat(host.c_str(), st) == 0 && S_ISREG(st->st_mode);
}


constexpr size_t kMaxSideFile = 64 * 1024;
constexpr DWORD kFixedSignature = 0xFEEF04BD;
constexpr char16_t kVersionKey[] = u"VS_VERSION_INFO";
constexpr size_t kFixedOffset = 40;  // 6-byte header, 32-byte key, 2 bytes padding
constexpr size_t kBlockSize = kFixedOffset + sizeof(VS_FIXEDFILEINFO);
static_assert(sizeof(VS_FIXEDFILEINFO) == 52 && kBlockSize == 92);
// The key's size includes its terminating zero: 16 characters of 2 bytes make 32, so header and
// key end at byte 38, within the 40.
static_assert(6 + sizeof(kVersionKey) <= kFixedOffset);

// Carriage returns are stripped too, because the side file is read in binary mode and CRLF lines
// keep theirs.
std::string Trim(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r')) a++;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) b--;
  return std::string(s.substr(a, b - a));
}

// "a.b.c.d" (one to four parts, each 0..65535) into the two double words.
bool ParseVersion(const std::string& s, DWORD* ms, DWORD* ls) {
  // Parts not given stay zero, so "4.10" yields ms 0x0004000A and ls 0.
  DWORD part[4] = {0, 0, 0, 0};
  size_t i = 0;
  int n = 0;
  while (true) {
    // Runs at the start of each part, so it rejects an empty string, a trailing dot as in "1.2."
    // and a fifth part.
    if (n == 4 || i >= s.size() || s[i] < '0' || s[i] > '9') return false;
    DWORD v = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      v = v * 10 + static_cast<DWORD>(s[i] - '0');
      // Checking after every digit keeps v from overflowing however long the number is.
      if (v > 0xFFFF) return false;
      i++;
    }
    part[n++] = v;
    if (i == s.size()) break;
    if (s[i] != '.') return false;
    i++;
  }
  *ms = (part[0] << 16) | part[1];
  *ls = (part[2] << 16) | part[3];
  return true;
}

// Folds ASCII letters only, so the result does not depend on the locale.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// Reads FILE.version into the fixed file information; false with the last error set.
bool ReadVersion(LPCWSTR file, VS_FIXEDFILEINFO* fi) {
  if (!file || !file[0]) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  std::string name = plat::WideToUtf8(file);
  struct stat st {};
  // The module itself must exist before its side file counts; the two cases set different errors.
  if (!StatRegular(plat::HostPath(name), &st)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  std::string side = plat::HostPath(name + ".version");
  if (!StatRegular(side, &st)) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return false;
  }
  // st was overwritten by the second StatRegular call, so this is the side file's size, not the
  // module's.
  if (static_cast<uint64_t>(st.st_size) > kMaxSideFile) {
    SetLastError(ERROR_INVALID_DATA);
    return false;
  }
  std::ifstream in(side, std::ios::binary);
  if (!in) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  // A version whose key is absent from the side file therefore reads as zero.
  memset(fi, 0, sizeof(*fi));
  bool any = false;
  std::string line;
  while (std::getline(in, line)) {
    std::string t = Trim(line);
    if (t.empty() || t[0] == ';' || t[0] == '#') continue;
    size_t eq = t.find('=');
    if (eq == std::string::npos) continue;
    std::string key = Trim(std::string_view(t).substr(0, eq));
    std::string value = Trim(std::string_view(t).substr(eq + 1));
    DWORD* ms = nullptr;
    DWORD* ls = nullptr;
    if (EqualsNoCase(key, "FileVersion")) {
      ms = &fi->dwFileVersionMS;
      ls = &fi->dwFileVersionLS;
    } else if (EqualsNoCase(key, "ProductVersion")) {
      ms = &fi->dwProductVersionMS;
      ls = &fi->dwProductVersionLS;
    } else {
      continue;
    }
    // One malformed value rejects the whole file, and *fi may then be partly filled. When a key is
    // repeated, the last valid value wins.
    if (!ParseVersion(value, ms, ls)) {
      SetLastError(ERROR_INVALID_DATA);
      return false;
    }
    any = true;
  }
  if (!any) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return false;
  }
  fi->dwSignature = kFixedSignature;
  fi->dwStrucVersion = 0x00010000;
  fi->dwFileFlagsMask = 0x3F;
  fi->dwFileOS = 0x00040004;  // NT, 32-bit Windows
  return true;
}

// Copies bytes, so p needs no particular alignment.
void PutWord(BYTE* p, WORD v) { memcpy(p, &v, 2); }

}  // namespace

// ---- version information ----

DWORD GetFileVersionInfoSizeW(LPCWSTR file, LPDWORD handle) {
  if (handle) *handle = 0;
  VS_FIXEDFILEINFO fi;
  // Parses the side file in full, so a file with bad contents already yields 0 here, with the last
  // error set by ReadVersion.
  if (!ReadVersion(file, &fi)) return 0;
  return static_cast<DWORD>(kBlockSize);
}

// The block: WORD length, WORD value length, WORD type, the key "VS_VERSION_INFO",
// padding to a 32-bit boundary, then the VS_FIXEDFILEINFO.
BOOL GetFileVersionInfoW(LPCWSTR file, DWORD, DWORD len, LPVOID data) {
  if (!data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  VS_FIXEDFILEINFO fi;
  if (!ReadVersion(file, &fi)) return FALSE;
  // Checked after the read, so a missing or malformed file is reported ahead of a short buffer.
  if (len < kBlockSize) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  BYTE* p = static_cast<BYTE*>(data);
  // Also clears the two padding bytes at 38 and 39. Anything in the buffer beyond 92 bytes is left
  // alone.
  memset(p, 0, kBlockSize);
  PutWord(p, static_cast<WORD>(kBlockSize));
  PutWord(p + 2, static_cast<WORD>(sizeof(VS_FIXEDFILEINFO)));
  PutWord(p + 4, 0);
  memcpy(p + 6, kVersionKey, sizeof(kVersionKey));
  memcpy(p + kFixedOffset, &fi, sizeof(fi));
  return TRUE;
}

DWORD GetFileVersionInfoSizeA(LPCSTR file, LPDWORD handle) {
  if (!file) {
    if (handle) *handle = 0;
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The temporary wide string lives until the call returns, so its pointer stays valid throughout.
  return GetFileVersionInfoSizeW(plat::AnsiToWide(file).c_str(), handle);
}

BOOL GetFileVersionInfoA(LPCSTR file, DWORD handle, DWORD len, LPVOID data) {
  if (!file) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return GetFileVersionInfoW(plat::AnsiToWide(file).c_str(), handle, len, data);
}

// Answers the root block "\" with the block's VS_FIXEDFILEINFO after checking the
// block's header and the structure's signature.
BOOL VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* buffer, UINT* len) {
  if (!block || !subBlock || !buffer || !len) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const BYTE* p = static_cast<const BYTE*>(block);
  WORD total, valueLen;
  memcpy(&total, p, 2);
  memcpy(&valueLen, p + 2, 2);
  DWORD sig;
  // The order matters: the key and signature are read only once the header claims at least 92
  // bytes. The comma expression copies the signature out before comparing it, which avoids an
  // unaligned read.
  if (total < kBlockSize || valueLen != sizeof(VS_FIXEDFILEINFO) ||
      memcmp(p + 6, kVersionKey, sizeof(kVersionKey)) != 0 ||
      (memcpy(&sig, p + kFixedOffset, 4), sig != kFixedSignature)) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  // Only the root block is answered. The pointer returned for it points into the caller's block,
  // so it is valid only as long as that block and must not be freed separately.
  if (strcmp(subBlock, "\\") != 0) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return FALSE;
  }
  *buffer = const_cast<BYTE*>(p + kFixedOffset);
  *len = sizeof(VS_FIXEDFILEINFO);
  return TRUE;
}
