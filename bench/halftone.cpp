// The halftone renderers over one A4 row at 600 dpi (4960 pixels): the row renderer of
// a 16 x 16 and an 8 x 8 cell, the run renderer over runs of equal gray, and a memcpy of
// the gray row for scale. Items are pixels.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "pdl/dither.h"

namespace {

constexpr LONG kPixels = 4960;
constexpr LONG kRowBytes = (kPixels + 7) / 8;

LONG Discard(PDLCONTEXT*, const BYTE*, BYTE*, LONG bytes, BOOL) { return bytes; }

struct Bench {
  explicit Bench(LONG id) : gray(kPixels), out(kRowBytes) {
    DRVHT_AddInternalDither(&d, DITHER_BuiltIn(id));
    d.RowOutput = Discard;
    if (!HT_SelectDither(&d)) std::abort();
    for (LONG x = 0; x < kPixels; ++x) gray[size_t(x)] = BYTE(x * 255 / kPixels);
  }
  ~Bench() { d.Free(&d); }
  DITHER d;
  std::vector<BYTE> gray, out;
};

void RenderRow(benchmark::State& state) {
  Bench b(LONG(state.range(0)));
  LONG row = 0;
  for (auto _ : state) {
    b.d.RenderRow(&b.d, kPixels, 3, row++, kRowBytes, b.gray.data(), b.out.data());
    benchmark::DoNotOptimize(b.out.data());
  }
  state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(RenderRow)->Arg(0)->Arg(7);

void RunRender(benchmark::State& state) {
  Bench b(0);
  std::vector<LONG> lengths;
  std::vector<BYTE> values;
  for (LONG x = 0; x < kPixels; x += 40) {
    lengths.push_back(40);
    values.push_back(BYTE(x * 255 / kPixels));
  }
  const HT_RUNS runs{lengths.data(), values.data(), LONG(lengths.size())};
  LONG row = 0;
  for (auto _ : state) {
    b.d.WriteRunRender(&b.d, nullptr, kPixels, 3, row++, kRowBytes, nullptr, b.out.data(), nullptr, &runs);
    benchmark::DoNotOptimize(b.out.data());
  }
  state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(RunRender);

void CopyGrayRow(benchmark::State& state) {
  std::vector<BYTE> from(kPixels, 7), to(kPixels);
  for (auto _ : state) {
    memcpy(to.data(), from.data(), kPixels);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(CopyGrayRow);

}  // namespace
