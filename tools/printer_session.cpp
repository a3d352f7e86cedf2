// The printer interface DLL of an installed printer, driven as the control panel drives
// it: the device property sheets opened and closed without being shown, their devmode
// read and changed through the DLL's settings API.
#include "printer_session.h"

#include <settings/ddi.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace tools {
namespace {

// Signatures of the settings API entry points, which are looked up by name at run time. Fn casts
// without checking, so a signature that differs from the DLL's goes unnoticed by the compiler.
typedef LONG (*PFN_GetDWord)(DriverDevmode*, DWORD);
typedef LONG (*PFN_SetDWord)(DriverDevmode*, DWORD, LONG);
typedef LONG (*PFN_NumOptions)(DriverDevmode*, DWORD);
typedef BOOL (*PFN_OptionText)(DriverDevmode*, DWORD, LONG, LPWSTR, LONG*);
typedef LONG (*PFN_SetDialogResult)(DriverDevmode*, LONG);

constexpr LONG kMaxCopies = 999;
constexpr LONG kDialogCancelled = 0;
constexpr LONG kDialogOk = 1;

// The sheet's callback: the pages the plug-in adds are taken (and never shown), the
// result is noted.
LONG_PTR TakePages(HANDLE, UINT function, LPARAM, LPARAM) {
  // A nonzero answer tells the plug-in that its page or result was accepted; other requests get 0.
  switch (function) {
    case CPSFUNC_ADD_PROPSHEETPAGEW:
    case CPSFUNC_INSERT_PSUIPAGEW:
    case CPSFUNC_SET_RESULT:
      return 1;
    default:
      return 0;
  }
}

// Asks twice, first without a buffer for the length and then for the text. The buffer has one
// extra zeroed element, so the text ends even if the length leaves out the terminator. A missing
// entry point, closed sheets or an unknown option all give an empty string.
std::string OptionText(const PrinterSession& s, const char* entry, DWORD keyword, LONG option,
                       DriverDevmode* dm) {
  auto fn = s.Fn<PFN_OptionText>(entry);
  LONG length = 0;
  if (!fn || !dm || !fn(dm, keyword, option, nullptr, &length) || length <= 0) return {};
  std::vector<WCHAR> buf(size_t(length) + 1, 0);
  if (!fn(dm, keyword, option, buf.data(), &length)) return {};
  return plat::WideToUtf8(buf.data());
}

bool ParseInteger(const std::string& text, LONG* value) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  long v = strtol(text.c_str(), &end, 10);
  // Anything left after the digits is refused, so "12x" fails. The range check matters where long
  // has 64 bits: 3000000000 fits there but not in a LONG.
  if (errno || *end || v < INT32_MIN || v > INT32_MAX) return false;
  *value = LONG(v);
  return true;
}

// Folds case byte by byte with tolower; the cast to unsigned char is needed because tolower is
// undefined for negative values other than EOF.
bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (tolower(static_cast<unsigned char>(a[i])) != tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// The value a setting's text asks for; false with a message when it names no option or
// is not an integer.
bool ValueOf(const PrinterSession& s, const Keyword& k, const std::string& text, LONG* value, std::string* why) {
  if (k.kind == KeywordKind::Number) {
    if (ParseInteger(text, value)) return true;
    *why = "is not an integer";
    return false;
  }
  // Is -1 when the entry point is missing or the sheets are closed; the loop then does not run and
  // the message says the printer has no options.
  const LONG n = s.OptionCount(k.number);
  std::string names;
  // The option's index is its value, and the first matching name wins. The names passed on the way
  // are collected for the message, which is used only after the loop has seen them all.
  for (LONG i = 0; i < n; ++i) {
    std::string name = s.OptionName(k.number, i);
    if (SameIgnoringCase(name, text)) {
      *value = i;
      return true;
    }
    names += (i ? ", " : "") + name;
  }
  *why = n > 0 ? "names no option (options: " + names + ")" : "names no option (the printer has none)";
  return false;
}

}  // namespace

// Works on the devmode of an open session, so BeginDefaults must have succeeded. The text is
// turned into a number first, then set, then read back.
bool ApplySetting(const PrinterSession& s, const Keyword& k, const std::string& text, std::string* why) {
  LONG value = 0;
  if (!ValueOf(s, k, text, &value, why)) return false;
  // The API takes any positive count; the printer prints at most what its capabilities
  // say, and a job asking for more is not admitted.
  if (k.number == DDI_COPIES && (value < 1 || value > kMaxCopies)) {
    *why = "is out of range (1 to " + std::to_string(kMaxCopies) + ")";
    return false;
  }
  const LONG r = s.Set(k.number, value);
  // A setter may report success as 1 or as the stored value. Set also gives 0 when it cannot call
  // the DLL, which would look like success for the value 0; the read-back catches that, as Get
  // then gives -1. A setter that clamps 500 to 99 fails here too, since 99 is not 500.
  if ((r == 1 || r == value) && s.Get(k.number) == value) return true;
  *why = "is refused by the printer driver (out of range or not offered)";
  return false;
}

