// Installing and removing printers as the spooler does, and the settings lock.
#include <gtest/gtest.h>
#include <plat/win32.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/spooler_forms.h"
#include "support/testroot.h"

using testsupport::W;

namespace {

class InstallTest : public testing::Test {
 protected:
  void SetUp() override {
    ui_ = W((testsupport::BinDir() + "/testui.dll").c_str());
    port_ = W((plat::RootFolder() + "/port.prn").c_str());
    description_ = plat::RootFolder() + "/LASER.PDD";
    testsupport::WriteHostFile(description_, "*PDD-OXN: 1.0\n");
  }
  void TearDown() override { EXPECT_EQ(PlatPrinterHandlesOutstanding(), 0u); }

  PlatPrinterSpec Spec(const char16_t* name, const std::u16string& ui) {
    data_ = W(description_.c_str());
    return PlatPrinterSpec{name, u"Quadrell PCL", u"C:\\DRV\\KMRENDER.DLL", data_.c_str(), ui.c_str(),
                           port_.c_str()};
  }
  BOOL Install(const char16_t* name) {
    PlatPrinterSpec spec = Spec(name, ui_);
    return PlatInstallPrinter(&spec);
  }

  static bool Exists(const char16_t* name) {
    std::u16string n(name);
    HANDLE h = 0;
    if (!OpenPrinterW(n.data(), &h, nullptr)) return false;
    ClosePrinter(h);
    return true;
  }

  static std::vector<std::u16string> AddedForms() { return spoolertest::AddedFormNames(); }

  static std::u16string Profile(const char16_t* section, const char16_t* key) {
    WCHAR buf[256] = {};
    GetProfileStringW(section, key, u"", buf, 256);
    return buf;
  }

