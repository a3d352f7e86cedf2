// System access of the settings library: version codes, printer levels, printer data,
// temporary folder, DLL loading, executable versions, profiles, text conversion.
#include <gtest/gtest.h>
#include <plat/user.h>
#include <settings/drvlib.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/testroot.h"

namespace {

namespace fs = std::filesystem;

// Sets the reported Windows version and then drops the library's printer-level table. That table
// is kept once it is built, so without the reset a test would still be judged by the levels of the
// system set before it. Tests finish by passing platform -1 with zeros.
void UseVersion(LONG platform, DWORD major, DWORD minor, BOOL fail = FALSE) {
  PlatSetWindowsVersion(platform, major, minor, fail);
  DRVLIB_ResetPrinterLevels();
}

// The library returns its results as pointers into locked global memory that the caller owns. The
// handle is therefore looked up from the pointer, unlocked and then freed. Null is accepted, so a
// refused call's result can be passed on unchecked.
void FreeBlock(const void* p) {
  if (!p) return;
  HGLOBAL h = GlobalHandle(p);
  GlobalUnlock(h);
  GlobalFree(h);
}

// Gives each test a printer named Laser and an open handle to it. The library and profile fixtures
// build on this one, so they inherit its clean-up and its check for leaked handles.
class DrvLibTest : public testing::Test {
 protected:
  void SetUp() override {
    PlatPrinterSpec spec{u"Laser", u"Quadrell PCL", u"C:\\DRV\\KMRENDER.DLL", u"C:\\DRV\\LASER.PDD",
                         u"C:\\DRV\\UICONFIG.DLL", u"C:\\port.prn"};
    ASSERT_TRUE(PlatAddPrinter(&spec));
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Laser"), &printer_, nullptr));
  }
  void TearDown() override {
    // The handle is still 0 if the set-up stopped before the printer was opened. Closing has to
    // come before the count of outstanding handles below, which would otherwise include this one.
    if (printer_) ClosePrinter(printer_);
    // The version and the drive state are set through global calls and would last into the next
    // test. Resetting them here also covers a test that left early through a failed ASSERT.
    UseVersion(-1, 0, 0);
    PlatSetDriveType('C', DRIVE_FIXED, TRUE);
    // With the fixture's own handle closed, any handle that a library call opened during the test
    // and did not close shows up here.
    EXPECT_EQ(PlatPrinterHandlesOutstanding(), 0u);
  }
  HANDLE printer_ = 0;
};

// Code 11 is the answer for each combination here that has no code of its own. Major and minor
// must both match: 2.3.51 gives 6 but 2.3.50 gives 11. A version query that fails also gives 11,
// even for 2.5.0, which otherwise gives 8.
TEST(DrvLibVersion, VersionCodes) {
  struct Case {
    LONG platform;
    DWORD major, minor;
    BOOL fail;
    DWORD code;
  } cases[] = {
      {0, 3, 10, FALSE, 1},  {1, 4, 0, FALSE, 4},  {1, 4, 10, FALSE, 5}, {1, 4, 90, FALSE, 9},
      {1, 4, 20, FALSE, 11}, {1, 5, 0, FALSE, 11}, {2, 3, 51, FALSE, 6}, {2, 3, 50, FALSE, 11},
      {2, 4, 0, FALSE, 7},   {2, 5, 0, FALSE, 8},  {2, 5, 1, FALSE, 10}, {2, 5, 2, FALSE, 11},
      {2, 6, 0, FALSE, 11},  {3, 4, 0, FALSE, 11}, {2, 5, 0, TRUE, 11},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.platform) + "." + std::to_string(k.major) + "." + std::to_string(k.minor));
    UseVersion(k.platform, k.major, k.minor, k.fail);
    EXPECT_EQ(DRVLIB_GetWindowsVersion(), k.code);
    // Of the codes listed, only 7, 8 and 10 use the printer data store; they stand for 2.4.0,
    // 2.5.0 and 2.5.1.
    EXPECT_EQ(DRVLIB_UsesPrinterDataStore(k.code), k.code == 7 || k.code == 8 || k.code == 10);
  }
  // This test has no fixture, so it has to put the version back itself.
  UseVersion(-1, 0, 0);
}

