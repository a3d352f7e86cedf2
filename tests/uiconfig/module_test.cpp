// uiconfig.dll as the system uses it: loaded by the spooler's install to initialise a
// printer, and run by the common property sheet with the sample plug-in's page, whose OK
// changes a setting through the settings API.
#include <plat/compstui.h>

#include "plugins/plugtest.h"

namespace {

using namespace plugtest;

// The sample page's controls (samples/plugin/plugin.cpp).
constexpr int kCopiesEdit = 101;

class ModuleTest : public testing::Test {
 protected:
  void TearDown() override {
    if (ui_) FreeLibrary(ui_);
    for (HANDLE h : handles_) ClosePrinter(h);
    EXPECT_EQ(PlatSheetsOpen(), 0u);
  }

  // A sample printer installed as the spooler does, its description and plug-in in a
  // driver folder of its own, the deliverables those of the build.
  BOOL InstallSample(const std::string& name, const std::string& model, bool withPlugin = true) {
    std::u16string wname = W(name.c_str());
    std::u16string folder = u"C:\\Drivers\\" + wname;
    std::string host = Host(folder);
    CopyHost(SampleFile(model + ".pdd"), host + "/" + model + ".pdd");
    CopyHost(SampleFile("quadrell-common.inc"), host + "/quadrell-common.inc");
    if (withPlugin) CopyHost(SampleFile(model + ".DLL"), host + "/" + model + ".DLL");
    std::u16string data = folder + u"\\" + W(model.c_str()) + u".pdd";
    std::u16string render = W(BuiltModule("kmrender.dll").c_str()), ui = W(BuiltModule("uiconfig.dll").c_str());
    std::u16string port = u"C:\\" + wname + u".prn";
    PlatPrinterSpec spec{wname.c_str(), u"Quadrell", render.c_str(), data.c_str(), ui.c_str(), port.c_str()};
    return PlatInstallPrinter(&spec);
  }
  HANDLE Open(const std::string& name) {
    std::u16string n = W(name.c_str());
    HANDLE h = 0;
    EXPECT_TRUE(OpenPrinterW(n.data(), &h, nullptr));
    handles_.push_back(h);
    return h;
  }
  template <class F>
  F Fn(const char* entry) {
    if (!ui_) ui_ = LoadLibraryW(W(BuiltModule("uiconfig.dll").c_str()).c_str());
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(ui_, entry)));
  }
  static std::string Stored(HANDLE h) {
    DWORD needed = 0;
    GetPrinterW(h, 2, nullptr, 0, &needed);
    std::vector<BYTE> buf(needed);
    EXPECT_TRUE(GetPrinterW(h, 2, buf.data(), needed, &needed));
    const auto* dm = reinterpret_cast<const PRINTER_INFO_2W*>(buf.data())->pDevMode;
    return dm ? std::string(reinterpret_cast<const char*>(dm), size_t(dm->dmSize) + dm->dmDriverExtra) : "";
  }
  static SHORT StoredCopies(HANDLE h) {
    std::string s = Stored(h);
    return s.empty() ? 0 : reinterpret_cast<const DEVMODEW*>(s.data())->dmCopies;
  }
  static bool HasValue(HANDLE h, const char16_t* name) {
    std::u16string n(name);
    DWORD needed = 0;
    DWORD rc = GetPrinterDataW(h, n.data(), nullptr, nullptr, 0, &needed);
    return rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA;
  }

  // The sheet's step: records whether the plug-in is loaded, types the copies into the
  // page and presses the button.
  void Answer(const char16_t* copies, int button) {
    plat::ui::AddStep([this, copies, button](HWND sheet) {
      pluginLoaded_ = PlatModuleLoaded(u"qlx600.DLL");
      HWND page = PlatSheetPage(sheet, 0);
      pages_ = PlatSheetPageCount(sheet);
      if (copies) SetDlgItemTextW(page, kCopiesEdit, copies);
      plat::ui::Click(GetDlgItem(sheet, button));
    });
  }

  HMODULE ui_ = 0;
  std::vector<HANDLE> handles_;
  bool pluginLoaded_ = false;
  UINT pages_ = 0;
};

