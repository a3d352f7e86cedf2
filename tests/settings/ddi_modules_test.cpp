// The settings API as the deliverables export it: both DLLs loaded through the module
// loader, each with its own configuration and font substitution table, each telling
// the plug-in its own module handle, and their export lists.
#include <gtest/gtest.h>
#include <settings/cfg_store.h>
#include <settings/ddi.h>
#include <settings/fontsub.h>

#include <cstdio>
#include <set>
#include <sstream>

#include "plugins/plugtest.h"

namespace {

using namespace plugtest;

// The settings API's entry points that every deliverable carrying the settings library
// exports under their plain names (beside the OEM* forwarders).
const char* const kDdiExports[] = {
    "DDIGetDWord",
    "DDISetDWord",
    "DDIGetString",
    "DDISetString",
    "DDIGetKeywordNumOptions",
    "DDIGetKeywordDefaultOption",
    "DDIGetKeywordOptionString",
    "DDIGetKeywordOptionTranslation",
    "DDIGetCustDataPtr",
    "DDISetDialogResult",
    "DDIOpenFontSubstitutions",
    "DDIGetSubstitutionFontList",
    "DDIGetSubstitutionFont",
    "DDISetSubstitutionFont",
    "DDISetDefaultFontSubstitution",
    "DDICloseFontSubstitutions",
};

const char* const kDeliverables[] = {"spoolside.dll", "uiconfig.dll"};

// One loaded deliverable and the entry points a test calls in it.
class Deliverable {
 public:
  explicit Deliverable(const char* file) : m_(LoadLibraryW(W(BuiltModule(file).c_str()).c_str())) {}
  ~Deliverable() {
    if (m_) FreeLibrary(m_);
  }
  Deliverable(const Deliverable&) = delete;
  Deliverable& operator=(const Deliverable&) = delete;
  HMODULE module() const { return m_; }
  template <class F>
  F Fn(const char* name) const {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m_, name)));
  }
  LONG Get(DriverDevmode* dm, DWORD keyword) const { return Fn<LONG (*)(DriverDevmode*, DWORD)>("DDIGetDWord")(dm, keyword); }
  LONG Set(DriverDevmode* dm, DWORD keyword, LONG v) const {
    return Fn<LONG (*)(DriverDevmode*, DWORD, LONG)>("DDISetDWord")(dm, keyword, v);
  }
  DWORD GetConfig(DriverDevmode* dm) const { return Fn<DWORD (*)(DriverDevmode*, DWORD)>("OEMGetConfig")(dm, 0); }
  DWORD InitCustData(DriverDevmode* dm) const { return Fn<DWORD (*)(DriverDevmode*)>("OEMInitCustData")(dm); }
  WORD HostCount(DriverDevmode* dm) const {
    WORD n = 0;
    Fn<DWORD (*)(DriverDevmode*, WORD, WCHAR*, WORD*, WCHAR*, WORD*, LONG*)>("DDIGetSubstitutionFontList")(
        dm, FS_REQ_HOST_COUNT, nullptr, nullptr, nullptr, &n, nullptr);
    return n;
  }

 private:
  HMODULE m_;
};

class DdiModulesTest : public BindingTest {
 protected:
  void SetUp() override {
    printer_ = Add("QLX", SampleFile("qlx600.pdd"), SampleFile("qlx600.DLL"), "qlx600");
  }
  void TearDown() override {
    PlatSetFontFamilies(nullptr, 0);
    BindingTest::TearDown();
  }
  DriverDevmode Devmode() const { return MakeDevmode(printer_, "Quadrell QLX 600"); }
  Printer printer_;
};

// The plug-in finds the settings API through the module handle it is given: each
// deliverable gives its own.
TEST_F(DdiModulesTest, PluginReachesTheApiOfTheModuleItIsGiven) {
  for (const char* file : kDeliverables) {
    Deliverable d(file);
    ASSERT_NE(d.module(), 0u) << file;
    DriverDevmode dm = Devmode();
    dm.nup = 0x01;  // one page per sheet, no border
    ASSERT_EQ(d.InitCustData(&dm), 1u) << file;
    EXPECT_EQ(dm.nup, 0x81) << file;  // the sample plug-in turned the border on
    dm.nup = 0x02;  // two pages per sheet: the plug-in leaves the layout alone
    ASSERT_EQ(d.InitCustData(&dm), 1u) << file;
    EXPECT_EQ(dm.nup, 0x02) << file;
  }
  // Here the settings library is not a loaded module: the plug-in gets no handle and
  // finds nothing to call.
  DriverDevmode dm = Devmode();
  dm.nup = 0x01;
  ASSERT_EQ(OEMInitCustData(&dm), 1u);
  EXPECT_EQ(dm.nup, 0x01);
}