std::string ErrorText(DWORD error) {
  switch (error) {
    case ERROR_INVALID_PRINTER_NAME: return "no such printer";
    case ERROR_PRINTER_ALREADY_EXISTS: return "a printer of that name is installed already";
    case ERROR_MOD_NOT_FOUND: return "a module it needs is missing";
    case ERROR_PROC_NOT_FOUND: return "its printer interface DLL lacks an entry point";
    case ERROR_UNKNOWN_PRINTER_DRIVER: return "the printer driver refused the printer";
    case ERROR_ACCESS_DENIED: return "access denied";
    case ERROR_CANTOPEN:
    case ERROR_CANTREAD:
    case ERROR_CANTWRITE: return "the printer store cannot be used";
    default: return "error " + std::to_string(error);
  }
}

std::vector<InstalledPrinter> InstalledPrinters() {
  std::vector<InstalledPrinter> out;
  DWORD needed = 0, count = 0;
  // This call has no buffer and only finds the size needed. No size means no list, and the
  // function returns it empty.
  EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 5, nullptr, 0, &needed, &count);
  std::vector<BYTE> buf(needed);
  if (!needed || !EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 5, buf.data(), needed, &needed, &count)) return out;
  // The names in these records point into buf, so they are converted while it is alive.
  const auto* info = reinterpret_cast<const PRINTER_INFO_5W*>(buf.data());
  for (DWORD i = 0; i < count; ++i) {
    InstalledPrinter p{plat::WideToUtf8(info[i].pPrinterName), plat::WideToUtf8(info[i].pPortName), ""};
    HANDLE h = 0;
    std::u16string name(info[i].pPrinterName);
    // A printer that cannot be opened, or whose driver cannot be read, is still listed, with an
    // empty description.
    if (OpenPrinterW(name.data(), &h, nullptr)) {
      DWORD size = 0;
      GetPrinterDriverW(h, nullptr, 2, nullptr, 0, &size);
      std::vector<BYTE> driver(size);
      if (size && GetPrinterDriverW(h, nullptr, 2, driver.data(), size, &size))
        p.description = plat::WideToUtf8(reinterpret_cast<const DRIVER_INFO_2W*>(driver.data())->pDataFile);
      ClosePrinter(h);
    }
    out.push_back(p);
  }
  return out;
}

int PrinterNameArgument(int argc, char** argv, const char* usage, std::string* name) {
  name->clear();
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (strcmp(a, "-h") == 0 || strcmp(a, "--help") == 0) {
      fputs(usage, stdout);
      return 0;
    }
    // A lone "-" passes as a name, while any other word starting with a dash, or a second name, is
    // a usage error. Arguments are taken in order, so a help option counts only if no error comes
    // before it.
    if ((a[0] == '-' && a[1]) || !name->empty()) {
      fputs(usage, stderr);
      return 2;
    }
    *name = a;
  }
  if (name->empty()) {
    fputs(usage, stderr);
    return 2;
  }
  return -1;
}

std::string ProgramFolder() {
  char path[4096];
  // readlink does not terminate the path, so the string is built from the returned length.
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  std::string s(path, size_t(n));
  size_t slash = s.find_last_of('/');
  return slash == std::string::npos ? "." : s.substr(0, slash);
}

// The order matters: EndDefaults calls into the interface DLL and unlocks through the printer
// handle, so both must still be there when it runs.
PrinterSession::~PrinterSession() {
  EndDefaults(false);
  if (ui_) FreeLibrary(ui_);
  if (printer_) ClosePrinter(printer_);  // also releases a settings lock
}

// On failure, what was opened so far stays in the members and the destructor releases it.
bool PrinterSession::Open(const std::string& printer, std::string* error) {
  name_ = plat::Utf8ToWide(printer);
  if (!OpenPrinterW(name_.data(), &printer_, nullptr)) {
    printer_ = 0;
    *error = ErrorText(GetLastError());
    return false;
  }
  DWORD needed = 0;
  GetPrinterDriverW(printer_, nullptr, 2, nullptr, 0, &needed);
  std::vector<BYTE> buf(needed);
  if (!needed || !GetPrinterDriverW(printer_, nullptr, 2, buf.data(), needed, &needed)) {
    *error = "its driver cannot be read (" + ErrorText(GetLastError()) + ")";
    return false;
  }
  const auto* driver = reinterpret_cast<const DRIVER_INFO_2W*>(buf.data());
  // The DLL's path points into buf, which has to live until the module is loaded.
  ui_ = driver->pConfigFile ? LoadLibraryW(driver->pConfigFile) : 0;
  if (!ui_) {
    *error = "its printer interface DLL " + plat::WideToUtf8(driver->pConfigFile) + " cannot be loaded";
    return false;
  }
  sheets_ = Fn<PFNPROPSHEETUI>("DrvDevicePropertySheets");
  if (!sheets_) {
    *error = "its printer interface DLL has no device property sheets";
    return false;
  }
  return true;
}