TEST_F(ModuleTest, InstallLeavesWhatPrintingNeeds) {
  ASSERT_TRUE(InstallSample("QLX", "qlx600"));
  ASSERT_TRUE(InstallSample("QCX", "qcx450"));
  HANDLE mono = Open("QLX"), colour = Open("QCX");
  EXPECT_EQ(Stored(mono).size(), kSampleDevmodeTotal);
  EXPECT_EQ(Stored(colour).size(), kSampleDevmodeTotal);
  for (HANDLE h : {mono, colour}) {
    EXPECT_TRUE(HasValue(h, u"SPLUserModePrinterDriver"));
    EXPECT_TRUE(HasValue(h, u"Forms"));
  }
  EXPECT_TRUE(HasValue(mono, u"XFerArrays"));
  EXPECT_FALSE(HasValue(colour, u"XFerArrays"));
  EXPECT_FALSE(PlatModuleLoaded(u"uiconfig.dll"));
  EXPECT_FALSE(PlatModuleLoaded(u"qlx600.DLL"));
}

TEST_F(ModuleTest, InstallWithoutThePlugInLeavesNothing) {
  EXPECT_FALSE(InstallSample("QLX", "qlx600", false));
  std::u16string name = u"QLX";
  HANDLE h = 0;
  EXPECT_FALSE(OpenPrinterW(name.data(), &h, nullptr));
}

// From INIT to DESTROY the plug-in stays loaded; the devmode goes back to the caller only
// after OK: on Windows NT 4.0 copied at DESTROY, on Windows XP committed by the plug-in.
TEST_F(ModuleTest, DocumentSheetsCopyTheDevmodeBackAfterOk) {
  ASSERT_TRUE(InstallSample("QLX", "qlx600"));
  HANDLE h = Open("QLX");
  auto sheets = Fn<PFNPROPSHEETUI>("DrvDocumentPropertySheets");
  ASSERT_NE(sheets, nullptr);
  struct Case {
    const char* system;
    LONG platform;
    DWORD major, minor;
  } systems[] = {{"NT 4.0", VER_PLATFORM_WIN32_NT, 4, 0}, {"XP", VER_PLATFORM_WIN32_NT, 5, 1}};
  for (const Case& s : systems) {
    SCOPED_TRACE(s.system);
    PlatSetWindowsVersion(s.platform, s.major, s.minor, FALSE);
    for (int button : {IDCANCEL, IDOK}) {
      std::vector<BYTE> out(kSampleDevmodeTotal, 0xAA);
      DOCUMENTPROPERTYHEADER header{sizeof header, 0, h, nullptr, nullptr, reinterpret_cast<DEVMODEW*>(out.data()),
                                    kSampleDevmodeTotal, DM_COPY};
      Answer(u"3", button);
      DWORD result = 7;
      ASSERT_EQ(CommonPropertySheetUIW(0, sheets, reinterpret_cast<LPARAM>(&header), &result), 1);
      EXPECT_TRUE(pluginLoaded_);
      EXPECT_EQ(pages_, 1u);
      EXPECT_FALSE(PlatModuleLoaded(u"qlx600.DLL"));
      if (button == IDOK) {
        EXPECT_EQ(result, static_cast<DWORD>(CPSUI_OK));
        const auto* dm = reinterpret_cast<const DriverDevmode*>(out.data());
        EXPECT_EQ(dm->privateMark, DM_PRIVATE_MARK);
        EXPECT_EQ(dm->dm.dmCopies, 3);
        EXPECT_EQ(dm->hCfg, 0u);  // nothing of the working devmode's process state
        EXPECT_EQ(dm->outDevmodeSlot, 0u);
      } else {
        EXPECT_EQ(result, static_cast<DWORD>(CPSUI_CANCEL));
        EXPECT_EQ(out, std::vector<BYTE>(kSampleDevmodeTotal, 0xAA));
      }
      // Document properties leave the printer's defaults alone.
      EXPECT_EQ(StoredCopies(h), 1);
    }
  }
  PlatSetWindowsVersion(-1, 0, 0, FALSE);
}

