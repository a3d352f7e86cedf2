// File handles over host file descriptors, the 16-bit-style HFILE calls, folders,
// attributes, temporary names, drive answers and the simulated full disk.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "files/file_internal.h"
#include "base/handles.h"
#include "base/internal.h"

#ifndef ERROR_NEGATIVE_SEEK
#endif

using plat::fileint::DirName;
using plat::fileint::ErrnoToWin32;
using plat::fileint::FromAnsi;
using plat::fileint::FromWide;
using plat::fileint::Resolve;
using plat::fileint::Resolved;
using plat::fileint::StatResolved;

namespace {

// File handles live in their own range so that a handle of another kind passed to
// CloseHandle or ReadFile is refused rather than mistaken for a file.

// Drive answers: C: is fixed and ready, every other letter has no root folder.
constexpr int kDriveC = 2;
constexpr DWORD kBytesPerSector = 512;
constexpr DWORD kSectorsPerCluster = 8;
constexpr uint64_t kClusterBytes = uint64_t(kBytesPerSector) * kSectorsPerCluster;

// One open file, shared between the handle table and whichever calls are using it. The descriptor
// belongs to this object alone, so nothing else may close it.
struct FileObj {
  int fd = -1;
  std::string host;
  bool canRead = false;
  bool canWrite = false;
  bool deleteOnClose = false;
  // Runs when the last shared_ptr goes, which may be later than CloseHandle if another thread is
  // still inside a call on the same file. The unlink uses the host path stored at open time.
  ~FileObj() {
    if (fd >= 0) close(fd);
    if (deleteOnClose) unlink(host.c_str());
  }
};

// An override for one drive letter. While `set` is false the other two fields are ignored and
// DriveType and DriveReady give their built-in answers.
struct DriveSetting {
  bool set = false;
  UINT type = DRIVE_NO_ROOT_DIR;
  bool ready = false;
};

// Guards the handle table, the drive settings and both byte limits. It is not recursive, so code
// holding it must not call a helper that locks it, such as FindFile, ReserveSpace or DriveType.
std::mutex g_mutex;
std::unordered_map<HANDLE, std::shared_ptr<FileObj>> g_files;
plat::internal::HandleRange g_fileHandles{plat::internal::kFileHandles};
DriveSetting g_drives[26];
LONGLONG g_diskLeft = -1;  // bytes that still fit on the simulated disk; -1 no limit
LONGLONG g_readLeft = -1;  // bytes that can still be read before the simulated fault; -1 never
// Shared by CopyFileW and GetTempFileNameW to vary their names. It is atomic because CopyFileW
// increments it without holding g_mutex.
std::atomic<unsigned> g_tempCounter{0};

HANDLE AddFile(std::shared_ptr<FileObj> f) {
  std::lock_guard<std::mutex> lock(g_mutex);
  // Picking a value and inserting it happen under one lock, otherwise two threads could be given
  // the same handle. The predicate reads g_files directly because the lock is already held.
  HANDLE h = g_fileHandles.Next([](HANDLE v) { return g_files.count(v) != 0; });
  // A zero handle means none could be allotted. The object is then not stored, and its destructor
  // closes the descriptor once the caller's reference is gone.
  if (h) g_files.emplace(h, std::move(f));
  return h;
}

// Returns a counted reference, so the descriptor stays open for the length of the caller's
// operation even if another thread closes the handle meanwhile. An unknown handle gives null.
std::shared_ptr<FileObj> FindFile(HANDLE h) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_files.find(h);
  return it == g_files.end() ? nullptr : it->second;
}

// Takes up to `want` bytes of the simulated disk's space.
size_t ReserveSpace(size_t want) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_diskLeft < 0) return want;
  // With 100 bytes left and 150 wanted, this grants 100 and leaves 0; the next request is granted
  // 0. Comparing as unsigned 64-bit is sound because negative values have already returned above.
  size_t n = static_cast<uint64_t>(g_diskLeft) < want ? static_cast<size_t>(g_diskLeft) : want;
  g_diskLeft -= static_cast<LONGLONG>(n);
  return n;
}

// Gives back the part of a reservation that was not written. With no limit set the counter must
// stay at -1, so nothing is added.
void ReturnSpace(size_t n) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_diskLeft >= 0) g_diskLeft += static_cast<LONGLONG>(n);
}

// Sets the last error and returns FALSE, so that a BOOL function can fail in a single return
// statement.
BOOL Fail(DWORD err) {
  SetLastError(err);
  return FALSE;
}

FILETIME ToFileTime(const timespec& t) {
  // 100-nanosecond intervals since 1 January 1601.
  constexpr int64_t kEpochDelta = 11644473600LL;
  // The delta is the number of seconds from 1601 to 1970, so the Unix epoch becomes
  // 116444736000000000. Anything finer than 100 ns is dropped: 1234567 ns counts as 12345 units.
  uint64_t v = static_cast<uint64_t>(t.tv_sec + kEpochDelta) * 10000000ULL + static_cast<uint64_t>(t.tv_nsec / 100);
  return FILETIME{static_cast<DWORD>(v), static_cast<DWORD>(v >> 32)};
}

