// The command writers through the spool-record sink into engine records: bytes per
// second of a mix of cursor moves, raster rows and HP-GL/2 attributes.
#include <benchmark/benchmark.h>
#include <plat/win32.h>
#include <plat/winddi.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "device/cursor.h"
#include "device/spool.h"
#include "pdl/attrs.h"
#include "pdl/writers.h"

namespace {

void CommandWriters(benchmark::State& state) {
  std::string root = std::filesystem::temp_directory_path() / "quadrell-bench-writers-XXXXXX";
  if (!mkdtemp(root.data()) || !PlatSetRoot(root.c_str())) std::abort();
  PlatSetDurableWrites(FALSE);
  PlatPrinterSpec spec{u"B", u"Drv", u"C:\\DRV\\K.DLL", u"C:\\DRV\\P.PDD", u"C:\\DRV\\U.DLL", u"C:\\port.prn"};
  if (!PlatAddPrinter(&spec)) std::abort();
  DriverDevmode dm{};
  dm.dm.dmSize = sizeof(DEVMODEW);
  dm.dm.dmPrintQuality = 600;
  auto* pdev = new PCLPDEV;
  if (!OpenPrinterW(const_cast<LPWSTR>(u"B"), &pdev->printer, nullptr)) std::abort();
  pdev->ctx.devmode = &dm;
  pdev->ctx.commandBuffer = static_cast<char*>(EngAllocMem(FL_ZERO_MEMORY, kCommandBufferSize, kPoolTag));
  pdev->ctx.DevWrite = DevWrite;
  BYTE row[300] = {};
  for (auto _ : state) {
    for (LONG y = 0; y < 100; ++y) {
      xymoveto(pdev, 100, y * 6);
      WriteRasterGraphics(&pdev->ctx, 1);
      WriteCompressionMode(&pdev->ctx, 2);
      WriteAppendedCompressionData(&pdev->ctx, sizeof row, 'W');
      WriteRowData(&pdev->ctx, row, sizeof row);
      WriteEndRasterGraphics(&pdev->ctx);
      pdev->ctx.validBits = 0;
      SetHPGLPen(&pdev->ctx, 1);
      SetHPGLPenWidth(&pdev->ctx, y % 5 + 1);
      HPGLPlotAbs(pdev, y * 10, y * 20, TRUE);
      SetOutputMode(&pdev->ctx, OUTPUT_PCL);
    }
    DevWrite(&pdev->ctx, nullptr, DEVWRITE_FLUSH);
    state.PauseTiming();
    DWORD n = PlatEngRecordCount(pdev->printer);
    size_t bytes = 0;
    for (DWORD i = 0; i < n; ++i) {
      DWORD size = 0;
      PlatEngRecord(pdev->printer, i, &size);
      bytes += size - 1;
    }
    state.counters["records"] = n;
    state.SetBytesProcessed(state.bytes_processed() + static_cast<int64_t>(bytes));
    PlatEngClearRecords(pdev->printer);
    state.ResumeTiming();
  }
  EngFreeMem(pdev->ctx.commandBuffer);
  ClosePrinter(pdev->printer);
  delete pdev;
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
}
BENCHMARK(CommandWriters)->Unit(benchmark::kMicrosecond);

}  // namespace