// Needs a successful Open, which sets sheets_. If the sheets fail after the lock was taken, the
// lock stays held until EndDefaults or the destructor releases it.
DriverDevmode* PrinterSession::BeginDefaults(bool lock, std::string* error) {
  if (lock) {
    if (!PlatLockPrinterSettings(printer_)) {
      *error = "its settings cannot be locked (" + ErrorText(GetLastError()) + ")";
      return nullptr;
    }
    locked_ = true;
  }
  // header_ and info_ are members because info_ points to header_, header_ points to name_, and
  // the same info_ goes back to the DLL in EndDefaults.
  header_ = DEVICEPROPERTYHEADER{sizeof header_, 0, printer_, name_.data()};
  info_ = PROPSHEETUI_INFO{};
  info_.cbSize = sizeof info_;
  info_.Version = PROPSHEETUI_INFO_VERSION;
  info_.Reason = PROPSHEETUI_REASON_INIT;
  info_.hComPropSheet = 1;
  info_.pfnComPropSheet = TakePages;
  info_.lParamInit = reinterpret_cast<LPARAM>(&header_);
  // The DLL leaves its devmode in UserData during the init call, so a positive result without
  // UserData still counts as failure.
  if (sheets_(&info_, 0) <= 0 || !info_.UserData) {
    *error = "its default settings cannot be had (is its plug-in missing?)";
    return nullptr;
  }
  dm_ = reinterpret_cast<DriverDevmode*>(info_.UserData);
  return dm_;
}

// With the sheets closed and no lock held this does nothing and returns true, so the destructor
// may call it again after the owner has.
bool PrinterSession::EndDefaults(bool store) {
  bool ok = true;
  if (dm_) {
    auto result = Fn<PFN_SetDialogResult>("DDISetDialogResult");
    ok = result && result(dm_, store ? kDialogOk : kDialogCancelled) == 1;
    // When accepting is refused, the dialog is cancelled instead, so the sheets close with a
    // definite result. For store true and a refusal, the destroy call gets 0 and the function
    // returns false.
    if (!ok && result) result(dm_, kDialogCancelled);
    info_.Reason = PROPSHEETUI_REASON_DESTROY;
    // The call stands before "&& ok" so that the sheets are destroyed even after an earlier
    // failure.
    ok = sheets_(&info_, store && ok) > 0 && ok;
    dm_ = nullptr;
  }
  // Released after the sheets are closed, so that storing the defaults happens under the lock.
  if (locked_) {
    PlatUnlockPrinterSettings(printer_);
    locked_ = false;
  }
  return ok;
}

// Gives -1 when the DLL lacks the entry point or the sheets are closed, the same answer as
// OptionCount and OptionDefault give.
LONG PrinterSession::Get(DWORD keyword) const {
  auto fn = Fn<PFN_GetDWord>("DDIGetDWord");
  return fn && dm_ ? fn(dm_, keyword) : -1;
}

LONG PrinterSession::Set(DWORD keyword, LONG value) const {
  auto fn = Fn<PFN_SetDWord>("DDISetDWord");
  return fn && dm_ ? fn(dm_, keyword, value) : 0;
}

LONG PrinterSession::OptionCount(DWORD keyword) const {
  auto fn = Fn<PFN_NumOptions>("DDIGetKeywordNumOptions");
  return fn && dm_ ? fn(dm_, keyword) : -1;
}

LONG PrinterSession::OptionDefault(DWORD keyword) const {
  auto fn = Fn<PFN_NumOptions>("DDIGetKeywordDefaultOption");
  return fn && dm_ ? fn(dm_, keyword) : -1;
}

std::string PrinterSession::OptionName(DWORD keyword, LONG option) const {
  return OptionText(*this, "DDIGetKeywordOptionString", keyword, option, dm_);
}

std::string PrinterSession::OptionDisplay(DWORD keyword, LONG option) const {
  return OptionText(*this, "DDIGetKeywordOptionTranslation", keyword, option, dm_);
}

}  // namespace tools
