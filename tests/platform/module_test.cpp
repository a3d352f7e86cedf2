// Loading modules by path and by bare name, reference counts, export lookup and file
// version information from side files.
#include <gtest/gtest.h>
#include <plat/win32.h>

#include <dlfcn.h>
#include <elf.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/testroot.h"

namespace {

using testsupport::W;

// An export as the function type it has.
template <typename F>
F Proc(HMODULE m, const char* name) {
  // The step through void (*)() lets GetProcAddress's result become any function type without a
  // cast warning. A missing export stays null through both casts, so callers must check the result
  // before calling it.
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(m, name)));
}

class Modules : public testing::Test {
 protected:
  void SetUp() override {
    built_ = testsupport::BinDir() + "/testmod.dll";
    // A fatal failure in SetUp makes the framework skip the test body, so no test runs without the
    // module.
    ASSERT_TRUE(std::filesystem::exists(built_)) << built_;
    root_ = plat::RootFolder();
  }
  // A copy of the test module at a host path under the root.
  std::string CopyTo(const std::string& relative) {
    std::string dst = root_ + "/" + relative;
    std::filesystem::create_directories(std::filesystem::path(dst).parent_path());
    // Without overwrite_existing, copy_file throws when the destination is already there, for
    // instance from an earlier copy to the same path.
    std::filesystem::copy_file(built_, dst, std::filesystem::copy_options::overwrite_existing);
    return dst;
  }
  static bool DlLoaded(const std::string& path) {
    // RTLD_NOLOAD yields a handle only if the object is already resident, so asking never loads
    // it. A handle that is found still counts as a reference; without the dlclose below, the query
    // itself would keep the module in memory and spoil the unload checks.
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h) dlclose(h);
    return h != nullptr;
  }
  static std::string FileName(HMODULE m) {
    WCHAR buf[MAX_PATH * 4];
    DWORD n = GetModuleFileNameW(m, buf, MAX_PATH * 4);
    // Only the n units the call reports are read, since buf starts uninitialised. A call that
    // fails with 0 gives an empty string.
    return plat::WideToUtf8(std::u16string(buf, n));
  }
  std::string built_, root_;
};

TEST_F(Modules, SameFileSameHandleAndUnloadAtZero) {
  std::string path = CopyTo("drv/Plug.dll");
  HMODULE a = LoadLibraryW(W(path.c_str()).c_str());
  ASSERT_NE(a, 0u) << GetLastError();
  // Global atoms make the module's attach and detach visible from outside: this one must exist
  // after the load, and "testmod-detached" must appear only once the last reference is gone.
  EXPECT_NE(GlobalFindAtomW(u"testmod-attached"), 0);
  HMODULE b = LoadLibraryA(path.c_str());
  EXPECT_EQ(a, b);
  EXPECT_EQ(PlatModuleRefCount(a), 2u);
  EXPECT_TRUE(PlatModuleLoaded(u"PLUG.DLL"));
  EXPECT_EQ(GetModuleHandleW(u"plug.dll"), a);
  EXPECT_EQ(GetModuleHandleW(W(path.c_str()).c_str()), a);
  EXPECT_EQ(PlatModuleRefCount(a), 2u);  // lookups take no reference
  EXPECT_EQ(FileName(a), path);

  // The module's DllMain saw its own handle.
  auto self = Proc<HINSTANCE (*)()>(a, "Self");
  ASSERT_NE(self, nullptr);
  EXPECT_EQ(self(), a);

  EXPECT_TRUE(FreeLibrary(a));
  EXPECT_EQ(PlatModuleRefCount(a), 1u);
  // Asks the dynamic linker as well as the reference count, so a count that is right while the
  // object is already gone, or still resident at zero, is caught.
  EXPECT_TRUE(DlLoaded(path));
  EXPECT_EQ(GlobalFindAtomW(u"testmod-detached"), 0);

  EXPECT_TRUE(FreeLibrary(a));
  EXPECT_EQ(PlatModuleRefCount(a), 0u);
  EXPECT_FALSE(DlLoaded(path));
  EXPECT_NE(GlobalFindAtomW(u"testmod-detached"), 0);
  EXPECT_FALSE(PlatModuleLoaded(u"plug.dll"));
  EXPECT_EQ(GetModuleHandleW(u"plug.dll"), 0u);
  // The count does not go below zero: a spent handle is rejected as invalid, and an export lookup
  // through it gives null instead of reaching into unmapped code.
  EXPECT_FALSE(FreeLibrary(a));
  EXPECT_LAST_ERROR(ERROR_INVALID_HANDLE);
  EXPECT_EQ(GetProcAddress(a, "Answer"), nullptr);

  // Loaded again, it gets a new handle: the old one does not come back to life.
  HMODULE c = LoadLibraryA(path.c_str());
  ASSERT_NE(c, 0u);
  EXPECT_NE(c, a);
  EXPECT_EQ(PlatModuleRefCount(a), 0u);
  EXPECT_TRUE(FreeLibrary(c));
}

