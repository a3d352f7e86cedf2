// Installing and removing printers as the spooler does: the printer goes into the store
// and WIN.INI, and its interface DLL is loaded and told about it. A failed install takes
// everything back, so that no half-installed printer is left.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "store/store.h"

namespace {

using plat::store::View;

constexpr const WCHAR* kDevicesSection = u"devices";
constexpr const WCHAR* kPortsSection = u"PrinterPorts";
constexpr std::u16string_view kSpoolerEntry = u"winspool,";
constexpr std::u16string_view kPortTimeouts = u",15,45";  // seconds, the usual port defaults

// Every install and removal of the root, in any process, holds this lock: WIN.INI is
// rewritten whole on each change, and a removal must not take back half of an install.
class SpoolerLock {
 public:
  SpoolerLock() {
    std::string dir = plat::RootFolder() + "/locks";
    mkdir(dir.c_str(), 0755);
    fd_ = open((dir + "/spooler.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) return;
    int rc;
    while ((rc = flock(fd_, LOCK_EX)) < 0 && errno == EINTR) {
    }
    if (rc < 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~SpoolerLock() {
    if (fd_ >= 0) close(fd_);
  }
  SpoolerLock(const SpoolerLock&) = delete;
  SpoolerLock& operator=(const SpoolerLock&) = delete;
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

bool HasControlCharacter(std::u16string_view s) {
  for (char16_t c : s)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

// The profile keeps its text in the ANSI code page: a character outside it would be
// written as '?', so that the entry names another printer. (A port is only listed
// there: the store keeps it whole, and a root in a folder of other letters must still
// take printers.)
bool ProfileHolds(std::u16string_view s) {
  if (s.empty()) return true;
  BOOL replaced = FALSE;
  return WideCharToMultiByte(CP_ACP, 0, s.data(), int(s.size()), nullptr, 0, nullptr, &replaced) > 0 && !replaced;
}

// WIN.INI keys are the printer names: a name the profile would read back as another
// key (blanks around it, characters outside its code page) or not as a key at all
// cannot be entered. Control characters are refused with the store's own checks.
bool ProfileKeyValid(std::u16string_view name) {
  if (name.empty() || name.front() == u' ' || name.back() == u' ' || !ProfileHolds(name)) return false;
  return name.find(u'=') == name.npos && name.front() != u'[' && name.front() != u';';
}

// The interface DLL of a printer, loaded for one event and freed after it.
BOOL SendPrinterEvent(const std::u16string& configFile, std::u16string name, INT event) {
  HMODULE dll = LoadLibraryW(configFile.c_str());
  if (!dll) return FALSE;
  auto fn = reinterpret_cast<PFN_DrvPrinterEvent>(reinterpret_cast<void*>(GetProcAddress(dll, "DrvPrinterEvent")));
  BOOL ok = FALSE;
  DWORD err = ERROR_PROC_NOT_FOUND;
  if (fn) {
    SetLastError(0);
    ok = fn(name.data(), event, PRINTER_EVENT_FLAG_NO_UI, 0);
    err = GetLastError();
    // A failure without a reason of its own is the driver's refusal of the printer.
    if (!ok && err == 0) err = ERROR_UNKNOWN_PRINTER_DRIVER;
  }
  FreeLibrary(dll);
  if (!ok) SetLastError(err);
  return ok;
}

void RemoveProfileEntries(LPCWSTR name) {
  WriteProfileStringW(kDevicesSection, name, nullptr);
  WriteProfileStringW(kPortsSection, name, nullptr);
}

bool AddProfileEntries(LPCWSTR name, std::u16string_view port) {
  std::u16string device = std::u16string(kSpoolerEntry) + std::u16string(port);
  std::u16string ports = device + std::u16string(kPortTimeouts);
  return WriteProfileStringW(kDevicesSection, name, device.c_str()) &&
         WriteProfileStringW(kPortsSection, name, ports.c_str());
}

// The interface DLL named by an installed printer's driver.
bool ConfigFileOf(LPCWSTR name, std::u16string* configFile) {
  std::u16string n(name);
  HANDLE h = 0;
  if (!OpenPrinterW(n.data(), &h, nullptr)) return false;
  DWORD needed = 0;
  GetPrinterDriverW(h, nullptr, 2, nullptr, 0, &needed);
  std::string buf(needed, '\0');
  bool ok = needed && GetPrinterDriverW(h, nullptr, 2, reinterpret_cast<LPBYTE>(buf.data()), needed, &needed);
  if (ok) *configFile = std::u16string(View(reinterpret_cast<const DRIVER_INFO_2W*>(buf.data())->pConfigFile));
  ClosePrinter(h);
  return ok;
}

}  // namespace

BOOL PlatInstallPrinter(const PlatPrinterSpec* spec) {
  if (!spec || !spec->name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!ProfileKeyValid(View(spec->name))) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return FALSE;
  }
  std::u16string_view port = View(spec->port);
  // WIN.INI's entries list the port after a comma.
  if (HasControlCharacter(port) || port.find(u',') != port.npos) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string configFile(View(spec->configFile));
  if (configFile.empty()) {
    SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
    return FALSE;
  }
  SpoolerLock lock;
  if (!lock.held()) {
    SetLastError(ERROR_NOT_LOCKED);
    return FALSE;
  }
  if (!PlatAddPrinter(spec)) return FALSE;
  if (AddProfileEntries(spec->name, port) && SendPrinterEvent(configFile, spec->name, PRINTER_EVENT_INITIALIZE))
    return TRUE;
  DWORD err = GetLastError();
  PlatDeletePrinter(spec->name);
  RemoveProfileEntries(spec->name);
  SetLastError(err ? err : ERROR_CANTWRITE);
  return FALSE;
}

BOOL PlatRemovePrinter(LPCWSTR name) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  SpoolerLock lock;
  if (!lock.held()) {
    SetLastError(ERROR_NOT_LOCKED);
    return FALSE;
  }
  std::u16string configFile;
  if (!ConfigFileOf(name, &configFile)) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return FALSE;
  }
  // The driver hears of it first, while the printer still exists; whatever it answers,
  // the printer goes.
  if (!configFile.empty()) SendPrinterEvent(configFile, name, PRINTER_EVENT_DELETE);
  if (!PlatDeletePrinter(name)) return FALSE;
  RemoveProfileEntries(name);
  return TRUE;
}
