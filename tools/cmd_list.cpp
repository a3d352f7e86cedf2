// quadrell list: the installed printers with their description and port.
#include <plat/win32.h>

#include <cstdio>
#include <cstring>

#include "printer_session.h"

namespace {

// Prints one tab-separated line for each printer that InstalledPrinters returns; with no printers
// it prints nothing and still exits with 0.
const char kUsage[] =
    "usage: quadrell list\n"
    "\n"
    "Lists the installed printers, one a line: the name, then its description and its\n"
    "port, separated by tabs.\n"
    "\n"
    "options:\n"
    "  -h, --help  show this help\n";

}  // namespace

int CmdList(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "-h") == 0 || strcmp(argv[i], "--help") == 0) {
      fputs(kUsage, stdout);
      return 0;
    }
    // The command takes no operands, so the first argument that is not a help option ends it with
    // status 2.
    fputs(kUsage, stderr);
    return 2;
  }
  for (const tools::InstalledPrinter& p : tools::InstalledPrinters())
    printf("%s\t%s\t%s\n", p.name.c_str(), p.description.c_str(), p.port.c_str());
  return 0;
}
