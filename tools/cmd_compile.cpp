// quadrell compile DESCRIPTION [-o STORE]: compiles a printer description into its
// "bdd" store and reports every error of the description as file:line: message.
#include <settings/cfg.h>
#include <settings/cfg_store.h>
#include <settings/pdd.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "report.h"

namespace {

const char kUsage[] =
    "usage: quadrell compile DESCRIPTION [-o STORE]\n"
    "\n"
    "Compiles the printer description file DESCRIPTION into its compiled configuration\n"
    "and writes it as a \"bdd\" store: STORE, or the description's path with the\n"
    "extension \"bdd\". Each error in the description is printed on standard error as\n"
    "FILE:LINE: MESSAGE [error N], and a description that does not compile says why;\n"
    "the exit status is 0 when the description compiled without an error, 1 when it\n"
    "has errors or the store cannot be written, 2 for a usage error.\n"
    "\n"
    "options:\n"
    "  -o, --output STORE  write the store to STORE\n"
    "  -h, --help          show this help\n";

// The store beside the description, named as the load flow names it.
bool DefaultStore(const std::string& description, std::string* store) {
  std::u16string wide = plat::Utf8ToWide(description);
  WCHAR name[MAX_PATH * 4];
  if (!MakeCfgBinaryName(wide.c_str(), name, MAX_PATH * 4, 1)) return false;
  *store = plat::WideToUtf8(name);
  return true;
}

// A store is taken as current only when it is strictly newer (in seconds) than the
// description; one written in the same second as the description gets the next second.
void MakeNewer(const std::string& description, const std::string& store) {
  PlatFileStat d{}, s{};
  if (!PlatStatA(description.c_str(), &d) || !PlatStatA(store.c_str(), &s) || s.mtime > d.mtime) return;
  struct timespec times[2];
  times[0].tv_sec = times[1].tv_sec = d.mtime + 1;
  times[0].tv_nsec = times[1].tv_nsec = 0;
  utimensat(AT_FDCWD, plat::HostPath(store).c_str(), times, 0);
}

}  // namespace

int CmdCompile(int argc, char** argv) {
  std::string description, store;
  for (int i = 1; i < argc; i++) {
    const char* a = argv[i];
    if (strcmp(a, "-h") == 0 || strcmp(a, "--help") == 0) {
      fputs(kUsage, stdout);
      return 0;
    }
    if (strcmp(a, "-o") == 0 || strcmp(a, "--output") == 0) {
      if (i + 1 >= argc) {
        fprintf(stderr, "quadrell compile: %s needs a file name\n", a);
        return 2;
      }
      store = argv[++i];
    } else if (a[0] == '-' && a[1]) {
      fprintf(stderr, "quadrell compile: unknown option '%s' (see 'quadrell compile --help')\n", a);
      return 2;
    } else if (description.empty()) {
      description = a;
    } else {
      fprintf(stderr, "quadrell compile: more than one description given\n");
      return 2;
    }
  }
  if (description.empty()) {
    fputs(kUsage, stderr);
    return 2;
  }
  if (store.empty() && !DefaultStore(description, &store)) {
    fprintf(stderr, "quadrell compile: no store name for %s\n", description.c_str());
    return 2;
  }

  HGLOBAL hCfg = GlobalAlloc(GHND, sizeof(DeviceConfig));
  auto* cfg = hCfg ? static_cast<DeviceConfig*>(GlobalLock(hCfg)) : nullptr;
  if (!cfg) {
    fprintf(stderr, "quadrell compile: out of memory\n");
    if (hCfg) GlobalFree(hCfg);
    return 1;
  }
  int errors = 0;
  PddBuildResult result = PDD_BUILD_OK;
  BOOL compiled = CompileDescription(hCfg, cfg, description, &errors, &result);
  int rc = 0;
  if (!compiled) {
    // A description that cannot be read has said why in its error.
    if (result != PDD_BUILD_UNREADABLE)
      fprintf(stderr, "%s: does not compile: %s\n", description.c_str(), BuildFailureText(result).c_str());
    rc = 1;
  } else if (!WriteCfgBinary(cfg, store.c_str())) {
    const DWORD lastError = GetLastError();
    fprintf(stderr, "quadrell compile: cannot write %s: %s\n", store.c_str(), WhyNotWritable(store, lastError).c_str());
    rc = 1;
  } else {
    MakeNewer(description, store);
    if (errors) rc = 1;
  }
  GlobalUnlock(hCfg);
  FreeDeviceConfig(hCfg);
  return rc;
}