// With both loaded in one process each keeps its own state: a change to the shared
// configuration through one is not seen through the other, and each builds and caches
// its own font substitution table. Detaching frees both (the test's memory check).
TEST_F(DdiModulesTest, BothLoadedKeepTheirOwnState) {
  Deliverable spool(kDeliverables[0]), ui(kDeliverables[1]);
  ASSERT_NE(spool.module(), 0u);
  ASSERT_NE(ui.module(), 0u);
  DriverDevmode a = Devmode(), b = Devmode();
  ASSERT_EQ(spool.GetConfig(&a), 1u);
  ASSERT_EQ(ui.GetConfig(&b), 1u);
  ASSERT_NE(a.hCfg, b.hCfg);
  ASSERT_EQ(spool.Get(&a, 85), 0);
  ASSERT_EQ(spool.Set(&a, 85, 1), 1);  // the flag word of the configuration spoolside loaded
  EXPECT_EQ(spool.Get(&a, 85), 1);
  EXPECT_EQ(ui.Get(&b, 85), 0);
  FreeDeviceConfig(a.hCfg);
  FreeDeviceConfig(b.hCfg);

  const PlatFontFamily two[] = {{u"Arial", TRUE}, {u"Courier New", TRUE}};
  const PlatFontFamily three[] = {{u"Arial", TRUE}, {u"Courier New", TRUE}, {u"Symbol", TRUE}};
  PlatSetFontFamilies(two, 2);
  DriverDevmode c = Devmode(), d = Devmode();
  EXPECT_EQ(spool.HostCount(&c), 2);
  PlatSetFontFamilies(three, 3);
  EXPECT_EQ(ui.HostCount(&d), 3);
  EXPECT_EQ(spool.HostCount(&c), 2);  // built once, kept until detach
  // The test's own static copy of the library is a third owner.
  DriverDevmode e = Devmode();
  EXPECT_EQ(GetHostFontList(&e, nullptr, nullptr), 3u);
  FreeFontSubTable(&e);
  EXPECT_EQ(spool.HostCount(&c), 2);
}

// The deliverables' dynamic symbols: every settings API entry point, and none of the
// library's internal functions.
TEST(DdiExports, DynamicSymbolsOfTheDeliverables) {
  for (const char* file : kDeliverables) {
    std::string cmd = "nm -D --defined-only '" + BuiltModule(file) + "'";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::set<std::string> symbols;
    char line[512];
    while (fgets(line, sizeof line, p)) {
      std::string s(line);
      while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
      size_t sp = s.rfind(' ');
      symbols.insert(sp == std::string::npos ? s : s.substr(sp + 1));
    }
    ASSERT_EQ(pclose(p), 0) << cmd;
    for (const char* name : kDdiExports) EXPECT_TRUE(symbols.count(name)) << file << " lacks " << name;
    EXPECT_TRUE(symbols.count("DllMain")) << file;
    for (const char* internal : {"DDISetPaperSize", "DDIGetColorMapIndex", "SECTINFO_GetString", "GetString",
                                 "RetrieveDeviceInfo", "LoadFontSubTable", "FreeFontSubTable", "DDIReadJobContext"})
      EXPECT_FALSE(symbols.count(internal)) << file << " exports " << internal;
    // Nothing else but the deliverable's own entry points: no platform function, no C++
    // runtime or library symbol.
    const std::set<std::string> ddi(std::begin(kDdiExports), std::end(kDdiExports));
    const std::string own = testsupport::SourceDir() + (std::string(file) == "spoolside.dll" ? "/spool" : "/uiconfig") +
                            "/exports.list";
    std::set<std::string> listed;
    std::istringstream lines(testsupport::ReadHostFile(own));
    for (std::string l; std::getline(lines, l);)
      if (!l.empty() && l[0] != '#') listed.insert(l);
    for (const std::string& s : symbols)
      EXPECT_TRUE(ddi.count(s) || listed.count(s) || s.rfind("OEM", 0) == 0) << file << " exports " << s;
  }
}

}  // namespace