// The inverse of ToFileTime. For 116444736000000005 the quotient is 11644473600 and the remainder
// 5, giving second 0 and 500 ns.
timespec FromFileTime(const FILETIME& t) {
  constexpr int64_t kEpochDelta = 11644473600LL;
  const uint64_t v = (uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  // The quotient is made signed before the subtraction so that times before 1970 come out as
  // negative seconds. The remainder stays below one second, as timespec requires.
  return timespec{static_cast<time_t>(static_cast<int64_t>(v / 10000000ULL) - kEpochDelta),
                  static_cast<long>(v % 10000000ULL * 100)};
}

// Returns a reference to one of its arguments, so the result must not outlive them. Equal times
// give `b`.
const timespec& Earlier(const timespec& a, const timespec& b) {
  return (a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec)) ? a : b;
}

// The common path behind CreateFile, OpenFile, _lopen, _lcreat and GetTempFileNameW. It resolves
// the name, turns the disposition into open flags, applies the Windows refusals that the host
// would not make, and then registers the descriptor. Failure gives INVALID_HANDLE_VALUE with the
// last error set.
HANDLE OpenCore(const std::string& name, DWORD access, DWORD disposition, DWORD flags) {
  Resolved r;
  DWORD err = 0;
  if (!Resolve(name, r, &err)) {
    SetLastError(err);
    return INVALID_HANDLE_VALUE;
  }
  bool rd = access & GENERIC_READ, wr = access & GENERIC_WRITE;
  // Access without either generic bit still opens the file read-only on the host, but canRead
  // stays false. Such a handle serves size and time queries while ReadFile refuses it.
  int oflags = O_CLOEXEC | (rd && wr ? O_RDWR : wr ? O_WRONLY : O_RDONLY);
  switch (disposition) {
    case CREATE_NEW: oflags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: oflags |= O_CREAT | O_TRUNC; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: oflags |= O_CREAT; break;
    case TRUNCATE_EXISTING:
      // Truncating needs write access; the request is refused here before the file is touched.
      if (!wr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
      }
      oflags |= O_TRUNC;
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return INVALID_HANDLE_VALUE;
  }
  if (r.parentMissing) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  struct stat st;
  // The stat result is used only when it succeeded; the checks below test `existed` first because
  // `st` is otherwise unset.
  bool existed = r.exists && StatResolved(r, &st) == 0;
  // The host would allow a folder to be opened read-only, so folders are refused explicitly.
  if (existed && S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  // A read-only file refuses writers whoever the host user is (root ignores the mode).
  if (existed && !(st.st_mode & 0222) && (wr || (oflags & O_TRUNC))) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  // The mode matters only when open creates the file, and the host's umask may narrow it further.
  // An existing file keeps the mode it has.
  mode_t mode = (flags & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
  int fd = open(r.host.c_str(), oflags, mode);
  if (fd < 0) {
    SetLastError(ErrnoToWin32(errno, r.parentMissing));
    return INVALID_HANDLE_VALUE;
  }
  auto f = std::make_shared<FileObj>();
  f->fd = fd;
  f->host = r.host;
  f->canRead = rd;
  f->canWrite = wr;
  f->deleteOnClose = (flags & FILE_FLAG_DELETE_ON_CLOSE) != 0;
  HANDLE h = AddFile(std::move(f));
  if (!h) {
    SetLastError(ERROR_TOO_MANY_OPEN_FILES);
    return INVALID_HANDLE_VALUE;
  }
  // Success also reports whether the file was already there: CREATE_ALWAYS and OPEN_ALWAYS leave
  // ERROR_ALREADY_EXISTS behind a valid handle. Callers must therefore judge success by the handle
  // and not by the last error.
  bool reopened = existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS);
  SetLastError(reopened ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

// Resolves a name that must exist; sets the error when it does not.
bool ResolveExisting(const std::string& name, Resolved& r) {
  DWORD err = 0;
  if (!Resolve(name, r, &err)) {
    SetLastError(err);
    return false;
  }
  if (!r.exists) {
    // Callers can tell a missing folder from a missing file: the first gives ERROR_PATH_NOT_FOUND,
    // the second ERROR_FILE_NOT_FOUND.
    SetLastError(r.parentMissing ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND);
    return false;
  }
  return true;
}

BOOL DeleteCore(const std::string& name) {
  Resolved r;
  if (!ResolveExisting(name, r)) return FALSE;
  struct stat st = r.st;
  // Reuses the stat from name resolution when there is one. Otherwise lstat looks at the entry
  // itself without following a link, matching unlink, which removes the entry and not what it
  // points to.
  if (!r.statKnown && lstat(r.host.c_str(), &st) != 0) return Fail(ErrnoToWin32(errno, r.parentMissing));
  // Windows refuses to delete folders and read-only files through DeleteFile.
  if (S_ISDIR(st.st_mode) || !(st.st_mode & 0222)) return Fail(ERROR_ACCESS_DENIED);
  if (unlink(r.host.c_str()) != 0) return Fail(ErrnoToWin32(errno, false));
  return TRUE;
}

DWORD AttributesCore(const std::string& name) {
  Resolved r;
  if (!ResolveExisting(name, r)) return INVALID_FILE_ATTRIBUTES;
  struct stat st;
  if (StatResolved(r, &st) != 0) {
    SetLastError(ErrnoToWin32(errno, r.parentMissing));
    return INVALID_FILE_ATTRIBUTES;
  }
  DWORD a = 0;
  if (S_ISDIR(st.st_mode)) a |= FILE_ATTRIBUTE_DIRECTORY;
  // A file counts as read-only when no write bit is set for owner, group or others. OpenCore,
  // DeleteCore, MoveFileExW and CopyFileW use the same test, so a change here has to be made there
  // too.
  if (!(st.st_mode & 0222)) a |= FILE_ATTRIBUTE_READONLY;
  // FILE_ATTRIBUTE_NORMAL is reported only when no other attribute applies, so it is never
  // combined with another bit.
  return a ? a : FILE_ATTRIBUTE_NORMAL;
}

BOOL StatCore(const std::string& name, PlatFileStat* out) {
  if (!out) return Fail(ERROR_INVALID_PARAMETER);
  Resolved r;
  if (!ResolveExisting(name, r)) return FALSE;
  struct stat st;
  if (StatResolved(r, &st) != 0) return Fail(ErrnoToWin32(errno, r.parentMissing));
  out->size = static_cast<uint64_t>(st.st_size);
  // Whole seconds since 1970, not FILETIME units; the fraction is dropped.
  out->mtime = static_cast<int64_t>(st.st_mtim.tv_sec);
  return TRUE;
}

// The last component of a Windows name as the caller spelled it.
std::string LastComponent(const std::string& name) {
  // Trailing separators are skipped first, then the name starts after the last separator or colon.
  // "C:\Dir\File.txt\" gives "File.txt", and "C:File.txt" gives the same.
  size_t end = name.size();
  while (end > 0 && (name[end - 1] == '\\' || name[end - 1] == '/')) --end;
  size_t start = name.find_last_of("\\/:", end ? end - 1 : 0);
  start = start == std::string::npos ? 0 : start + 1;
  return name.substr(start, end - start);
}

// Repeats write until all `n` bytes are out, since one call may accept only part. On failure
// `done` holds the bytes already written and errno is left for the caller.
bool WriteAll(int fd, const char* p, size_t n, size_t* done) {
  *done = 0;
  while (*done < n) {
    ssize_t w = write(fd, p + *done, n - *done);
    if (w < 0) {
      // A signal interrupted the call before anything was written, so the same range is tried
      // again.
      if (errno == EINTR) continue;
      return false;
    }
    *done += static_cast<size_t>(w);
  }
  return true;
}

// Maps a root to 0 to 25, or -1 when it names no drive. A null or empty root and one starting with
// a separator mean C:. "d:\" gives 3, while "cd" gives -1 because the second character is not a
// colon.
int DriveIndex(const char* root) {
  if (!root || !*root || root[0] == '\\' || root[0] == '/') return kDriveC;
  char c = root[0];
  if (root[1] != ':') return -1;
  if (c >= 'a' && c <= 'z') return c - 'a';
  if (c >= 'A' && c <= 'Z') return c - 'A';
  return -1;
}

UINT DriveType(int idx) {
  // The index check comes before the table access because DriveIndex may return -1.
  if (idx < 0) return DRIVE_NO_ROOT_DIR;
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_drives[idx].set) return g_drives[idx].type;
  return idx == kDriveC ? DRIVE_FIXED : DRIVE_NO_ROOT_DIR;
}

// Has no range check of its own, so callers must rule out a negative index first.
bool DriveReady(int idx) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_drives[idx].set) return g_drives[idx].ready;
  return idx == kDriveC;
}

