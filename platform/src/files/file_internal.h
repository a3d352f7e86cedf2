// Shared between the file modules: mapping Windows paths onto the root folder and
// translating host errors into Win32 errors.
#pragma once
#include <plat/win32.h>

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <string_view>

namespace plat::fileint {

// The result of mapping a path. `host` is the host path (existing spelling where a
// component exists, the given spelling for new ones). `parentMissing` is set when a
// folder before the last component does not exist, which turns "not found" into
// ERROR_PATH_NOT_FOUND.
struct Resolved {
  std::string host;
  bool parentMissing = false;
  bool exists = false;  // the whole path names something that exists
  // The lstat the lookup took of the last component, when it took one (so that the
  // callers need not ask the host again).
  bool statKnown = false;
  struct stat st {};
};

// Maps a UTF-8 Windows or host path. FALSE (with the Win32 error in *err) for an empty
// path or a drive letter that is not a letter.
bool Resolve(std::string_view path, Resolved& out, DWORD* err);

// The stat of a resolved path (symbolic links followed): the lookup's own when it had
// one of something that is no link, else a fresh one. 0, or -1 with errno.
int StatResolved(const Resolved& r, struct stat* st);

// Names handed to the A and W functions, as UTF-8.
std::string FromAnsi(LPCSTR s);
std::string FromWide(LPCWSTR s);

// A Win32 error for a failed host call.
DWORD ErrnoToWin32(int e, bool parentMissing);

// The folder part of a host path ("." for a bare name).
std::string DirName(const std::string& host);

// Files replaced whole (replace.cpp). CreateTemporary removes the target's temporaries
// left by processes that are gone, then creates a new one beside the target, open for
// writing (-1 and errno on failure). RenameIntoPlace puts it over the target, durably
// when durable writes are on; tmpFd, when not -1, is the temporary's open descriptor,
// which it closes. The Sync halves serve renames done elsewhere (MoveFileExW). Each
// returns 0 or an errno.
int CreateTemporary(const std::string& targetHost, std::string* tmpHost);
int RenameIntoPlace(const std::string& tmpHost, const std::string& targetHost, int tmpFd);
int SyncBeforeRename(const std::string& host, int fd);
int SyncAfterRename(const std::string& targetHost);

// A read from a host descriptor, failing with EIO once the simulated read fault is
// reached (PlatSetReadFault).
ssize_t ReadHost(int fd, void* buf, size_t n);

// Forgets the drive-type and disk-space settings (called when the root changes).
void ResetDriveSettings();

}  // namespace plat::fileint
