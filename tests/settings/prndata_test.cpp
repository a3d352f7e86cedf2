// Printer-data value names, writes under the printer's own name, the printer's name
// and description file.
#include <gtest/gtest.h>
#include <settings/drvlib.h>
#include <settings/prndata.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/testroot.h"

namespace {

// Saves printer data through the driver library and reads it back through the spooler API, so a
// test compares what was really stored. The fixture adds and opens a printer named Laser before a
// test body and closes it afterwards, then requires that no printer handle is left open.
// Differences in the platform's write counter show whether a save reached the spooler, was skipped
// or was refused. A test that opens another printer must close that handle itself before TearDown
// counts.
class PrnDataTest : public testing::Test {
 protected:
  void SetUp() override { Open(u"Laser", &printer_); }
  void TearDown() override {
    if (printer_) ClosePrinter(printer_);
    EXPECT_EQ(PlatPrinterHandlesOutstanding(), 0u);
  }
  // Returns void because the ASSERT macros return from the function they stand in. A failure
  // leaves the caller's handle untouched, which is why TearDown tests printer_ before closing it.
  static void Open(const std::u16string& name, HANDLE* h) {
    PlatPrinterSpec spec{name.c_str(), u"Quadrell PCL", u"C:\\DRV\\KMRENDER.DLL", u"C:\\DRV\\LASER.PDD",
                         u"C:\\DRV\\UICONFIG.DLL", u"C:\\port.prn"};
    ASSERT_TRUE(PlatAddPrinter(&spec));
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(name.c_str()), h, nullptr));
  }
  std::string Value(HANDLE h, const char16_t* name, DWORD* type) {
    DWORD needed = 0;
    std::vector<BYTE> buf(256);
    if (GetPrinterDataW(h, const_cast<LPWSTR>(name), type, buf.data(), 256, &needed) != 0) return "<none>";
    return std::string(reinterpret_cast<char*>(buf.data()), needed);
  }
  HANDLE printer_ = 0;
};

TEST(RegKeysTable, NamesInFixedSlots) {
  struct Case {
    DWORD index;
    const char16_t* name;
  } cases[] = {{REGKEY_TTSUBSTTABLE, u"TTSubstTable"}, {REGKEY_DRAFTMODE, u"DraftMode"},
               {REGKEY_DLFONTS, u"DLFonts"},           {REGKEY_OLDPORT, u"OldPort"},
               {REGKEY_WRITEPDLCOMMENT, u"WritePDLComment"}, {5, u"Bitmap"},
               {21, u"Band"},                          {34, u"Verify"}};
  for (const Case& k : cases) EXPECT_EQ(std::u16string(RegKeys[k.index]), k.name) << k.index;
  static_assert(sizeof(RegKeys) == 35 * 40 * sizeof(WCHAR));
  for (DWORD i = 0; i < REGKEY_COUNT; i++) {
    // No slot may be empty, and a zero in its last position keeps a name from running into the
    // next slot.
    EXPECT_GT(RegKeys[i][0], 0) << i;
    EXPECT_EQ(RegKeys[i][REGKEY_SLOT - 1], 0) << i;
  }
}

TEST_F(PrnDataTest, SubstitutionTableIsWrittenOnceUnderThePrinterName) {
  // The literal adds its own terminator, so sizeof gives 15 bytes: 6 for Arial, 8 for Univers and
  // a final zero.
  const BYTE table[] = "Arial\0Univers\0";
  DWORD before = PlatPrinterDataWrites();
  EXPECT_TRUE(SaveTrueTypeSubstTable(printer_, table, sizeof table));
  EXPECT_TRUE(SaveTrueTypeSubstTable(printer_, table, sizeof table));
  // Saving identical bytes again still reports success but must not cause a second write.
  EXPECT_EQ(PlatPrinterDataWrites() - before, 1u);
  DWORD type = 0;
  EXPECT_EQ(Value(printer_, u"TTSubstTable", &type), std::string(reinterpret_cast<const char*>(table), sizeof table));
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  EXPECT_EQ(std::u16string(PrinterName), u"Laser");
  EXPECT_EQ(PlatPrinterHandlesOutstanding(), 1u);  // the second handle is closed again
}