// C: is the root folder itself, and the other drives are subfolders of it: index 3 gives "drive-d"
// under the root.
std::string DriveFolder(int idx) {
  std::string root = plat::RootFolder();
  if (idx == kDriveC) return root;
  return root + "/drive-" + static_cast<char>('a' + idx);
}

}  // namespace

namespace plat::fileint {

// Returns to the state at start: C: fixed and ready, the other letters without a root, and neither
// byte limit in force. The handle table is left alone.
void ResetDriveSettings() {
  std::lock_guard<std::mutex> lock(g_mutex);
  for (auto& d : g_drives) d = DriveSetting{};
  g_diskLeft = -1;
  g_readLeft = -1;
}

// Reads like the host's read, but stops at the simulated fault. With 10 bytes left, a request for
// 16 returns at most 10; once the count reaches 0, a further non-empty request fails with EIO.
ssize_t ReadHost(int fd, void* buf, size_t n) {
  size_t allowed = n;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_readLeft >= 0 && static_cast<uint64_t>(g_readLeft) < n) allowed = static_cast<size_t>(g_readLeft);
  }
  // A request for zero bytes is not a fault, hence the test on `n`. Returning 0 for the fault
  // instead would look like end of file to ReadFile.
  if (allowed == 0 && n > 0) {
    errno = EIO;
    return -1;
  }
  ssize_t got = ::read(fd, buf, allowed);
  // Only bytes really delivered are charged, so end of file and errors leave the limit as it was.
  // The lock is not held during the read itself, which may block.
  if (got > 0) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_readLeft >= 0) g_readLeft -= got;
  }
  return got;
}

}  // namespace plat::fileint

namespace plat::internal {

// Settings belong to the previous root; open handles stay valid for their holders.
void ResetFiles() { plat::fileint::ResetDriveSettings(); }

}  // namespace plat::internal

// The unnamed parameters, namely share mode, security attributes and template handle, are ignored,
// so an open here never locks out another.
HANDLE CreateFileW(LPCWSTR name, DWORD access, DWORD, LPSECURITY_ATTRIBUTES, DWORD disposition, DWORD flags,
                   HANDLE) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  return OpenCore(FromWide(name), access, disposition, flags);
}

HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD, LPSECURITY_ATTRIBUTES, DWORD disposition, DWORD flags,
                   HANDLE) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  return OpenCore(FromAnsi(name), access, disposition, flags);
}

