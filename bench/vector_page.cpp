// A vector page through the drawing hooks: 10,000 line segments (100 strokes of 100
// segments) and 1,000 filled polygons, written as HP-GL/2 into engine records; pages per
// second and bytes per page.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "bench_printer.h"
#include "device/wrappers.h"
#include "engine/engines.h"

namespace {

// Turns whole pixels into the 28.4 fixed point of path coordinates: 100 becomes 1600.
POINTFIX F(LONG x, LONG y) { return {LTOFX(x), LTOFX(y)}; }

void VectorPage(benchmark::State& state) {
  BenchPrinter printer("quadrell-bench-vector");
  PCLPDEV* pdev = printer.pdev();
  // BenchPrinter sets neither the signatures nor outFuncs, so they are filled in here before a
  // hook gets pdev through dhpdev.
  pdev->signature1 = pdev->signature2 = kPdevSignature;
  OUTFUNCS table = *DefaultOutFuncs();
  pdev->outFuncs = &table;
  SURFOBJ so{};
  so.dhpdev = reinterpret_cast<DHPDEV>(pdev);

  std::vector<PATHOBJ*> lines, polygons;
  for (LONG i = 0; i < 100; ++i) {
    PATHOBJ* p = PlatEngCreatePath();
    PlatEngPathMoveTo(p, F(100, 100 + i * 40));
    // A zigzag: odd k lies 30 lower, even k returns to the base line, so stroke 0 runs (100,100),
    // (145,130), (190,100) and ends at x = 4600.
    for (LONG k = 1; k <= 100; ++k) PlatEngPathLineTo(p, F(100 + k * 45, 100 + i * 40 + (k % 2) * 30));
    lines.push_back(p);
  }
  for (LONG i = 0; i < 1000; ++i) {
    // 40 columns by 25 rows; at a pitch of 110 the side tips of neighbours overlap by 10 pixels (x
    // + 100 against x + 90).
    const LONG x = 100 + (i % 40) * 110, y = 200 + (i / 40) * 200;
    PATHOBJ* p = PlatEngCreatePath();
    PlatEngPathMoveTo(p, F(x, y));
    const POINTFIX pts[4] = {F(x + 80, y), F(x + 100, y + 60), F(x + 40, y + 120), F(x - 20, y + 60)};
    PlatEngPathPolyLineTo(p, pts, 4);
    PlatEngPathCloseFigure(p);
    polygons.push_back(p);
  }
  BRUSHOBJ black{0, nullptr, 0}, gray{0x808080, nullptr, 0};
  LINEATTRS line{};
  // The zeroed flags make this a cosmetic line, whose width is the integer member l.
  line.elWidth.l = 2;
  const MIX copyPen = MAKE_MIX(R2_COPYPEN, R2_COPYPEN);

  size_t bytes = 0;
  for (auto _ : state) {
    pdev->ctx.validBits = 0;
    for (PATHOBJ* p : lines)
      if (!DrvStrokePath(&so, p, nullptr, nullptr, &black, nullptr, &line, copyPen)) std::abort();
    // Brush and fill mode repeat every six polygons; the brush changes at each one.
    for (size_t i = 0; i < polygons.size(); ++i)
      if (!DrvFillPath(&so, polygons[i], nullptr, i % 2 ? &gray : &black, nullptr, copyPen,
                       i % 3 ? FP_ALTERNATEMODE : FP_WINDINGMODE))
        std::abort();
    // Flushed inside the timing, so that buffered output counts towards this page before TakeBytes
    // empties the records.
    printer.Flush();
    state.PauseTiming();
    bytes += printer.TakeBytes();
    state.ResumeTiming();
  }
  state.counters["pages/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["bytes/page"] = state.iterations() ? double(bytes) / double(state.iterations()) : 0;
  for (PATHOBJ* p : lines) EngDeletePath(p);
  for (PATHOBJ* p : polygons) EngDeletePath(p);
}

}  // namespace

BENCHMARK(VectorPage)->Unit(benchmark::kMillisecond);
