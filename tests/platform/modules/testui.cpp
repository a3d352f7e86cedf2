// A printer interface DLL for the install tests. DrvPrinterEvent stores what it is told
// (printer data, two printer forms) and refuses a printer whose name begins with
// "Refuse" after storing, so that a test sees the install take it all back. The delete
// event is recorded in the profile "testui.ini", section "Deleted".
#include <plat/win32.h>

#include <string>

namespace {
bool Refused(const WCHAR* name) { return wcsnicmp16(name, u"Refuse", 6) == 0; }
}  // namespace

DLL_EXPORT BOOL DrvPrinterEvent(LPWSTR name, INT event, DWORD flags, LPARAM) {
  HANDLE h = 0;
  if (!OpenPrinterW(name, &h, nullptr)) return FALSE;
  if (event == PRINTER_EVENT_INITIALIZE) {
    DWORD v = flags;
    std::u16string value = u"Initialised";
    SetPrinterDataW(h, value.data(), REG_DWORD, reinterpret_cast<LPBYTE>(&v), sizeof v);
    std::u16string own = std::u16string(u"Own form of ") + name, shared = u"Shared Test Form";
    FORM_INFO_1W a{FORM_PRINTER, own.data(), {100000, 200000}, {0, 0, 100000, 200000}};
    FORM_INFO_1W b{FORM_PRINTER, shared.data(), {150000, 250000}, {0, 0, 150000, 250000}};
    AddFormW(h, 1, reinterpret_cast<LPBYTE>(&a));
    AddFormW(h, 1, reinterpret_cast<LPBYTE>(&b));
  } else if (event == PRINTER_EVENT_DELETE) {
    WritePrivateProfileStringW(u"Deleted", name, u"1", u"testui.ini");
  }
  ClosePrinter(h);
  return !(event == PRINTER_EVENT_INITIALIZE && Refused(name));
}
