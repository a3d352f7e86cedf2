// Replacing a file whole: the new version is written to a temporary file beside it and
// renamed over it, so a reader sees the old file or the new one and never half of one.
// With durable writes on, the temporary's data reach the disk before the rename and the
// folder's new entry after it, so a crash leaves one of the two versions, not an empty
// file. Temporaries are named after the target and the writing process (".~PID-N"); a
// crash leaves one behind, and the next writer of that target removes the ones whose
// process is gone.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "files/file_internal.h"

namespace {

std::atomic<unsigned> g_counter{0};
std::atomic<ULONG> g_syncs{0};

// "PID-N" after the target's name and ".~": the pid, or 0 when the rest is not that.
pid_t TemporaryPid(const char* rest) {
  long long pid = 0;
  const char* p = rest;
  for (; *p >= '0' && *p <= '9'; ++p) {
    pid = pid * 10 + (*p - '0');
    if (pid > INT_MAX) return 0;
  }
  if (p == rest || *p != '-' || !p[1]) return 0;
  for (++p; *p; ++p) {
    if (*p < '0' || *p > '9') return 0;
  }
  return static_cast<pid_t>(pid);
}

bool ProcessGone(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

int SyncFd(int fd) {
  ++g_syncs;
  // A file system that cannot sync (EINVAL) has nothing more to give.
  return fsync(fd) != 0 && errno != EINVAL ? errno : 0;
}

}  // namespace

namespace plat::fileint {

std::string DirName(const std::string& host) {
  size_t slash = host.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : host.substr(0, slash);
}

namespace {

void RemoveStaleTemporaries(const std::string& targetHost) {
  const std::string dir = DirName(targetHost);
  const std::string base = targetHost.substr(targetHost.rfind('/') + 1);
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  const pid_t self = getpid();
  while (dirent* e = readdir(d)) {
    const char* name = e->d_name;
    // The target's own spelling may differ in case from the one the writer used.
    if (strncasecmp(name, base.c_str(), base.size()) != 0 || strncmp(name + base.size(), ".~", 2) != 0) continue;
    pid_t pid = TemporaryPid(name + base.size() + 2);
    if (pid > 0 && pid != self && ProcessGone(pid)) unlink((dir + "/" + name).c_str());
  }
  closedir(d);
}

}  // namespace

int CreateTemporary(const std::string& targetHost, std::string* tmpHost) {
  RemoveStaleTemporaries(targetHost);
  const std::string stem = targetHost + ".~" + std::to_string(getpid()) + "-";
  for (int i = 0; i < 100; ++i) {
    *tmpHost = stem + std::to_string(++g_counter);
    int fd = open(tmpHost->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

int SyncBeforeRename(const std::string& host, int fd) {
  if (!PlatDurableWrites()) return 0;
  if (fd >= 0) return SyncFd(fd);
  int own = open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (own < 0) return errno;
  int err = SyncFd(own);
  close(own);
  return err;
}

int SyncAfterRename(const std::string& targetHost) {
  if (!PlatDurableWrites()) return 0;
  int dir = open(DirName(targetHost).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return errno;
  int err = SyncFd(dir);
  close(dir);
  return err;
}

int RenameIntoPlace(const std::string& tmpHost, const std::string& targetHost, int tmpFd) {
  int err = SyncBeforeRename(tmpHost, tmpFd);
  if (tmpFd >= 0 && close(tmpFd) != 0 && !err) err = errno;  // a late write error shows here
  if (err) return err;
  if (rename(tmpHost.c_str(), targetHost.c_str()) != 0) return errno;
  return SyncAfterRename(targetHost);
}

}  // namespace plat::fileint

BOOL PlatCreateReplacementW(LPCWSTR target, LPWSTR temp, DWORD cch) {
  if (!target || !*target || !temp || !cch) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  plat::fileint::Resolved r;
  DWORD err = 0;
  if (!plat::fileint::Resolve(plat::fileint::FromWide(target), r, &err)) {
    SetLastError(err);
    return FALSE;
  }
  if (r.parentMissing) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  std::string tmpHost;
  int fd = plat::fileint::CreateTemporary(r.host, &tmpHost);
  if (fd < 0) {
    SetLastError(plat::fileint::ErrnoToWin32(errno, false));
    return FALSE;
  }
  close(fd);
  // The caller's spelling of the target with the temporary's suffix resolves to it.
  std::u16string name = std::u16string(target) + plat::Utf8ToWide(tmpHost.substr(r.host.size()));
  if (name.size() >= cch) {
    unlink(tmpHost.c_str());
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return FALSE;
  }
  std::copy(name.begin(), name.end(), temp);
  temp[name.size()] = 0;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

ULONG PlatDurableSyncs() { return g_syncs.load(); }
