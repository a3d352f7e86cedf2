// Private profiles: INI files in Windows-1252 with CR LF line ends, read afresh on every
// call and rewritten whole through a temporary file and a rename, so a reader never
// sees half a file. Comments and the layout of untouched lines are kept.
//
// A write reads the file, changes it and renames the new version into place while it
// holds an advisory lock on a lock file beside the profile, so that writers in other
// processes (and threads) do not lose each other's changes. Readers take no lock.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "files/file_internal.h"

namespace {

// A profile larger than this is not a profile: it is read as absent, and no write makes one.
constexpr size_t kMaxProfileBytes = 16u << 20;
constexpr char16_t kWinIni[] = u"WIN.INI";
constexpr char16_t kWindowsDir[] = u"C:\\WINDOWS\\";

using Text = std::u16string;

struct Line {
  bool isKey = false;
  bool hasEquals = false;
  Text raw;  // the line as read (or as last written)
  Text key;
  Text value;  // trimmed, quotes kept
};

struct Section {
  Text name;
  Text header;
  std::vector<Line> lines;
};

struct Ini {
  std::vector<Line> preamble;  // lines before the first section
  std::vector<Section> sections;
};

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\v' || c == u'\f'; }

Text Trim(std::u16string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return Text(s.substr(b, e - b));
}

bool SameName(const Text& a, const Text& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (towupper16(a[i]) != towupper16(b[i])) return false;
  }
  return true;
}

Text Unquoted(const Text& v) {
  if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

// The host path of a profile: a bare file name is in the Windows directory.
std::string ProfileHost(const char16_t* file) {
  Text name = file ? Text(file) : Text(kWinIni);
  if (name.empty()) return {};
  if (name.find_first_of(u"\\/:") == Text::npos) name = Text(kWindowsDir) + name;
  return plat::HostPath(plat::WideToUtf8(name));
}

// The file a write changes: a profile reached through a symbolic link is changed where
// the link points, so that the link stays and writers through either name share one
// lock. A link that leads nowhere is replaced like a missing file.
std::string WriteTarget(const std::string& host) {
  struct stat st;
  if (lstat(host.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return host;
  char* real = realpath(host.c_str(), nullptr);
  if (!real) return host;
  std::string target(real);
  free(real);
  return target;
}

Line ParseLine(const Text& raw) {
  Line l;
  l.raw = raw;
  Text t = Trim(raw);
  if (t.empty() || t[0] == u';') return l;
  l.isKey = true;
  size_t eq = t.find(u'=');
  if (eq == Text::npos) {
    l.key = t;
  } else {
    l.hasEquals = true;
    l.key = Trim(std::u16string_view(t).substr(0, eq));
    l.value = Trim(std::u16string_view(t).substr(eq + 1));
  }
  return l;
}

// What reading a profile found. A file that exists but cannot be read whole is
// `unreadable`: readers see it as absent, and a writer must not replace it.
enum class Found { absent, read, unreadable };

// Reads the profile; on `unreadable` *err holds the reason.
Found Load(const std::string& host, Ini& ini, DWORD* err = nullptr) {
  ini = Ini{};
  auto refuse = [err](DWORD e) {
    if (err) *err = e;
    return Found::unreadable;
  };
  if (host.empty()) return Found::absent;
  // Non-blocking, so that a pipe in the profile's place cannot hold the caller.
  int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return Found::absent;
    return refuse(plat::fileint::ErrnoToWin32(errno, false));
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    close(fd);
    return refuse(ERROR_READ_FAULT);
  }
  // A file nobody may read is unreadable whoever the host user is (root ignores the mode).
  if (!S_ISREG(st.st_mode) || !(st.st_mode & 0444)) {
    close(fd);
    return refuse(ERROR_ACCESS_DENIED);
  }
  if (static_cast<uint64_t>(st.st_size) > kMaxProfileBytes) {
    close(fd);
    return refuse(ERROR_INVALID_DATA);
  }
  std::string bytes;
  char buf[8192];
  for (;;) {
    ssize_t n = plat::fileint::ReadHost(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      return refuse(errno == EIO ? ERROR_READ_FAULT : plat::fileint::ErrnoToWin32(errno, false));
    }
    if (n == 0) break;
    bytes.append(buf, static_cast<size_t>(n));
    if (bytes.size() > kMaxProfileBytes) {  // it grew while being read
      close(fd);
      return refuse(ERROR_INVALID_DATA);
    }
  }
  close(fd);

  Text text = plat::AnsiToWide(bytes);
  Section* cur = nullptr;
  size_t i = 0;
  while (i < text.size()) {
    size_t j = text.find(u'\n', i);
    if (j == Text::npos) j = text.size();
    Text raw = text.substr(i, j - i);
    if (!raw.empty() && raw.back() == u'\r') raw.pop_back();
    i = j + 1;
    Text t = Trim(raw);
    if (!t.empty() && t[0] == u'[') {
      size_t close_ = t.find(u']');
      Section s;
      s.name = Trim(std::u16string_view(t).substr(1, close_ == Text::npos ? Text::npos : close_ - 1));
      s.header = raw;
      ini.sections.push_back(std::move(s));
      cur = &ini.sections.back();
      continue;
    }
    (cur ? cur->lines : ini.preamble).push_back(ParseLine(raw));
  }
  return Found::read;
}

bool Save(const std::string& host, const Ini& ini) {
  Text text;
  auto put = [&](const Text& line) {
    text += line;
    text += u"\r\n";
  };
  for (const auto& l : ini.preamble) put(l.raw);
  for (const auto& s : ini.sections) {
    put(s.header);
    for (const auto& l : s.lines) put(l.raw);
  }
  std::string bytes = plat::WideToAnsi(text);
  if (bytes.size() > kMaxProfileBytes) {
    SetLastError(ERROR_INVALID_DATA);  // no reader would see a key of it again
    return false;
  }

  std::string tmp;
  int fd = plat::fileint::CreateTemporary(host, &tmp);
  if (fd < 0) {
    SetLastError(plat::fileint::ErrnoToWin32(errno, true));
    return false;
  }
  struct stat st;
  if (stat(host.c_str(), &st) == 0) fchmod(fd, st.st_mode & 07777);
  size_t done = 0;
  int err = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (err)
    close(fd);
  else
    err = plat::fileint::RenameIntoPlace(tmp, host, fd);
  if (err) {
    unlink(tmp.c_str());
    SetLastError(plat::fileint::ErrnoToWin32(err, false));
    return false;
  }
  return true;
}

// The writers' lock of one profile: an exclusive flock on "NAME.~lock" beside it. The
// holder removes the lock file before letting go, so none is left behind; a writer that
// got the lock on a file already removed tries again on the current one.
class WriteLock {
 public:
  explicit WriteLock(const std::string& host) : path_(host + ".~lock") {
    for (;;) {
      fd_ = open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
      if (fd_ < 0) {
        err_ = errno;
        return;
      }
      int rc;
      while ((rc = flock(fd_, LOCK_EX)) != 0 && errno == EINTR) {
      }
      if (rc != 0) {
        err_ = errno;
        close(fd_);
        fd_ = -1;
        return;
      }
      struct stat held, now;
      if (fstat(fd_, &held) == 0 && stat(path_.c_str(), &now) == 0 && held.st_dev == now.st_dev &&
          held.st_ino == now.st_ino)
        return;
      close(fd_);  // the file was removed by the holder before us
    }
  }
  ~WriteLock() {
    if (fd_ < 0) return;
    unlink(path_.c_str());
    close(fd_);
  }
  WriteLock(const WriteLock&) = delete;
  WriteLock& operator=(const WriteLock&) = delete;
  bool held() const { return fd_ >= 0; }
  int error() const { return err_; }

 private:
  std::string path_;
  int fd_ = -1;
  int err_ = 0;
};

Section* FindSection(Ini& ini, const Text& name) {
  for (auto& s : ini.sections) {
    if (SameName(s.name, name)) return &s;
  }
  return nullptr;
}

Line* FindKey(Section& s, const Text& key) {
  for (auto& l : s.lines) {
    if (l.isKey && SameName(l.key, key)) return &l;
  }
  return nullptr;
}

// What a read produces: one value, or a list of zero-terminated items.
struct Answer {
  bool list = false;
  Text value;
  std::vector<Text> items;
};

Answer Query(const char16_t* section, const char16_t* key, const char16_t* def, const char16_t* file) {
  Answer a;
  Ini ini;
  Load(ProfileHost(file), ini);  // a missing file reads as an empty one
  if (!section) {
    a.list = true;
    for (const auto& s : ini.sections) {
      bool seen = false;
      for (const auto& t : a.items) seen = seen || SameName(t, s.name);
      if (!seen && !s.name.empty()) a.items.push_back(s.name);
    }
    return a;
  }
  Section* s = FindSection(ini, Trim(section));
  if (!key) {
    a.list = true;
    if (s) {
      for (const auto& l : s->lines) {
        if (l.isKey && !l.key.empty()) a.items.push_back(l.key);
      }
    }
    return a;
  }
  if (s) {
    if (Line* l = FindKey(*s, Trim(key))) {
      a.value = Unquoted(l->value);
      return a;
    }
  }
  a.value = def ? Text(def) : Text();
  while (!a.value.empty() && (a.value.back() == u' ' || a.value.back() == u'\t')) a.value.pop_back();
  return a;
}

template <typename Ch>
std::basic_string<Ch> Convert(const Text& s);
template <>
std::u16string Convert<char16_t>(const Text& s) {
  return s;
}
template <>
std::string Convert<char>(const Text& s) {
  return plat::WideToAnsi(s);
}

// A value cut to cch - 1 characters; returns the characters written.
template <typename Ch>
DWORD FillValue(Ch* out, DWORD cch, const Text& value) {
  std::basic_string<Ch> v = Convert<Ch>(value);
  size_t n = v.size() < cch - 1 ? v.size() : cch - 1;
  std::copy(v.begin(), v.begin() + static_cast<ptrdiff_t>(n), out);
  out[n] = 0;
  return static_cast<DWORD>(n);
}

// Items each terminated, then a second zero; a list that does not fit is cut, still ends
// in two zeros and returns cch - 2.
template <typename Ch>
DWORD FillList(Ch* out, DWORD cch, const std::vector<Text>& items) {
  if (cch < 2) {
    out[0] = 0;
    return 0;
  }
  size_t pos = 0;
  for (const auto& item : items) {
    std::basic_string<Ch> s = Convert<Ch>(item);
    if (pos + s.size() + 2 <= cch) {
      std::copy(s.begin(), s.end(), out + pos);
      pos += s.size();
      out[pos++] = 0;
      continue;
    }
    // An earlier item may have taken the buffer up to its last zero.
    size_t room = pos + 2 < cch ? cch - 2 - pos : 0;
    std::copy(s.begin(), s.begin() + static_cast<ptrdiff_t>(room), out + pos);
    out[cch - 2] = 0;
    out[cch - 1] = 0;
    return cch - 2;
  }
  out[pos] = 0;
  if (pos == 0) out[1] = 0;
  return static_cast<DWORD>(pos);
}

template <typename Ch>
DWORD Deliver(const Answer& a, Ch* out, DWORD cch) {
  return a.list ? FillList(out, cch, a.items) : FillValue(out, cch, a.value);
}

UINT IntOf(const char16_t* section, const char16_t* key, INT def, const char16_t* file) {
  if (!section || !key) return static_cast<UINT>(def);
  Ini ini;
  Load(ProfileHost(file), ini);
  Section* s = FindSection(ini, Trim(section));
  Line* l = s ? FindKey(*s, Trim(key)) : nullptr;
  if (!l) return static_cast<UINT>(def);
  Text v = Unquoted(l->value);
  if (v.empty()) return static_cast<UINT>(def);
  size_t i = 0;
  bool neg = false;
  if (i < v.size() && (v[i] == u'-' || v[i] == u'+')) neg = v[i++] == u'-';
  int64_t n = 0;
  for (; i < v.size() && v[i] >= u'0' && v[i] <= u'9'; ++i) {
    if (n <= INT32_MAX) n = n * 10 + (v[i] - u'0');
  }
  if (neg) n = -n;
  if (n > INT32_MAX) n = INT32_MAX;
  if (n < INT32_MIN) n = INT32_MIN;
  return static_cast<UINT>(static_cast<INT>(n));
}

// Texts that would change the file's structure when written as they stand.
bool Writable(const char16_t* section, const char16_t* key, const char16_t* value) {
  auto hasBreak = [](const char16_t* s) {
    for (; s && *s; ++s) {
      if (*s == u'\r' || *s == u'\n') return true;
    }
    return false;
  };
  if (hasBreak(section) || hasBreak(key) || hasBreak(value)) return false;
  if (Trim(section).empty() || Text(section).find(u']') != Text::npos) return false;
  if (key) {
    Text k = Trim(key);
    if (k.empty() || k.find(u'=') != Text::npos || k[0] == u'[' || k[0] == u';') return false;
  }
  return true;
}

BOOL Write(const char16_t* section, const char16_t* key, const char16_t* value, const char16_t* file) {
  if (!section) {
    if (!key && !value) return TRUE;  // "flush the cache": there is none
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!Writable(section, key, value)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::string host = WriteTarget(ProfileHost(file));
  if (host.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  WriteLock lock(host);
  if (!lock.held()) {
    SetLastError(plat::fileint::ErrnoToWin32(lock.error(), true));
    return FALSE;
  }
  struct stat st;
  if (stat(host.c_str(), &st) == 0 && (!S_ISREG(st.st_mode) || !(st.st_mode & 0222))) {
    SetLastError(ERROR_ACCESS_DENIED);  // a read-only profile stays as it is
    return FALSE;
  }
  // Never replace what could not be read: the one key would be all that is left.
  Ini ini;
  DWORD readErr = 0;
  if (Load(host, ini, &readErr) == Found::unreadable) {
    SetLastError(readErr);
    return FALSE;
  }
  Text sec = Trim(section);
  bool changed = false;
  if (!key) {
    for (size_t i = ini.sections.size(); i-- > 0;) {
      if (SameName(ini.sections[i].name, sec)) {
        ini.sections.erase(ini.sections.begin() + static_cast<ptrdiff_t>(i));
        changed = true;
      }
    }
  } else if (!value) {
    Text k = Trim(key);
    for (auto& s : ini.sections) {
      if (!SameName(s.name, sec)) continue;
      for (size_t i = s.lines.size(); i-- > 0;) {
        if (s.lines[i].isKey && SameName(s.lines[i].key, k)) {
          s.lines.erase(s.lines.begin() + static_cast<ptrdiff_t>(i));
          changed = true;
        }
      }
    }
  } else {
    Text k = Trim(key);
    Section* s = FindSection(ini, sec);
    if (!s) {
      const std::vector<Line>& last = ini.sections.empty() ? ini.preamble : ini.sections.back().lines;
      bool nonEmpty = !ini.sections.empty() || !ini.preamble.empty();
      if (nonEmpty && (last.empty() || !Trim(last.back().raw).empty())) {
        (ini.sections.empty() ? ini.preamble : ini.sections.back().lines).push_back(Line{});
      }
      Section ns;
      ns.name = sec;
      ns.header = u"[" + sec + u"]";
      ini.sections.push_back(std::move(ns));
      s = &ini.sections.back();
    }
    Line fresh = ParseLine(k + u"=" + Text(value));
    if (Line* l = FindKey(*s, k)) {
      fresh = ParseLine(l->key + u"=" + Text(value));  // keep the stored spelling of the key
      *l = fresh;
    } else {
      size_t at = 0;
      for (size_t i = 0; i < s->lines.size(); ++i) {
        if (s->lines[i].isKey) at = i + 1;
      }
      s->lines.insert(s->lines.begin() + static_cast<ptrdiff_t>(at), fresh);
    }
    changed = true;
  }
  if (!changed) return TRUE;  // nothing to delete: the file stays as it is (or absent)
  return Save(host, ini) ? TRUE : FALSE;
}

Text Wide(LPCSTR s) { return plat::AnsiToWide(s); }

}  // namespace

DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR def, LPWSTR out, DWORD cch, LPCWSTR file) {
  if (!out || cch == 0) return 0;
  return Deliver(Query(section, key, def, file), out, cch);
}

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR out, DWORD cch, LPCSTR file) {
  if (!out || cch == 0) return 0;
  Text s = section ? Wide(section) : Text(), k = key ? Wide(key) : Text(), d = def ? Wide(def) : Text(),
       f = file ? Wide(file) : Text();
  Answer a = Query(section ? s.c_str() : nullptr, key ? k.c_str() : nullptr, def ? d.c_str() : nullptr,
                   file ? f.c_str() : nullptr);
  return Deliver(a, out, cch);
}

UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT def, LPCWSTR file) {
  return IntOf(section, key, def, file);
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT def, LPCSTR file) {
  if (!section || !key) return static_cast<UINT>(def);
  Text s = Wide(section), k = Wide(key), f = file ? Wide(file) : Text();
  return IntOf(s.c_str(), k.c_str(), def, file ? f.c_str() : nullptr);
}

BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR file) {
  return Write(section, key, value, file);
}

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
  Text s = section ? Wide(section) : Text(), k = key ? Wide(key) : Text(), v = value ? Wide(value) : Text(),
       f = file ? Wide(file) : Text();
  return Write(section ? s.c_str() : nullptr, key ? k.c_str() : nullptr, value ? v.c_str() : nullptr,
               file ? f.c_str() : nullptr);
}

DWORD GetPrivateProfileSectionW(LPCWSTR section, LPWSTR out, DWORD cch, LPCWSTR file) {
  if (!out || cch == 0) return 0;
  std::vector<Text> items;
  if (section) {
    Ini ini;
    Load(ProfileHost(file), ini);
    if (Section* s = FindSection(ini, Trim(section))) {
      for (const auto& l : s->lines) {
        if (l.isKey) items.push_back(l.hasEquals ? l.key + u"=" + l.value : l.key);
      }
    }
  }
  return FillList(out, cch, items);
}

DWORD GetProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR def, LPWSTR out, DWORD cch) {
  return GetPrivateProfileStringW(section, key, def, out, cch, kWinIni);
}

UINT GetProfileIntW(LPCWSTR section, LPCWSTR key, INT def) { return GetPrivateProfileIntW(section, key, def, kWinIni); }

BOOL WriteProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value) {
  return WritePrivateProfileStringW(section, key, value, kWinIni);
}
