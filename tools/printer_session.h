// An installed printer as the control panel reaches it: the printer opened, its printer
// interface DLL loaded through the module loader (the tools never link a deliverable),
// and the printer's stored default devmode as the device property sheets hand it to
// their pages, for reading and changing it through the DLL's settings API.
#pragma once
#include <plat/compstui.h>
#include <plat/win32.h>
#include <settings/drvdevmode.h>

#include "keywords.h"

#include <string>
#include <vector>

namespace tools {

class PrinterSession {
 public:
  PrinterSession() = default;
  ~PrinterSession();
  PrinterSession(const PrinterSession&) = delete;
  PrinterSession& operator=(const PrinterSession&) = delete;

  // Opens the printer and loads its interface DLL; false with a message.
  bool Open(const std::string& printer, std::string* error);
  HANDLE printer() const { return printer_; }
  const std::u16string& name() const { return name_; }
  // An entry point of the interface DLL (null when it has none).
  template <class F>
  F Fn(const char* entry) const {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(ui_, entry)));
  }

  // Opens the device property sheets (without showing them): the stored defaults, a
  // devmode of the DLL that its settings API works on. With lock, the printer's settings
  // are locked first, across processes, until EndDefaults: a read-change-write.
  DriverDevmode* BeginDefaults(bool lock, std::string* error);
  // Closes the sheets: store true accepts them (the DLL stores the devmode as the
  // printer's defaults), false cancels them. False when the DLL refused the sheets' end.
  bool EndDefaults(bool store);

  // The settings API of the DLL on the devmode.
  LONG Get(DWORD keyword) const;
  LONG Set(DWORD keyword, LONG value) const;
  LONG OptionCount(DWORD keyword) const;
  LONG OptionDefault(DWORD keyword) const;
  // An option's name (internal) or display name; empty when there is none.
  std::string OptionName(DWORD keyword, LONG option) const;
  std::string OptionDisplay(DWORD keyword, LONG option) const;

 private:
  std::u16string name_;
  HANDLE printer_ = 0;
  HMODULE ui_ = 0;
  PFNPROPSHEETUI sheets_ = nullptr;
  PROPSHEETUI_INFO info_{};
  DEVICEPROPERTYHEADER header_{};
  DriverDevmode* dm_ = nullptr;
  bool locked_ = false;
};

// Sets a keyword to a value as a user types it (an option's name, or an integer)
// through the settings API on the session's devmode. It counts as taken only when the
// setter reports it stored and the setting reads back as asked (setters clamp or ignore
// some values); false with why it was not.
bool ApplySetting(const PrinterSession& s, const Keyword& k, const std::string& text, std::string* why);

// A Windows error as a short text for messages.
std::string ErrorText(DWORD error);

// The installed printers, by name: port and description (the driver's data file).
struct InstalledPrinter {
  std::string name, port, description;
};
std::vector<InstalledPrinter> InstalledPrinters();

// The one NAME argument of a subcommand (argv[0] is the subcommand): -1 with the name
// set, else the exit status to return (0 after --help, 2 for a usage error, the usage
// printed either way).
int PrinterNameArgument(int argc, char** argv, const char* usage, std::string* name);

// The folder of the running program, where the build's deliverables lie beside it.
std::string ProgramFolder();

}  // namespace tools
