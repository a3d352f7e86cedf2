// A fuzz run's own root folder: created at start, removed when the process ends, so
// repeated runs leave nothing behind in /tmp.
#pragma once
#include <plat/win32.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzzroot {

inline std::string& Folder() {
  static std::string folder;
  return folder;
}

// Creates /tmp/quadrell-fuzz-NAME-XXXXXX and points the platform at it; aborts on failure.
inline const std::string& Make(const char* name) {
  std::string tmpl = std::string("/tmp/quadrell-fuzz-") + name + "-XXXXXX";
  if (!mkdtemp(tmpl.data()) || !PlatSetRoot(tmpl.c_str())) std::abort();
  Folder() = tmpl;
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(Folder(), ec);
  });
  return Folder();
}

}  // namespace fuzzroot