// Levels the table refuses never reach the spooler (the last error stays); allowed
// ones do, and succeed where the spooler serves them.
TEST_F(DrvLibTest, PrinterLevelTablePerSystem) {
  // Asks with no buffer, so the call cannot deliver data, but a level the spooler knows still
  // reports the size it needs. A size of 0 means the level is not served.
  auto SpoolerServes = [&](DWORD level) {
    DWORD needed = 0;
    GetPrinterW(printer_, level, nullptr, 0, &needed);
    return needed != 0;
  };
  struct Case {
    LONG platform;
    DWORD major, minor;
    const char* allowed;  // levels 0..10, 'x' allowed
  } cases[] = {
      {1, 4, 0, ".xx..x....."},   // 95
      {1, 4, 10, ".xx..x....."},  // 98
      {2, 3, 51, ".xxxxx.x..."},  // NT 3.51
      {2, 4, 0, ".xxxxx.x..."},   // NT 4.0: 8 refused
      {2, 5, 0, ".xxxxx.xxx."},   // 2000: 8 allowed
      {2, 5, 1, ".xxxxx.xxx."},   // XP
      {1, 4, 90, "..........."},  // Me: no table
      {0, 3, 10, "..........."},  // Win32s
      {2, 6, 0, "..........."},   // any other
  };
  // Set as the last error before a call. If it is still there afterwards, the library refused the
  // level without asking the spooler.
  constexpr DWORD kUntouched = 0xDEAD;
  for (const Case& k : cases) {
    UseVersion(k.platform, k.major, k.minor);
    for (DWORD level = 0; level <= 10; level++) {
      SCOPED_TRACE(std::to_string(k.platform) + "." + std::to_string(k.major) + "." + std::to_string(k.minor) +
                   " level " + std::to_string(level));
      SetLastError(kUntouched);
      LPBYTE info = DRVLIB_GetPrinter(printer_, level);
      // The position in the string is the level, so ".xx..x....." allows levels 1, 2 and 5.
      const bool allowed = k.allowed[level] == 'x';
      // The probe runs only for allowed levels. For a refused level the short circuit skips it,
      // which matters because its failing GetPrinterW call could replace the last error that is
      // checked below.
      const bool served = allowed && SpoolerServes(level);
      EXPECT_EQ(info != nullptr, served);
      if (!allowed) {
        EXPECT_EQ(GetLastError(), kUntouched);
      }
      if (info && level == 2) {
        EXPECT_EQ(std::u16string(reinterpret_cast<PRINTER_INFO_2W*>(info)->pPrinterName), u"Laser");
      }
      FreeBlock(info);
    }
  }
  // The table is kept: a later change of the reported version does not change it.
  UseVersion(2, 5, 0);
  // The zero handle yields no data, but the call makes the library build its table for 2.5.0,
  // where level 8 is allowed.
  EXPECT_EQ(DRVLIB_GetPrinter(0, 8), nullptr);
  // Calls the platform directly instead of UseVersion, which would drop the table. Under 2.4.0 a
  // newly built table would refuse level 8.
  PlatSetWindowsVersion(2, 4, 0, FALSE);
  SetLastError(kUntouched);
  LPBYTE info = DRVLIB_GetPrinter(printer_, 8);
  // Either outcome proves that level 8 was passed on: the spooler served it, or it failed and
  // changed the last error.
  EXPECT_TRUE(info != nullptr || GetLastError() != kUntouched);
  FreeBlock(info);
}

