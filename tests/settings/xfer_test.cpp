// Transfer tables: defaults, the printer-data store and the "xfr" file.
#include <gtest/gtest.h>
#include <settings/drvlib.h>
#include <settings/xfer.h>

#include <string>

#include "support/testroot.h"

namespace {

// Owns the three tables, so a failed ASSERT that leaves the test early still frees them. The
// destructor also runs after an explicit FreeXfers, with all three pointers already null.
struct Tables {
  BYTE* r = nullptr;
  BYTE* g = nullptr;
  BYTE* b = nullptr;
  ~Tables() { FreeXfers(&r, &g, &b); }
};

class XferTest : public testing::Test {
 protected:
  void SetUp() override {
    // The description path matters here: the "xfr" file is looked for beside MONO.PDD, under the
    // same base name.
    PlatPrinterSpec spec{u"Mono", u"Quadrell PCL", u"C:\\DRV\\KMRENDER.DLL", u"C:\\DRV\\MONO.PDD",
                         u"C:\\DRV\\UICONFIG.DLL", u"C:\\port.prn"};
    ASSERT_TRUE(PlatAddPrinter(&spec));
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Mono"), &printer_, nullptr));
  }
  void TearDown() override {
    ClosePrinter(printer_);
    UseVersion(-1, 0, 0);
  }
  // Each version change goes through here, in TearDown as well as in the tests, so that the
  // printer levels are reset right after it.
  static void UseVersion(LONG platform, DWORD major, DWORD minor) {
    PlatSetWindowsVersion(platform, major, minor, FALSE);
    DRVLIB_ResetPrinterLevels();
  }
  std::string Stored() {
    DWORD size = 0;
    LPBYTE v = DRVLIB_GetPrinterData(printer_, XFER_VALUE_NAME, nullptr, &size);
    std::string s = v ? std::string(reinterpret_cast<char*>(v), size) : "<none>";
    FreeLockedBlock(v);
    return s;
  }
  HANDLE printer_ = 0;
};

TEST(XferDefaults, WeightsAtTheEndsAndTheMiddle) {
  Tables t;
  ASSERT_TRUE(DefaultXfers(&t.r, &t.g, &t.b));
  struct Case {
    int i;
    int r, g, b;
  } cases[] = {{0, 0, 0, 0}, {1, 0, 1, 0}, {128, 38, 76, 14}, {255, 77, 150, 28}};
  // Each product is rounded by adding a half and cutting: green at 128 is 75.52 + 0.5, so 76. At 1
  // only green passes one half, which leaves red and blue at 0.
  for (const Case& c : cases) {
    EXPECT_EQ(t.r[c.i], c.r) << c.i;
    EXPECT_EQ(t.g[c.i], c.g) << c.i;
    EXPECT_EQ(t.b[c.i], c.b) << c.i;
  }
  // The weights are rounded separately, yet at the top 77 + 150 + 28 must still make exactly 255.
  EXPECT_EQ(t.r[255] + t.g[255] + t.b[255], 255);
}

TEST(XferDefaults, SecondAllocationFreesTheFirstAndFreeClears) {
  Tables t;
  ASSERT_TRUE(DefaultXfers(&t.r, &t.g, &t.b));
  // Counted with one set of tables alive; an equal count after the second call shows that the
  // first set was released.
  SIZE_T blocks = PlatGlobalOutstanding();
  ASSERT_TRUE(DefaultXfers(&t.r, &t.g, &t.b));
  EXPECT_EQ(PlatGlobalOutstanding(), blocks);
  FreeXfers(&t.r, &t.g, &t.b);
  EXPECT_EQ(t.r, nullptr);
  EXPECT_EQ(t.g, nullptr);
  EXPECT_EQ(t.b, nullptr);
}

TEST(XferDefaults, FailedAllocationLeavesNothing) {
  Tables t;
  PlatGlobalFailAfter(2);  // the third table cannot be had
  EXPECT_FALSE(AllocXfers(&t.r, &t.g, &t.b));
  EXPECT_EQ(t.r, nullptr);
  EXPECT_EQ(t.b, nullptr);
  // Two blocks had already been granted when the third failed, so zero here means that the failing
  // call gave them back itself.
  EXPECT_EQ(PlatGlobalOutstanding(), 0u);
}

TEST(XferName, LastThreeCharactersBecomeXfr) {
  // A writable array, because the name is changed in place; the new ending is as long as the old
  // one, so the buffer need not grow.
  WCHAR path[] = u"C:\\DRV\\MONO.PDD";
  EXPECT_TRUE(MakeXferTableName(path));
  EXPECT_EQ(std::u16string(path), u"C:\\DRV\\MONO.xfr");
  // With fewer than three characters there is no ending to replace, and the buffer must stay as it
  // was.
  WCHAR shortPath[] = u"ab";
  EXPECT_FALSE(MakeXferTableName(shortPath));
  EXPECT_EQ(std::u16string(shortPath), u"ab");
}

TEST_F(XferTest, PrinterDataSystemWritesDefaultsOnFirstRead) {
  UseVersion(2, 5, 0);  // Windows 2000
  EXPECT_EQ(Stored(), "<none>");
  Tables t;
  EXPECT_TRUE(ReadXferTable(printer_, &t.r, &t.g, &t.b));
  std::string v = Stored();
  // One value holds all three tables of 256 bytes in the order red, green, blue, so their last
  // entries lie at 255, 511 and 767.
  ASSERT_EQ(v.size(), 768u);
  EXPECT_EQ(static_cast<BYTE>(v[255]), 77);
  EXPECT_EQ(static_cast<BYTE>(v[511]), 150);
  EXPECT_EQ(static_cast<BYTE>(v[767]), 28);
  // What is stored is what is read, and an unchanged write is skipped.
  v[10] = 99;
  // 99 is far from the default red at 10, so reading it back proves that the tables came from the
  // store.
  ASSERT_EQ(DRVLIB_SetPrinterData(printer_, XFER_VALUE_NAME, REG_BINARY, reinterpret_cast<const BYTE*>(v.data()),
                                  768),
            0u);
  EXPECT_TRUE(ReadXferTable(printer_, &t.r, &t.g, &t.b));
  EXPECT_EQ(t.r[10], 99);
  DWORD writes = PlatPrinterDataWrites();
  EXPECT_TRUE(XFER_WriteRegistry(printer_, t.r, t.g, t.b));
  EXPECT_EQ(PlatPrinterDataWrites(), writes);
}

TEST_F(XferTest, ShortValueIsNotTaken) {
  UseVersion(2, 4, 0);
  // 100 bytes cannot fill the 768 of the three tables. The defaults are loaded first, so that a
  // partial copy would show.
  const BYTE shortValue[100] = {1};
  ASSERT_EQ(DRVLIB_SetPrinterData(printer_, XFER_VALUE_NAME, REG_BINARY, shortValue, sizeof shortValue), 0u);
  Tables t;
  ASSERT_TRUE(DefaultXfers(&t.r, &t.g, &t.b));
  EXPECT_FALSE(XFER_ReadRegistry(printer_, t.r, t.g, t.b));
  EXPECT_EQ(t.r[255], 77);
}

TEST_F(XferTest, FileSystemsReadTheXfrFileCompletedByDefaults) {
  UseVersion(1, 4, 10);  // Windows 98: the file beside the description
  Tables t;
  EXPECT_FALSE(ReadXferTable(printer_, &t.r, &t.g, &t.b));  // no file: defaults, nothing written
  EXPECT_EQ(t.g[255], 150);
  EXPECT_EQ(Stored(), "<none>");
  // 300 bytes cover the 256 of red and the first 44 of green, indexes 0 to 43. Green from 44 on
  // and the whole of blue keep their defaults.
  testsupport::WriteHostFile(plat::RootFolder() + "/DRV/MONO.xfr", std::string(300, '\x05'));
  EXPECT_TRUE(ReadXferTable(printer_, &t.r, &t.g, &t.b));
  EXPECT_EQ(t.r[255], 5);
  EXPECT_EQ(t.g[43], 5);
  EXPECT_EQ(t.g[44], 26);  // default: trunc(44 * 0.59001 + 0.5)
  EXPECT_EQ(t.b[255], 28);
}

}  // namespace
