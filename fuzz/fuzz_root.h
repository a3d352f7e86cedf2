// A fuzz run's own root folder and the file inputs are handed over in.
//
// The root is made once per process and kept across inputs (its store and forms stay
// open), in memory-backed storage when the machine has it, and removed when the
// process ends. Nothing in it outlives the run, so it is written without syncs.
#pragma once
#include <plat/testing.h>
#include <plat/win32.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzzroot {

inline std::string& Folder() {
  static std::string folder;
  return folder;
}

// $TMPDIR when set (scripts/fuzz.sh points it at a folder it removes), else /dev/shm
// when it is a writable folder, else /tmp.
inline std::string TempBase() {
  const char* env = std::getenv("TMPDIR");
  if (env && *env) return env;
  struct stat st;
  if (stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) && access("/dev/shm", W_OK) == 0) return "/dev/shm";
  return "/tmp";
}

// Creates BASE/quadrell-fuzz-NAME-XXXXXX, points the platform at it and turns durable
// writes off for it; aborts on failure.
inline const std::string& Make(const char* name) {
  std::string tmpl = TempBase() + "/quadrell-fuzz-" + name + "-XXXXXX";
  if (!mkdtemp(tmpl.data()) || !PlatSetRoot(tmpl.c_str())) std::abort();
  PlatSetDurableWrites(FALSE);
  Folder() = tmpl;
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(Folder(), ec);
  });
  return Folder();
}

// A file opened once and rewritten in place for every input. It is never truncated to
// nothing and reopened, which on some file systems starts a write-back at each close.
class InputFile {
 public:
  explicit InputFile(const std::string& path) : fd_(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    if (fd_ < 0) std::abort();
  }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile() { close(fd_); }

  void Write(const uint8_t* data, size_t size) {
    for (size_t done = 0; done < size;) {
      ssize_t n = pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
      if (n <= 0) std::abort();
      done += static_cast<size_t>(n);
    }
    if (ftruncate(fd_, static_cast<off_t>(size)) != 0) std::abort();
  }

 private:
  int fd_;
};

}  // namespace fuzzroot
