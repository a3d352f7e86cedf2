// The printer services of the settings code in the graphics DLL's build: the printer,
// its data and the driver's files come through the engine and the device being enabled;
// opening printers by name, the driver folder and loading DLLs are refused, never done.
#include <settings/drvlib.h>
#include <settings/oembind.h>
#include <settings/prndata.h>
#include <settings/prnsvc.h>

#include <cstring>
#include <string>
#include <vector>

#include "config/kcfg.h"
#include "plugins/plugtest.h"
#include "render_fixture.h"

namespace {

using plugtest::BuiltModule;
using plugtest::CopyHost;
using plugtest::Host;

// The spooler knows the driver's data file as C:\DRV\P.PDD; the engine names another
// one for the device, so that each answer shows where it came from.
const std::u16string kEngineDataFile = u"C:\\ENG\\FROMENG.PDD";

class KernelServices : public RenderFixture {
 protected:
  void SetUp() override {
    RenderFixture::SetUp();
    dataFile_ = kEngineDataFile;
    pdev_.dataFile = dataFile_.data();
    dm_.hPrinter = pdev_.printer;
    ASSERT_NE(KernelRegisterPdev(&pdev_), 0u);
  }
  void TearDown() override {
    KernelForgetPdev(&pdev_);
    pdev_.dataFile = nullptr;
    RenderFixture::TearDown();
  }
  std::u16string dataFile_;
};

TEST_F(KernelServices, PrinterLevelsFromWhatTheEngineGives) {
  struct Case {
    DWORD level;
    bool answered;
  };
  const Case cases[] = {{1, false}, {2, true}, {3, false}, {4, false}, {5, true}, {7, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    DWORD needed = 7;
    BYTE probe = 0x5A;
    // A size query writes nothing into a buffer too small for the answer.
    EXPECT_FALSE(PrnGetPrinter(pdev_.printer, c.level, &probe, 1, &needed));
    EXPECT_EQ(probe, 0x5A);
    EXPECT_EQ(GetLastError(), c.answered ? DWORD(ERROR_INSUFFICIENT_BUFFER) : DWORD(ERROR_INVALID_LEVEL));
    EXPECT_EQ(needed != 0, c.answered);
  }
  // Level 5, which the engine does not give, is made from level 2.
  LPBYTE five = DRVLIB_GetPrinter(pdev_.printer, 5);
  ASSERT_NE(five, nullptr);
  const auto* info = reinterpret_cast<const PRINTER_INFO_5W*>(five);
  EXPECT_EQ(std::u16string(info->pPrinterName), u"R");
  EXPECT_EQ(std::u16string(info->pPortName), u"C:\\port.prn");
  LPBYTE two = DRVLIB_GetPrinter(pdev_.printer, 2);
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(info->Attributes, reinterpret_cast<const PRINTER_INFO_2W*>(two)->Attributes);
  FreeLockedBlock(two);
  FreeLockedBlock(five);
  WCHAR name[PRINTER_NAME_CCH];
  ASSERT_TRUE(GetPrinterName(pdev_.printer, name, PRINTER_NAME_CCH));
  EXPECT_EQ(std::u16string(name), u"R");
}

TEST_F(KernelServices, DriverFilesComeFromTheEnabledDevice) {
  WCHAR buf[MAX_PATH + 1];
  ASSERT_TRUE(GetPrinterDriverDataFile(pdev_.printer, buf, MAX_PATH + 1));
  EXPECT_EQ(std::u16string(buf), kEngineDataFile);
  // Before DrvCompletePDEV the engine cannot be asked for the graphics DLL.
  DWORD needed = 0;
  EXPECT_FALSE(PrnGetPrinterDriver(pdev_.printer, 2, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  std::vector<BYTE> block(needed);
  ASSERT_TRUE(PrnGetPrinterDriver(pdev_.printer, 2, block.data(), needed, &needed));
  const auto* info = reinterpret_cast<const DRIVER_INFO_2W*>(block.data());
  EXPECT_EQ(std::u16string(info->pDataFile), kEngineDataFile);
  EXPECT_EQ(info->pDriverPath, nullptr);
  EXPECT_EQ(info->pConfigFile, nullptr);
  // Only level 2, and only for a printer with an enabled device.
  EXPECT_FALSE(PrnGetPrinterDriver(pdev_.printer, 3, block.data(), needed, &needed));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_LEVEL));
  KernelForgetPdev(&pdev_);
  EXPECT_FALSE(GetPrinterDriverDataFile(pdev_.printer, buf, MAX_PATH + 1));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

TEST_F(KernelServices, PrinterDataThroughTheEngine) {
  static const BYTE kValue[] = {1, 2, 3};
  EXPECT_EQ(DRVLIB_SetPrinterData(pdev_.printer, u"Probe", REG_BINARY, kValue, sizeof kValue), DWORD(ERROR_SUCCESS));
  const DWORD writes = PlatPrinterDataWrites();
  // The same bytes again are not written.
  EXPECT_EQ(DRVLIB_SetPrinterData(pdev_.printer, u"Probe", REG_BINARY, kValue, sizeof kValue), DWORD(ERROR_SUCCESS));
  EXPECT_EQ(PlatPrinterDataWrites(), writes);
  DWORD type = 0, size = 0;
  LPBYTE got = DRVLIB_GetPrinterData(pdev_.printer, u"Probe", &type, &size);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(type, DWORD(REG_BINARY));
  ASSERT_EQ(size, sizeof kValue);
  EXPECT_EQ(memcmp(got, kValue, size), 0);
  FreeLockedBlock(got);
  EXPECT_EQ(DRVLIB_GetPrinterData(pdev_.printer, u"Missing", &type, &size), nullptr);
  EXPECT_EQ(size, 0u);
}

// What only the user-mode side does fails cleanly: nothing is opened, written or loaded,
// even where a user-mode build would find something to load.
TEST_F(KernelServices, UserModeOnlyServicesAreRefused) {
  const std::u16string dll = u"C:\\ENG\\FROMENG.DLL";
  CopyHost(BuiltModule("testmod.dll"), Host(dll));
  DWORD dirBytes = 0;
  GetPrinterDriverDirectoryW(nullptr, nullptr, 1, nullptr, 0, &dirBytes);
  std::vector<WCHAR> dir(dirBytes / sizeof(WCHAR) + 1);
  ASSERT_TRUE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(dir.data()), dirBytes,
                                         &dirBytes));
  CopyHost(BuiltModule("testmod.dll"), Host(std::u16string(dir.data()) + u"\\testmod.dll"));

  const DWORD handles = PlatPrinterHandlesOutstanding();
  const DWORD writes = PlatPrinterDataWrites();
  HANDLE opened = 1;
  EXPECT_FALSE(PrnOpenPrinter(u"R", &opened, nullptr));
  EXPECT_EQ(opened, HANDLE(0));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_SUPPORTED));
  EXPECT_EQ(DRVINI_GetProfileName(u"R"), nullptr);
  static const BYTE kPairs[] = {0, 0};
  EXPECT_FALSE(SaveTrueTypeSubstTable(pdev_.printer, kPairs, sizeof kPairs));
  EXPECT_FALSE(SaveByteToRegistry(pdev_.printer, 1, REGKEY_WRITEPDLCOMMENT));
  EXPECT_EQ(PlatPrinterHandlesOutstanding(), handles);
  EXPECT_EQ(PlatPrinterDataWrites(), writes);

  EXPECT_EQ(DRVLIB_LoadLibrary(u"testmod.dll"), HMODULE(0));
  WCHAR name[MAX_PATH];
  ASSERT_TRUE(GetOEMDLLName(pdev_.printer, nullptr, name, MAX_PATH));
  EXPECT_EQ(std::u16string(name), dll);
  EXPECT_EQ(FillFunctionTable(&dm_, nullptr), nullptr);
  EXPECT_FALSE(PlatModuleLoaded(u"testmod.dll"));
  EXPECT_FALSE(PlatModuleLoaded(u"FROMENG.DLL"));
}

}  // namespace
