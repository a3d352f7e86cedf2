// The description compilation of the quadrell commands and the texts of their failures.
#include "report.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Prints one error of the description; the context counts them.
void PrintError(const char* message, int code, LPCWSTR file, DWORD line, const char*, int, void* context) {
  // Must come first, since the string work below may change errno.
  const int why = errno;  // the reader's reason for an error 4
  ++*static_cast<int*>(context);
  std::string text = message ? message : "";
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  // Only a failure to open has a system reason worth adding; for other errors errno may be left
  // over from something unrelated.
  if (code == PDD_ERR_OPEN && why) {
    // The reader refuses any file that is not a regular one with EINVAL.
    text += " (" + (why == EINVAL ? std::string("not a regular file") : SystemReason(why)) + ")";
  }
  const std::string name = file ? plat::WideToUtf8(file) : std::string("?");
  fprintf(stderr, "%s:%u: %s [error %d]\n", name.c_str(), static_cast<unsigned>(line), text.c_str(), code);
}

// Gives "/etc" for "/etc/a", "/" for "/a" and "." for a name without a slash, so the result can
// always be passed to access.
std::string Folder(const std::string& host) {
  const size_t slash = host.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : host.substr(0, slash);
}

}  // namespace

// PrintError counts into errors through the options' context, so the caller gets the number of
// messages along with the result. Both outputs are reset first and must not be null.
BOOL CompileDescription(HGLOBAL hCfg, DeviceConfig* cfg, const std::string& path, int* errors, PddBuildResult* result) {
  *errors = 0;
  *result = PDD_BUILD_OK;
  PddCompileOptions opts{PrintError, errors, FALSE, result};
  const std::u16string wide = plat::Utf8ToWide(path);
  HANDLE server = 0;
  // A null name opens the local print server rather than a printer. If that fails, server stays 0,
  // the compilation is still tried and there is nothing to close.
  OpenPrinterW(nullptr, &server, nullptr);
  const BOOL ok = PDD_CompileFile(server, hCfg, cfg, wide.c_str(), &opts);
  if (server) ClosePrinter(server);
  return ok;
}

std::string BuildFailureText(PddBuildResult result) {
  const char* needs = " (a description needs at least a resolution, a paper and an input slot)";
  switch (result) {
    case PDD_BUILD_OK: return "";
    case PDD_BUILD_UNREADABLE: return "it cannot be read";
    case PDD_BUILD_NO_RESOLUTION: return std::string("it has no resolution") + needs;
    case PDD_BUILD_NO_PAPER: return std::string("it has no paper") + needs;
    case PDD_BUILD_NO_TRAY: return std::string("it has no input slot") + needs;
    case PDD_BUILD_TOO_LARGE:
      // Shifting by 20 turns bytes into MiB: 4194304 bytes would read as 4.
      return "a section of its configuration would be larger than the limit of " +
             std::to_string(PDD_MAX_SECTION_BYTES >> 20) + " MiB";
    case PDD_BUILD_MEMORY: return "out of memory";
  }
  // Reached only for a value outside the cases above.
  return "unknown failure " + std::to_string(static_cast<int>(result));
}

std::string SystemReason(int error) { return strerror(error); }

// Tries a real open and closes it again; an empty text means it worked. O_NONBLOCK keeps a FIFO
// without a writer from blocking the open, and a path with no host form is reported as not
// existing.
std::string WhyNotReadable(const std::string& path) {
  const std::string host = plat::HostPath(path);
  const int fd = host.empty() ? -1 : open(host.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return SystemReason(host.empty() ? ENOENT : errno);
  close(fd);
  return "";
}

// Called after a write has failed, so it always gives a reason. What can be seen on disk is
// checked first, a folder in the file's place and then a parent folder that takes no files,
// because that is more exact than lastError.
std::string WhyNotWritable(const std::string& path, DWORD lastError) {
  const std::string host = plat::HostPath(path);
  struct stat st {};
  if (!host.empty() && stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return SystemReason(EISDIR);
  // The store is written beside its name and renamed into place: the folder must take it.
  if (!host.empty() && access(Folder(host).c_str(), W_OK | X_OK) != 0) return SystemReason(errno);
  // Maps Windows codes to their errno counterparts so that these messages read like the system's
  // own; a code without one is shown as its number.
  switch (lastError) {
    case ERROR_DISK_FULL: return SystemReason(ENOSPC);
    case ERROR_ACCESS_DENIED: return SystemReason(EACCES);
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return SystemReason(ENOENT);
    case ERROR_TOO_MANY_OPEN_FILES: return SystemReason(EMFILE);
    case ERROR_NOT_ENOUGH_MEMORY: return SystemReason(ENOMEM);
    case ERROR_FILENAME_EXCED_RANGE: return SystemReason(ENAMETOOLONG);
  }
  return "system error " + std::to_string(lastError);
}