// Type and size start at 9 so that the zeros expected after the failed read must have been written
// by the call. A missing value, an empty name, a zero handle and null outputs all give null.
TEST_F(DrvLibTest, PrinterDataReadsWholeValues) {
  DWORD type = 9, size = 9;
  EXPECT_EQ(DRVLIB_GetPrinterData(printer_, u"Missing", &type, &size), nullptr);
  EXPECT_EQ(type, 0u);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(DRVLIB_GetPrinterData(printer_, u"", &type, &size), nullptr);
  EXPECT_EQ(DRVLIB_GetPrinterData(0, u"X", &type, &size), nullptr);
  EXPECT_EQ(DRVLIB_GetPrinterData(printer_, nullptr, nullptr, nullptr), nullptr);

  std::vector<BYTE> big(5000);
  // The bytes run 0, 7, 14 and so on, wrapping at 256, so byte 37 is 259 - 256 = 3. A shifted or
  // partly filled result would not compare equal.
  for (size_t i = 0; i < big.size(); i++) big[i] = static_cast<BYTE>(i * 7);
  ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"Big"), REG_BINARY, big.data(), 5000), 0u);
  LPBYTE got = DRVLIB_GetPrinterData(printer_, u"Big", &type, &size);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  EXPECT_EQ(size, 5000u);
  EXPECT_EQ(memcmp(got, big.data(), 5000), 0);
  FreeBlock(got);
}

