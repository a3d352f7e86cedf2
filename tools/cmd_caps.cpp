// quadrell caps NAME: what the printer interface DLL answers to an application's device
// capability queries: papers with their sizes, input trays, resolutions, the extents,
// copies and duplex, each option under the name a user gives it beside its display name.
#include <settings/ddi.h>
#include <settings/drvlib.h>
#include <settings/xfer.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "printer_session.h"

namespace {

const char kUsage[] =
    "usage: quadrell caps NAME\n"
    "\n"
    "Shows the device capabilities of the printer NAME as its printer interface DLL\n"
    "answers them: the papers (option name, display name, Windows paper id, size in\n"
    "millimetres), the input trays (option name, display name, Windows bin id), the\n"
    "resolutions, the smallest and largest paper the spooler's forms offer, the copies\n"
    "and whether it prints on both sides; then what installing it left for printing:\n"
    "the spooler-side library, the papers that are forms of the spooler and the\n"
    "transfer tables of a monochrome printer. The option names are the values the\n"
    "settings command takes. The exit status is 0 on success, 1 when the printer or\n"
    "its driver cannot be used, 2 for a usage error.\n"
    "\n"
    "options:\n"
    "  -h, --help  show this help\n";

// One paper name slot of DC_PAPERNAMES and one bin name slot of DC_BINNAMES.
constexpr size_t kPaperNameChars = 64;
constexpr size_t kBinNameChars = 24;
constexpr DWORD kFailed = DWORD(-1);

typedef DWORD (*PFN_DeviceCapabilities)(HANDLE, LPWSTR, WORD, void*, DEVMODEW*);

class Caps {
 public:
  explicit Caps(tools::PrinterSession& s) : s_(s), fn_(s.Fn<PFN_DeviceCapabilities>("DrvDeviceCapabilities")) {}
  bool ok() const { return fn_ != nullptr; }
  DWORD Ask(WORD index, void* out = nullptr) {
    std::u16string name = s_.name();
    return fn_(s_.printer(), name.data(), index, out, nullptr);
  }
  // A list answer: the count, then the list in elements of size bytes.
  template <class T>
  std::vector<T> List(WORD index, size_t perEntry = 1) {
    DWORD n = Ask(index);
    if (n == kFailed || n == 0) return {};
    std::vector<T> v(size_t(n) * perEntry);
    Ask(index, v.data());
    return v;
  }

 private:
  tools::PrinterSession& s_;
  PFN_DeviceCapabilities fn_;
};

std::string Slot(const std::vector<WCHAR>& slots, size_t i, size_t chars) {
  std::u16string s;
  for (size_t k = 0; k < chars && slots[i * chars + k]; ++k) s.push_back(slots[i * chars + k]);
  return plat::WideToUtf8(s);
}

// A printer-data value of the printer, or empty when it has none.
std::string Data(HANDLE printer, const char16_t* name, DWORD* type) {
  std::u16string n(name);
  DWORD needed = 0;
  *type = 0;
  DWORD rc = GetPrinterDataW(printer, n.data(), type, nullptr, 0, &needed);
  if ((rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA) || !needed) return {};
  std::string v(needed, '\0');
  if (GetPrinterDataW(printer, n.data(), type, reinterpret_cast<LPBYTE>(v.data()), needed, &needed)) return {};
  return v;
}

// What installing the printer left for printing: the spooler-side library, the forms
// of its papers and the transfer tables of a monochrome model.
void PrintInstalled(HANDLE printer, const std::vector<WCHAR>& paperNames, size_t papers) {
  DWORD type = 0;
  std::string lib = Data(printer, u"SPLUserModePrinterDriver", &type);
  std::u16string wide(lib.size() / 2, u'\0');
  memcpy(wide.data(), lib.data(), wide.size() * 2);
  printf("Spooler-side library: %s\n", lib.empty() ? "none" : plat::WideToUtf8(wide.c_str()).c_str());
  DWORD needed = 0, count = 0;
  EnumFormsW(printer, 1, nullptr, 0, &needed, &count);
  std::vector<BYTE> buf(needed);
  std::string forms;
  if (needed && EnumFormsW(printer, 1, buf.data(), needed, &needed, &count)) {
    const auto* f = reinterpret_cast<const FORM_INFO_1W*>(buf.data());
    for (size_t i = 0; i < papers; ++i) {
      std::string name = Slot(paperNames, i, kPaperNameChars);
      for (DWORD k = 0; k < count; ++k)
        if (plat::WideToUtf8(f[k].pName) == name) {
          forms += (forms.empty() ? "" : ", ") + name;
          break;
        }
    }
  }
  printf("Forms of its papers: %s\n", forms.empty() ? "none" : forms.c_str());
  // Where the renderer finds them: "XFerArrays" on systems that keep printer data, else
  // the "xfr" file beside the description. Only read: a missing table is not made here.
  BYTE *red = nullptr, *green = nullptr, *blue = nullptr;
  const bool stored = DRVLIB_UsesPrinterDataStore(DRVLIB_GetWindowsVersion())
                          ? AllocXfers(&red, &green, &blue) && XFER_ReadRegistry(printer, red, green, blue)
                          : XFER_ReadFile(printer, &red, &green, &blue);
  if (stored)
    printf("Transfer tables: white is %u + %u + %u\n", unsigned(red[255]), unsigned(green[255]), unsigned(blue[255]));
  else
    printf("Transfer tables: none\n");
  FreeXfers(&red, &green, &blue);
}

void PrintExtent(const char* what, DWORD packed) {
  printf("%s: %.1f x %.1f mm\n", what, LOWORD(packed) / 10.0, HIWORD(packed) / 10.0);
}

}  // namespace