// Loops until the request is filled or the file ends, because the host may return less than asked.
// The final parameter is ignored: every read is synchronous and starts at the current file
// position.
BOOL ReadFile(HANDLE h, LPVOID buf, DWORD toRead, LPDWORD read, LPVOID) {
  if (read) *read = 0;
  auto f = FindFile(h);
  if (!f) return Fail(ERROR_INVALID_HANDLE);
  if (!f->canRead) return Fail(ERROR_ACCESS_DENIED);
  if (toRead && !buf) return Fail(ERROR_INVALID_PARAMETER);
  DWORD done = 0;
  char* p = static_cast<char*>(buf);
  while (done < toRead) {
    ssize_t n = plat::fileint::ReadHost(f->fd, p + done, toRead - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      // The bytes that arrived before the error are still reported. With a fault set after 10
      // bytes, a 16-byte read of a longer file returns FALSE with 10 in `read` and
      // ERROR_READ_FAULT.
      if (read) *read = done;
      return Fail(errno == EIO ? ERROR_READ_FAULT : ErrnoToWin32(errno, false));
    }
    if (n == 0) break;  // end of file: success with what was read
    done += static_cast<DWORD>(n);
  }
  if (read) *read = done;
  return TRUE;
}

BOOL WriteFile(HANDLE h, LPCVOID buf, DWORD toWrite, LPDWORD written, LPVOID) {
  if (written) *written = 0;
  auto f = FindFile(h);
  if (!f) return Fail(ERROR_INVALID_HANDLE);
  if (!f->canWrite) return Fail(ERROR_ACCESS_DENIED);
  if (toWrite && !buf) return Fail(ERROR_INVALID_PARAMETER);
  // Space is claimed before writing so that concurrent writers cannot both use the same remaining
  // bytes. The charge is for bytes written, so overwriting existing data counts as well.
  size_t fits = ReserveSpace(toWrite);
  size_t done = 0;
  bool ok = WriteAll(f->fd, static_cast<const char*>(buf), fits, &done);
  // Saved at once because the calls that follow may change errno. The value is used only when
  // WriteAll failed.
  int e = errno;
  if (done < fits) ReturnSpace(fits - done);
  if (written) *written = static_cast<DWORD>(done);
  if (!ok) return Fail(ErrnoToWin32(e, false));
  // A full disk still writes what fits: with 100 bytes left, a 150-byte write stores 100, reports
  // 100 in `written` and returns FALSE.
  if (fits < toWrite) return Fail(ERROR_DISK_FULL);
  return TRUE;
}

BOOL FlushFileBuffers(HANDLE h) {
  auto f = FindFile(h);
  if (!f) return Fail(ERROR_INVALID_HANDLE);
  if (!f->canWrite) return Fail(ERROR_ACCESS_DENIED);
  // The host answers EINVAL for a descriptor that does not support syncing; that is treated as
  // nothing to flush.
  if (fsync(f->fd) != 0 && errno != EINVAL) return Fail(ErrnoToWin32(errno, false));
  return TRUE;
}

// Works out the absolute target first and moves only once it is known to be valid, so a refused
// request leaves the position where it was.
DWORD SetFilePointer(HANDLE h, LONG distance, PLONG distanceHigh, DWORD method) {
  auto f = FindFile(h);
  if (!f) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_SET_FILE_POINTER;
  }
  // With a high part, the two halves form one signed 64-bit offset and the low half is taken as
  // unsigned: high 0 and distance -16 mean 4294967280, high -1 and distance -16 mean -16. Without
  // it, the distance alone is sign-extended.
  int64_t off = distanceHigh ? static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*distanceHigh)) << 32) |
                                                    static_cast<uint32_t>(distance))
                             : static_cast<int64_t>(distance);
  int64_t base = 0;
  if (method == FILE_CURRENT) {
    base = lseek(f->fd, 0, SEEK_CUR);
  } else if (method == FILE_END) {
    struct stat st;
    base = fstat(f->fd, &st) == 0 ? st.st_size : -1;
  } else if (method != FILE_BEGIN) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  if (base < 0) {
    SetLastError(ErrnoToWin32(errno, false));
    return INVALID_SET_FILE_POINTER;
  }
  // The overflow test must come first, because the sum is evaluated only when it fits. `base` is
  // not negative here, so a negative offset cannot overflow.
  if ((off > 0 && base > INT64_MAX - off) || base + off < 0) {
    SetLastError(ERROR_NEGATIVE_SEEK);
    return INVALID_SET_FILE_POINTER;
  }
  int64_t pos = base + off;
  // Without a high part the caller could not be told a position beyond 32 bits, so the move is
  // refused.
  if (!distanceHigh && pos > 0xFFFFFFFFLL) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  if (lseek(f->fd, pos, SEEK_SET) < 0) {
    SetLastError(ErrnoToWin32(errno, false));
    return INVALID_SET_FILE_POINTER;
  }
  if (distanceHigh) *distanceHigh = static_cast<LONG>(static_cast<uint64_t>(pos) >> 32);
  DWORD low = static_cast<DWORD>(pos);
  // A position such as 0x1FFFFFFFF has a low half equal to the error value. Clearing the last
  // error is what lets callers, _llseek among them, tell it from a failure.
  if (low == INVALID_SET_FILE_POINTER) SetLastError(ERROR_SUCCESS);
  return low;
}

BOOL SetEndOfFile(HANDLE h) {
  auto f = FindFile(h);
  if (!f) return Fail(ERROR_INVALID_HANDLE);
  if (!f->canWrite) return Fail(ERROR_ACCESS_DENIED);
  // The current position becomes the file's length: data beyond it is cut off, and a shorter file
  // grows with zero bytes.
  off_t pos = lseek(f->fd, 0, SEEK_CUR);
  if (pos < 0 || ftruncate(f->fd, pos) != 0) return Fail(ErrnoToWin32(errno, false));
  return TRUE;
}

