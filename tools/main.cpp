// quadrell: the command-line stand-in for the spooler's control panel and for an
// application printing. Each subcommand lives in its own file (cmd_<name>.cpp) and is
// listed once in QUADRELL_SUBCOMMANDS below.
#include <cstdio>
#include <cstring>

// One line per subcommand: name, entry function, one-line summary. The entry function
// gets the subcommand's own arguments (argv[0] is the subcommand name), answers --help
// itself, prints its answer on standard output and its errors on standard error, and
// returns the exit status.
#define QUADRELL_SUBCOMMANDS(X) \
  X("compile", CmdCompile, "compile a printer description into its compiled configuration") \
  X("show", CmdShow, "list the papers, trays, bins and resolutions of a description or store") \
  X("fax", CmdFax, "choose fax recipients, edit the address book, write a job's fax text") \
  X("install", CmdInstall, "install a printer for a printer description") \
  X("list", CmdList, "list the installed printers") \
  X("caps", CmdCaps, "show a printer's device capabilities") \
  X("settings", CmdSettings, "show or change a printer's default settings") \
  X("print", CmdPrint, "print a document file to an installed printer") \
  X("remove", CmdRemove, "remove an installed printer")

#define QUADRELL_DECLARE(name, fn, summary) int fn(int argc, char** argv);
QUADRELL_SUBCOMMANDS(QUADRELL_DECLARE)
#undef QUADRELL_DECLARE

namespace {

struct Subcommand {
  const char* name;
  int (*run)(int argc, char** argv);
  const char* summary;
};

#define QUADRELL_ROW(name, fn, summary) {name, fn, summary},
const Subcommand kSubcommands[] = {QUADRELL_SUBCOMMANDS(QUADRELL_ROW)};
#undef QUADRELL_ROW

void Usage(FILE* out) {
  fprintf(out,
          "usage: quadrell COMMAND [ARGUMENTS...]\n"
          "       quadrell COMMAND --help\n"
          "\n"
          "commands:\n");
  for (const Subcommand& c : kSubcommands) fprintf(out, "  %-10s %s\n", c.name, c.summary);
  fprintf(out,
          "\n"
          "The platform's state lives in the folder named by QUADRELL_ROOT\n"
          "(default: $XDG_DATA_HOME/quadrell, else ~/.local/share/quadrell).\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    Usage(stderr);
    return 2;
  }
  const char* cmd = argv[1];
  if (strcmp(cmd, "--help") == 0 || strcmp(cmd, "-h") == 0 || strcmp(cmd, "help") == 0) {
    Usage(stdout);
    return 0;
  }
  for (const Subcommand& c : kSubcommands)
    if (strcmp(cmd, c.name) == 0) return c.run(argc - 1, argv + 1);
  fprintf(stderr, "quadrell: unknown command '%s' (see 'quadrell --help')\n", cmd);
  return 2;
}