// On Windows XP the output is attached only when cbOut says it holds the devmode: an
// output that does not say so is never written, whatever its own size fields claim.
TEST_F(ModuleTest, OutputWithoutItsSizeIsNotAttached) {
  ASSERT_TRUE(InstallSample("QLX", "qlx600"));
  HANDLE h = Open("QLX");
  auto sheets = Fn<PFNPROPSHEETUI>("DrvDocumentPropertySheets");
  PlatSetWindowsVersion(VER_PLATFORM_WIN32_NT, 5, 1, FALSE);
  for (DWORD cbOut : {0u, kSampleDevmodeTotal - 1}) {
    std::vector<BYTE> out(kSampleDevmodeTotal, 0);
    auto* claim = reinterpret_cast<DEVMODEW*>(out.data());
    claim->dmSize = 220;
    claim->dmDriverExtra = kSampleDevmodeTotal - 220;
    const std::vector<BYTE> before = out;
    DOCUMENTPROPERTYHEADER header{sizeof header, 0, h, nullptr, nullptr, claim, cbOut, DM_COPY};
    Answer(u"3", IDOK);
    DWORD result = 7;
    ASSERT_EQ(CommonPropertySheetUIW(0, sheets, reinterpret_cast<LPARAM>(&header), &result), 1);
    EXPECT_EQ(result, static_cast<DWORD>(CPSUI_CANCEL)) << cbOut;
    EXPECT_EQ(out, before) << cbOut;
  }
  PlatSetWindowsVersion(-1, 0, 0, FALSE);
}

// Printing preferences on Windows NT 4.0 store the accepted devmode as the defaults.
TEST_F(ModuleTest, PrintingPreferencesStoreTheDefaults) {
  ASSERT_TRUE(InstallSample("QLX", "qlx600"));
  HANDLE h = Open("QLX");
  auto sheets = Fn<PFNPROPSHEETUI>("DrvDocumentPropertySheets");
  std::vector<BYTE> out(kSampleDevmodeTotal);
  DOCUMENTPROPERTYHEADER header{sizeof header, 0, h, nullptr, nullptr, reinterpret_cast<DEVMODEW*>(out.data()),
                                kSampleDevmodeTotal, DM_COPY | DM_USER_DEFAULT};
  Answer(u"4", IDOK);
  DWORD result = 0;
  ASSERT_EQ(CommonPropertySheetUIW(0, sheets, reinterpret_cast<LPARAM>(&header), &result), 1);
  EXPECT_EQ(StoredCopies(h), 4);
}

TEST_F(ModuleTest, DeviceSheetsStoreTheDefaultsAfterOk) {
  ASSERT_TRUE(InstallSample("QLX", "qlx600"));
  HANDLE h = Open("QLX");
  auto sheets = Fn<PFNPROPSHEETUI>("DrvDevicePropertySheets");
  ASSERT_NE(sheets, nullptr);
  DEVICEPROPERTYHEADER header{sizeof header, 0, h, nullptr};
  DWORD result = 0;
  Answer(u"5", IDCANCEL);
  ASSERT_EQ(CommonPropertySheetUIW(0, sheets, reinterpret_cast<LPARAM>(&header), &result), 1);
  EXPECT_EQ(StoredCopies(h), 1);
  EXPECT_TRUE(HasValue(h, u"OldPort"));
  Answer(u"5", IDOK);
  ASSERT_EQ(CommonPropertySheetUIW(0, sheets, reinterpret_cast<LPARAM>(&header), &result), 1);
  EXPECT_EQ(StoredCopies(h), 5);
  EXPECT_FALSE(PlatModuleLoaded(u"qlx600.DLL"));
}

// A value the settings API refuses keeps the page, and the sheet, open.
TEST_F(ModuleTest, RefusedValueKeepsTheSheetOpen) {
  ASSERT_TRUE(InstallSample("QLX", "qlx600"));
  HANDLE h = Open("QLX");
  auto sheets = Fn<PFNPROPSHEETUI>("DrvDevicePropertySheets");
  DEVICEPROPERTYHEADER header{sizeof header, 0, h, nullptr};
  bool stillOpen = false;
  Answer(u"1000", IDOK);
  plat::ui::AddStep([&](HWND sheet) {
    stillOpen = IsWindowVisible(sheet);
    plat::ui::Click(GetDlgItem(sheet, IDCANCEL));
  });
  DWORD result = 0;
  ASSERT_EQ(CommonPropertySheetUIW(0, sheets, reinterpret_cast<LPARAM>(&header), &result), 1);
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(StoredCopies(h), 1);
}

}  // namespace