TEST_F(Modules, ExportsByExactAndUndecoratedName) {
  HMODULE m = LoadLibraryA(built_.c_str());
  ASSERT_NE(m, 0u);
  // One lookup and its expected outcome. Decoration is an optional leading underscore and an "@"
  // with digits, so "_Other@8" and "Other@8" both reach "Other", while "_Other@x" has no number
  // and matches nothing.
  struct Case {
    const char* name;
    const char* same;  // the export it must resolve to, or null for none
  };
  const Case cases[] = {
      {"Answer", "Answer"}, {"_Other@8", "Other"}, {"Other@8", "Other"}, {"_Answer@0", "Answer"},
      {"Missing", nullptr}, {"_Missing@4", nullptr}, {"_Other@x", nullptr}, {"@8", nullptr},
      {"answer", nullptr},  // exact case
      {"GlobalAlloc", nullptr},  // a dependency's symbol, not the module's own
      {"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the code left by the previous case, so the error checked below must come from this
    // lookup.
    SetLastError(0);
    FARPROC p = GetProcAddress(m, c.name);
    if (c.same) {
      EXPECT_NE(p, nullptr);
      EXPECT_EQ(p, GetProcAddress(m, c.same));
    } else {
      EXPECT_EQ(p, nullptr);
      EXPECT_LAST_ERROR(ERROR_PROC_NOT_FOUND);
    }
  }
  auto other = Proc<int (*)(int, int)>(m, "_Other@8");
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other(4, 2), 42);
  // By Win32 convention a name pointer with such a small value is an ordinal, not a string, so it
  // must not be dereferenced.
  EXPECT_EQ(GetProcAddress(m, reinterpret_cast<LPCSTR>(1)), nullptr);  // ordinals: none here
  EXPECT_EQ(GetProcAddress(0, "Answer"), nullptr);
  EXPECT_LAST_ERROR(ERROR_INVALID_HANDLE);
  EXPECT_TRUE(FreeLibrary(m));
}

TEST_F(Modules, BareNamesUseLoadedModulesThenTheSystemDirectory) {
  // Not loaded and not in the system directory.
  EXPECT_EQ(LoadLibraryW(u"testmod.dll"), 0u);
  // The built file exists in the binary folder, yet a bare name does not find it there. This check
  // has to precede the copy into the system directory, which would make the load succeed.
  EXPECT_LAST_ERROR(ERROR_MOD_NOT_FOUND);

  // The upper-case name on disk differs from each spelling used to load it, so the lookups must
  // ignore case, while FileName must still report the spelling on disk.
  std::string sys = CopyTo("windows/system32/TESTMOD.DLL");
  HMODULE m = LoadLibraryW(u"TestMod");  // ".dll" is implied
  ASSERT_NE(m, 0u) << GetLastError();
  EXPECT_EQ(FileName(m), sys);
  // The drive path maps to the same host file, so it returns the same handle and adds a reference;
  // hence two FreeLibrary calls follow. Both are needed, or the system copy would still be loaded
  // when the next part tests a bare name.
  EXPECT_EQ(LoadLibraryW(u"C:\\Windows\\System32\\testmod.dll"), m);
  EXPECT_EQ(PlatModuleRefCount(m), 2u);
  EXPECT_TRUE(FreeLibrary(m));
  EXPECT_TRUE(FreeLibrary(m));

  // A bare name matches a module loaded from elsewhere before the system directory.
  HMODULE built = LoadLibraryA(built_.c_str());
  ASSERT_NE(built, 0u);
  // The copy in the system directory is still on disk, so getting the built module's handle here
  // proves that loaded modules are tried first.
  EXPECT_EQ(LoadLibraryW(u"TESTMOD.DLL"), built);
  EXPECT_EQ(FileName(built), std::filesystem::absolute(built_).lexically_normal().string());
  EXPECT_TRUE(FreeLibrary(built));
  EXPECT_TRUE(FreeLibrary(built));
}