DWORD GetFileSize(HANDLE h, LPDWORD high) {
  auto f = FindFile(h);
  if (!f) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_FILE_SIZE;
  }
  struct stat st;
  if (fstat(f->fd, &st) != 0) {
    SetLastError(ErrnoToWin32(errno, false));
    return INVALID_FILE_SIZE;
  }
  uint64_t size = static_cast<uint64_t>(st.st_size);
  if (high) *high = static_cast<DWORD>(size >> 32);
  // The low half can equal INVALID_FILE_SIZE for a real size, for example 0xFFFFFFFF bytes; the
  // cleared last error marks that as success.
  if (static_cast<DWORD>(size) == INVALID_FILE_SIZE) SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(size);
}

BOOL GetFileTime(HANDLE h, LPFILETIME created, LPFILETIME accessed, LPFILETIME written) {
  auto f = FindFile(h);
  if (!f) return Fail(ERROR_INVALID_HANDLE);
  struct stat st;
  if (fstat(f->fd, &st) != 0) return Fail(ErrnoToWin32(errno, false));
  // The host keeps no creation time everywhere; the last change stands in for it.
  if (created) *created = ToFileTime(Earlier(st.st_mtim, st.st_ctim));
  if (accessed) *accessed = ToFileTime(st.st_atim);
  if (written) *written = ToFileTime(st.st_mtim);
  return TRUE;
}

BOOL SetFileTime(HANDLE h, const FILETIME* /*created*/, const FILETIME* accessed, const FILETIME* written) {
  auto f = FindFile(h);
  if (!f) return Fail(ERROR_INVALID_HANDLE);
  if (!f->canWrite) return Fail(ERROR_ACCESS_DENIED);
  // The host keeps no creation time of its own to set; a time not given stays.
  timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_OMIT}};
  // futimens expects the access time in slot 0 and the modification time in slot 1.
  if (accessed) times[0] = FromFileTime(*accessed);
  if (written) times[1] = FromFileTime(*written);
  if (futimens(f->fd, times) != 0) return Fail(ErrnoToWin32(errno, false));
  return TRUE;
}

BOOL CloseHandle(HANDLE h) {
  // Declared outside the locked block so that the object's destructor, with its close and possible
  // unlink, runs after g_mutex is released.
  std::shared_ptr<FileObj> f;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_files.find(h);
    if (it == g_files.end()) return Fail(ERROR_INVALID_HANDLE);
    f = std::move(it->second);
    g_files.erase(it);
  }
  return TRUE;  // the descriptor closes when the last user lets go of it
}

BOOL DeleteFileW(LPCWSTR name) {
  if (!name) return Fail(ERROR_INVALID_PARAMETER);
  return DeleteCore(FromWide(name));
}

BOOL DeleteFileA(LPCSTR name) {
  if (!name) return Fail(ERROR_INVALID_PARAMETER);
  return DeleteCore(FromAnsi(name));
}

BOOL MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags) {
  if (!from || !to) return Fail(ERROR_INVALID_PARAMETER);
  Resolved src, dst;
  if (!ResolveExisting(FromWide(from), src)) return FALSE;
  std::string toName = FromWide(to);
  DWORD err = 0;
  if (!Resolve(toName, dst, &err)) return Fail(err);
  if (dst.parentMissing) return Fail(ERROR_PATH_NOT_FOUND);
  std::string target = dst.host;
  if (dst.exists) {
    struct stat a, b;
    const bool bKnown = StatResolved(dst, &b) == 0;
    // Device and inode together identify a file, so this finds two names for one file. `bKnown` is
    // tested first because `b` is unset when the stat failed.
    bool same = bKnown && StatResolved(src, &a) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    if (same) {
      // Only the spelling changes.
      target = DirName(dst.host) + "/" + LastComponent(toName);
      if (target == src.host) return TRUE;
    } else if (!(flags & MOVEFILE_REPLACE_EXISTING)) {
      return Fail(ERROR_ALREADY_EXISTS);
    } else if (bKnown && (S_ISDIR(b.st_mode) || !(b.st_mode & 0222))) {
      return Fail(ERROR_ACCESS_DENIED);
    }
  }
  const bool writeThrough = (flags & MOVEFILE_WRITE_THROUGH) != 0;
  if (writeThrough) {
    // The source is synced before the new name can appear; the matching call after the rename
    // completes the write-through request.
    if (int e = plat::fileint::SyncBeforeRename(src.host, -1)) return Fail(ErrnoToWin32(e, false));
  }
  // Without the replace flag the kernel itself refuses an existing target, which covers a file
  // created after the check above.
  int rc = (flags & MOVEFILE_REPLACE_EXISTING) ? rename(src.host.c_str(), target.c_str())
                                               : renameat2(AT_FDCWD, src.host.c_str(), AT_FDCWD, target.c_str(),
                                                           RENAME_NOREPLACE);
  if (rc != 0 && errno == EINVAL && !(flags & MOVEFILE_REPLACE_EXISTING)) {
    struct stat st;  // a file system without no-replace renames
    if (lstat(target.c_str(), &st) == 0) return Fail(ERROR_ALREADY_EXISTS);
    rc = rename(src.host.c_str(), target.c_str());
  }
  if (rc != 0) return Fail(errno == EEXIST ? ERROR_ALREADY_EXISTS : ErrnoToWin32(errno, false));
  if (writeThrough) {
    // By this point the rename has happened, so an error here concerns the sync and not the move.
    if (int e = plat::fileint::SyncAfterRename(target)) return Fail(ErrnoToWin32(e, false));
  }
  return TRUE;
}