// The steps share one value name and must run in this order, because each is compared with what
// the step before left in the store. A write is skipped only if type, size and bytes all agree:
// "shorter" passes the first three of the four stored bytes and is still written.
TEST_F(DrvLibTest, UnchangedPrinterDataIsNotWritten) {
  std::vector<BYTE> big(300, 0x11);
  BYTE one[4] = {1, 2, 3, 4};
  BYTE other[4] = {1, 2, 3, 5};
  struct Step {
    const char* what;
    DWORD type;
    const BYTE* data;
    DWORD size;
    bool written;
  } steps[] = {
      {"first write", REG_BINARY, one, 4, true},
      {"same type and bytes", REG_BINARY, one, 4, false},
      {"only the type changes", REG_DWORD, one, 4, true},
      {"same again", REG_DWORD, one, 4, false},
      {"one byte changes", REG_DWORD, other, 4, true},
      {"shorter", REG_DWORD, other, 3, true},
      {"large value", REG_BINARY, big.data(), 300, true},
      {"large value unchanged", REG_BINARY, big.data(), 300, false},
      {"empty value", REG_BINARY, nullptr, 0, true},
      {"empty again", REG_BINARY, nullptr, 0, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    DWORD before = PlatPrinterDataWrites();
    EXPECT_EQ(DRVLIB_SetPrinterData(printer_, u"Value", s.type, s.data, s.size), 0u);
    // The result is 0 whether or not anything was written, so only the change in the write counter
    // tells the two apart.
    EXPECT_EQ(PlatPrinterDataWrites() - before, s.written ? 1u : 0u);
  }
  EXPECT_NE(NTSetPrinterData(0, u"Value", REG_BINARY, one, 4), 0u);  // the spooler's error
}

// The temporary folder is used only if its drive is ready and is a fixed, removable or RAM disk.
// In the other cases the Windows folder is returned.
TEST_F(DrvLibTest, TemporaryFolderFallsBackToTheWindowsFolder) {
  struct Case {
    UINT type;
    BOOL ready;
    const char16_t* expect;
  } cases[] = {
      {DRIVE_FIXED, TRUE, u"C:\\TEMP"},      {DRIVE_REMOVABLE, TRUE, u"C:\\TEMP"},
      {DRIVE_RAMDISK, TRUE, u"C:\\TEMP"},    {DRIVE_CDROM, TRUE, u"C:\\WINDOWS"},
      {DRIVE_FIXED, FALSE, u"C:\\WINDOWS"},  {DRIVE_NO_ROOT_DIR, TRUE, u"C:\\WINDOWS"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(plat::WideToUtf8(k.expect) + " type " + std::to_string(k.type));
    PlatSetDriveType('C', k.type, k.ready);
    WCHAR buf[MAX_PATH];
    DWORD n = DRVLIB_GetTempPathW(MAX_PATH, buf);
    EXPECT_EQ(std::u16string(buf), k.expect);
    // The length leaves out the terminator, and the path has no trailing backslash: "C:\TEMP"
    // gives 7.
    EXPECT_EQ(n, std::u16string(k.expect).size());
  }
  // The last case left C: without a root folder. It has to be a ready fixed disk again for the
  // buffer-size and drive checks that follow.
  PlatSetDriveType('C', DRIVE_FIXED, TRUE);
  WCHAR small[4];
  EXPECT_EQ(DRVLIB_GetTempPathW(4, small), 9u);  // "C:\TEMP\" and its terminator
  EXPECT_TRUE(IsValidTmpDriveA("C:\\"));
  EXPECT_FALSE(IsValidTmpDriveA("Q:\\"));
  EXPECT_FALSE(IsValidTmpDriveW(nullptr));
}

// ---- libraries ----

class LibraryTest : public DrvLibTest {
 protected:
  // The base set-up runs first because these tests need its printer and clean-up too. Without the
  // built test module there is nothing to load, so the tests are skipped, not failed.
  void SetUp() override {
    DrvLibTest::SetUp();
    module_ = testsupport::BinDir() + "/testmod.dll";
    if (!fs::exists(module_)) GTEST_SKIP() << "testmod.dll is not built";
    dir_ = plat::HostPath("C:\\WINDOWS\\system32\\spool\\drivers\\w32x86");
  }
  // Copies the one test module to the given path, creating folders as needed. The copies are
  // identical, so a test can tell which was loaded only by its file name, through FileOf.
  void Place(const std::string& where) {
    fs::create_directories(fs::path(where).parent_path());
    fs::copy_file(module_, where, fs::copy_options::overwrite_existing);
  }
  // Turns backslashes into slashes so that the tests can search for a folder in one spelling.
  static std::string FileOf(HMODULE m) {
    WCHAR buf[MAX_PATH] = {};
    GetModuleFileNameW(m, buf, MAX_PATH);
    std::string s = plat::WideToUtf8(buf);
    for (char& c : s)
      if (c == '\\') c = '/';
    return s;
  }
  std::string module_, dir_;
};

TEST_F(LibraryTest, DriverFolderVersionSubfolderComesFirst) {
  Place(dir_ + "/2/PLUG.DLL");
  Place(dir_ + "/PLUG.DLL");
  for (LONG platform : {2, 1}) {  // wide and ANSI systems
    SCOPED_TRACE(platform);
    UseVersion(platform, 4, 0);
    HMODULE m = DRVLIB_LoadLibrary(u"PLUG.DLL");
    ASSERT_NE(m, 0u);
    EXPECT_NE(FileOf(m).find("/w32x86/2/"), std::string::npos) << FileOf(m);
    // Unloading ends the round cleanly, so that the next one has to find and load the file again.
    EXPECT_TRUE(FreeLibrary(m));
  }
  // With the copy in the subfolder gone, the same plain name must now be found in the driver
  // folder itself.
  fs::remove(dir_ + "/2/PLUG.DLL");
  HMODULE m = DRVLIB_LoadPrinterLibraryA("PLUG.DLL");
  ASSERT_NE(m, 0u);
  EXPECT_EQ(FileOf(m).find("/2/"), std::string::npos) << FileOf(m);
  EXPECT_TRUE(FreeLibrary(m));
}

TEST_F(LibraryTest, OnlyPlainNamesInTheDriverFolderLoad) {
  Place(dir_ + "/PLUG.DLL");
  Place(plat::HostPath("C:\\WINDOWS\\system32") + "/SYSPLUG.DLL");  // on the default search path only
  Place(plat::HostPath("C:\\WINDOWS\\system32\\spool\\drivers") + "/OUT.DLL");
  const char16_t* refused[] = {u"",
                               u"SYSPLUG.DLL",
                               u"..\\OUT.DLL",
                               u"../OUT.DLL",
                               u"2\\..\\..\\OUT.DLL",
                               u"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\PLUG.DLL",
                               u"sub/PLUG.DLL",
                               u"C:PLUG.DLL"};
  for (const char16_t* name : refused) {
    SCOPED_TRACE(plat::WideToUtf8(name));
    EXPECT_EQ(DRVLIB_LoadLibrary(name), 0u);
    EXPECT_EQ(DRVLIB_LoadPrinterLibraryW(name), 0u);
  }
  EXPECT_EQ(DRVLIB_LoadLibrary(nullptr), 0u);
  EXPECT_EQ(DRVLIB_LoadPrinterLibraryA("..\\OUT.DLL"), 0u);
  // A zero result alone would not show that nothing stayed loaded, so the module list is checked
  // as well.
  EXPECT_FALSE(PlatModuleLoaded(u"OUT.DLL"));
  EXPECT_FALSE(PlatModuleLoaded(u"SYSPLUG.DLL"));
}

TEST_F(LibraryTest, SubfolderLoadRestoresTheDirectoryBuffer) {
  Place(dir_ + "/3/PLUG.DLL");
  WCHAR dirW[MAX_PATH] = u"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86";
  // The directory buffer is passed in writable together with its size. The subfolder brings the
  // separators on both sides, as the directory has none at its end.
  HMODULE m = DRVLIB_LoadSubDirLibraryW(u"PLUG.DLL", u"\\3\\", dirW, MAX_PATH);
  EXPECT_NE(m, 0u);
  EXPECT_EQ(std::u16string(dirW), u"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86");
  if (m) FreeLibrary(m);
  char dirA[MAX_PATH] = "C:\\WINDOWS\\system32\\spool\\drivers\\w32x86";
  m = DRVLIB_LoadSubDirLibraryA("PLUG.DLL", "\\3\\", dirA, MAX_PATH);
  EXPECT_NE(m, 0u);
  EXPECT_STREQ(dirA, "C:\\WINDOWS\\system32\\spool\\drivers\\w32x86");
  if (m) FreeLibrary(m);
  // Too small for the whole path, or climbing out: nothing loads, the buffer is intact.
  WCHAR tight[48] = u"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86";
  // The folder has 40 characters, "\3\" adds 3 and "PLUG.DLL" 8. With the terminator that makes
  // 52, which does not fit in 48.
  EXPECT_EQ(DRVLIB_LoadSubDirLibraryW(u"PLUG.DLL", u"\\3\\", tight, 48), 0u);
  EXPECT_EQ(std::u16string(tight), u"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86");
  EXPECT_EQ(DRVLIB_LoadSubDirLibraryW(u"OUT.DLL", u"\\..\\", dirW, MAX_PATH), 0u);
  EXPECT_EQ(DRVLIB_LoadSubDirLibraryA("a\\PLUG.DLL", "\\", dirA, MAX_PATH), 0u);
}

// ---- executable versions ----

int g_posted = 0;
// Counts the messages that are dispatched to the window, not those merely posted. Other messages,
// such as those sent on creation, are left out of the count.
LRESULT CALLBACK CountingProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_USER + 7) g_posted++;
  return DefWindowProcW(hwnd, msg, wp, lp);
}

