// kmrender reaches the printer only through the engine: the DLL imports none of the
// spooler's or the loader's entry points, and each sample printer enables and prints
// from either store without the plug-in being loaded or a printer being opened.
#include <elf.h>
#include <plat/module.h>
#include <plat/spooler.h>
#include <settings/drvlib.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "loaded_fixture.h"
#include "support/testroot.h"

namespace {

using namespace loaded;

// The names a shared object imports: the undefined symbols of its dynamic table.
std::set<std::string> Imports(const std::string& path) {
  std::set<std::string> names;
  const std::string file = testsupport::ReadHostFile(path);
  // Testing the offset first keeps the subtraction from wrapping, and no sum of two values from
  // the file can overflow: in a 100-byte file, offset 90 with 20 bytes fails because 20 exceeds
  // the 10 left.
  auto at = [&](size_t offset, size_t bytes) { return offset <= file.size() && bytes <= file.size() - offset; };
  if (!at(0, sizeof(Elf64_Ehdr))) return names;
  Elf64_Ehdr eh;
  memcpy(&eh, file.data(), sizeof eh);
  if (memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64) return names;
  // Headers are copied out with memcpy because the file's bytes carry no alignment guarantee for
  // the ELF structures. An index past the section count, or a header past the file's end, gives
  // false.
  auto section = [&](size_t i, Elf64_Shdr* sh) {
    const size_t offset = eh.e_shoff + i * sizeof(Elf64_Shdr);
    if (i >= eh.e_shnum || !at(offset, sizeof *sh)) return false;
    memcpy(sh, file.data() + offset, sizeof *sh);
    return true;
  };
  Elf64_Shdr sh, strings;
  for (size_t i = 0; i < eh.e_shnum; ++i) {
    // A symbol table's sh_link is the index of the section that holds its names.
    if (!section(i, &sh) || sh.sh_type != SHT_DYNSYM || !section(sh.sh_link, &strings)) continue;
    if (!at(sh.sh_offset, sh.sh_size) || !at(strings.sh_offset, strings.sh_size)) continue;
    // The bound drops a partial entry at the end: with 24-byte symbols, a 60-byte table yields the
    // two at 0 and 24.
    for (size_t s = 0; s + sizeof(Elf64_Sym) <= sh.sh_size; s += sizeof(Elf64_Sym)) {
      Elf64_Sym sym;
      memcpy(&sym, file.data() + sh.sh_offset + s, sizeof sym);
      // An undefined section index marks a symbol another module must supply. A zero name offset
      // means no name, as in the table's reserved first entry.
      if (sym.st_shndx != SHN_UNDEF || !sym.st_name || sym.st_name >= strings.sh_size) continue;
      const char* name = file.data() + strings.sh_offset + sym.st_name;
      names.insert(std::string(name, strnlen(name, strings.sh_size - sym.st_name)));
    }
  }
  return names;
}

TEST(KernelImports, NoSpoolerOrLoaderEntryPoint) {
  // Imports gives an empty set for a file it can't parse, which would satisfy each absence check
  // below; requiring one known import first rules that out.
  const std::set<std::string> imports = Imports(BuiltModule("kmrender.dll"));
  // The engine's printer services are what it uses instead.
  ASSERT_TRUE(imports.count("EngGetPrinter")) << "no dynamic symbols read";
  EXPECT_TRUE(imports.count("EngGetPrinterData"));
  EXPECT_TRUE(imports.count("EngSetPrinterData"));
  for (const char* name :
       {"OpenPrinterW", "ClosePrinter", "GetPrinterW", "SetPrinterW", "EnumPrintersW", "GetPrinterDataW",
        "SetPrinterDataW", "DeletePrinterDataW", "PlatSetPrinterDataValues", "GetPrinterDriverW",
        "GetPrinterDriverDirectoryW", "GetPrinterDriverDirectoryA", "AddFormW", "WritePrinter", "LoadLibraryW",
        "LoadLibraryA", "GetProcAddress", "FreeLibrary"})
    EXPECT_FALSE(imports.count(name)) << name;
}

// A page's drawing: page data through the pass-through escape.
BOOL Draw(SURFOBJ*, void* context) {
  // The length comes first, low byte first: 4, then the four letters. The \x00 escape ends at 'p'
  // only because 'p' is no hex digit; text starting with a digit or a to f would be absorbed into
  // it.
  static const char kBytes[] = "\x04\x00page";
  // The 6 counts the two length bytes and the text but not the literal's terminator; success is
  // the 4 text bytes taken.
  return PlatEngEscape(*static_cast<HANDLE*>(context), kPassThrough, 6, const_cast<char*>(kBytes), 0, nullptr) == 4;
}

class SpoolerFree : public LoadedDevice {};

TEST_F(SpoolerFree, EachSamplePrintsFromEitherStore) {
  for (const Sample& s : kSamples) {
    Printer p = Setup(s.model);
    const std::u16string pluginFile = plat::Utf8ToWide(std::string(s.model) + ".DLL");
    // The baseline is taken after Setup, so a plug-in already loaded by then is not blamed on
    // printing. GetModuleHandleW adds no reference of its own.
    const BOOL pluginLoaded = PlatModuleLoaded(pluginFile.c_str());
    const HMODULE plugin = GetModuleHandleW(pluginFile.c_str());
    const DWORD pluginRefs = plugin ? PlatModuleRefCount(plugin) : 0;
    // The files that systems without printer data keep beside the description.
    DWORD size = 0;
    LPBYTE image = DRVLIB_GetPrinterData(p.handle, CFG_REG_DATA, nullptr, &size);
    ASSERT_NE(image, nullptr);
    const std::string stem = Host(p.folder) + "/" + s.model;
    testsupport::WriteHostFile(stem + ".bdd", std::string(reinterpret_cast<const char*>(image), size));
    FreeLockedBlock(image);
    testsupport::WriteHostFile(stem + ".xfr", std::string(768, '\x55'));
    // The files are in place before either pass, so the passes differ only in the version code.
    for (int code : {7, 6}) {
      SCOPED_TRACE(std::string(s.model) + " version code " + std::to_string(code));
      SampleDevmode dm = defaults_;
      dm.winVersionCode = code;
      // The device is created below without a devmode, so the version code has to be in the stored
      // defaults.
      StoreDefaults(p.handle, &dm);
      const DWORD handles = PlatPrinterHandlesOutstanding();
      dc_ = PlatEngCreateDevice(p.name.c_str(), nullptr);
      ASSERT_NE(dc_, 0u) << GetLastError();
      ASSERT_TRUE(PlatEngStartDoc(dc_, u"Doc", 1));
      ASSERT_TRUE(PlatEngPage(dc_, Draw, &dc_));
      ASSERT_TRUE(PlatEngEndDoc(dc_, 0));
      // Records finds the printer through dc_, so it has to run before the device is deleted.
      const std::vector<Record> r = Records();
      const std::vector<BYTE> expected = {REC_PDEV, REC_DEVMODE, REC_DOCNAME, REC_PDEV, REC_DEVMODE,
                                          REC_DATA, REC_PDEV,    REC_DEVMODE};
      ASSERT_EQ(Types(r), expected);
      EXPECT_EQ(r[5].payload, "page");
      PlatEngDeleteDevice(dc_);
      // Clearing the handle keeps TearDown from deleting the device again.
      dc_ = 0;
      EXPECT_EQ(PlatPrinterHandlesOutstanding(), handles);
      EXPECT_EQ(PlatModuleLoaded(pluginFile.c_str()), pluginLoaded);
      if (plugin) {
        EXPECT_EQ(PlatModuleRefCount(plugin), pluginRefs);
      }
      EXPECT_EQ(PlatPoolOutstandingTag(kPoolTag), 0u);
    }
  }
}

}  // namespace
