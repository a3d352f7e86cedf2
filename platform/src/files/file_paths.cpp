// Windows paths on the host: drive paths under the root folder, host paths as they
// stand, relative paths from the current directory; components of existing paths are
// found case-insensitively. Also the fixed Windows, system and temporary folder names.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <string>
#include <vector>

#include "files/file_internal.h"

namespace plat::fileint {
namespace {

std::u16string Folded(std::string_view utf8) {
  std::u16string w = plat::Utf8ToWide(utf8);
  for (auto& c : w) c = towupper16(c);
  return w;
}

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

std::string Join(const std::vector<std::string>& parts) {
  if (parts.empty()) return "/";
  std::string s;
  for (const auto& p : parts) {
    s += '/';
    s += p;
  }
  return s;
}

void Split(std::string_view s, std::vector<std::string>& parts) {
  size_t i = 0;
  while (i < s.size()) {
    size_t j = s.find('/', i);
    if (j == std::string_view::npos) j = s.size();
    if (j > i) parts.emplace_back(s.substr(i, j - i));
    i = j + 1;
  }
}

bool IsAscii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

// Both ASCII: equal ignoring case without building folded copies.
bool AsciiEqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++)
    if (toupper(static_cast<unsigned char>(a[i])) != toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// The spelling of `name` in folder `dir`: the exact name when it exists, else its
// lower-case spelling when that exists (the usual case for the Windows tree, which
// lives in lower case on disk; one stat instead of a scan), else the first entry
// that matches ignoring case, else empty.
std::string FindInFolder(const std::string& dir, const std::string& name) {
  std::string prefix = (dir == "/" ? "" : dir) + "/";
  if (Exists(prefix + name)) return name;
  std::string lower = name;
  for (auto& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  if (lower != name && Exists(prefix + lower)) return lower;
  DIR* d = opendir(dir.c_str());
  if (!d) return {};
  bool asciiName = IsAscii(name);
  std::u16string want = Folded(name);
  std::string found;
  while (dirent* e = readdir(d)) {
    std::string_view n = e->d_name;
    if (n == "." || n == "..") continue;
    // A non-ASCII entry may still fold onto an ASCII name, so only ASCII pairs skip folding.
    bool match = asciiName && IsAscii(n) ? AsciiEqualIgnoringCase(n, name) : Folded(n) == want;
    if (match) {
      found = std::string(n);
      break;
    }
  }
  closedir(d);
  return found;
}

}  // namespace

bool Resolve(std::string_view path, Resolved& out, DWORD* err) {
  out = Resolved{};
  if (path.empty()) {
    if (err) *err = ERROR_PATH_NOT_FOUND;
    return false;
  }
  std::string p(path);
  bool hostPath = p[0] == '/';
  for (auto& c : p) {
    if (c == '\\') c = '/';
  }

  std::vector<std::string> parts;  // the host path's components
  size_t floor = 0;                // ".." never climbs above this many components
  std::string_view rest = p;
  if (hostPath) {
    rest = std::string_view(p).substr(1);
  } else if (p.size() >= 2 && p[1] == ':') {
    unsigned char letter = static_cast<unsigned char>(p[0]);
    if (!std::isalpha(letter)) {
      if (err) *err = ERROR_INVALID_NAME;
      return false;
    }
    Split(plat::RootFolder(), parts);
    char lower = static_cast<char>(std::tolower(letter));
    if (lower != 'c') parts.push_back(std::string("drive-") + lower);
    floor = parts.size();
    rest = std::string_view(p).substr(2);
  } else if (p[0] == '/') {
    // "\WINDOWS\x": the root of the current drive, which is always C:.
    Split(plat::RootFolder(), parts);
    floor = parts.size();
  } else {
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) {
      if (err) *err = ERROR_PATH_NOT_FOUND;
      return false;
    }
    Split(cwd, parts);
  }

  // "." and ".." are taken lexically first, as Windows does, so "x\..\y" needs no x.
  std::vector<std::string> raw, comps;
  Split(rest, raw);
  for (auto& c : raw) {
    if (c == ".") continue;
    if (c == "..") {
      if (!comps.empty()) {
        comps.pop_back();
      } else if (parts.size() > floor) {
        parts.pop_back();
      }
      continue;
    }
    comps.push_back(std::move(c));
  }
  bool missing = false;
  for (size_t i = 0; i < comps.size(); ++i) {
    const std::string& c = comps[i];
    if (!missing) {
      std::string dir = Join(parts);
      std::string found = FindInFolder(dir, c);
      if (!found.empty()) {
        parts.push_back(found);
        continue;
      }
      missing = true;
      if (i + 1 < comps.size()) out.parentMissing = true;
    } else {
      out.parentMissing = true;
    }
    parts.push_back(c);
  }
  out.host = Join(parts);
  out.exists = !missing && Exists(out.host);
  return true;
}

std::string FromAnsi(LPCSTR s) { return s ? plat::WideToUtf8(plat::AnsiToWide(s)) : std::string(); }

std::string FromWide(LPCWSTR s) { return s ? plat::WideToUtf8(s) : std::string(); }

DWORD ErrnoToWin32(int e, bool parentMissing) {
  switch (e) {
    case ENOENT:
      return parentMissing ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EEXIST:
      return ERROR_FILE_EXISTS;
    case ENOSPC:
    case EDQUOT:
      return ERROR_DISK_FULL;
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    case ENAMETOOLONG:
      return ERROR_FILENAME_EXCED_RANGE;
    case ENOTEMPTY:
      return ERROR_DIR_NOT_EMPTY;
    case EBADF:
      return ERROR_INVALID_HANDLE;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case EINVAL:
      return ERROR_INVALID_PARAMETER;
    case EIO:
      return ERROR_WRITE_FAULT;
    default:
      return ERROR_ACCESS_DENIED;  // EACCES, EPERM, EISDIR, EROFS, EBUSY ...
  }
}

}  // namespace plat::fileint

