// Compiling generated printer descriptions of 1x, 10x and 100x the size of the largest
// sample description: the time per byte should stay flat (linear complexity).
#include <benchmark/benchmark.h>
#include <plat/win32.h>
#include <settings/cfg_store.h>
#include <settings/pdd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Size of the largest sample description beside the build's programs (bin/../samples).
size_t LargestSampleSize() {
  std::error_code ec;
  fs::path samples = fs::read_symlink("/proc/self/exe", ec).parent_path().parent_path() / "samples";
  size_t largest = 0;
  for (const auto& e : fs::directory_iterator(samples, ec))
    if (e.path().extension() == ".pdd") largest = std::max<size_t>(largest, e.file_size(ec));
  return largest ? largest : 4096;  // without the samples, about their size
}

const std::string& Folder() {
  static const std::string folder = [] {
    char tmpl[] = "/tmp/quadrell-bench-pdd-XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    if (!getenv("QUADRELL_ROOT")) PlatSetRoot(tmpl);
    return std::string(tmpl);
  }();
  return folder;
}

// One group of options of every kind, with names of their own. Resolutions stay
// fixed, so the page-pixel table grows with the papers alone.
std::string Unit(int i) {
  std::string n = std::to_string(i);
  return "*PageSize P" + n + "/Paper " + n + ": \"" + n + "\"\n"
         "*PaperDimension P" + n + ": \"612 792\"\n"
         "*ImageableArea P" + n + ": \"12 12 600 780\"\n"
         "*PaperFeed P" + n + ": LongEdge\n"
         "*PagePixels P" + n + ": 600dpi 4900 6400\n"
         "*InputSlot T" + n + "/Tray " + n + ": " + n + "\n"
         "*OutputBin B" + n + "/Bin " + n + ": " + n + "\n"
         "*PageStackOrder B" + n + ": Reverse\n"
         "*StapleDirection B" + n + ": FromBottom\n"
         "*MediaType M" + n + "/Media " + n + ": PJL \"M" + n + "\"\n"
         "*CustomDriverDither D" + n + "/Dither " + n + ": 4 4\n"
         "  0x00 0x80 0x20 0xA0 0xC0 0x40 0xE0 0x60\n"
         "  0x30 0xB0 0x10 0x90 0xF0 0x70 0xD0 0x50\n"
         "*PrinterDither PD" + n + "/Printer Dither " + n + ": " + n + "\n"
         "*ColorMap C" + n + "/Map " + n + ": " + n + "\n"
         "*ColorSpace S" + n + ": " + n + "\n"
         "*Environment K" + n + ": \"value " + n + "\"\n"
         "*% a comment line of group " + n + "\n"
         "*UnknownKeyword" + n + ": ignored\n";
}

// Writes a description of about scale x the largest sample; returns its path.
std::string Generate(int scale, size_t* bytes) {
  std::string text =
      "*PDD-OXN: 1.0\n*Product: \"Benchmark\"\n*PlugIn: bench.DLL\n*PrinterLanguage: pcl5\n"
      "*Resolution 300dpi: \"R300\"\n*Resolution 600dpi: \"R600\"\n*Resolution 1200x600dpi: \"R1200\"\n"
      "*DuplexDevice: True\n*Dithering: Both\n";
  const size_t target = LargestSampleSize() * static_cast<size_t>(scale);
  for (int i = 0; text.size() < target; i++) text += Unit(i);
  std::string path = Folder() + "/gen" + std::to_string(scale) + ".pdd";
  std::ofstream(path, std::ios::binary) << text;
  *bytes = text.size();
  return path;
}

void BM_CompileDescription(benchmark::State& state) {
  size_t bytes = 0;
  std::u16string path = plat::Utf8ToWide(Generate(static_cast<int>(state.range(0)), &bytes));
  for (auto _ : state) {
    HGLOBAL h = GlobalAlloc(GHND, sizeof(DeviceConfig));
    auto* cfg = static_cast<DeviceConfig*>(GlobalLock(h));
    BOOL ok = DDIReadPDDFile(0, h, cfg, path.c_str());
    GlobalUnlock(h);
    FreeDeviceConfig(h);
    if (!ok) {
      state.SkipWithError("the generated description does not compile");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.SetComplexityN(static_cast<int64_t>(bytes));
  state.counters["description_bytes"] = static_cast<double>(bytes);
}

BENCHMARK(BM_CompileDescription)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace
