// Pages per second of the print pipeline: a document through quadrell print's pipeline
// (devmode and settings from uiconfig.dll, kmrender.dll in the engine layer, the spool
// file, the spooler-side library's hooks) to the port (/dev/null), for a 4-up document of
// 100 and of 1000 pages: the rate stays when the pipeline grows linearly.
//
// The sample printer is installed into a fresh root with its description naming the
// spooler-side library: spoolside.DLL, and the spooler tests' double (testspl.dll, which
// copies each record to the port) when it is built, to show the spooler's own part.
#include <benchmark/benchmark.h>
#include <plat/win32.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "document.h"
#include "print_job.h"

namespace {

std::string BinDir() {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  std::string s(path, n > 0 ? size_t(n) : 0);
  return s.substr(0, s.find_last_of('/'));
}

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A printer named after the spooler-side library, installed once per library.
bool Install(const std::string& library, std::string* printer, std::string* error) {
  // The root goes when the program ends.
  static struct Root {
    ~Root() {
      std::error_code ec;
      if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
    std::string path;
  } owner;
  std::string& root = owner.path;
  if (root.empty()) {
    char tmpl[] = "/tmp/quadrell-bench-XXXXXX";
    if (!mkdtemp(tmpl)) return false;
    root = tmpl;
    setenv("QUADRELL_ROOT", root.c_str(), 1);
    PlatSetRoot(root.c_str());
  }
  *printer = "Bench " + library;
  static std::set<std::string> installed;
  if (!installed.insert(library).second) return true;
  const std::string samples = BinDir() + "/../samples/";
  const std::string dir = root + "/" + library;
  std::string pdd = Read(samples + "qlx600.pdd");
  const std::string plugin = "*PlugIn: spoolside.DLL";
  if (pdd.find(plugin) == std::string::npos) return false;
  pdd.replace(pdd.find(plugin), plugin.size(), "*PlugIn: " + library);
  std::string cmd = "mkdir -p '" + dir + "' && cp '" + samples + "quadrell-common.inc' '" + samples + "qlx600.DLL' '" +
                    dir + "/'";
  if (system(cmd.c_str()) != 0) return false;
  std::ofstream(dir + "/qlx600.pdd", std::ios::binary) << pdd;
  cmd = "'" + BinDir() + "/quadrell' install '" + *printer + "' '" + dir + "/qlx600.pdd' >/dev/null";
  if (system(cmd.c_str()) != 0) {
    *error = "the sample printer cannot be installed";
    return false;
  }
  return true;
}

void PrintPipeline(benchmark::State& state, const std::string& library) {
  std::string printer, error;
  std::string file = library;
  std::transform(file.begin(), file.end(), file.begin(), [](unsigned char c) { return char(tolower(c)); });
  if (access((BinDir() + "/" + file).c_str(), R_OK) != 0) {
    state.SkipWithError((library + " is not built").c_str());
    return;
  }
  if (!Install(library, &printer, &error)) {
    state.SkipWithError(error.empty() ? "cannot set up the printer" : error.c_str());
    return;
  }
  const size_t pages = size_t(state.range(0));
  std::string json = R"({"name": "Bench", "settings": {"pages-per-sheet": 4}, "pages": [{})";
  for (size_t i = 1; i < pages; ++i) json += ", {}";
  json += "]}";
  tools::Document doc;
  if (!tools::ParseDocument(json, &doc, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  tools::PrintRequest request;
  request.printer = printer;
  request.document = &doc;
  request.output = "/dev/null";
  for (auto _ : state) {
    if (tools::PrintDocument(request, &error) != tools::PrintFailure::None) {
      state.SkipWithError(error.c_str());
      return;
    }
  }
  state.counters["pages/s"] = benchmark::Counter(double(pages) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_PrintSpoolside(benchmark::State& state) { PrintPipeline(state, "spoolside.DLL"); }
void BM_PrintRunnerOnly(benchmark::State& state) { PrintPipeline(state, "testspl.dll"); }

BENCHMARK(BM_PrintSpoolside)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintRunnerOnly)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