BOOL CopyFileW(LPCWSTR from, LPCWSTR to, BOOL failIfExists) {
  if (!from || !to) return Fail(ERROR_INVALID_PARAMETER);
  Resolved src, dst;
  if (!ResolveExisting(FromWide(from), src)) return FALSE;
  DWORD err = 0;
  if (!Resolve(FromWide(to), dst, &err)) return Fail(err);
  if (dst.parentMissing) return Fail(ERROR_PATH_NOT_FOUND);
  int in = open(src.host.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return Fail(ErrnoToWin32(errno, false));
  struct stat sst;
  // Opening a folder for reading succeeds on the host, so folders are rejected here.
  if (fstat(in, &sst) != 0 || S_ISDIR(sst.st_mode)) {
    close(in);
    return Fail(ERROR_ACCESS_DENIED);
  }
  if (dst.exists) {
    struct stat dstst;
    if (StatResolved(dst, &dstst) != 0) {
      close(in);
      return Fail(ErrnoToWin32(errno, false));
    }
    bool same = dstst.st_dev == sst.st_dev && dstst.st_ino == sst.st_ino;
    if (failIfExists) {
      close(in);
      return Fail(ERROR_FILE_EXISTS);
    }
    if (same || S_ISDIR(dstst.st_mode) || !(dstst.st_mode & 0222)) {
      close(in);
      return Fail(ERROR_ACCESS_DENIED);
    }
  }
  // Copy beside the target, then rename: a reader never sees half a file.
  std::string tmp;
  int out = -1;
  // O_EXCL guarantees that the temporary file is new. A name already taken moves on to the next
  // counter value, up to 100 tries; any other error ends the loop at once.
  for (int i = 0; i < 100 && out < 0; ++i) {
    tmp = dst.host + ".~cp" + std::to_string(getpid()) + "-" + std::to_string(++g_tempCounter);
    // Only the owner can open the file while it is being filled. The source's mode is applied
    // after the last byte is written.
    out = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0 && errno != EEXIST) break;
  }
  if (out < 0) {
    int e = errno;
    close(in);
    return Fail(ErrnoToWin32(e, false));
  }
  char buf[65536];
  bool ok = true;
  int e = 0;
  for (;;) {
    ssize_t n = read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n < 0) ok = false, e = errno;
      break;
    }
    size_t done = 0;
    if (!WriteAll(out, buf, static_cast<size_t>(n), &done)) {
      ok = false;
      e = errno;
      break;
    }
  }
  close(in);
  if (ok) {
    // Mode and times are set before the rename, so the target name appears with them in place. The
    // times come after the writes, which would otherwise change the modification time again.
    fchmod(out, sst.st_mode & 07777);
    timespec times[2] = {sst.st_atim, sst.st_mtim};  // CopyFile keeps the modification time
    futimens(out, times);
  }
  // Some file systems report a write error only at close, so its result decides whether the rename
  // goes ahead. An earlier error in `e` is kept.
  if (close(out) != 0 && ok) ok = false, e = errno;
  if (ok && rename(tmp.c_str(), dst.host.c_str()) != 0) ok = false, e = errno;
  // The target has not been replaced on this path; only the temporary file has to be removed.
  if (!ok) {
    unlink(tmp.c_str());
    return Fail(ErrnoToWin32(e, false));
  }
  return TRUE;
}

BOOL CreateDirectoryW(LPCWSTR name, LPSECURITY_ATTRIBUTES) {
  if (!name) return Fail(ERROR_INVALID_PARAMETER);
  Resolved r;
  DWORD err = 0;
  if (!Resolve(FromWide(name), r, &err)) return Fail(err);
  // An existing name is reported as ERROR_ALREADY_EXISTS, whether it is a folder or a file.
  if (r.exists) return Fail(ERROR_ALREADY_EXISTS);
  if (r.parentMissing) return Fail(ERROR_PATH_NOT_FOUND);
  if (mkdir(r.host.c_str(), 0777) != 0) return Fail(errno == EEXIST ? ERROR_ALREADY_EXISTS : ErrnoToWin32(errno, true));
  return TRUE;
}

DWORD GetFileAttributesW(LPCWSTR name) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_FILE_ATTRIBUTES;
  }
  return AttributesCore(FromWide(name));
}

DWORD GetFileAttributesA(LPCSTR name) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_FILE_ATTRIBUTES;
  }
  return AttributesCore(FromAnsi(name));
}

