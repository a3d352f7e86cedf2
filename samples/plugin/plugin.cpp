// The sample printers' plug-in. The driver binds it by the description's path with the
// extension "DLL"; every entry is optional, so it exports only what the sample printers
// use: a session per operation, whose handle the driver keeps in the devmode, and the
// initialisation of a new devmode, which it does through the driver's settings API, and
// one property page (copies and the N-up page border) whose OK sets both through the
// settings API and ends the dialog with DDISetDialogResult.
#include <plat/compstui.h>
#include <plat/win32.h>

// The driver's devmode, which the plug-in only hands back to the driver's settings API.
// Its entries and the API are called through pointers of exactly these types, so the
// devmode is named by its type, without its layout.
struct DriverDevmode;

namespace {
// Session handles are never 0: 0 would refuse the operation.
DWORD g_lastSession = 0;

// The settings API as the driver exports it; the plug-in finds it through the module
// handle the driver gives it and never links against the driver.
constexpr DWORD kPagesPerSheet = 43;
constexpr DWORD kPageBorder = 44;
constexpr DWORD kCopies = 21;
constexpr UINT kMaxCopies = 999;
typedef LONG (*PFN_DDIGetDWord)(DriverDevmode* devmode, DWORD keyword);
typedef LONG (*PFN_DDISetDWord)(DriverDevmode* devmode, DWORD keyword, LONG value);
typedef LONG (*PFN_DDISetDialogResult)(DriverDevmode* devmode, LONG result);

// The page's template, registered for this module while it is loaded.
constexpr UINT kPageTemplate = 100;
constexpr int kCopiesEdit = 101;
constexpr int kBorderCheck = 102;
constexpr LONG kDialogCancelled = 0;
constexpr LONG kDialogOk = 1;

HINSTANCE g_instance = 0;
// The driver module of the latest session: the pages call the settings API through it.
HMODULE g_driver = 0;

template <class F>
F Entry(const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(g_driver, name)));
}

void RegisterPage(HINSTANCE instance) {
  static const RES_DLGITEM kItems[] = {
      {WC_STATICW, u"&Copies:", -1, SS_LEFT, 0, 7, 9, 60, 8, FALSE},
      {WC_EDITW, u"", kCopiesEdit, ES_NUMBER | WS_TABSTOP | WS_BORDER, 0, 70, 7, 40, 12, FALSE},
      {WC_BUTTONW, u"Page &border", kBorderCheck, BS_AUTOCHECKBOX | WS_TABSTOP, 0, 7, 27, 120, 10, FALSE},
  };
  RES_DIALOG page{WS_CHILD, 0, u"Layout", 0, 0, 240, 180, u"MS Sans Serif", 8, kItems,
                  static_cast<UINT>(sizeof kItems / sizeof kItems[0])};
  PlatAddDialog(instance, kPageTemplate, &page);
}

// OK: both settings through the settings API; a value it refuses keeps the page open.
LONG ApplyPage(HWND page, DriverDevmode* devmode) {
  auto set = Entry<PFN_DDISetDWord>("DDISetDWord");
  auto result = Entry<PFN_DDISetDialogResult>("DDISetDialogResult");
  if (!set || !result) return PSNRET_INVALID;
  BOOL number = FALSE;
  UINT copies = GetDlgItemInt(page, kCopiesEdit, &number, FALSE);
  if (!number || copies < 1 || copies > kMaxCopies || set(devmode, kCopies, LONG(copies)) != 1)
    return PSNRET_INVALID;
  set(devmode, kPageBorder, IsDlgButtonChecked(page, kBorderCheck) == BST_CHECKED ? 1 : 0);
  result(devmode, kDialogOk);
  return PSNRET_NOERROR;
}

INT_PTR CALLBACK PageProc(HWND page, UINT msg, WPARAM, LPARAM lp) {
  if (msg == WM_INITDIALOG) {
    DriverDevmode* devmode = reinterpret_cast<DriverDevmode*>(reinterpret_cast<PROPSHEETPAGEW*>(lp)->lParam);
    SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<LONG_PTR>(devmode));
    if (auto get = Entry<PFN_DDIGetDWord>("DDIGetDWord")) {
      SetDlgItemInt(page, kCopiesEdit, UINT(get(devmode, kCopies)), FALSE);
      CheckDlgButton(page, kBorderCheck, get(devmode, kPageBorder) == 1 ? BST_CHECKED : BST_UNCHECKED);
    }
    return TRUE;
  }
  if (msg != WM_NOTIFY) return FALSE;
  DriverDevmode* devmode = reinterpret_cast<DriverDevmode*>(GetWindowLongPtrW(page, DWLP_USER));
  const auto* n = reinterpret_cast<const PSHNOTIFY*>(lp);
  if (n->hdr.code == PSN_APPLY) {
    SetWindowLongPtrW(page, DWLP_MSGRESULT, ApplyPage(page, devmode));
    return TRUE;
  }
  if (n->hdr.code == PSN_RESET) {
    if (auto result = Entry<PFN_DDISetDialogResult>("DDISetDialogResult")) result(devmode, kDialogCancelled);
    return TRUE;
  }
  return FALSE;
}
}  // namespace

DLL_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    g_instance = instance;
    RegisterPage(instance);
  } else if (reason == DLL_PROCESS_DETACH) {
    PlatRemoveResources(instance);
    g_instance = 0;
  }
  return TRUE;
}

DLL_EXPORT DWORD OEM_BeginSession(DriverDevmode*, HMODULE driver, LPCWSTR, DWORD, DWORD) {
  g_driver = driver;
  if (++g_lastSession == 0) g_lastSession = 1;
  return g_lastSession;
}

// One page, in a movable global block the driver frees once it added the page.
DLL_EXPORT LONG OEM_GetPropertyPages(DriverDevmode* devmode, void* pages, DWORD* pageCount) {
  auto* pageArray = static_cast<HGLOBAL*>(pages);
  if (!pageArray || !pageCount) return 0;
  HGLOBAL h = GlobalAlloc(GHND, sizeof(PROPSHEETPAGEW));
  auto* page = h ? static_cast<PROPSHEETPAGEW*>(GlobalLock(h)) : nullptr;
  if (!page) {
    if (h) GlobalFree(h);
    return 0;
  }
  page->dwSize = sizeof(PROPSHEETPAGEW);
  page->hInstance = g_instance;
  page->pszTemplate = MAKEINTRESOURCEW(kPageTemplate);
  page->pfnDlgProc = PageProc;
  page->lParam = reinterpret_cast<LPARAM>(devmode);
  GlobalUnlock(h);
  *pageArray = h;
  *pageCount = 1;
  return 1;
}

DLL_EXPORT DWORD OEM_EndSession(DriverDevmode*) { return 1; }

// A new devmode of a sample printer frames its sheets: with one page per sheet the
// N-up page border is on. A driver that does not offer the settings API leaves the
// devmode as it is; the devmode is fine either way.
DLL_EXPORT DWORD OEM_InitCustDataEx(DriverDevmode* devmode, HMODULE driver) {
  auto get = reinterpret_cast<PFN_DDIGetDWord>(reinterpret_cast<void*>(GetProcAddress(driver, "DDIGetDWord")));
  auto set = reinterpret_cast<PFN_DDISetDWord>(reinterpret_cast<void*>(GetProcAddress(driver, "DDISetDWord")));
  if (get && set && get(devmode, kPagesPerSheet) == 1) set(devmode, kPageBorder, 1);
  return 1;
}
