// The root folder under which the platform keeps its Windows directory, temporary
// folder, store and drives, and switching it (a fresh root per test).
#include <plat/win32.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>

#include "base/internal.h"

// The other modules' hooks may not be linked in yet; a missing one is skipped.
namespace plat::internal {
__attribute__((weak)) void ResetFiles();
__attribute__((weak)) void ResetStore();
__attribute__((weak)) void ResetSystem();
__attribute__((weak)) void ResetWindows();
}  // namespace plat::internal

namespace {

// The folders every root holds, parents first.
const char* const kLayout[] = {
    "windows",
    "windows/system32",
    "windows/system32/spool",
    "windows/system32/spool/drivers",
    "windows/system32/spool/drivers/w32x86",
    "temp",
};

// Function-local so that a module's static initializer may ask for the root first.
struct RootState {
  std::mutex mutex;
  std::string root;
  bool known = false;
};

RootState& State() {
  static RootState state;
  return state;
}

bool MakeDir(const std::string& path) {
  if (mkdir(path.c_str(), 0777) == 0) return true;
  struct stat st;
  return errno == EEXIST && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Creates the folder (with its parents) and the layout under it.
bool CreateLayout(const std::string& root) {
  if (root.empty()) return false;
  for (size_t pos = 1; pos <= root.size(); ++pos) {
    if (pos == root.size() || root[pos] == '/') {
      if (!MakeDir(root.substr(0, pos))) return false;
    }
  }
  for (const char* sub : kLayout) {
    if (!MakeDir(root + "/" + sub)) return false;
  }
  return true;
}

std::string Normalized(std::string folder) {
  if (!folder.empty() && folder[0] != '/') {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd)) folder = std::string(cwd) + "/" + folder;
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

std::string DefaultRoot() {
  const char* env = getenv("QUADRELL_ROOT");
  if (env && *env) return Normalized(env);
  const char* xdg = getenv("XDG_DATA_HOME");
  if (xdg && *xdg) return Normalized(std::string(xdg) + "/quadrell");
  const char* home = getenv("HOME");
  std::string h = home && *home ? home : "";
  if (h.empty()) {
    if (const passwd* pw = getpwuid(getuid())) h = pw->pw_dir ? pw->pw_dir : "";
  }
  if (h.empty()) h = "/tmp";
  return Normalized(h + "/.local/share/quadrell");
}

}  // namespace

namespace plat {

const std::string& RootFolder() {
  RootState& st = State();
  std::lock_guard<std::mutex> lock(st.mutex);
  if (!st.known) {
    st.root = DefaultRoot();
    CreateLayout(st.root);  // a failure shows later as files that cannot be created
    st.known = true;
  }
  return st.root;
}

}  // namespace plat

BOOL PlatSetRoot(const char* hostFolder) {
  if (!hostFolder || !*hostFolder) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string folder = Normalized(hostFolder);
  if (!CreateLayout(folder)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  {
    RootState& st = State();
    std::lock_guard<std::mutex> lock(st.mutex);
    st.root = folder;
    st.known = true;
  }
  using namespace plat::internal;
  if (&ResetFiles) ResetFiles();
  if (&ResetStore) ResetStore();
  if (&ResetSystem) ResetSystem();
  if (&ResetWindows) ResetWindows();
  return TRUE;
}
