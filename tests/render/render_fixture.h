// A device record over a test printer: its records are read back from the engine's job.
#pragma once
#include <plat/win32.h>
#include <plat/winddi.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/image.h"
#include "device/spool.h"
#include "support/pcl_tokens.h"

class RenderFixture : public testing::Test {
 protected:
  void SetUp() override {
    PlatPrinterSpec spec{u"R", u"Drv", u"C:\\DRV\\K.DLL", u"C:\\DRV\\P.PDD", u"C:\\DRV\\U.DLL", u"C:\\port.prn"};
    ASSERT_TRUE(PlatAddPrinter(&spec));
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"R"), &pdev_.printer, nullptr));
    dm_.dm.dmSize = sizeof(DEVMODEW);
    dm_.dm.dmDriverExtra = sizeof(DriverDevmode) - sizeof(DEVMODEW);
    dm_.dm.dmPrintQuality = 600;
    pdev_.ctx.devmode = &dm_;
    pdev_.ctx.layout = pdev_.layout;  // as the enable sets it
    pdev_.ctx.commandBuffer = static_cast<char*>(EngAllocMem(FL_ZERO_MEMORY, kCommandBufferSize, kPoolTag));
    pdev_.ctx.DevWrite = DevWrite;
  }
  void TearDown() override {
    EngFreeMem(pdev_.ctx.commandBuffer);
    PlatEngFailWriteAt(-1);
    PlatEngClearRecords(pdev_.printer);
    ClosePrinter(pdev_.printer);
  }

  PDLCONTEXT* C() { return &pdev_.ctx; }
  // Makes the record one the hooks accept, behind so_, writing real images.
  void HookRecord() {
    pdev_.signature1 = pdev_.signature2 = kPdevSignature;
    pdev_.imageWriter = WritePdevImage;
    so_.dhpdev = reinterpret_cast<DHPDEV>(&pdev_);
  }
  std::vector<std::string> Records() {
    std::vector<std::string> out;
    for (DWORD i = 0; i < PlatEngRecordCount(pdev_.printer); ++i) {
      DWORD n = 0;
      const BYTE* r = PlatEngRecord(pdev_.printer, i, &n);
      out.emplace_back(reinterpret_cast<const char*>(r), n);
    }
    return out;
  }
  // Flushes and gives the page data written since the last call.
  std::string Data() {
    DevWrite(C(), nullptr, DEVWRITE_FLUSH);
    std::string all;
    for (const std::string& r : Records()) {
      EXPECT_EQ(r[0], SPOOLREC_DATA);
      all += r.substr(1);
    }
    PlatEngClearRecords(pdev_.printer);
    return all;
  }
  std::string Tokens(pcltok::Mode mode = pcltok::Mode::Pcl) { return pcltok::Joined(Data(), mode); }

  DriverDevmode dm_{};
  PCLPDEV pdev_;
  SURFOBJ so_{};
};