UINT GetTempFileNameW(LPCWSTR path, LPCWSTR prefix, UINT unique, LPWSTR out) {
  if (!path || !out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string base = path;
  if (!base.empty() && base.back() != u'\\' && base.back() != u'/') base += u'\\';
  // At most three characters of the prefix are used, and a null prefix adds none.
  for (int i = 0; i < 3 && prefix && prefix[i]; ++i) base += prefix[i];

  // Only the low 16 bits enter the name, as four hex digits. For the folder "C:\T", prefix "abcd"
  // and 0x1A the result is "C:\T\abc001A.TMP".
  auto nameFor = [&](UINT n) {
    char hex[8];
    snprintf(hex, sizeof hex, "%04X", n & 0xFFFFu);
    std::u16string s = base;
    for (const char* c = hex; *c; ++c) s += static_cast<char16_t>(*c);
    s += u".TMP";
    return s;
  };
  auto deliver = [&](const std::u16string& s) {
    // Equality is refused too, because the terminating zero needs the last place in a MAX_PATH
    // buffer.
    if (s.size() >= MAX_PATH) return false;
    std::copy(s.begin(), s.end(), out);
    out[s.size()] = 0;
    return true;
  };

  if (unique != 0) {
    // The caller's number: the name only, no file is created.
    if (!deliver(nameFor(unique))) {
      SetLastError(ERROR_FILENAME_EXCED_RANGE);
      return 0;
    }
    return unique;
  }
  unsigned start;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    // Process id, clock and counter spread the starting points, so that concurrent callers rarely
    // probe the same names. Uniqueness itself comes from CREATE_NEW below.
    start = static_cast<unsigned>(getpid()) * 7919u + static_cast<unsigned>(time(nullptr)) + ++g_tempCounter * 131u;
  }
  for (unsigned i = 0; i < 0x10000u; ++i) {
    UINT n = (start + i) & 0xFFFFu;
    // Zero is this function's failure value, so it cannot serve as a number.
    if (n == 0) continue;
    std::u16string s = nameFor(n);
    if (s.size() >= MAX_PATH) {
      SetLastError(ERROR_FILENAME_EXCED_RANGE);
      return 0;
    }
    // Creating the file is what claims the name; checking first and creating later would let
    // another caller take it in between. The empty file stays behind for the caller.
    HANDLE h = OpenCore(plat::WideToUtf8(s), GENERIC_WRITE, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
    if (h != INVALID_HANDLE_VALUE) {
      CloseHandle(h);
      deliver(s);
      SetLastError(ERROR_SUCCESS);
      return n;
    }
    DWORD e = GetLastError();
    // Only a name collision is worth another number. Anything else, such as a missing folder, ends
    // the search with OpenCore's last error left for the caller.
    if (e != ERROR_FILE_EXISTS && e != ERROR_ALREADY_EXISTS) return 0;
  }
  SetLastError(ERROR_FILE_EXISTS);
  return 0;
}

UINT GetDriveTypeA(LPCSTR root) { return DriveType(DriveIndex(root)); }

UINT GetDriveTypeW(LPCWSTR root) {
  char narrow[4] = {};
  // Three characters are enough for DriveIndex. Those outside ASCII become '?', which is not a
  // letter and so cannot be mistaken for a drive.
  for (int i = 0; i < 3 && root && root[i]; ++i) narrow[i] = root[i] < 0x80 ? static_cast<char>(root[i]) : '?';
  return DriveType(DriveIndex(root ? narrow : nullptr));
}

BOOL GetDiskFreeSpaceA(LPCSTR root, LPDWORD sectorsPerCluster, LPDWORD bytesPerSector, LPDWORD freeClusters,
                       LPDWORD totalClusters) {
  int idx = DriveIndex(root);
  UINT type = DriveType(idx);
  // This also catches an index of -1, for which DriveType answers DRIVE_NO_ROOT_DIR, before
  // DriveReady uses it as an array index.
  if (type == DRIVE_UNKNOWN || type == DRIVE_NO_ROOT_DIR) return Fail(ERROR_PATH_NOT_FOUND);
  if (!DriveReady(idx)) return Fail(ERROR_NOT_READY);
  std::string folder = DriveFolder(idx);
  struct statvfs vfs;
  // If the drive's own folder cannot be queried, the figures of the root folder are used.
  if (statvfs(folder.c_str(), &vfs) != 0 && statvfs(plat::RootFolder().c_str(), &vfs) != 0)
    return Fail(ErrnoToWin32(errno, false));
  uint64_t avail = uint64_t(vfs.f_bavail) * vfs.f_frsize;
  uint64_t total = uint64_t(vfs.f_blocks) * vfs.f_frsize;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    // The simulated limit can only lower the free space, never raise it above what the host has.
    // The total stays the host's.
    if (g_diskLeft >= 0 && static_cast<uint64_t>(g_diskLeft) < avail) avail = static_cast<uint64_t>(g_diskLeft);
  }
  // Rounds down to whole 4096-byte clusters and caps at the largest DWORD: 10000 bytes give 2
  // clusters.
  auto clusters = [](uint64_t bytes) {
    uint64_t c = bytes / kClusterBytes;
    return static_cast<DWORD>(c > 0xFFFFFFFFu ? 0xFFFFFFFFu : c);
  };
  if (sectorsPerCluster) *sectorsPerCluster = kSectorsPerCluster;
  if (bytesPerSector) *bytesPerSector = kBytesPerSector;
  if (freeClusters) *freeClusters = clusters(avail);
  if (totalClusters) *totalClusters = clusters(total);
  return TRUE;
}

void PlatSetDriveType(char letter, UINT type, BOOL ready) {
  char two[3] = {letter, ':', 0};
  int idx = DriveIndex(two);
  if (idx < 0) return;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_drives[idx] = DriveSetting{true, type, ready != FALSE};
  }
  // A drive that exists gets its folder, so that paths on it can be created.
  if (idx != kDriveC && type >= DRIVE_REMOVABLE) mkdir(DriveFolder(idx).c_str(), 0777);
}

namespace {
std::atomic<bool> g_durable{true};
}

void PlatSetDurableWrites(BOOL durable) { g_durable = durable != FALSE; }
BOOL PlatDurableWrites() { return g_durable ? TRUE : FALSE; }