// The text file beside app.exe supplies its version resource. A product version of all zeros
// counts as absent and the file version is used; if that is zero or missing too, the result is 0.
TEST(DrvLibExeVersion, ProductVersionElseFileVersion) {
  const std::string root = plat::RootFolder();
  testsupport::WriteHostFile(root + "/app.exe", "program");
  struct Case {
    LONG platform;
    DWORD major, minor;
    const char* side;
    DWORD result;
    WORD v[4];
  } cases[] = {
      {2, 4, 0, "ProductVersion=0.0.0.0\nFileVersion=4.0.1381.1\n", 1, {4, 0, 1381, 1}},
      {1, 4, 0, "ProductVersion=0.0.0.0\nFileVersion=4.0.1381.1\n", 1, {4, 0, 1381, 1}},
      {2, 5, 0, "ProductVersion=2.5.7.9\nFileVersion=4.0.1381.1\n", 1, {2, 5, 7, 9}},
      {2, 5, 0, "ProductVersion=0.0.0.0\nFileVersion=0.0.0.0\n", 0, {}},
      {2, 5, 0, "Comments=none\n", 0, {}},
      {2, 3, 51, "FileVersion=4.0.1381.1\n", 0, {}},  // no version reading on this system
      {2, 6, 0, "FileVersion=4.0.1381.1\n", 0, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.side) + " on " + std::to_string(k.platform) + "." + std::to_string(k.major));
    UseVersion(k.platform, k.major, k.minor);
    testsupport::WriteHostFile(root + "/app.exe.version", k.side);
    // The filler shows that a failed call leaves all four outputs alone.
    WORD v[4] = {0xAAAA, 0xAAAA, 0xAAAA, 0xAAAA};
    EXPECT_EQ(DRVLIB_GetExeVersion(u"C:\\app.exe", &v[0], &v[1], &v[2], &v[3]), k.result);
    for (int i = 0; i < 4; i++) EXPECT_EQ(v[i], k.result ? k.v[i] : 0xAAAA) << i;
  }
  UseVersion(2, 4, 0);
  // Each output may be null, which lets a caller ask only whether a version can be read.
  EXPECT_EQ(DRVLIB_GetExeVersion(u"C:\\app.exe", nullptr, nullptr, nullptr, nullptr), 1u);
  EXPECT_EQ(DRVLIB_GetExeVersion(u"", nullptr, nullptr, nullptr, nullptr), 0u);
  EXPECT_EQ(DRVLIB_GetExeVersion(u"C:\\missing.exe", nullptr, nullptr, nullptr, nullptr), 0u);
  UseVersion(-1, 0, 0);
}

