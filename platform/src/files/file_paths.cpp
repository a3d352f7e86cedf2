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

// Appends the components of `s` to the host path `host` ("" standing for "/"),
// skipping empty ones, so that doubled and trailing slashes vanish.
void AppendComponents(std::string& host, std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    size_t j = s.find('/', i);
    if (j == std::string_view::npos) j = s.size();
    if (j > i) {
      host += '/';
      host += s.substr(i, j - i);
    }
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

// Appends to `dir` (a host path, "" for "/") the spelling of `name` in it: the exact
// name when it exists, else its lower-case spelling when that exists (the usual case
// for the Windows tree, which lives in lower case on disk; one lstat instead of a
// scan), else the first entry that matches ignoring case. False, `dir` unchanged,
// when none does. *st is the entry's lstat when it was found by one.
bool AppendFromFolder(std::string& dir, std::string_view name, struct stat* st, bool* statKnown) {
  const size_t at = dir.size();
  dir += '/';
  dir += name;
  *statKnown = lstat(dir.c_str(), st) == 0;
  if (*statKnown) return true;
  bool hasUpper = false;
  for (size_t i = at + 1; i < dir.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(dir[i]);
    if (c >= 'A' && c <= 'Z') {
      dir[i] = static_cast<char>(c - 'A' + 'a');
      hasUpper = true;
    }
  }
  *statKnown = hasUpper && lstat(dir.c_str(), st) == 0;
  if (*statKnown) return true;
  dir.resize(at);
  DIR* d = opendir(at ? dir.c_str() : "/");
  if (!d) return false;
  bool asciiName = IsAscii(name);
  std::u16string want = Folded(name);
  bool found = false;
  while (dirent* e = readdir(d)) {
    std::string_view n = e->d_name;
    if (n == "." || n == "..") continue;
    // A non-ASCII entry may still fold onto an ASCII name, so only ASCII pairs skip folding.
    bool match = asciiName && IsAscii(n) ? AsciiEqualIgnoringCase(n, name) : Folded(n) == want;
    if (match) {
      dir += '/';
      dir += n;
      found = true;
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

  std::string host;   // the host path so far, "" standing for "/"
  size_t floor = 0;   // ".." never shortens it below this many characters
  std::string_view rest = p;
  if (hostPath) {
    rest = std::string_view(p).substr(1);
  } else if (p.size() >= 2 && p[1] == ':') {
    unsigned char letter = static_cast<unsigned char>(p[0]);
    if (!std::isalpha(letter)) {
      if (err) *err = ERROR_INVALID_NAME;
      return false;
    }
    AppendComponents(host, plat::RootFolder());
    char lower = static_cast<char>(std::tolower(letter));
    if (lower != 'c') {
      host += "/drive-";
      host += lower;
    }
    floor = host.size();
    rest = std::string_view(p).substr(2);
  } else if (p[0] == '/') {
    // "\WINDOWS\x": the root of the current drive, which is always C:.
    AppendComponents(host, plat::RootFolder());
    floor = host.size();
  } else {
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) {
      if (err) *err = ERROR_PATH_NOT_FOUND;
      return false;
    }
    AppendComponents(host, cwd);
  }

  // "." and ".." are taken lexically first, as Windows does, so "x\..\y" needs no x.
  std::vector<std::string_view> comps;
  for (size_t i = 0; i < rest.size();) {
    size_t j = rest.find('/', i);
    if (j == std::string_view::npos) j = rest.size();
    std::string_view c = rest.substr(i, j - i);
    i = j + 1;
    if (c.empty() || c == ".") continue;
    if (c == "..") {
      if (!comps.empty()) {
        comps.pop_back();
      } else if (host.size() > floor) {
        host.resize(host.rfind('/'));
      }
      continue;
    }
    comps.push_back(c);
  }

  // The whole path as given exists: then every component exists in that spelling, and
  // a walk would find each by its first lstat. One lstat settles it. Not tried where a
  // folder of a drive path has capitals: the drive's folders live in lower case on
  // disk, so "C:\WINDOWS\x" would only add a failed lstat to the walk.
  bool tryWhole = comps.empty() || floor == 0;
  if (!tryWhole) {
    tryWhole = true;
    for (size_t i = 0; i + 1 < comps.size() && tryWhole; ++i)
      for (char c : comps[i])
        if (c >= 'A' && c <= 'Z') tryWhole = false;
  }
  const size_t base = host.size();
  for (std::string_view c : comps) {
    host += '/';
    host += c;
  }
  if (comps.empty() || (tryWhole && lstat(host.c_str(), &out.st) == 0)) {
    out.statKnown = !comps.empty() || lstat(host.empty() ? "/" : host.c_str(), &out.st) == 0;
    out.exists = out.statKnown;
    out.host = host.empty() ? "/" : std::move(host);
    return true;
  }
  host.resize(base);

  bool missing = false;
  for (size_t i = 0; i < comps.size(); ++i) {
    if (!missing && AppendFromFolder(host, comps[i], &out.st, &out.statKnown)) continue;
    if (!missing && i + 1 < comps.size()) out.parentMissing = true;
    if (missing) out.parentMissing = true;
    missing = true;
    out.statKnown = false;
    host += '/';
    host += comps[i];
  }
  // A component found by the folder scan has no lstat of its own yet.
  if (!missing && !out.statKnown) out.statKnown = lstat(host.c_str(), &out.st) == 0;
  out.exists = !missing && out.statKnown;
  out.host = std::move(host);
  return true;
}

int StatResolved(const Resolved& r, struct stat* st) {
  if (r.statKnown && !S_ISLNK(r.st.st_mode)) {
    *st = r.st;
    return 0;
  }
  return stat(r.host.c_str(), st);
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
