// kmrender loaded by the engine through the module loader for an installed sample
// printer: enabling a device from its stored configuration and default devmode, the
// capabilities it reports, and the records of an empty document.
#include <plat/winddi.h>
#include <settings/cfg_store.h>
#include <settings/devinfo.h>
#include <uiconfig/devmode.h>

#include <cstring>
#include <string>
#include <vector>

#include "plugins/plugtest.h"

namespace {

using namespace plugtest;

constexpr ULONG kPoolTag = 0x70637044;
enum : BYTE { REC_PDEV = 1, REC_DEVMODE = 2, REC_DATA = 4, REC_DOCNAME = 8 };

struct Sample {
  const char* model;
  bool color;
};
const Sample kSamples[] = {{"qlx600", false}, {"qcx450", true}};

class LoadedDevice : public BindingTest {
 protected:
  void TearDown() override {
    if (dc_) PlatEngDeleteDevice(dc_);
    PlatPoolFailAfter(-1);
    PlatEngFailWriteAt(-1);
    EXPECT_EQ(PlatPoolOutstandingTag(kPoolTag), 0u);
    BindingTest::TearDown();
  }
  // A printer set up as installation leaves it: its description and plug-in, the
  // graphics DLL beside them, the compiled configuration and the default devmode stored.
  Printer Setup(const std::string& model) {
    Printer p = Add(model, SampleFile(model + ".pdd"), SampleFile(model + ".DLL"), model);
    CopyHost(BuiltModule("kmrender.dll"), Host(p.folder) + "/kmrender.dll");
    DriverDevmode* dm = ENV_MakePrinterDefaults(p.handle);
    EXPECT_NE(dm, nullptr);
    if (dm) {
      defaults_ = *dm;
      StoreDefaults(p.handle, dm);
    }
    ENV_FreeDevmode(dm);
    DiscardDeviceInfo(nullptr);
    return p;
  }
  static void StoreDefaults(HANDLE printer, DriverDevmode* dm) {
    DWORD needed = 0;
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    ASSERT_TRUE(GetPrinterW(printer, 2, info.data(), needed, &needed));
    reinterpret_cast<PRINTER_INFO_2W*>(info.data())->pDevMode = &dm->dm;
    ASSERT_TRUE(SetPrinterW(printer, 2, info.data(), 0));
  }
  std::vector<BYTE> RecordTypes() {
    std::vector<BYTE> types;
    HANDLE printer = PlatEngDevicePrinter(dc_);
    for (DWORD i = 0; i < PlatEngRecordCount(printer); ++i) {
      DWORD n = 0;
      const BYTE* r = PlatEngRecord(printer, i, &n);
      types.push_back(n ? r[0] : 0);
    }
    return types;
  }
  DriverDevmode defaults_{};
  HANDLE dc_ = 0;
};

TEST_F(LoadedDevice, EnablesEachSampleAndRunsAnEmptyTwoPageDocument) {
  for (const Sample& s : kSamples) {
    SCOPED_TRACE(s.model);
    Printer p = Setup(s.model);
    dc_ = PlatEngCreateDevice(p.name.c_str(), nullptr);
    ASSERT_NE(dc_, 0u) << GetLastError();
    EXPECT_EQ(PlatEngDeviceCaps(dc_)->cBitsPixel, s.color ? 24u : 1u);
    ASSERT_TRUE(PlatEngStartDoc(dc_, u"Doc", 1));
    ASSERT_TRUE(PlatEngPage(dc_, nullptr, nullptr));
    ASSERT_TRUE(PlatEngPage(dc_, nullptr, nullptr));
    ASSERT_TRUE(PlatEngEndDoc(dc_, 0));
    // Document: image, devmode, name; per page: image and devmode at the start and at
    // the send; an empty page has no data.
    const std::vector<BYTE> expected = {REC_PDEV, REC_DEVMODE, REC_DOCNAME, REC_PDEV, REC_DEVMODE, REC_PDEV,
                                        REC_DEVMODE, REC_PDEV, REC_DEVMODE, REC_PDEV, REC_DEVMODE};
    EXPECT_EQ(RecordTypes(), expected);
    PlatEngDeleteDevice(dc_);
    dc_ = 0;
    EXPECT_EQ(PlatPoolOutstandingTag(kPoolTag), 0u);
    EXPECT_EQ(PlatEngObjectsOutstanding(), 0u);
  }
}

TEST_F(LoadedDevice, ResetBetweenThePagesCarriesTheJob) {
  for (const Sample& s : kSamples) {
    SCOPED_TRACE(s.model);
    Printer p = Setup(s.model);
    dc_ = PlatEngCreateDevice(p.name.c_str(), nullptr);
    ASSERT_NE(dc_, 0u);
    ASSERT_TRUE(PlatEngStartDoc(dc_, u"Doc", 1));
    ASSERT_TRUE(PlatEngPage(dc_, nullptr, nullptr));
    DriverDevmode dm = defaults_;
    dm.dm.dmOrientation = DMORIENT_LANDSCAPE;
    dm.dm.dmFields |= DM_ORIENTATION;
    ASSERT_TRUE(PlatEngResetDevice(dc_, &dm.dm));
    ASSERT_TRUE(PlatEngPage(dc_, nullptr, nullptr));
    ASSERT_TRUE(PlatEngEndDoc(dc_, 0));
    // The replacement's StartDoc writes the image and devmode again and keeps the name.
    const std::vector<BYTE> expected = {REC_PDEV, REC_DEVMODE, REC_DOCNAME, REC_PDEV, REC_DEVMODE, REC_PDEV,
                                        REC_DEVMODE, REC_PDEV, REC_DEVMODE, REC_DOCNAME, REC_PDEV, REC_DEVMODE,
                                        REC_PDEV, REC_DEVMODE};
    EXPECT_EQ(RecordTypes(), expected);
    PlatEngDeleteDevice(dc_);
    dc_ = 0;
    EXPECT_EQ(PlatPoolOutstandingTag(kPoolTag), 0u);
  }
}

TEST_F(LoadedDevice, EveryFailedAllocationOfTheEnableLeavesNothing) {
  Printer p = Setup("qlx600");
  ULONG before = PlatPoolAllocations();
  dc_ = PlatEngCreateDevice(p.name.c_str(), nullptr);
  ASSERT_NE(dc_, 0u);
  const ULONG made = PlatPoolAllocations() - before;
  PlatEngDeleteDevice(dc_);
  dc_ = 0;
  ASSERT_GT(made, 3u);
  for (ULONG n = 0; n < made; ++n) {
    SCOPED_TRACE(n);
    DiscardDeviceInfo(nullptr);
    PlatPoolFailAfter(LONG(n));
    HANDLE dc = PlatEngCreateDevice(p.name.c_str(), nullptr);
    PlatPoolFailAfter(-1);
    if (dc) PlatEngDeleteDevice(dc);
    EXPECT_EQ(dc, 0u);
    EXPECT_EQ(PlatPoolOutstandingTag(kPoolTag), 0u);
    EXPECT_EQ(PlatEngObjectsOutstanding(), 0u);
  }
}

}  // namespace
