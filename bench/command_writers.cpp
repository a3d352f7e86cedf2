// The command writers through the spool-record sink into engine records: bytes per
// second of a mix of cursor moves, raster rows and HP-GL/2 attributes.
#include <benchmark/benchmark.h>

#include "bench_printer.h"
#include "device/cursor.h"
#include "pdl/attrs.h"
#include "pdl/writers.h"

namespace {

void CommandWriters(benchmark::State& state) {
  BenchPrinter printer("quadrell-bench-writers");
  PCLPDEV* pdev = printer.pdev();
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
    printer.Flush();
    state.PauseTiming();
    DWORD n = 0;
    const size_t bytes = printer.TakeBytes(&n);
    state.counters["records"] = n;
    state.SetBytesProcessed(state.bytes_processed() + static_cast<int64_t>(bytes));
    state.ResumeTiming();
  }
}
BENCHMARK(CommandWriters)->Unit(benchmark::kMicrosecond);

}  // namespace
