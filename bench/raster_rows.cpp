// Row compression of an A4 page at 600 dpi, 8 bits a pixel (4960 x 7016): every row
// through the scan writer with the smallest of methods 0, 2 and 3 into a sink that only
// counts, beside a memcpy of the same bytes in the same run. Reported: bytes per second,
// the time against the copy's (copy_ratio) and the bytes sent per byte of the page.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <random>
#include <vector>

#include "device/layout_ctx.h"
#include "device/raster.h"

namespace {

constexpr DWORD kWidth = 4960, kHeight = 7016;

uint64_t g_sent = 0;
BOOL CountingSink(PDLCONTEXT*, const void*, LONG length) {
  if (length > 0) g_sent += uint64_t(length);
  return TRUE;
}

// A photo-like page: smooth gradients with grain, flat areas, repeated rows and text-like
// stripes, so that each method wins somewhere.
std::vector<BYTE> Page() {
  std::vector<BYTE> page(size_t(kWidth) * kHeight);
  std::mt19937 g(600);
  for (DWORD y = 0; y < kHeight; ++y) {
    BYTE* row = &page[size_t(y) * kWidth];
    const DWORD band = y / 1000;
    for (DWORD x = 0; x < kWidth; ++x) {
      switch (band % 4) {
        case 0: row[x] = BYTE((x + y) / 40 + (g() & 7)); break;       // gradient with grain
        case 1: row[x] = x < kWidth / 2 ? 255 : BYTE(x / 20); break;  // white and steps
        case 2: row[x] = (x / 7 + y / 9) % 5 ? 255 : 0; break;        // stripes
        default: row[x] = BYTE(g());                                   // noise
      }
    }
    if (band % 4 == 1 && y % 3) memcpy(row, row - kWidth, kWidth);  // repeated rows
  }
  return page;
}

void RasterRows(benchmark::State& state) {
  const std::vector<BYTE> page = Page();
  std::vector<BYTE> copy(page.size());
  auto* pdev = new PCLPDEV;
  pdev->ctx.commandBuffer = static_cast<char*>(EngAllocMem(FL_ZERO_MEMORY, kCommandBufferSize, kPoolTag));
  pdev->ctx.DevWrite = CountingSink;
  PdevLayout(pdev)->nupCount = -1;
  if (!PDL_InitCompBuffers(pdev, kWidth)) std::abort();
  double compressSeconds = 0, copySeconds = 0;
  uint64_t sent = 0;
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    g_sent = 0;
    auto t0 = Clock::now();
    SetPDLRastGraphicsHdr(pdev, RASTER_AT_CURSOR, nullptr);
    for (DWORD y = 0; y < kHeight; ++y) PDLWriteRasterScan(pdev, &page[size_t(y) * kWidth], kWidth, TRUE, 8);
    SetPDLRastGraphicsFooter(pdev);
    auto t1 = Clock::now();
    memcpy(copy.data(), page.data(), page.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
    auto t2 = Clock::now();
    const double c = std::chrono::duration<double>(t1 - t0).count();
    compressSeconds += c;
    copySeconds += std::chrono::duration<double>(t2 - t1).count();
    sent = g_sent;
    state.SetIterationTime(c);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(page.size()));
  state.counters["copy_ratio"] = copySeconds > 0 ? compressSeconds / copySeconds : 0;
  state.counters["sent_per_byte"] = double(sent) / double(page.size());
  PDL_FreeCompBuffers(pdev);
  EngFreeMem(pdev->ctx.commandBuffer);
  delete pdev;
}
BENCHMARK(RasterRows)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
