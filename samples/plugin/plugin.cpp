// The sample printers' plug-in. The driver binds it by the description's path with the
// extension "DLL"; every entry is optional, so it exports only what the sample printers
// use: a session per operation, whose handle the driver keeps in the devmode, and the
// initialisation of a new devmode, which it does through the driver's settings API, and
// one property page (copies and the N-up page border) whose OK sets both through the
// settings API and ends the dialog with DDISetDialogResult. It keeps the account a job
// is charged to as custom data in the devmode and names it in the job's PJL header.
#include <plat/compstui.h>
#include <plat/win32.h>

#include <cstdio>
#include <cstring>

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
typedef void (*PFN_DDIGetCustDataPtr)(DriverDevmode* devmode, void** custData);
// The spooler-side DLL's way into the job, found in the module that opened the document.
typedef DWORD (*PFN_PDLDeviceWrite)(DriverDevmode* devmode, const BYTE* buffer, LONG count);
constexpr DWORD kSessionStartDoc = 2;

// The custom data after the driver's part of the devmode. The driver copies it as bytes
// (storage, spool records, other processes), so it holds no pointer or handle.
struct CustomData {
  char tag[4];  // kTag: written by this plug-in
  WORD version;
  WORD account;  // the account the job is charged to
};
static_assert(sizeof(CustomData) == 8);
constexpr char kTag[4] = {'Q', 'A', 'C', 'C'};
constexpr WORD kVersion = 1;
constexpr WORD kDefaultAccount = 100;

// The page's template, registered for this module while it is loaded.
constexpr UINT kPageTemplate = 100;
constexpr int kCopiesEdit = 101;
constexpr int kBorderCheck = 102;
constexpr LONG kDialogCancelled = 0;
constexpr LONG kDialogOk = 1;

HINSTANCE g_instance = 0;
// The driver module of the latest session: the pages call the settings API through it.
HMODULE g_driver = 0;
// The module that opened the latest document: the spooler-side DLL in a job.
HMODULE g_document = 0;

template <class F>
F Entry(HMODULE module, const char* name) {
  return module ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}
template <class F>
F Entry(const char* name) {
  return Entry<F>(g_driver, name);
}

// The devmode's custom data through the driver's settings API; null when the driver does
// not offer it or the devmode has none.
CustomData* Custom(HMODULE driver, DriverDevmode* devmode) {
  auto get = Entry<PFN_DDIGetCustDataPtr>(driver, "DDIGetCustDataPtr");
  void* p = nullptr;
  if (get) get(devmode, &p);
  return static_cast<CustomData*>(p);
}

bool IsOurs(const CustomData* c) {
  return c && memcmp(c->tag, kTag, sizeof kTag) == 0 && c->version == kVersion;
}

void SetDefaults(CustomData* c) {
  memcpy(c->tag, kTag, sizeof kTag);
  c->version = kVersion;
  c->account = kDefaultAccount;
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

DLL_EXPORT DWORD OEM_BeginSession(DriverDevmode*, HMODULE driver, LPCWSTR, DWORD, DWORD reason) {
  g_driver = driver;
  if (reason == kSessionStartDoc) g_document = driver;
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
  auto get = Entry<PFN_DDIGetDWord>(driver, "DDIGetDWord");
  auto set = Entry<PFN_DDISetDWord>(driver, "DDISetDWord");
  if (get && set && get(devmode, kPagesPerSheet) == 1) set(devmode, kPageBorder, 1);
  if (CustomData* c = Custom(driver, devmode)) SetDefaults(c);
  return 1;
}

DLL_EXPORT DWORD OEM_GetCustDataSize() { return sizeof(CustomData); }

// A devmode read from storage: data that is not this plug-in's (an older plug-in's, or
// none written) starts again from the defaults.
DLL_EXPORT DWORD OEM_ReadCustData(DriverDevmode* devmode) {
  CustomData* c = Custom(g_driver, devmode);
  if (c && !IsOurs(c)) SetDefaults(c);
  return 1;
}

// Another devmode's settings taken over: its account too, when it has one of ours.
DLL_EXPORT DWORD OEM_UpdateCustData(DriverDevmode* devmode, DriverDevmode* other) {
  CustomData* to = Custom(g_driver, devmode);
  const CustomData* from = other ? Custom(g_driver, other) : nullptr;
  if (!to) return 0;
  if (IsOurs(from)) *to = *from;
  return 1;
}

// The job header names the account: one PJL line, written into the job through the
// spooler-side DLL that runs the document.
DLL_EXPORT DWORD OEM_PJLCustJobHeader(DriverDevmode* devmode, DWORD, void* custData) {
  const auto* c = static_cast<const CustomData*>(custData);
  auto write = Entry<PFN_PDLDeviceWrite>(g_document, "PDLDeviceWrite");
  if (!IsOurs(c) || !write) return 0;
  char line[48];
  int n = snprintf(line, sizeof line, "@PJL SET JOBATTR=\"ACCOUNT=%u\"\n", unsigned(c->account));
  if (n <= 0 || size_t(n) >= sizeof line) return 0;
  return write(devmode, reinterpret_cast<const BYTE*>(line), n);
}