namespace {

constexpr char kWindowsDir[] = "C:\\WINDOWS";
constexpr char kSystemDir[] = "C:\\WINDOWS\\system32";
constexpr char kTempDir[] = "C:\\TEMP\\";

// Copies a fixed folder name the Windows way: its length when it fits, else the size
// needed including the terminator (the buffer untouched).
template <typename Ch>
UINT CopyFolderName(const char* name, Ch* buf, UINT cch) {
  UINT len = 0;
  while (name[len]) ++len;
  if (!buf || cch <= len) return len + 1;
  for (UINT i = 0; i < len; ++i) buf[i] = static_cast<Ch>(name[i]);
  buf[len] = 0;
  return len;
}

}  // namespace

UINT GetWindowsDirectoryW(LPWSTR buf, UINT cch) { return CopyFolderName(kWindowsDir, buf, cch); }
UINT GetWindowsDirectoryA(LPSTR buf, UINT cch) { return CopyFolderName(kWindowsDir, buf, cch); }
UINT GetSystemDirectoryW(LPWSTR buf, UINT cch) { return CopyFolderName(kSystemDir, buf, cch); }
DWORD GetTempPathW(DWORD cch, LPWSTR buf) { return CopyFolderName(kTempDir, buf, cch); }
DWORD GetTempPathA(DWORD cch, LPSTR buf) { return CopyFolderName(kTempDir, buf, cch); }

namespace plat {

std::string HostPath(std::string_view windowsPath) {
  fileint::Resolved r;
  if (!fileint::Resolve(windowsPath, r, nullptr)) return {};
  return r.host;
}

std::string HostPath(const WCHAR* windowsPath) {
  if (!windowsPath) return {};
  return HostPath(plat::WideToUtf8(windowsPath));
}

}  // namespace plat