TEST_F(Modules, RefusesMissingAndUnloadableFiles) {
  // The file exists but cannot be loaded, which must give a different error from a missing one.
  // Writing it also makes the drv folder that the folder case below relies on.
  testsupport::WriteHostFile(root_ + "/drv/notelf.dll", "MZ this is not a shared object");
  struct Case {
    std::string name;
    DWORD error;
  };
  const Case cases[] = {
      {root_ + "/drv/missing.dll", ERROR_MOD_NOT_FOUND},
      {"C:\\DRV\\MISSING.DLL", ERROR_MOD_NOT_FOUND},
      {"nosuch", ERROR_MOD_NOT_FOUND},
      {root_ + "/drv", ERROR_MOD_NOT_FOUND},  // a folder
      {"C:\\drv\\NOTELF.DLL", ERROR_BAD_EXE_FORMAT},
      {"", ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(W(c.name.c_str()).c_str()), 0u);
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_EQ(LoadLibraryW(nullptr), 0u);
}

TEST_F(Modules, RefusedAttachUnloads) {
  std::string path = CopyTo("drv/refuse.dll");
  // This atom is the switch that makes the module refuse to attach. It must exist before the load,
  // and be deleted before the second load, which then succeeds from the same file.
  GlobalAddAtomW(u"testmod-refuse");
  EXPECT_EQ(LoadLibraryA(path.c_str()), 0u);
  EXPECT_LAST_ERROR(ERROR_DLL_INIT_FAILED);
  EXPECT_FALSE(PlatModuleLoaded(u"refuse.dll"));
  EXPECT_FALSE(DlLoaded(path));
  GlobalDeleteAtom(GlobalFindAtomW(u"testmod-refuse"));
  HMODULE m = LoadLibraryA(path.c_str());
  EXPECT_NE(m, 0u);
  EXPECT_TRUE(FreeLibrary(m));
}

TEST_F(Modules, FileNameIntoShortBuffer) {
  HMODULE m = LoadLibraryA(built_.c_str());
  ASSERT_NE(m, 0u);
  std::string full = FileName(m);
  WCHAR buf[8];
  SetLastError(0);
  // Eight units hold seven characters and the terminator. A result equal to the buffer size means
  // the name was cut, which is why the text is compared with the first seven characters only.
  EXPECT_EQ(GetModuleFileNameW(m, buf, 8), 8u);
  EXPECT_LAST_ERROR(ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(plat::WideToUtf8(buf), full.substr(0, 7));
  EXPECT_EQ(GetModuleFileNameW(m, buf, 0), 0u);
  EXPECT_EQ(GetModuleFileNameW(0x7777, buf, 8), 0u);
  EXPECT_FALSE(FileName(0).empty());  // the executable
  EXPECT_TRUE(FreeLibrary(m));
}

// ---- what the built modules export ----

// The names a shared object's dynamic symbol table defines with global, weak or unique
// binding (what "nm -D --defined-only" lists), each with its binding; false when the
// file is no 64-bit ELF object.
bool DynamicDefinitions(const std::string& path, std::map<std::string, unsigned>* names) {
  const std::string image = testsupport::ReadHostFile(path);
  // Subtracting after the first comparison avoids the wrap that offset + bytes could have with
  // huge values from the file. With a 100-byte image and offset 90, up to 10 bytes fit.
  auto fits = [&](uint64_t offset, uint64_t bytes) { return offset <= image.size() && bytes <= image.size() - offset; };
  Elf64_Ehdr eh;
  if (!fits(0, sizeof eh)) return false;
  memcpy(&eh, image.data(), sizeof eh);
  // The entry size must match the struct because the section table is copied below as one array.
  // The count is widened to 64 bits before it is multiplied.
  if (memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64 ||
      eh.e_shentsize != sizeof(Elf64_Shdr) || !fits(eh.e_shoff, uint64_t(eh.e_shnum) * sizeof(Elf64_Shdr)))
    return false;
  std::vector<Elf64_Shdr> sections(eh.e_shnum);
  memcpy(sections.data(), image.data() + eh.e_shoff, sections.size() * sizeof(Elf64_Shdr));
  for (const Elf64_Shdr& s : sections) {
    if (s.sh_type != SHT_DYNSYM) continue;
    // For a dynamic symbol table, sh_link is the index of the section holding its names, so it is
    // checked before it is used as a subscript.
    if (s.sh_link >= sections.size() || !fits(s.sh_offset, s.sh_size)) return false;
    const Elf64_Shdr& strings = sections[s.sh_link];
    if (!fits(strings.sh_offset, strings.sh_size)) return false;
    // Entry 0 is the reserved null symbol, so the walk starts at the second. Entries are 24 bytes:
    // a 72-byte table gives offsets 24 and 48, and a partial entry at the end is ignored.
    for (uint64_t at = sizeof(Elf64_Sym); at + sizeof(Elf64_Sym) <= s.sh_size; at += sizeof(Elf64_Sym)) {
      Elf64_Sym sym;
      memcpy(&sym, image.data() + s.sh_offset + at, sizeof sym);
      // Undefined symbols are imports and local ones are not visible to other objects; neither
      // counts as an export.
      if (sym.st_shndx == SHN_UNDEF || ELF64_ST_BIND(sym.st_info) == STB_LOCAL) continue;
      // The name must start inside the string table, and strnlen below stops at the table's end
      // even if no terminator follows.
      if (sym.st_name >= strings.sh_size) return false;
      const char* name = image.data() + strings.sh_offset + sym.st_name;
      (*names)[std::string(name, strnlen(name, strings.sh_size - sym.st_name))] = ELF64_ST_BIND(sym.st_info);
    }
    return true;
  }
  // Also the result for a valid object that has no dynamic symbol table.
  return false;
}

// A module's export list as the build wrote it: its file, whether the list serves
// several variants (each defining some of it), and the names.
struct ExportList {
  std::string module;
  bool shared = false;
  std::set<std::string> names;
};

std::vector<ExportList> BuiltExportLists() {
  std::vector<ExportList> lists;
  // The lists lie in a folder beside the binary folder: /x/bin gives /x/exports.
  std::filesystem::path folder = std::filesystem::path(testsupport::BinDir()).parent_path() / "exports";
  std::error_code ec;
  // With ec, a folder that cannot be opened gives an empty range instead of an exception. The
  // caller then fails on its required module names, not here.
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
    if (e.path().extension() != ".txt") continue;
    std::istringstream text(testsupport::ReadHostFile(e.path().string()));
    ExportList list;
    std::string kind, name;
    // The first line is the module's path, the second its kind, and each non-empty line after that
    // one name. Any kind other than exactly "shared" leaves the flag false.
    std::getline(text, list.module);
    std::getline(text, kind);
    list.shared = kind == "shared";
    while (std::getline(text, name))
      if (!name.empty()) list.names.insert(name);
    lists.push_back(std::move(list));
  }
  return lists;
}

const char* const kDeliverables[] = {"kmrender.dll", "spoolside.dll", "uiconfig.dll", "telsend.dll"};

// Every deliverable and plug-in exports its listed entry points and nothing else: no
// C++ runtime symbol, no template instance.
TEST(ModuleExports, OnlyTheListedEntryPoints) {
  std::vector<ExportList> lists = BuiltExportLists();
  std::set<std::string> checked;
  for (const ExportList& list : lists) {
    SCOPED_TRACE(list.module);
    std::map<std::string, unsigned> defined;
    ASSERT_TRUE(DynamicDefinitions(list.module, &defined));
    for (const auto& [name, binding] : defined) EXPECT_EQ(list.names.count(name), 1u) << name << " is not in the list";
    // A variant may lack names from a shared list, so only a list of its own must be exported in
    // full. The check above, that nothing extra is exported, holds for both.
    if (!list.shared) {
      for (const std::string& name : list.names) EXPECT_EQ(defined.count(name), 1u) << name << " is not exported";
    }
    checked.insert(std::filesystem::path(list.module).filename().string());
  }
  // Guards against passing with nothing checked: with no lists, the loop above would succeed
  // without looking at any module.
  for (const char* d : kDeliverables) EXPECT_EQ(checked.count(d), 1u) << d;
  EXPECT_EQ(checked.count("qlx600.DLL"), 1u);
  EXPECT_EQ(checked.count("testplug_new.dll"), 1u);
}

// Whether a file is mapped into this process.
bool Mapped(const std::string& path) {
  // The kernel lists resolved paths, so links and relative parts must be resolved first. canonical
  // throws if the file does not exist.
  std::string real = std::filesystem::canonical(path).string();
  std::istringstream maps(testsupport::ReadHostFile("/proc/self/maps"));
  for (std::string line; std::getline(maps, line);) {
    // The fields before the path (addresses, permissions, offset, device, inode) contain no slash,
    // so the first one starts the path. The rest of the line must match in full, so a longer name
    // with the same start does not count.
    size_t at = line.find('/');
    if (at != std::string::npos && line.compare(at, std::string::npos, real) == 0) return true;
  }
  return false;
}

// Nothing in a deliverable pins it: its last FreeLibrary takes it out of the process.
// A GNU unique symbol would, whenever the deliverable is the first to bring it in, so
// none may be exported (here one may already be bound elsewhere, hiding the pin).
TEST(ModuleExports, FreeLibraryUnmapsEachDeliverable) {
  for (const char* d : kDeliverables) {
    SCOPED_TRACE(d);
    std::string path = testsupport::BinDir() + "/" + d;
    std::map<std::string, unsigned> defined;
    ASSERT_TRUE(DynamicDefinitions(path, &defined));
    for (const auto& [name, binding] : defined) EXPECT_NE(binding, unsigned(STB_GNU_UNIQUE)) << name;
    HMODULE m = LoadLibraryA(path.c_str());
    ASSERT_NE(m, 0u) << GetLastError();
    // Shows that the path is recognised while the module is loaded; otherwise the check after
    // FreeLibrary could pass merely because the spelling never matched.
    EXPECT_TRUE(Mapped(path));
    EXPECT_TRUE(FreeLibrary(m));
    EXPECT_FALSE(Mapped(path));
  }
}

class VersionInfo : public testing::Test {
 protected:
  void SetUp() override {
    root_ = plat::RootFolder();
    // The program's content holds no version data, so whatever the version calls report must come
    // from the side file that Side writes next to it.
    testsupport::WriteHostFile(root_ + "/drv/app.exe", "program");
  }
  void Side(const std::string& text) { testsupport::WriteHostFile(root_ + "/drv/app.exe.version", text); }
  std::string root_;
};

TEST_F(VersionInfo, SideFileGivesTheFixedInformation) {
  struct Case {
    const char* side;  // null: no side file
    DWORD error;       // 0: a version is expected
    // Each pair packs two 16-bit parts, the first in the high half. For 4.0.1381.1, MS is
    // 0x00040000 and LS is 0x05650001, as 1381 is 0x565. Parts left out are zero, and 65536 is
    // refused because it does not fit in 16 bits.
    DWORD fileMS = 0, fileLS = 0, productMS = 0, productLS = 0;
  };
  const Case cases[] = {
      {"FileVersion=4.0.1381.1\nProductVersion=0.0.0.0\n", 0, 0x00040000, 0x05650001, 0, 0},
      {"ProductVersion = 1.2\r\n", 0, 0, 0, 0x00010002, 0},
      {"; comment\n\nfileversion=65535.1.2.3", 0, 0xFFFF0001, 0x00020003, 0, 0},
      {"Comments=nothing else\n", ERROR_RESOURCE_DATA_NOT_FOUND},
      {"", ERROR_RESOURCE_DATA_NOT_FOUND},
      {nullptr, ERROR_RESOURCE_DATA_NOT_FOUND},
      {"FileVersion=65536.0.0.0\n", ERROR_INVALID_DATA},
      {"FileVersion=1.2.3.4.5\n", ERROR_INVALID_DATA},
      {"FileVersion=1..2\n", ERROR_INVALID_DATA},
      {"FileVersion=\n", ERROR_INVALID_DATA},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.side ? c.side : "(no side file)");
    // Removes the previous case's side file, which the case without one would otherwise find.
    // Removing a file that is not there is no error.
    std::filesystem::remove(root_ + "/drv/app.exe.version");
    if (c.side) Side(c.side);
    // A nonzero start shows that the call itself writes 0, in the failing cases too.
    DWORD handle = 77;
    SetLastError(0);
    DWORD size = GetFileVersionInfoSizeW(u"C:\\DRV\\APP.EXE", &handle);
    EXPECT_EQ(handle, 0u);
    if (c.error) {
      EXPECT_EQ(size, 0u);
      EXPECT_EQ(GetLastError(), c.error);
      continue;
    }
    ASSERT_GT(size, sizeof(VS_FIXEDFILEINFO));
    HGLOBAL h = GlobalAlloc(GHND, size);
    void* block = GlobalLock(h);
    ASSERT_TRUE(GetFileVersionInfoW(u"C:\\DRV\\APP.EXE", 0, size, block));
    VS_FIXEDFILEINFO* fi = nullptr;
    UINT len = 0;
    ASSERT_TRUE(VerQueryValueA(block, "\\", reinterpret_cast<LPVOID*>(&fi), &len));
    ASSERT_EQ(len, sizeof(VS_FIXEDFILEINFO));
    // The result points into the caller's block and is not a separate allocation, so it may be
    // used only until the block is unlocked and freed.
    EXPECT_GE(reinterpret_cast<BYTE*>(fi), static_cast<BYTE*>(block));
    EXPECT_LE(reinterpret_cast<BYTE*>(fi) + len, static_cast<BYTE*>(block) + size);
    EXPECT_EQ(fi->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fi->dwFileVersionMS, c.fileMS);
    EXPECT_EQ(fi->dwFileVersionLS, c.fileLS);
    EXPECT_EQ(fi->dwProductVersionMS, c.productMS);
    EXPECT_EQ(fi->dwProductVersionLS, c.productLS);
    GlobalUnlock(h);
    GlobalFree(h);
  }
}

