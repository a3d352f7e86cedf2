// Modules over dlopen.
//
// dlopen always gets a full host path, so it never searches LD_LIBRARY_PATH or the
// executable's run path: a module loads from exactly the file Windows would load.
// One table entry per file (identified by device and inode) carries the reference count.
#include <plat/errors.h>
#include <plat/files.h>
#include <plat/module.h>
#include <plat/strings.h>
#include <plat/system.h>

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kMaxModules = 0xFFFE;
constexpr const char* kSystemDir = "C:\\WINDOWS\\system32\\";

struct Module {
  std::string path;      // host path it was loaded from
  std::u16string file;   // its file name, for lookups by bare name
  dev_t dev = 0;
  ino_t ino = 0;
  void* dl = nullptr;
  DWORD refs = 0;
  uint32_t generation = 1;
  bool used = false;
};

// Recursive: a module's constructors and DllMain may load or look up modules.
std::recursive_mutex& ModMutex() {
  static auto* mu = new std::recursive_mutex;
  return *mu;
}

std::vector<Module>& Modules() {
  static auto* mods = new std::vector<Module>;
  return *mods;
}

HMODULE MakeHandle(size_t index, uint32_t generation) {
  return static_cast<HMODULE>((generation << 16) | static_cast<uint32_t>(index + 1));
}

Module* Lookup(HMODULE h) {
  uint32_t low = h & 0xFFFF;
  if (low == 0) return nullptr;
  auto& mods = Modules();
  if (low - 1 >= mods.size()) return nullptr;
  Module& m = mods[low - 1];
  if (!m.used || m.generation != (h >> 16)) return nullptr;
  return &m;
}

HMODULE HandleOf(const Module& m) {
  return MakeHandle(static_cast<size_t>(&m - Modules().data()), m.generation);
}

size_t FileNameStart(std::string_view s) {
  size_t p = s.find_last_of("\\/");
  return p == std::string_view::npos ? 0 : p + 1;
}

bool HasFolder(std::string_view s) { return s.find_first_of("\\/") != std::string_view::npos; }

// Windows adds ".dll" to a file name without extension; a trailing "." asks for none.
std::string WithDefaultExtension(std::string name) {
  size_t start = FileNameStart(name);
  if (name.size() > start && name.back() == '.') {
    name.pop_back();
    return name;
  }
  if (name.find('.', start) == std::string::npos) name += ".dll";
  return name;
}

Module* FindByFileName(std::u16string_view file) {
  std::u16string f(file);
  for (Module& m : Modules())
    if (m.used && wcsicmp16(m.file.c_str(), f.c_str()) == 0) return &m;
  return nullptr;
}

Module* FindByIdentity(dev_t dev, ino_t ino) {
  for (Module& m : Modules())
    if (m.used && m.dev == dev && m.ino == ino) return &m;
  return nullptr;
}

// The host path of a Windows file name, made absolute.
std::string AbsoluteHostPath(const std::string& windowsPath) {
  std::string host = plat::HostPath(windowsPath);
  if (host.empty()) return host;
  std::error_code ec;
  std::filesystem::path abs = std::filesystem::absolute(host, ec);
  return ec ? host : abs.lexically_normal().string();
}

bool StatRegular(const std::string& host, struct stat* st) {
  return !host.empty() && stat(host.c_str(), st) == 0 && S_ISREG(st->st_mode);
}

// The host file a LoadLibrary or GetModuleHandle name names; empty when there is none.
// *loaded receives a module already loaded under a bare name.
std::string ResolveModule(std::string name, Module** loaded) {
  *loaded = nullptr;
  name = WithDefaultExtension(std::move(name));
  if (!HasFolder(name)) {
    if ((*loaded = FindByFileName(plat::Utf8ToWide(name)))) return (*loaded)->path;
    name = kSystemDir + name;
  }
  return AbsoluteHostPath(name);
}

// Whether the symbol lies in the module itself, not in one of its dependencies:
// GetProcAddress answers a module's own exports only.
bool OwnSymbol(void* dl, void* sym) {
  struct link_map* lm = nullptr;
  if (dlinfo(dl, RTLD_DI_LINKMAP, &lm) != 0 || !lm) return false;
  Dl_info info{};
  if (!dladdr(sym, &info) || !info.dli_fname || !lm->l_name) return false;
  return strcmp(info.dli_fname, lm->l_name) == 0;
}

void* OwnSym(void* dl, const char* name) {
  dlerror();
  void* sym = dlsym(dl, name);
  return (sym && OwnSymbol(dl, sym)) ? sym : nullptr;
}

// "_Name@8" and "Name@8" give "Name"; anything else gives an empty string.
std::string Undecorate(std::string_view name) {
  size_t at = name.rfind('@');
  if (at == std::string_view::npos || at + 1 == name.size()) return {};
  for (size_t i = at + 1; i < name.size(); i++)
    if (name[i] < '0' || name[i] > '9') return {};
  size_t start = (!name.empty() && name[0] == '_') ? 1 : 0;
  if (at <= start) return {};
  return std::string(name.substr(start, at - start));
}