// Both messages are posted before the version is read and nothing here pumps the queue, so a count
// of 2 means that DRVLIB_GetExeVersion dispatched them itself.
TEST(DrvLibExeVersion, PendingMessagesAreDispatched) {
  testsupport::WriteHostFile(plat::RootFolder() + "/app.exe", "program");
  testsupport::WriteHostFile(plat::RootFolder() + "/app.exe.version", "FileVersion=1.2.3.4\n");
  UseVersion(2, 4, 0);
  WNDCLASSW wc{};
  wc.lpfnWndProc = CountingProc;
  wc.lpszClassName = u"VersionPump";
  ASSERT_NE(RegisterClassW(&wc), 0);
  HWND w = CreateWindowExW(0, u"VersionPump", u"", 0, 0, 0, 10, 10, 0, 0, 0, nullptr);
  ASSERT_NE(w, 0u);
  g_posted = 0;
  PostMessageW(w, WM_USER + 7, 0, 0);
  PostMessageW(w, WM_USER + 7, 0, 0);
  EXPECT_EQ(DRVLIB_GetExeVersion(u"C:\\app.exe", nullptr, nullptr, nullptr, nullptr), 1u);
  EXPECT_EQ(g_posted, 2);
  MSG msg;
  EXPECT_FALSE(PeekMessageW(&msg, 0, 0, 0, PM_REMOVE));
  // The window has to go first, as a class cannot be unregistered while a window of it exists.
  DestroyWindow(w);
  UnregisterClassW(u"VersionPump", 0);
  UseVersion(-1, 0, 0);
}

// ---- profiles ----

class ProfileTest : public DrvLibTest {};

