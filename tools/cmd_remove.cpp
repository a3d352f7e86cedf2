// quadrell remove NAME: removes an installed printer as the spooler does: its driver is
// told, its printer data and the forms no other printer uses go, its files stay.
#include <plat/win32.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "printer_session.h"

namespace {

const char kUsage[] =
    "usage: quadrell remove NAME\n"
    "\n"
    "Removes the printer NAME: its settings and printer data, and the forms it added\n"
    "that no other printer uses. Its description, plug-in and port file stay. The exit\n"
    "status is 0 when the printer was removed, 1 when it could not be, 2 for a usage\n"
    "error.\n"
    "\n"
    "options:\n"
    "  -h, --help  show this help\n";

}  // namespace

int CmdRemove(int argc, char** argv) {
  std::string name;
  if (int rc = tools::PrinterNameArgument(argc, argv, kUsage, &name); rc >= 0) return rc;
  std::u16string wide = plat::Utf8ToWide(name);
  if (!PlatRemovePrinter(wide.c_str())) {
    fprintf(stderr, "quadrell remove: %s: %s\n", name.c_str(), tools::ErrorText(GetLastError()).c_str());
    return 1;
  }
  return 0;
}