TEST_F(VersionInfo, BufferAndBlockChecks) {
  Side("FileVersion=1.2.3.4\n");
  DWORD size = GetFileVersionInfoSizeA("C:\\drv\\app.exe", nullptr);
  ASSERT_GT(size, 0u);
  std::string block(size, '\0');
  // One byte less than the reported size must already be refused, so the size is an exact minimum
  // and nothing is cut silently.
  EXPECT_FALSE(GetFileVersionInfoA("C:\\drv\\app.exe", 0, size - 1, block.data()));
  EXPECT_LAST_ERROR(ERROR_INSUFFICIENT_BUFFER);
  ASSERT_TRUE(GetFileVersionInfoA("C:\\drv\\app.exe", 0, size, block.data()));

  LPVOID p = nullptr;
  UINT len = 0;
  EXPECT_FALSE(VerQueryValueA(block.data(), "\\StringFileInfo\\040904B0\\FileVersion", &p, &len));
  // A block of the right size but with foreign content must be recognised as invalid, not read as
  // version data.
  std::string garbage(size, 'x');
  EXPECT_FALSE(VerQueryValueA(garbage.data(), "\\", &p, &len));
  EXPECT_LAST_ERROR(ERROR_INVALID_DATA);

  // No such file at all.
  EXPECT_EQ(GetFileVersionInfoSizeW(u"C:\\drv\\none.exe", nullptr), 0u);
  // A missing program differs from a program without a side file, which gives
  // ERROR_RESOURCE_DATA_NOT_FOUND in the cases above.
  EXPECT_LAST_ERROR(ERROR_FILE_NOT_FOUND);
}

}  // namespace
