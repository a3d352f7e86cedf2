// What an entry point holds for the length of one call: a devmode it built (freed with its
// long name) and a printer it opened by name.
#pragma once
#include <plat/win32.h>
#include <uiconfig/devmode.h>

#include <memory>
#include <string>

struct DevmodeFree {
  void operator()(DriverDevmode* dm) const { ENV_FreeDevmode(dm); }
};
using HeldDevmode = std::unique_ptr<DriverDevmode, DevmodeFree>;

class NamedPrinter {
 public:
  // access 0 opens without defaults; PRINTER_ALL_ACCESS for the writers that ask for it.
  explicit NamedPrinter(LPCWSTR name, DWORD access = 0) {
    std::u16string n(name ? name : u"");
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
    if (n.empty() || !OpenPrinterW(n.data(), &h_, access ? &defaults : nullptr)) h_ = 0;
  }
  ~NamedPrinter() {
    if (h_) ClosePrinter(h_);
  }
  NamedPrinter(const NamedPrinter&) = delete;
  NamedPrinter& operator=(const NamedPrinter&) = delete;
  HANDLE get() const { return h_; }

 private:
  HANDLE h_ = 0;
};
