// quadrell install NAME DESCRIPTION [--port FILE]: installs a printer as the spooler does.
// The printer's driver is this build's deliverables (beside the program) with the
// description as its data file; the description's plug-in must lie beside it. The printer
// interface DLL initialises the printer; a printer it refuses is not left behind.
#include <settings/prndata.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "printer_session.h"

namespace {

const char kUsage[] =
    "usage: quadrell install NAME DESCRIPTION [--port FILE]\n"
    "\n"
    "Installs the printer NAME for the printer description DESCRIPTION: the printer's\n"
    "driver is the printer interface and graphics DLLs beside this program, with the\n"
    "description as its data file; the description's plug-in (the description's path\n"
    "with the extension \"DLL\") must lie beside it. The printer interface initialises\n"
    "the printer (default settings, forms, transfer tables); when it cannot, nothing of\n"
    "the printer is left. Its output goes to the port FILE (by default a file named\n"
    "after the printer in the folder \"ports\" of the platform's root).\n"
    "\n"
    "A name holds up to 199 characters, none of them control characters, '\\' or ',';\n"
    "it must not begin with '[' or ';', contain '=' or begin or end with a blank.\n"
    "The name and the paths are UTF-8 text; the name holds only characters of\n"
    "Windows-1252, the code page of WIN.INI.\n"
    "The exit status is 0 when the printer was installed, 1 when it was not, 2 for a\n"
    "usage error.\n"
    "\n"
    "options:\n"
    "  --port FILE  the port file\n"
    "  -h, --help   show this help\n";

constexpr const char16_t* kDriverName = u"Quadrell PCL";
constexpr const char* kRenderDll = "kmrender.dll";
constexpr const char* kInterfaceDll = "uiconfig.dll";
// The driver keeps a printer's name in buffers of this many characters with the
// terminator (the store itself takes a little more).
constexpr size_t kMaxNameChars = PRINTER_NAME_CCH - 1;

bool HasControlCharacter(const std::u16string& s) {
  for (char16_t c : s)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

// WIN.INI, whose keys are the printers' names, holds Windows-1252 text only.
bool ProfileHolds(const std::u16string& s) {
  BOOL replaced = FALSE;
  return s.empty() ||
         (WideCharToMultiByte(CP_ACP, 0, s.data(), int(s.size()), nullptr, 0, nullptr, &replaced) > 0 && !replaced);
}

// Why a name cannot be a printer's name, or empty when it can.
std::string NameProblem(const std::u16string& name) {
  if (name.empty()) return "is empty";
  if (name.size() > kMaxNameChars) return "is longer than " + std::to_string(kMaxNameChars) + " characters";
  if (HasControlCharacter(name)) return "contains a control character";
  if (name.find_first_of(u"\\,") != name.npos) return "contains '\\' or ','";
  if (name.find(u'=') != name.npos) return "contains '='";
  if (name.front() == u'[' || name.front() == u';') return "begins with '[' or ';'";
  if (name.front() == u' ' || name.back() == u' ') return "begins or ends with a blank";
  if (!ProfileHolds(name)) return "has characters outside Windows-1252, which WIN.INI cannot hold";
  return {};
}

// Paths and names go into the store as UTF-16: bytes that are not UTF-8 would come back
// as other characters, naming another file or printer than the one given.
bool IsUtf8(const std::string& s) { return plat::WideToUtf8(plat::Utf8ToWide(s)) == s; }

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A file's path from the root, without resolving links in its last part.
std::string Absolute(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char cwd[PATH_MAX];
  return getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" + path : path;
}

std::string PluginOf(const std::string& description) {
  size_t dot = description.find_last_of('.');
  size_t slash = description.find_last_of('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return description.substr(0, dot + 1) + "DLL";
}

// A port file named after the printer in the root's "ports" folder: characters a file
// name should not carry become '_', and a number is added when another printer of this
// root already writes to it.
std::string DefaultPort(const std::u16string& name) {
  std::string stem;
  for (char16_t c : name) {
    bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' ||
                 c == u'.' || c == u'_';
    stem.push_back(plain ? char(c) : '_');
  }
  if (stem.front() == '.') stem.front() = '_';
  std::string dir = plat::RootFolder() + "/ports";
  mkdir(dir.c_str(), 0755);
  const std::vector<tools::InstalledPrinter> printers = tools::InstalledPrinters();
  for (int n = 1;; ++n) {
    std::string path = dir + "/" + stem + (n > 1 ? "-" + std::to_string(n) : "") + ".prn";
    bool used = false;
    for (const tools::InstalledPrinter& p : printers) used = used || p.port == path;
    if (!used) return path;
  }
}

std::string PortProblem(const std::string& port) {
  std::u16string w = plat::Utf8ToWide(port);
  if (w.empty()) return "is empty";
  if (!IsUtf8(port)) return "is not UTF-8 text";
  if (HasControlCharacter(w)) return "contains a control character";
  if (w.find(u',') != w.npos) return "contains ','";
  struct stat st;
  if (stat(port.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return "is a folder";
  size_t slash = port.find_last_of('/');
  std::string dir = slash == std::string::npos ? "." : port.substr(0, slash ? slash : 1);
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return "is in a folder that does not exist";
  // Such a file could never be opened to print.
  if (port.size() - slash - 1 > NAME_MAX) return "has a file name longer than " + std::to_string(NAME_MAX) + " bytes";
  return {};
}

}  // namespace

int CmdInstall(int argc, char** argv) {
  std::vector<std::string> args;
  std::string port;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (strcmp(a, "-h") == 0 || strcmp(a, "--help") == 0) {
      fputs(kUsage, stdout);
      return 0;
    }
    if (strcmp(a, "--port") == 0) {
      if (i + 1 >= argc) {
        fprintf(stderr, "quadrell install: --port needs a file\n");
        return 2;
      }
      port = argv[++i];
      continue;
    }
    if (a[0] == '-' && a[1]) {
      fprintf(stderr, "quadrell install: unknown option '%s' (see 'quadrell install --help')\n", a);
      return 2;
    }
    args.push_back(a);
  }
  if (args.size() != 2) {
    fputs(kUsage, stderr);
    return 2;
  }
  const std::u16string name = plat::Utf8ToWide(args[0]);
  if (!IsUtf8(args[0])) {
    fprintf(stderr, "quadrell install: the printer name is not UTF-8 text\n");
    return 1;
  }
  if (std::string problem = NameProblem(name); !problem.empty()) {
    fprintf(stderr, "quadrell install: the printer name %s\n", problem.c_str());
    return 1;
  }
  const std::string description = Absolute(args[1]);
  if (HasControlCharacter(plat::Utf8ToWide(description))) {
    fprintf(stderr, "quadrell install: the description's path contains a control character\n");
    return 1;
  }
  if (!IsUtf8(description)) {
    fprintf(stderr, "quadrell install: the description's path is not UTF-8 text\n");
    return 1;
  }
  if (!IsRegularFile(description) || access(description.c_str(), R_OK) != 0) {
    struct stat st;
    fprintf(stderr, "quadrell install: %s: %s\n", args[1].c_str(),
            stat(description.c_str(), &st) != 0 ? "no such description file"
            : S_ISREG(st.st_mode)               ? "the description file cannot be read"
                                                : "not a file (a folder, pipe or device)");
    return 1;
  }
  const std::string plugin = PluginOf(description);
  if (plugin.empty()) {
    fprintf(stderr, "quadrell install: %s: a description needs an extension (its plug-in is named after it)\n",
            args[1].c_str());
    return 1;
  }
  port = port.empty() ? DefaultPort(name) : Absolute(port);
  if (std::string problem = PortProblem(port); !problem.empty()) {
    fprintf(stderr, "quadrell install: the port %s %s\n", port.c_str(), problem.c_str());
    return 1;
  }
  const std::string folder = tools::ProgramFolder();
  const std::string render = folder + "/" + kRenderDll, ui = folder + "/" + kInterfaceDll;
  if (!IsRegularFile(ui)) {
    fprintf(stderr, "quadrell install: the printer interface DLL %s is missing\n", ui.c_str());
    return 1;
  }
  std::u16string wdescription = plat::Utf8ToWide(description), wport = plat::Utf8ToWide(port),
                 wrender = plat::Utf8ToWide(render), wui = plat::Utf8ToWide(ui);
  PlatPrinterSpec spec{name.c_str(), kDriverName, wrender.c_str(), wdescription.c_str(), wui.c_str(), wport.c_str()};
  if (!PlatInstallPrinter(&spec)) {
    DWORD err = GetLastError();
    if (err == ERROR_PRINTER_ALREADY_EXISTS)
      fprintf(stderr, "quadrell install: a printer named %s is installed already\n", args[0].c_str());
    else if (!IsRegularFile(plugin))
      fprintf(stderr, "quadrell install: %s: the description's plug-in %s is missing; nothing was installed\n",
              args[1].c_str(), plugin.c_str());
    else
      fprintf(stderr, "quadrell install: %s could not be installed (%s); nothing was installed\n", args[0].c_str(),
              tools::ErrorText(err).c_str());
    return 1;
  }
  return 0;
}