TEST_F(PrnDataTest, ByteAndBinaryValuesByIndex) {
  EXPECT_TRUE(SaveByteToRegistry(printer_, 2, REGKEY_WRITEPDLCOMMENT));
  DWORD type = 0;
  EXPECT_EQ(Value(printer_, u"WritePDLComment", &type), std::string("\x02", 1));
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  const BYTE data[] = {1, 2, 3};
  EXPECT_TRUE(SavePrinterDataToRegistry(printer_, data, 3, REGKEY_DRAFTMODE));
  EXPECT_EQ(Value(printer_, u"DraftMode", &type), std::string("\x01\x02\x03", 3));
  // Indexes past the table and missing printers are refused.
  DWORD writes = PlatPrinterDataWrites();
  EXPECT_FALSE(SaveByteToRegistry(printer_, 1, REGKEY_COUNT));
  EXPECT_FALSE(SavePrinterDataToRegistry(printer_, data, 3, REGKEY_COUNT));
  EXPECT_FALSE(SavePrinterDataToRegistry(0, data, 3, REGKEY_DRAFTMODE));
  EXPECT_FALSE(SaveTrueTypeSubstTable(0, data, 3));
  EXPECT_FALSE(SaveTrueTypeSubstTable(printer_, nullptr, 3));
  // An unchanged counter proves that the five calls failed before writing anything.
  EXPECT_EQ(PlatPrinterDataWrites(), writes);
}

TEST_F(PrnDataTest, NamesAndDataFileRespectTheCapacity) {
  WCHAR buf[MAX_PATH];
  EXPECT_TRUE(GetPrinterName(printer_, buf, MAX_PATH));
  EXPECT_EQ(std::u16string(buf), u"Laser");
  // Capacity counts the terminator: Laser needs 5 + 1 characters, so 6 is enough and 5 fails,
  // leaving an empty string.
  EXPECT_TRUE(GetPrinterName(printer_, buf, 6));
  EXPECT_FALSE(GetPrinterName(printer_, buf, 5));
  EXPECT_EQ(buf[0], 0);
  EXPECT_FALSE(GetPrinterName(0, buf, MAX_PATH));

  EXPECT_TRUE(GetPrinterDriverDataFile(printer_, buf, MAX_PATH));
  EXPECT_EQ(std::u16string(buf), u"C:\\DRV\\LASER.PDD");
  EXPECT_TRUE(GetPrinterDriverDataFile(printer_, buf, 17));
  WCHAR small[20];
  // The filler makes an overrun visible: with a capacity of 16, element 16 is the first that must
  // stay untouched. The path has 16 characters and needs 17.
  for (WCHAR& c : small) c = u'#';
  EXPECT_FALSE(GetPrinterDriverDataFile(printer_, small, 16));
  EXPECT_EQ(small[0], 0);
  EXPECT_EQ(small[16], u'#');
  EXPECT_FALSE(GetPrinterDriverDataFile(0, buf, MAX_PATH));
  EXPECT_FALSE(GetPrinterDriverDataFile(printer_, nullptr, MAX_PATH));
}

TEST_F(PrnDataTest, NameComesFromLevelFiveWhenLevelTwoCannotBeRead) {
  WCHAR buf[MAX_PATH] = {};
  PlatGlobalFailAfter(0);  // the level-2 block cannot be allocated
  EXPECT_TRUE(GetPrinterName(printer_, buf, MAX_PATH));
  PlatGlobalFailAfter(-1);
  EXPECT_EQ(std::u16string(buf), u"Laser");
}

// A name longer than the process-wide buffer is refused, not written past it.
TEST_F(PrnDataTest, PrinterNameLongerThanTheBufferFailsTheSave) {
  std::u16string longName(210, u'L');
  HANDLE h = 0;
  Open(longName, &h);
  const BYTE b = 1;
  DWORD writes = PlatPrinterDataWrites();
  EXPECT_FALSE(SaveByteToRegistry(h, b, REGKEY_WRITEPDLCOMMENT));
  EXPECT_FALSE(SaveTrueTypeSubstTable(h, &b, 1));
  EXPECT_EQ(PlatPrinterDataWrites(), writes);
  // TearDown closes only printer_, so leaving this handle open would fail its count.
  ClosePrinter(h);
}

}  // namespace