int CmdCaps(int argc, char** argv) {
  std::string printer;
  if (int rc = tools::PrinterNameArgument(argc, argv, kUsage, &printer); rc >= 0) return rc;
  tools::PrinterSession session;
  std::string error;
  if (!session.Open(printer, &error) || !session.BeginDefaults(false, &error)) {
    fprintf(stderr, "quadrell caps: %s: %s\n", printer.c_str(), error.c_str());
    return 1;
  }
  Caps caps(session);
  if (!caps.ok() || caps.Ask(DC_COPIES) == kFailed) {
    fprintf(stderr, "quadrell caps: %s: its printer interface DLL answers no capabilities\n", printer.c_str());
    return 1;
  }
  std::vector<WORD> papers = caps.List<WORD>(DC_PAPERS);
  std::vector<POINT> sizes = caps.List<POINT>(DC_PAPERSIZE);
  std::vector<WCHAR> paperNames = caps.List<WCHAR>(DC_PAPERNAMES, kPaperNameChars);
  printf("Papers:\n");
  for (size_t i = 0; i < papers.size() && i < sizes.size(); ++i)
    printf("  %-12s \"%s\"  id %u  %.1f x %.1f mm\n", session.OptionName(DDI_PAPER, LONG(i)).c_str(),
           Slot(paperNames, i, kPaperNameChars).c_str(), unsigned(papers[i]), sizes[i].x / 10.0, sizes[i].y / 10.0);
  std::vector<WORD> bins = caps.List<WORD>(DC_BINS);
  std::vector<WCHAR> binNames = caps.List<WCHAR>(DC_BINNAMES, kBinNameChars);
  printf("Input trays:\n");
  for (size_t i = 0; i < bins.size(); ++i)
    printf("  %-12s \"%s\"  id %u\n", session.OptionName(DDI_PAPER_SOURCE, LONG(i)).c_str(),
           Slot(binNames, i, kBinNameChars).c_str(), unsigned(bins[i]));
  std::vector<LONG> dpi = caps.List<LONG>(DC_ENUMRESOLUTIONS, 2);
  printf("Resolutions:\n");
  for (size_t i = 0; i + 1 < dpi.size(); i += 2)
    printf("  %-12s \"%s\"  %d x %d dpi\n", session.OptionName(DDI_RESOLUTION, LONG(i / 2)).c_str(),
           session.OptionDisplay(DDI_RESOLUTION, LONG(i / 2)).c_str(), int(dpi[i]), int(dpi[i + 1]));
  PrintExtent("Smallest paper", caps.Ask(DC_MINEXTENT));
  PrintExtent("Largest paper", caps.Ask(DC_MAXEXTENT));
  printf("Copies: 1 to %u\n", unsigned(caps.Ask(DC_COPIES)));
  printf("Duplex: %s\n", caps.Ask(DC_DUPLEX) == 1 ? "yes" : "no");
  PrintInstalled(session.printer(), paperNames, papers.size());
  return 0;
}
