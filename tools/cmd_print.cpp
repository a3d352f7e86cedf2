// quadrell print PRINTER DOCUMENT [-o FILE] [--set KEYWORD=VALUE]...: prints a document
// file to an installed printer as an application would, through the spooler to the
// printer's port (or to FILE).
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "document.h"
#include "print_job.h"

namespace {

// Turns the command line into one PrintRequest and hands it to PrintDocument. All arguments are
// parsed before the document is opened, and the document is read whole before the request is
// built, so a usage error or a bad document ends the command before any printing starts. Two
// callbacks carry progress and undrawn operations back to the user, and the counts PrintDocument
// fills in choose between status 0 and 3.
const char kUsage[] =
    "usage: quadrell print PRINTER DOCUMENT [-o FILE] [--set KEYWORD=VALUE]...\n"
    "\n"
    "Prints the document file DOCUMENT on the installed printer PRINTER: the printer's\n"
    "default settings, then the document's settings, then each --set, go to the printer\n"
    "driver through its settings API; the driver renders the pages and its spooler side\n"
    "writes the job to the printer's port, or with -o to FILE. The job reaches the port\n"
    "whole or not at all: a file port keeps its previous content when the job fails.\n"
    "\n"
    "A document is a JSON object:\n"
    "  {\"name\": \"Letter\",                            (optional) the job's name\n"
    "   \"settings\": {\"copies\": 2, \"duplex\": 2},     (optional) keyword names as\n"
    "                                                  'quadrell settings' takes them\n"
    "   \"pages\": [{}, {\"settings\": {\"paper-source\": \"Lower\"}, \"ops\": []}]}\n"
    "A page may have settings of its own (say, another tray) and drawing operations\n"
    "(\"ops\": lines, polylines, Bezier curves, polygons, rectangles, ellipses, clip\n"
    "rectangles and paths; see docs/document-format.md). A port is a file's absolute\n"
    "path, a character device such as /dev/null, or socket://HOST:PORT for a printer's\n"
    "raw TCP port.\n"
    "\n"
    "The exit status is 0 when the job reached the port, 1 when the printer cannot be\n"
    "used, a setting is refused or the job failed, 2 for a usage error or a document\n"
    "that is not valid, 3 when the job reached the port but drawing operations the\n"
    "driver cannot draw yet were left out (each named in a warning line).\n"
    "\n"
    "options:\n"
    "  -o FILE                the port for this job (a file, device or socket://HOST:PORT)\n"
    "  --set KEYWORD=VALUE    a setting after the document's (may be repeated)\n"
    "  -h, --help             show this help\n";

// A relative output file is taken from the current folder, as a user means it; the
// spooler itself takes absolute ports only.
std::string OutputPort(const std::string& o) {
  // Searching with rfind from position 0 is a prefix test, so a socket port passes unchanged,
  // while out.prn given in /tmp becomes /tmp/out.prn.
  if (o.empty() || o[0] == '/' || o.rfind("socket://", 0) == 0) return o;
  char cwd[PATH_MAX];
  // When getcwd fails, for instance because the folder's path does not fit in PATH_MAX, the name
  // goes on as it was given.
  return getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" + o : o;
}

int Usage(const char* why) {
  fprintf(stderr, "quadrell print: %s (see 'quadrell print --help')\n", why);
  return 2;
}

}  // namespace

int CmdPrint(int argc, char** argv) {
  std::vector<std::string> args;
  std::string output;
  std::vector<tools::DocumentSetting> overrides;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "-h" || a == "--help") {
      fputs(kUsage, stdout);
      return 0;
    }
    if (a == "-o" || a == "--set") {
      if (i + 1 >= argc) return Usage((a + " needs a value").c_str());
      // The next argument is the value even when it begins with a dash. A repeated -o replaces the
      // earlier one, while each --set is kept in the order given.
      const std::string v = argv[++i];
      if (a == "-o") {
        if (v.empty()) return Usage("-o needs a file");
        output = OutputPort(v);
        continue;
      }
      tools::DocumentSetting s;
      std::string error;
      if (!tools::ParseAssignment(v, &s, &error)) return Usage(error.c_str());
      overrides.push_back(s);
      continue;
    }
    // A lone "-" is not taken for an option; it counts as an operand.
    if (a.size() > 1 && a[0] == '-') return Usage(("unknown option '" + a + "'").c_str());
    args.push_back(a);
  }
  if (args.size() != 2) {
    fputs(kUsage, stderr);
    return 2;
  }
  const std::string& printer = args[0];
  const std::string& path = args[1];
  tools::Document doc;
  std::string error;
  if (!tools::ReadDocument(path, &doc, &error)) {
    fprintf(stderr, "quadrell print: %s: %s\n", path.c_str(), error.c_str());
    return 2;
  }
  tools::PrintRequest request;
  request.printer = printer;
  // The request holds a pointer, so doc must outlive the PrintDocument call.
  request.document = &doc;
  request.overrides = overrides;
  request.output = output;
  // Progress goes to a terminal only, so redirected output gets no page lines.
  if (isatty(STDOUT_FILENO)) {
    request.pageDone = [](size_t page, size_t pages) {
      printf("page %zu of %zu\n", page, pages);
      fflush(stdout);
    };
  }
  // The page number counts from 1 and n.op from 0, while the JSON path counts both from 0: page 2
  // with n.op 0 reads "page 2, operation 1 (/pages/1/ops/0)".
  request.notDrawn = [&](size_t page, const tools::NotDrawn& n) {
    fprintf(stderr, "quadrell print: %s: warning: page %zu, operation %zu (/pages/%zu/ops/%zu) not drawn: %s: %s\n",
            path.c_str(), page, n.op + 1, page - 1, n.op, n.call.c_str(), n.why.c_str());
  };
  tools::PrintCounts counts;
  if (tools::PrintDocument(request, &error, &counts) != tools::PrintFailure::None) {
    fprintf(stderr, "quadrell print: %s: %s\n", printer.c_str(), error.c_str());
    return 1;
  }
  // Reached only after PrintDocument succeeded, so status 3 means a finished job with something
  // left out, unlike the failure status 1 above.
  if (counts.notDrawn) {
    fprintf(stderr, "quadrell print: %s: %zu drawing operation%s not drawn\n", path.c_str(), counts.notDrawn,
            counts.notDrawn == 1 ? "" : "s");
    return 3;
  }
  return 0;
}