void PlatSetDiskSpace(LONGLONG bytes) {
  std::lock_guard<std::mutex> lock(g_mutex);
  // Any negative value means no limit and is stored as -1; zero makes the disk full at once.
  g_diskLeft = bytes < 0 ? -1 : bytes;
}

void PlatSetReadFault(LONGLONG bytes) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_readLeft = bytes < 0 ? -1 : bytes;
}

BOOL PlatStatW(LPCWSTR name, PlatFileStat* st) {
  if (!name) return Fail(ERROR_INVALID_PARAMETER);
  return StatCore(FromWide(name), st);
}

BOOL PlatStatA(LPCSTR name, PlatFileStat* st) {
  if (!name) return Fail(ERROR_INVALID_PARAMETER);
  return StatCore(FromAnsi(name), st);
}

// ---- HFILE calls: the same handles as CreateFile, as signed 32-bit values.

namespace {

constexpr UINT kOfAccessMask = 0x3;
constexpr UINT kOfShareMask = 0x70;

// Translates the low two bits of an open mode. The fourth combination, 3, names no access and is
// refused.
bool OfAccess(UINT mode, DWORD* access) {
  switch (mode & kOfAccessMask) {
    case OF_READ: *access = GENERIC_READ; return true;
    case OF_WRITE: *access = GENERIC_WRITE; return true;
    case OF_READWRITE: *access = GENERIC_READ | GENERIC_WRITE; return true;
    default: return false;
  }
}

HFILE ToHfile(HANDLE h) { return h == INVALID_HANDLE_VALUE ? HFILE_ERROR : static_cast<HFILE>(h); }

}  // namespace

HFILE OpenFile(LPCSTR name, LPOFSTRUCT of, UINT style) {
  if (of) {
    *of = OFSTRUCT{};
    of->cBytes = sizeof(OFSTRUCT);
    of->fFixedDisk = 1;
  }
  // Keeps the last error and the structure's nErrCode in step, so every failure after this point
  // goes through it.
  auto fail = [&](DWORD err) {
    SetLastError(err);
    if (of) of->nErrCode = static_cast<WORD>(err);
    return HFILE_ERROR;
  };
  DWORD access = 0;
  if (!name) return fail(ERROR_INVALID_PARAMETER);
  // Any style bit outside these masks is refused rather than ignored. The share bits are accepted
  // but have no effect.
  if ((style & ~(kOfAccessMask | kOfShareMask | OF_CREATE | OF_EXIST)) || !OfAccess(style, &access))
    return fail(ERROR_INVALID_PARAMETER);
  if (of) {
    size_t n = 0;
    // Copies at most OFS_MAXPATHNAME - 1 characters, leaving room for the zero. A longer name is
    // cut in the structure only; the open below uses the full one.
    while (name[n] && n + 1 < OFS_MAXPATHNAME) {
      of->szPathName[n] = name[n];
      ++n;
    }
    of->szPathName[n] = 0;
  }
  HANDLE h = OpenCore(FromAnsi(name), access, (style & OF_CREATE) ? CREATE_ALWAYS : OPEN_EXISTING, 0);
  if (h == INVALID_HANDLE_VALUE) return fail(GetLastError());
  // OpenCore leaves ERROR_ALREADY_EXISTS after recreating an existing file, so the last error is
  // cleared here.
  SetLastError(ERROR_SUCCESS);
  // The value returned is then a handle already closed: it shows success and must not be used for
  // reading or writing.
  if (style & OF_EXIST) CloseHandle(h);  // the caller only asked whether it opens
  return ToHfile(h);
}

HFILE _lopen(LPCSTR name, int mode) {
  DWORD access = 0;
  if (!name || !OfAccess(static_cast<UINT>(mode), &access)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return HFILE_ERROR;
  }
  return ToHfile(OpenCore(FromAnsi(name), access, OPEN_EXISTING, 0));
}

HFILE _lcreat(LPCSTR name, int attributes) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return HFILE_ERROR;
  }
  // The handle is read-write whatever the attributes say; they apply to later opens.
  DWORD flags = (attributes & 1) ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL;
  return ToHfile(OpenCore(FromAnsi(name), GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS, flags));
}

// Returns 0 at end of file and HFILE_ERROR as an unsigned value on failure. Bytes read before a
// fault are not reported, unlike with ReadFile.
UINT _lread(HFILE f, LPVOID buf, UINT count) {
  DWORD n = 0;
  if (!ReadFile(static_cast<HANDLE>(f), buf, count, &n, nullptr)) return static_cast<UINT>(HFILE_ERROR);
  return n;
}

UINT _lwrite(HFILE f, LPCSTR buf, UINT count) {
  DWORD n = 0;
  // A write cut short by a full disk is a failure here too, although the part that fitted is in
  // the file.
  if (!WriteFile(static_cast<HANDLE>(f), buf, count, &n, nullptr)) return static_cast<UINT>(HFILE_ERROR);
  return n;
}

LONG _llseek(HFILE f, LONG offset, int origin) {
  // The origin values 0, 1 and 2 match FILE_BEGIN, FILE_CURRENT and FILE_END, so they pass
  // straight through; others are refused by SetFilePointer.
  DWORD pos = SetFilePointer(static_cast<HANDLE>(f), offset, nullptr, static_cast<DWORD>(origin));
  if (pos == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS) return HFILE_ERROR;
  return static_cast<LONG>(pos);
}

HFILE _lclose(HFILE f) { return CloseHandle(static_cast<HANDLE>(f)) ? 0 : HFILE_ERROR; }