// The name is the last part of the data file's path, cut at its last dot, with ".INI" added and
// its case kept. So "laser.v2.pdd" becomes "laser.v2.INI".
TEST_F(ProfileTest, DeviceProfileNameComesFromTheDataFile) {
  struct Case {
    const char16_t* dataFile;
    const char16_t* expect;  // null: no name
  } cases[] = {
      {u"C:\\DRV\\LASER.PDD", u"LASER.INI"},
      {u"C:\\DRV\\laser.v2.pdd", u"laser.v2.INI"},
      {u"C:\\DRV.OLD\\LASER", u"LASER.INI"},  // the folder's dot is no extension
      {u"C:/drv/Mixed.Pdd", u"Mixed.INI"},
      {u"LASER", u"LASER.INI"},
  };
  int n = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(plat::WideToUtf8(k.dataFile));
    // Each case adds its own printer, P0, P1 and so on, because the data file is a property of the
    // printer.
    std::u16string name = u"P" + plat::Utf8ToWide(std::to_string(n++));
    PlatPrinterSpec spec{name.c_str(), u"Quadrell PCL", u"C:\\DRV\\KMRENDER.DLL", k.dataFile, u"C:\\DRV\\UICONFIG.DLL",
                         u"C:\\port.prn"};
    ASSERT_TRUE(PlatAddPrinter(&spec));
    LPWSTR got = DRVINI_GetProfileName(name.c_str());
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(std::u16string(got), k.expect);
    // The block has the same fixed size however short the name is. The size has to be read before
    // the block is freed.
    EXPECT_EQ(GlobalSize(GlobalHandle(got)), DRVINI_NAME_CCH * sizeof(WCHAR));
    FreeBlock(got);
  }
  EXPECT_EQ(DRVINI_GetProfileName(u"No Such Printer"), nullptr);
  EXPECT_EQ(DRVINI_GetProfileName(u""), nullptr);
  EXPECT_EQ(DRVINI_GetProfileName(nullptr), nullptr);
}

TEST_F(ProfileTest, DeviceProfileReadsAndWrites) {
  EXPECT_TRUE(DRVINI_PutDevProfileString(u"Laser", u"FontSubst", u"Arial", u"Univers"));
  EXPECT_TRUE(DRVINI_PutDevProfileInt(u"Laser", u"Watermarks", u"Count", -3));
  WCHAR buf[32];
  // Reads back through the plain Windows call to prove which file was written: LASER.INI in the
  // Windows folder, named after the printer's data file.
  EXPECT_EQ(GetPrivateProfileStringW(u"FontSubst", u"Arial", u"", buf, 32, u"C:\\WINDOWS\\LASER.INI"), 7u);
  EXPECT_EQ(DRVINI_GetDevProfileString(u"Laser", u"FontSubst", u"Arial", u"", buf, 32), 7u);
  EXPECT_EQ(std::u16string(buf), u"Univers");
  EXPECT_EQ(DRVINI_GetDevProfileInt(u"Laser", u"Watermarks", u"Count", 5), -3);
  EXPECT_EQ(DRVINI_GetDevProfileInt(u"Laser", u"Watermarks", u"Missing", 5), 5);
  EXPECT_TRUE(DRVINI_PutDevProfileString(u"Laser", u"FontSubst", u"Arial", nullptr));  // deletes the key
  // The 4 characters are those of the default "none", which proves that the key is gone.
  EXPECT_EQ(DRVINI_GetDevProfileString(u"Laser", u"FontSubst", u"Arial", u"none", buf, 32), 4u);
  // Without a printer: defaults, and no writes.
  EXPECT_EQ(DRVINI_GetDevProfileInt(u"", u"Watermarks", u"Count", 5), 5);
  EXPECT_EQ(DRVINI_GetDevProfileInt(u"Unknown", u"Watermarks", u"Count", 5), 5);
  EXPECT_FALSE(DRVINI_PutDevProfileString(u"", u"S", u"K", u"V"));
  EXPECT_FALSE(DRVINI_PutDevProfileInt(u"Unknown", u"S", u"K", 1));
}

