// quadrell settings NAME [KEYWORD=VALUE...]: the settings of a printer's stored default
// devmode as the DDI settings API of its printer interface DLL reads them, and changes
// to them made through that API and stored through the DLL's device property sheets.
// A change is a read-change-write under the printer's settings lock, so that changes
// from several processes at once are all kept.
#include <settings/ddi.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "keywords.h"
#include "printer_session.h"

namespace {

using tools::Keyword;
using tools::KeywordKind;

// Checks the command line against the keyword table, then opens a PrinterSession on the named
// printer and either lists its default settings or changes them. Syntax and keyword errors end
// with status 2 before the printer is opened. Assignments are applied one after another between
// BeginDefaults and EndDefaults; the first refused value ends the session with EndDefaults(false),
// so the changes are stored together or not at all.
const char kUsage[] =
    "usage: quadrell settings NAME [KEYWORD=VALUE...]\n"
    "\n"
    "Without assignments, lists every setting of the printer NAME's default settings\n"
    "with its value, and for settings with options every option: its name (the value\n"
    "to type) and its display name. With assignments, sets each KEYWORD to VALUE\n"
    "through the printer driver's settings API and stores the result as the printer's\n"
    "default settings; when the driver refuses any of them, nothing is stored. Values of\n"
    "settings with options are option names of the printer's description (\"Upper\",\n"
    "\"A4\"), the others are integers. The exit status is 0 on success, 1 when the printer\n"
    "cannot be used or a value is refused, 2 for a usage error (an unknown keyword).\n"
    "\n"
    "options:\n"
    "  -h, --help  show this help\n"
    "\n"
    "keywords (* can be changed):\n";

// A parsed KEYWORD=VALUE: the keyword is known to exist and to be settable, but the text is not
// judged until ApplySetting gets it.
struct Assignment {
  const Keyword* keyword;
  std::string text;
};

// The keyword list is printed from the table itself, so a keyword added there shows up in the help
// without a change to kUsage.
void PrintUsage(FILE* out) {
  fputs(kUsage, out);
  size_t n = 0;
  const Keyword* all = tools::Keywords(&n);
  for (size_t i = 0; i < n; ++i)
    fprintf(out, "  %c %-24s %s\n", all[i].settable ? '*' : ' ', all[i].name, all[i].help);
}

// Marks the option whose index equals the default; if the default lies outside 0 to n - 1, no line
// is marked.
void PrintOptions(const tools::PrinterSession& s, DWORD keyword) {
  const LONG n = s.OptionCount(keyword), dflt = s.OptionDefault(keyword);
  for (LONG i = 0; i < n; ++i)
    printf("    %-16s \"%s\"%s\n", s.OptionName(keyword, i).c_str(), s.OptionDisplay(keyword, i).c_str(),
           i == dflt ? "  (default)" : "");
}

// Goes through the keyword table in its order. An OptionsOnly keyword has no current value to
// print, so only its list appears; an Option prints its value and then its list; a Number prints
// the bare integer.
void Show(const tools::PrinterSession& s) {
  size_t n = 0;
  const Keyword* all = tools::Keywords(&n);
  for (size_t i = 0; i < n; ++i) {
    const Keyword& k = all[i];
    // A list the description does not have is not a setting of this printer.
    if (k.kind != KeywordKind::Number && s.OptionCount(k.number) <= 0) continue;
    if (k.kind == KeywordKind::OptionsOnly) {
      printf("%s:\n", k.name);
      PrintOptions(s, k.number);
      continue;
    }
    const LONG v = s.Get(k.number);
    if (k.kind == KeywordKind::Option) {
      // A stored value that is no valid option index is shown as a number: with three options, 1
      // prints the second option's name and 7 prints "7".
      std::string option = v >= 0 && v < s.OptionCount(k.number) ? s.OptionName(k.number, v) : std::to_string(v);
      printf("%s = %s\n", k.name, option.c_str());
      PrintOptions(s, k.number);
    } else {
      printf("%s = %d\n", k.name, int(v));
    }
  }
}

}  // namespace

int CmdSettings(int argc, char** argv) {
  std::string printer;
  std::vector<Assignment> assignments;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "-h" || a == "--help") {
      PrintUsage(stdout);
      return 0;
    }
    if (a.size() > 1 && a[0] == '-') {
      fprintf(stderr, "quadrell settings: unknown option '%s' (see 'quadrell settings --help')\n", a.c_str());
      return 2;
    }
    // The first operand is the printer's name even when it contains '='; only later ones are read
    // as assignments.
    if (printer.empty()) {
      printer = a;
      continue;
    }
    // Splits at the first '=', so a value may contain more of them: "a=b=c" gives keyword "a" and
    // value "b=c". An empty value gets through here and is left to ApplySetting.
    size_t eq = a.find('=');
    const Keyword* k = eq == std::string::npos ? nullptr : tools::FindKeyword(a.substr(0, eq));
    if (eq == std::string::npos) {
      fprintf(stderr, "quadrell settings: '%s' is not KEYWORD=VALUE\n", a.c_str());
      return 2;
    }
    if (!k) {
      fprintf(stderr, "quadrell settings: unknown keyword '%s' (see 'quadrell settings --help')\n",
              a.substr(0, eq).c_str());
      return 2;
    }
    if (!k->settable) {
      fprintf(stderr, "quadrell settings: '%s' cannot be changed\n", k->name);
      return 2;
    }
    assignments.push_back({k, a.substr(eq + 1)});
  }
  if (printer.empty()) {
    PrintUsage(stderr);
    return 2;
  }
  tools::PrinterSession session;
  std::string error;
  // BeginDefaults runs only if Open succeeded, and is told whether changes will follow.
  if (!session.Open(printer, &error) || !session.BeginDefaults(!assignments.empty(), &error)) {
    fprintf(stderr, "quadrell settings: %s: %s\n", printer.c_str(), error.c_str());
    return 1;
  }
  if (assignments.empty()) {
    Show(session);
    return 0;
  }
  for (const Assignment& a : assignments) {
    std::string why;
    if (!tools::ApplySetting(session, *a.keyword, a.text, &why)) {
      fprintf(stderr, "quadrell settings: %s=%s: the value %s; nothing was changed\n", a.keyword->name,
              a.text.c_str(), why.c_str());
      session.EndDefaults(false);
      return 1;
    }
  }
  // Accepted values are not yet stored; storing is a step of its own that can still fail.
  if (!session.EndDefaults(true)) {
    fprintf(stderr, "quadrell settings: %s: the settings could not be stored\n", printer.c_str());
    return 1;
  }
  return 0;
}