HMODULE Load(const std::string& utf8Name) {
  if (utf8Name.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard<std::recursive_mutex> lock(ModMutex());
  Module* m = nullptr;
  std::string host = ResolveModule(utf8Name, &m);
  struct stat st {};
  if (!m) {
    if (!StatRegular(host, &st)) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return 0;
    }
    m = FindByIdentity(st.st_dev, st.st_ino);
  }
  if (m) {
    m->refs++;
    return HandleOf(*m);
  }
  auto& mods = Modules();
  size_t index = 0;
  while (index < mods.size() && mods[index].used) index++;
  if (index >= kMaxModules) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  void* dl = dlopen(host.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!dl) {
    SetLastError(ERROR_BAD_EXE_FORMAT);
    return 0;
  }
  // The constructors that dlopen ran may have loaded modules and grown the table.
  while (index < mods.size() && mods[index].used) index++;
  if (index == mods.size()) mods.emplace_back();
  Module& e = mods[index];
  e.path = host;
  e.file = plat::Utf8ToWide(std::string_view(host).substr(FileNameStart(host)));
  e.dev = st.st_dev;
  e.ino = st.st_ino;
  e.dl = dl;
  e.refs = 1;
  e.used = true;
  HMODULE h = MakeHandle(index, e.generation);
  if (auto entry = reinterpret_cast<PLAT_DLLMAIN>(OwnSym(dl, "DllMain"))) {
    if (!entry(h, DLL_PROCESS_ATTACH, nullptr)) {
      Module& again = mods[index];  // DllMain may have grown the table
      again.used = false;
      again.refs = 0;
      again.generation = (again.generation % 0xFFFE) + 1;
      dlclose(dl);
      SetLastError(ERROR_DLL_INIT_FAILED);
      return 0;
    }
  }
  return h;
}

}  // namespace

HMODULE LoadLibraryW(LPCWSTR name) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return Load(plat::WideToUtf8(name));
}

HMODULE LoadLibraryA(LPCSTR name) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return Load(plat::WideToUtf8(plat::AnsiToWide(name)));
}

// Drops one reference; the last one calls DllMain (detach) and unloads the file.
BOOL FreeLibrary(HMODULE module) {
  std::lock_guard<std::recursive_mutex> lock(ModMutex());
  Module* m = Lookup(module);
  if (!m) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (--m->refs > 0) return TRUE;
  void* dl = m->dl;
  if (auto entry = reinterpret_cast<PLAT_DLLMAIN>(OwnSym(dl, "DllMain"))) entry(module, DLL_PROCESS_DETACH, nullptr);
  m = Lookup(module);  // DllMain may have grown the table
  if (m) {
    m->used = false;
    m->dl = nullptr;
    m->path.clear();
    m->file.clear();
    m->generation = (m->generation % 0xFFFE) + 1;
  }
  dlclose(dl);
  return TRUE;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
  std::lock_guard<std::recursive_mutex> lock(ModMutex());
  Module* m = Lookup(module);
  if (!m) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Ordinals (values below 0x10000) have no counterpart in a shared object.
  if (!name || reinterpret_cast<uintptr_t>(name) <= 0xFFFF || !name[0]) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  void* sym = OwnSym(m->dl, name);
  if (!sym) {
    std::string bare = Undecorate(name);
    if (!bare.empty()) sym = OwnSym(m->dl, bare.c_str());
  }
  if (!sym) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(sym);
}

HMODULE GetModuleHandleW(LPCWSTR name) {
  if (!name || !name[0]) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  std::lock_guard<std::recursive_mutex> lock(ModMutex());
  Module* m = nullptr;
  std::string host = ResolveModule(plat::WideToUtf8(name), &m);
  if (!m) {
    struct stat st {};
    if (StatRegular(host, &st)) m = FindByIdentity(st.st_dev, st.st_ino);
  }
  if (!m) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  return HandleOf(*m);
}

// The host path the module was loaded from (module 0: the executable). A buffer too
// small gets the path cut and terminated, cch returned and ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR buf, DWORD cch) {
  std::u16string path;
  if (module == 0) {
    std::error_code ec;
    path = plat::Utf8ToWide(std::filesystem::read_symlink("/proc/self/exe", ec).string());
  } else {
    std::lock_guard<std::recursive_mutex> lock(ModMutex());
    Module* m = Lookup(module);
    if (!m) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return 0;
    }
    path = plat::Utf8ToWide(m->path);
  }
  if (!buf || cch == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (path.size() < cch) {
    memcpy(buf, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
    return static_cast<DWORD>(path.size());
  }
  memcpy(buf, path.data(), (cch - 1) * sizeof(WCHAR));
  buf[cch - 1] = 0;
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return cch;
}

DWORD PlatModuleRefCount(HMODULE module) {
  std::lock_guard<std::recursive_mutex> lock(ModMutex());
  Module* m = Lookup(module);
  return m ? m->refs : 0;
}

BOOL PlatModuleLoaded(LPCWSTR name) {
  if (!name) return FALSE;
  std::u16string_view n(name);
  size_t p = n.find_last_of(u"\\/");
  if (p != std::u16string_view::npos) n = n.substr(p + 1);
  std::lock_guard<std::recursive_mutex> lock(ModMutex());
  return FindByFileName(n) ? TRUE : FALSE;
}
