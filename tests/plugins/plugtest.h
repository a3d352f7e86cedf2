// Helpers for the tests of the configuration readers and the plug-in binding: a printer
// installed from a description with a plug-in beside it, a driver devmode for it, and
// access to the test plug-ins' recorders.
#pragma once
#include <gtest/gtest.h>
#include <plat/win32.h>
#include <settings/devinfo.h>
#include <settings/drvdevmode.h>
#include <settings/oembind.h>
#include <settings/oldhooks.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/testroot.h"

namespace plugtest {

namespace fs = std::filesystem;
using testsupport::W;

inline std::string Host(const std::u16string& windowsPath) { return plat::HostPath(windowsPath.c_str()); }

// The sample plug-in keeps 8 bytes of custom data (an account record) after the driver's
// 484: the sample printers' devmodes are that long.
constexpr DWORD kSampleCustData = 8;
constexpr DWORD kSampleDevmodeTotal = 484 + kSampleCustData;

inline const std::u16string kDriverDir = u"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86";

// A built module of the test tree (build/bin) or a sample file (build/samples).
inline std::string BuiltModule(const std::string& file) { return testsupport::BinDir() + "/" + file; }
inline std::string SampleFile(const std::string& file) { return testsupport::BinDir() + "/../samples/" + file; }

inline void CopyHost(const std::string& from, const std::string& to) {
  fs::create_directories(fs::path(to).parent_path());
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

// An installed printer: its description as C:\Drivers\NAME\STEM.PDD and, when given,
// a plug-in module copied to STEM.DLL beside it.
struct Printer {
  std::u16string name;
  std::u16string folder;  // Windows path of the description's folder
  std::u16string description;
  std::u16string plugin;
  HANDLE handle = 0;
};

// description: host path of the description to install (its includes are copied too);
// pluginModule: host path of the module to put beside it, or empty for none.
inline Printer Install(const std::string& name, const std::string& description, const std::string& pluginModule,
                       const std::string& stem = "P1", const char* driverDll = "kmrender.dll") {
  Printer p;
  p.name = W(name.c_str());
  p.folder = u"C:\\Drivers\\" + p.name;
  p.description = p.folder + u"\\" + W(stem.c_str()) + u".PDD";
  p.plugin = p.folder + u"\\" + W(stem.c_str()) + u".DLL";
  std::string hostFolder = Host(p.folder);
  fs::create_directories(hostFolder);
  CopyHost(description, hostFolder + "/" + stem + ".PDD");
  for (const auto& e : fs::directory_iterator(fs::path(description).parent_path()))
    if (e.path().extension() == ".inc") CopyHost(e.path().string(), hostFolder + "/" + e.path().filename().string());
  if (!pluginModule.empty()) CopyHost(pluginModule, hostFolder + "/" + stem + ".DLL");
  std::u16string driverPath = p.folder + u"\\" + W(driverDll);
  std::u16string config = p.folder + u"\\uiconfig.dll";
  std::u16string port = u"C:\\port-" + p.name + u".prn";
  PlatPrinterSpec spec{p.name.c_str(), u"Quadrell", driverPath.c_str(), p.description.c_str(),
                       std::string(driverDll) == "kmrender.dll" ? config.c_str() : driverPath.c_str(), port.c_str()};
  EXPECT_TRUE(PlatAddPrinter(&spec));
  EXPECT_TRUE(OpenPrinterW(p.name.data(), &p.handle, nullptr));
  return p;
}

// Makes dm the printer's stored default devmode.
inline void StoreDefaults(HANDLE printer, DriverDevmode* dm) {
  DWORD needed = 0;
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  std::vector<BYTE> info(needed);
  ASSERT_TRUE(GetPrinterW(printer, 2, info.data(), needed, &needed));
  reinterpret_cast<PRINTER_INFO_2W*>(info.data())->pDevMode = &dm->dm;
  ASSERT_TRUE(SetPrinterW(printer, 2, info.data(), 0));
}

// A description written by the test into a scratch folder; returns its host path.
inline std::string WriteDescription(const std::string& file, const std::string& text) {
  std::string path = plat::RootFolder() + "/scratch/" + file;
  testsupport::WriteHostFile(path, text);
  return path;
}


// The monochrome sample with the line of one keyword (e.g. "*Product:") replaced by
// line ("" removes it), written as file in the scratch folder beside the include it uses.
inline std::string SampleVariant(const std::string& file, const std::string& keyword, const std::string& line) {
  std::string text = testsupport::ReadHostFile(SampleFile("qlx600.pdd"));
  size_t at = text.find(keyword + " ");
  if (at != std::string::npos) {
    size_t end = text.find('\n', at);
    text.replace(at, end == std::string::npos ? std::string::npos : end + 1 - at, line);
  }
  std::string path = WriteDescription(file, text);
  CopyHost(SampleFile("quadrell-common.inc"), plat::RootFolder() + "/scratch/quadrell-common.inc");
  return path;
}
// A driver devmode for the printer (no custom data), model name as given.
inline DriverDevmode MakeDevmode(const Printer& p, const char* model) {
  DriverDevmode dm;
  memset(&dm, 0, sizeof dm);
  size_t n = p.name.size() < CCHDEVICENAME ? p.name.size() : CCHDEVICENAME - 1;
  memcpy(dm.dm.dmDeviceName, p.name.data(), n * sizeof(WCHAR));
  dm.dm.dmSpecVersion = 0x401;
  dm.dm.dmDriverVersion = 0x410;
  dm.dm.dmSize = sizeof(DEVMODEW);
  dm.dm.dmDriverExtra = sizeof(DriverDevmode) - sizeof(DEVMODEW);
  dm.dm.dmOrientation = DMORIENT_PORTRAIT;
  dm.privateMark = DM_PRIVATE_MARK;
  dm.privateVersion = DM_PRIVATE_VERSION;
  dm.hPrinter = p.handle;
  memcpy(dm.modelName, model, std::min(strlen(model), sizeof dm.modelName));
  return dm;
}

// A reference to a loaded test plug-in through which its recorders are read. Holding it
// keeps the module (and its records) alive across the binding's own load and unload.
class Plugin {
 public:
  explicit Plugin(const std::u16string& path) : m_(LoadLibraryW(path.c_str())) {
    if (m_) {
      if (auto reset = Fn<void (*)()>("TP_Reset")) reset();
    }
  }
  ~Plugin() {
    if (m_) FreeLibrary(m_);
  }
  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;
  HMODULE module() const { return m_; }
  // References the binding holds (this holder's own one not counted).
  DWORD BindingRefs() const { return PlatModuleRefCount(m_) - 1; }
  int Count(const char* entry) const { return Fn<int (*)(const char*)>("TP_Count")(entry); }
  DWORD Session(const char* entry) const { return Fn<DWORD (*)(const char*)>("TP_Session")(entry); }
  void SetResult(const char* entry, LONG v) const { Fn<void (*)(const char*, LONG)>("TP_SetResult")(entry, v); }
  void SetScript(std::initializer_list<LONG> values, bool repeatLast = false) const {
    Fn<void (*)(const LONG*, int, BOOL)>("TP_SetScript")(values.begin(), int(values.size()), repeatLast);
  }
  template <class F>
  F Fn(const char* name) const {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m_, name)));
  }

 private:
  HMODULE m_;
};

// Every test leaves the process as it found it: no cached configuration, no kept tables.
class BindingTest : public testing::Test {
 protected:
  void TearDown() override {
    DiscardDeviceInfo(nullptr);
    OEM_ReleaseKeptTables();
    FreeDevWrite(nullptr);
    for (HANDLE h : handles_) ClosePrinter(h);
  }
  Printer Add(const std::string& name, const std::string& description, const std::string& pluginModule,
              const std::string& stem = "P1", const char* driverDll = "kmrender.dll") {
    Printer p = Install(name, description, pluginModule, stem, driverDll);
    handles_.push_back(p.handle);
    return p;
  }

 private:
  std::vector<HANDLE> handles_;
};

}  // namespace plugtest
