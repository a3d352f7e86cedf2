// A printer for the benchmarks: a fresh root with one printer, and a device record that
// writes its commands as engine records to it (600 dpi, no N-up), torn down with it.
#pragma once
#include <plat/win32.h>
#include <plat/winddi.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "device/layout_ctx.h"
#include "device/spool.h"

class BenchPrinter {
 public:
  explicit BenchPrinter(const char* name) : root_(std::filesystem::temp_directory_path() / name) {
    root_ += "-XXXXXX";
    if (!mkdtemp(root_.data()) || !PlatSetRoot(root_.c_str())) std::abort();
    PlatSetDurableWrites(FALSE);
    PlatPrinterSpec spec{u"B", u"Drv", u"C:\\DRV\\K.DLL", u"C:\\DRV\\P.PDD", u"C:\\DRV\\U.DLL", u"C:\\port.prn"};
    if (!PlatAddPrinter(&spec)) std::abort();
    dm_.dm.dmSize = sizeof(DEVMODEW);
    dm_.dm.dmPrintQuality = 600;
    pdev_ = new PCLPDEV;
    if (!OpenPrinterW(const_cast<LPWSTR>(u"B"), &pdev_->printer, nullptr)) std::abort();
    pdev_->ctx.devmode = &dm_;
    pdev_->ctx.commandBuffer = static_cast<char*>(EngAllocMem(FL_ZERO_MEMORY, kCommandBufferSize, kPoolTag));
    pdev_->ctx.DevWrite = DevWrite;
    PdevLayout(pdev_)->nupCount = -1;
  }
  ~BenchPrinter() {
    EngFreeMem(pdev_->ctx.commandBuffer);
    ClosePrinter(pdev_->printer);
    delete pdev_;
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  BenchPrinter(const BenchPrinter&) = delete;
  BenchPrinter& operator=(const BenchPrinter&) = delete;

  PCLPDEV* pdev() { return pdev_; }
  void Flush() { DevWrite(&pdev_->ctx, nullptr, DEVWRITE_FLUSH); }
  // The bytes of the records written since the last call, which are then let go of.
  // Records: their number.
  size_t TakeBytes(DWORD* records = nullptr) {
    size_t bytes = 0;
    const DWORD n = PlatEngRecordCount(pdev_->printer);
    for (DWORD i = 0; i < n; ++i) {
      DWORD size = 0;
      PlatEngRecord(pdev_->printer, i, &size);
      bytes += size - 1;  // the record's type byte
    }
    if (records) *records = n;
    PlatEngClearRecords(pdev_->printer);
    return bytes;
  }

 private:
  std::string root_;
  DriverDevmode dm_{};
  PCLPDEV* pdev_ = nullptr;
};