  std::u16string ui_, port_, data_;
  std::string description_;
};

TEST_F(InstallTest, InstallSendsTheInitialiseEventAndEntersTheProfile) {
  ASSERT_TRUE(Install(u"Laser One"));
  std::u16string name = u"Laser One", value = u"Initialised";
  HANDLE h = 0;
  ASSERT_TRUE(OpenPrinterW(name.data(), &h, nullptr));
  DWORD type = 0, flags = 7, needed = 0;
  EXPECT_EQ(GetPrinterDataW(h, value.data(), &type, reinterpret_cast<LPBYTE>(&flags), sizeof flags, &needed), 0u);
  EXPECT_EQ(flags, static_cast<DWORD>(PRINTER_EVENT_FLAG_NO_UI));
  ClosePrinter(h);
  EXPECT_EQ(AddedForms(), (std::vector<std::u16string>{u"Own form of Laser One", u"Shared Test Form"}));
  EXPECT_EQ(Profile(u"devices", u"Laser One"), u"winspool," + port_);
  EXPECT_EQ(Profile(u"PrinterPorts", u"Laser One"), u"winspool," + port_ + u",15,45");
  // The interface DLL was loaded for the event only.
  EXPECT_FALSE(PlatModuleLoaded(u"testui.dll"));
  // A name that exists already is refused before the DLL hears of it.
  EXPECT_FALSE(Install(u"LASER ONE"));
  EXPECT_LAST_ERROR(ERROR_PRINTER_ALREADY_EXISTS);
}

// A failed install takes back the printer, what its DLL stored and the forms it added.
TEST_F(InstallTest, FailedInstallLeavesNothingBehind) {
  std::u16string missing = W((plat::RootFolder() + "/none.dll").c_str());
  std::u16string noEvent = W((testsupport::BinDir() + "/testmod.dll").c_str());
  struct Case {
    const char16_t* name;
    const std::u16string* ui;
    DWORD error;
  } cases[] = {
      {u"Refuse One", &ui_, ERROR_UNKNOWN_PRINTER_DRIVER},
      {u"No DLL", &missing, ERROR_MOD_NOT_FOUND},
      {u"No Event", &noEvent, ERROR_PROC_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::WideToUtf8(c.name));
    PlatPrinterSpec spec = Spec(c.name, *c.ui);
    EXPECT_FALSE(PlatInstallPrinter(&spec));
    EXPECT_LAST_ERROR(c.error);
    EXPECT_FALSE(Exists(c.name));
    EXPECT_EQ(Profile(u"devices", c.name), u"");
  }
  EXPECT_TRUE(AddedForms().empty());
  // A printer of the same name starts without the refused one's data.
  PlatPrinterSpec spec = Spec(u"Refuse One", ui_);
  ASSERT_TRUE(PlatAddPrinter(&spec));
  std::u16string name = u"Refuse One", value = u"Initialised";
  HANDLE h = 0;
  ASSERT_TRUE(OpenPrinterW(name.data(), &h, nullptr));
  DWORD needed = 0;
  EXPECT_EQ(GetPrinterDataW(h, value.data(), nullptr, nullptr, 0, &needed), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  ClosePrinter(h);
}

TEST_F(InstallTest, NamesAndPortsTheStoreOrTheProfileCannotHoldAreRefused) {
  const char16_t* names[] = {u"", u"a\\b", u"a,b", u"tab\there", u"bell\x07", u"del\x7f", u"a=b", u" lead",
                             u"trail ", u"[section", u";comment", u"snow \u2603", u"next\u0085line"};
  for (const char16_t* n : names) {
    SCOPED_TRACE(plat::WideToUtf8(n));
    EXPECT_FALSE(Install(n));
    EXPECT_LAST_ERROR(ERROR_INVALID_PRINTER_NAME);
  }
  const char16_t* ports[] = {u"/tmp/a,b", u"/tmp/line\nbreak"};
  for (const char16_t* p : ports) {
    port_ = p;
    EXPECT_FALSE(Install(u"Laser"));
    EXPECT_LAST_ERROR(ERROR_INVALID_PARAMETER);
  }
  EXPECT_FALSE(Exists(u"Laser"));
  EXPECT_TRUE(AddedForms().empty());
}

TEST_F(InstallTest, RemovalTakesTheFormsNoOtherPrinterUses) {
  ASSERT_TRUE(Install(u"Laser One"));
  ASSERT_TRUE(Install(u"Laser Two"));
  // A form a user added through the printer is the user's, not the printer's.
  std::u16string one = u"Laser One", userForm = u"User Card";
  HANDLE h = 0;
  ASSERT_TRUE(OpenPrinterW(one.data(), &h, nullptr));
  FORM_INFO_1W card{FORM_USER, userForm.data(), {85000, 54000}, {0, 0, 85000, 54000}};
  ASSERT_TRUE(AddFormW(h, 1, reinterpret_cast<LPBYTE>(&card)));
  ClosePrinter(h);

  ASSERT_TRUE(PlatRemovePrinter(u"Laser One"));
  EXPECT_FALSE(Exists(u"Laser One"));
  // The shared form was added by the first printer and asked for by the second.
  EXPECT_EQ(AddedForms(),
            (std::vector<std::u16string>{u"Shared Test Form", u"Own form of Laser Two", u"User Card"}));
  EXPECT_EQ(Profile(u"devices", u"Laser One"), u"");
  EXPECT_EQ(Profile(u"devices", u"Laser Two"), u"winspool," + port_);
  WCHAR deleted[8] = {};
  GetPrivateProfileStringW(u"Deleted", u"Laser One", u"", deleted, 8, u"testui.ini");
  EXPECT_EQ(std::u16string(deleted), u"1");

  ASSERT_TRUE(PlatRemovePrinter(u"Laser Two"));
  EXPECT_EQ(AddedForms(), (std::vector<std::u16string>{u"User Card"}));
  // Its files stay.
  EXPECT_EQ(testsupport::ReadHostFile(description_), "*PDD-OXN: 1.0\n");
  EXPECT_FALSE(PlatRemovePrinter(u"Laser Two"));
  EXPECT_LAST_ERROR(ERROR_INVALID_PRINTER_NAME);
}

// A removal goes on when the printer's interface DLL is gone.
TEST_F(InstallTest, RemovalWithoutItsDll) {
  const std::u16string gone = u"/nonexistent/uiconfig.dll";
  PlatPrinterSpec spec = Spec(u"Orphan", gone);
  ASSERT_TRUE(PlatAddPrinter(&spec));
  EXPECT_TRUE(PlatRemovePrinter(u"Orphan"));
  EXPECT_FALSE(Exists(u"Orphan"));
}

TEST_F(InstallTest, PrintersAreEnumeratedByName) {
  ASSERT_TRUE(Install(u"Laser Two"));
  ASSERT_TRUE(Install(u"laser one"));
  for (DWORD level : {1u, 2u, 5u}) {
    SCOPED_TRACE(level);
    DWORD needed = 0, count = 7;
    EXPECT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, level, nullptr, 0, &needed, &count));
    EXPECT_LAST_ERROR(ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(count, 0u);
    std::vector<BYTE> buf(needed);
    ASSERT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, level, buf.data(), needed, &needed, &count));
    ASSERT_EQ(count, 2u);
    if (level == 5) {
      auto* info = reinterpret_cast<PRINTER_INFO_5W*>(buf.data());
      EXPECT_EQ(std::u16string(info[0].pPrinterName), u"laser one");
      EXPECT_EQ(std::u16string(info[1].pPrinterName), u"Laser Two");
      EXPECT_EQ(std::u16string(info[1].pPortName), port_);
    } else if (level == 2) {
      auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buf.data());
      EXPECT_EQ(std::u16string(info[1].pPrinterName), u"Laser Two");
      EXPECT_EQ(info[0].pDevMode, nullptr);  // the test DLL stores none
    }
  }
  DWORD needed = 0, count = 0;
  EXPECT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 3, nullptr, 0, &needed, &count));
  EXPECT_LAST_ERROR(ERROR_INVALID_LEVEL);
  EXPECT_FALSE(EnumPrintersW(0, nullptr, 5, nullptr, 0, &needed, &count));
  EXPECT_LAST_ERROR(ERROR_INVALID_PARAMETER);
}

// Two handles exclude each other whether they are in one process or two (the processes
// are the tool tests'); closing a handle releases its lock.
TEST_F(InstallTest, SettingsLockExcludesOtherHandles) {
  ASSERT_TRUE(Install(u"Laser One"));
  std::u16string name = u"Laser One";
  HANDLE a = 0, b = 0;
  ASSERT_TRUE(OpenPrinterW(name.data(), &a, nullptr));
  ASSERT_TRUE(OpenPrinterW(name.data(), &b, nullptr));
  EXPECT_FALSE(PlatUnlockPrinterSettings(a));
  EXPECT_LAST_ERROR(ERROR_NOT_LOCKED);
  ASSERT_TRUE(PlatLockPrinterSettings(a));
  EXPECT_FALSE(PlatLockPrinterSettings(a));
  EXPECT_LAST_ERROR(ERROR_BUSY);

  std::atomic<bool> locked{false};
  std::thread other([&] {
    EXPECT_TRUE(PlatLockPrinterSettings(b));
    locked = true;
    EXPECT_TRUE(PlatUnlockPrinterSettings(b));
  });
  // The other handle waits as long as this one holds the lock (a wait for something
  // that must not happen; it passes without waiting when the lock works).
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(locked);
  EXPECT_TRUE(ClosePrinter(a));
  other.join();
  EXPECT_TRUE(locked);
  EXPECT_TRUE(ClosePrinter(b));
}

}  // namespace