// The buffer size includes the terminator, so "abc" in a buffer of 3 becomes "ab" with result 2,
// and in a buffer of 1 it becomes an empty string with result 0. A null default counts as empty.
TEST_F(ProfileTest, DefaultsWithoutAProfileAreCutToTheBuffer) {
  struct Case {
    const char16_t* printer;
    const char16_t* dflt;
    INT cch;
    DWORD result;
    const char16_t* text;
  } cases[] = {
      {u"", u"abc", 10, 3, u"abc"},
      {u"", u"abc", 3, 2, u"ab"},
      {u"", u"abc", 1, 0, u""},
      {u"", nullptr, 10, 0, u""},
      {u"Unknown", u"abc", 4, 3, u"abc"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.cch));
    WCHAR buf[16];
    for (WCHAR& c : buf) c = u'#';
    EXPECT_EQ(DRVINI_GetDevProfileString(k.printer, u"S", u"K", k.dflt, buf, k.cch), k.result);
    EXPECT_EQ(std::u16string(buf), k.text);
    // Index cch is the first character beyond the size passed in, so the filler there must
    // survive.
    EXPECT_EQ(buf[k.cch], u'#');
  }
  WCHAR buf[4] = {u'#'};
  // With a size of zero or less there is no room even for a terminator, so the buffer must stay as
  // it was.
  EXPECT_EQ(DRVINI_GetDevProfileString(u"", u"S", u"K", u"abc", buf, 0), 0u);
  EXPECT_EQ(DRVINI_GetDevProfileString(u"", u"S", u"K", u"abc", buf, -1), 0u);
  EXPECT_EQ(buf[0], u'#');
  EXPECT_EQ(DRVINI_GetDevProfileString(u"", u"S", u"K", u"abc", nullptr, 4), 0u);
}

// This profile is read without a printer name. JOBTIME is not in the file, so the caller's default
// 7 comes back.
TEST_F(ProfileTest, DriverProfile) {
  testsupport::WriteHostFile(plat::HostPath("C:\\WINDOWS") + "/Quadrell.INI", "[DebugFlags]\nKEEPSORT=1\n");
  EXPECT_EQ(GetPCLProfileInt(u"DebugFlags", u"KEEPSORT", 0), 1);
  EXPECT_EQ(GetPCLProfileInt(u"DebugFlags", u"JOBTIME", 7), 7);
}

// ---- text ----

TEST(DrvLibText, CopyUnicode2StrBoundsTheCopy) {
  // The size counts the terminator: 4 leaves room for "012", and 1 for nothing but the terminator.
  // Zero and negative sizes are refused with null.
  struct Case {
    const char16_t* text;
    INT size;
    const char* expect;  // null: refused, the buffer untouched
  } cases[] = {
      {u"0123456789", 4, "012"},
      {u"0123456789", 11, "0123456789"},
      {u"0123456789", 50, "0123456789"},
      {u"0123456789", 1, ""},
      {u"", 5, ""},
      {u"caf\u00e9", 5, "caf\xe9"},  // the ANSI code page
      {u"0123456789", 0, nullptr},
      {u"0123456789", -1, nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.size);
    char buf[64];
    memset(buf, '#', sizeof buf);
    LPSTR r = CopyUnicode2Str(buf, k.text, k.size);
    if (!k.expect) {
      EXPECT_EQ(r, nullptr);
      EXPECT_EQ(buf[0], '#');
      continue;
    }
    EXPECT_EQ(r, buf);
    EXPECT_STREQ(buf, k.expect);
    // Checks the first byte past the given size. For size 50 this also shows that a short text is
    // not padded beyond the limit. The condition keeps the index inside the 64-byte buffer.
    if (k.size < 64) {
      EXPECT_EQ(buf[k.size], '#');
    }
  }
  char buf[4];
  EXPECT_EQ(CopyUnicode2Str(buf, nullptr, 4), nullptr);
  EXPECT_EQ(CopyUnicode2Str(nullptr, u"x", 4), nullptr);
}

}  // namespace
