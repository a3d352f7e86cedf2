// The common property sheet UI, headless: a sheet collects the pages its driver adds
// through the callback, shows them in a modal frame with OK, Cancel and Apply, tells the
// pages what the user pressed, and reports the driver's result. Tests drive it through
// the modal loop's steps like any dialog.
#include <plat/compstui.h>
#include <plat/win32.h>

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "base/handles.h"
#include "user/user_internal.h"

namespace {

// The frame's template is one of the system's own (null instance).
constexpr UINT kFrameTemplateId = 0x7F10;
// The buttons sit against the bottom right corner: Apply starts at 252 - 54 - 3 = 195 and ends at
// 245, and the row starts at 218 - 14 - 7 = 197 and ends at 211, which leaves 7 units on both
// sides.
constexpr SHORT kFrameCx = 252, kFrameCy = 218;
constexpr SHORT kButtonCx = 50, kButtonCy = 14;
constexpr const char16_t* kTitleSuffix = u" Properties";

// Sheets and their pages take handles from one range of their own.
constexpr plat::internal::HandleRangeSpec kSheetHandles{0x30000000u, 0x30FFFFFCu, 4};

struct Page {
  HANDLE handle = 0;
  PROPSHEETPAGEW psp{};  // the host's copy, whose address the page receives
  // Stays 0 until CreatePages makes the window, and for good if the page's callback declines or
  // the dialog cannot be created.
  HWND hwnd = 0;
};

// Lives on the stack of CommonPropertySheetUIW; the maps below hold bare pointers to it, so their
// entries must go before that call returns.
struct Sheet {
  HANDLE handle = 0;
  std::vector<std::unique_ptr<Page>> pages;  // stable addresses: pages keep &psp
  PROPSHEETUI_INFO_HEADER header{};
  // Kept apart from the value, because a driver may set a result that equals the default.
  bool resultSet = false;
  LRESULT result = CPSUI_CANCEL;
  HWND frame = 0;
  size_t current = 0;
};

// Guards the maps and the handle range. It is not recursive and SheetCallback takes it through
// SheetOf, so it must not be held while driver or page code runs.
std::mutex g_lock;
std::unordered_map<HANDLE, Sheet*> g_sheets;
std::unordered_map<HANDLE, Sheet*> g_pageOwners;  // page handle -> its sheet
std::unordered_map<HWND, Sheet*> g_frames;         // shown sheets by their window
plat::internal::HandleRange g_handles{kSheetHandles};

// The caller holds g_lock. Both maps are checked, so a sheet and a page never share a handle and
// SheetOf cannot confuse them. Callers take 0 to mean that no handle is left.
HANDLE NewHandleLocked() {
  return g_handles.Next([](HANDLE h) { return g_sheets.count(h) != 0 || g_pageOwners.count(h) != 0; });
}

// Accepts the handle of a sheet or of one of its pages. The pointer is used after the lock is
// released, so it is good only while that sheet's modal call is running.
Sheet* SheetOf(HANDLE h) {
  std::lock_guard<std::mutex> lock(g_lock);
  auto it = g_sheets.find(h);
  if (it != g_sheets.end()) return it->second;
  auto p = g_pageOwners.find(h);
  return p == g_pageOwners.end() ? nullptr : p->second;
}

// Inserts a copy of the page record at position index; its handle, or 0.
LONG_PTR AddPage(Sheet* sheet, const PROPSHEETPAGEW* psp, size_t index) {
  if (!psp || psp->dwSize < sizeof(PROPSHEETPAGEW) || !psp->pfnDlgProc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto page = std::make_unique<Page>();
  page->psp = *psp;
  // A caller may pass a larger record, but only the fields known here are copied, so the size is
  // set to match the copy. The copy is shallow: strings and templates it points to must outlive
  // the sheet.
  page->psp.dwSize = sizeof(PROPSHEETPAGEW);
  std::lock_guard<std::mutex> lock(g_lock);
  page->handle = NewHandleLocked();
  if (!page->handle) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  g_pageOwners[page->handle] = sheet;
  HANDLE h = page->handle;
  // An index past the end is clamped and appends.
  sheet->pages.insert(sheet->pages.begin() + std::min(index, sheet->pages.size()), std::move(page));
  return static_cast<LONG_PTR>(h);
}

// Returns the page count when the handle is not a page here. The sheet's own handle is such a
// case, so InsertPage refuses it for BEFORE and AFTER.
size_t PageIndex(const Sheet* sheet, HANDLE h) {
  for (size_t i = 0; i < sheet->pages.size(); ++i)
    if (sheet->pages[i]->handle == h) return i;
  return sheet->pages.size();
}

LONG_PTR InsertPage(Sheet* sheet, HANDLE where, const INSERTPSUIPAGE_INFO* info) {
  if (!info || info->cbSize < sizeof(INSERTPSUIPAGE_INFO) || info->Type != PSUIPAGEINSERT_PROPSHEETPAGE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // A null pointer here is turned down by AddPage.
  const auto* psp = reinterpret_cast<const PROPSHEETPAGEW*>(info->dwData1);
  // The pages of this host have no children of their own: a child of the sheet or of a
  // page goes first or last among the sheet's pages.
  size_t at = sheet->pages.size();
  switch (info->Mode) {
    case INSPSUIPAGE_MODE_FIRST_CHILD: at = 0; break;
    case INSPSUIPAGE_MODE_LAST_CHILD: break;
    case INSPSUIPAGE_MODE_BEFORE:
    case INSPSUIPAGE_MODE_AFTER: {
      size_t i = PageIndex(sheet, where);
      if (i == sheet->pages.size()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
      }
      // With three pages and `where` naming the one at index 1, BEFORE inserts at 1 and AFTER at
      // 2.
      at = info->Mode == INSPSUIPAGE_MODE_BEFORE ? i : i + 1;
      break;
    }
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
  }
  return AddPage(sheet, psp, at);
}

// Failures return 0 with the last error set; a page count of 0 is also a valid answer for a sheet
// without pages.
LONG_PTR SheetCallback(HANDLE hSheet, UINT function, LPARAM lParam1, LPARAM lParam2) {
  Sheet* sheet = SheetOf(hSheet);
  if (!sheet) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  switch (function) {
    case CPSFUNC_ADD_PROPSHEETPAGEW:
      return AddPage(sheet, reinterpret_cast<const PROPSHEETPAGEW*>(lParam1), sheet->pages.size());
    case CPSFUNC_INSERT_PSUIPAGEW:
      return InsertPage(sheet, static_cast<HANDLE>(lParam1), reinterpret_cast<const INSERTPSUIPAGE_INFO*>(lParam2));
    case CPSFUNC_GET_PAGECOUNT:
      return static_cast<LONG_PTR>(sheet->pages.size());
    case CPSFUNC_SET_RESULT:
      // The handle may name the sheet or any of its pages, but not another sheet's. A later call
      // replaces an earlier result.
      if (SheetOf(static_cast<HANDLE>(lParam1)) != sheet) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
      }
      sheet->resultSet = true;
      sheet->result = lParam2;
      return 1;
    default:
      SetLastError(ERROR_NOT_SUPPORTED);
      return 0;
  }
}

// A page without a window answers 0, which Apply reads as consent, so such a page never blocks OK
// or Apply.
LRESULT Notify(const Page& page, UINT code, LPARAM param) {
  if (!page.hwnd) return 0;
  PSHNOTIFY n{{page.hwnd, static_cast<UINT_PTR>(GetDlgCtrlID(page.hwnd)), code}, param};
  return SendMessageW(page.hwnd, WM_NOTIFY, n.hdr.idFrom, reinterpret_cast<LPARAM>(&n));
}

// OK and Apply: the page shown may refuse to be left, then every page applies; any that
// refuses keeps the sheet open.
bool Apply(Sheet* sheet, bool closing) {
  // The bounds test covers a sheet with no pages, where current is still 0.
  if (sheet->current < sheet->pages.size() && Notify(*sheet->pages[sheet->current], PSN_KILLACTIVE, 0))
    return false;
  // Stops at the first refusal: if the second of three pages refuses, the first has already
  // applied and the third is not told.
  for (auto& p : sheet->pages) {
    LRESULT r = Notify(*p, PSN_APPLY, closing);
    if (r == PSNRET_INVALID || r == PSNRET_INVALID_NOCHANGEPAGE) return false;
  }
  return true;
}

void CreatePages(Sheet* sheet, HWND frame) {
  for (auto& p : sheet->pages) {
    PROPSHEETPAGEW& psp = p->psp;
    // A declined page keeps its place in the list, so indexes and counts still include it.
    if ((psp.dwFlags & PSP_USECALLBACK) && psp.pfnCallback && !psp.pfnCallback(0, PSPCB_CREATE, &psp)) continue;
    p->hwnd = CreateDialogParamW(psp.hInstance, psp.pszTemplate, frame, psp.pfnDlgProc, reinterpret_cast<LPARAM>(&psp));
    // A page's own start-up code may destroy the frame; there is then nothing left to show.
    if (!IsWindow(frame)) return;
  }
  bool first = true;
  for (size_t i = 0; i < sheet->pages.size(); ++i) {
    Page& p = *sheet->pages[i];
    if (!p.hwnd) continue;
    ShowWindow(p.hwnd, first ? SW_SHOW : SW_HIDE);
    // The first page that has a window becomes current: if page 0 was declined, current is 1.
    if (first) {
      sheet->current = i;
      Notify(p, PSN_SETACTIVE, 0);
    }
    first = false;
  }
}

INT_PTR CALLBACK FrameProc(HWND frame, UINT msg, WPARAM wp, LPARAM lp) {
  // Null until WM_INITDIALOG has stored the pointer, hence the check under WM_COMMAND.
  auto* sheet = reinterpret_cast<Sheet*>(GetWindowLongPtrW(frame, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      sheet = reinterpret_cast<Sheet*>(lp);
      SetWindowLongPtrW(frame, DWLP_USER, lp);
      sheet->frame = frame;
      {
        // Locked for this insertion alone: CreatePages below runs page code that may call
        // SheetCallback, which would deadlock on a held lock.
        std::lock_guard<std::mutex> lock(g_lock);
        g_frames[frame] = sheet;
      }
      std::u16string title = sheet->header.pTitle ? std::u16string(sheet->header.pTitle) : std::u16string();
      if (sheet->header.Flags & PSUIHDRF_PROPTITLE) title += kTitleSuffix;
      SetWindowTextW(frame, title.c_str());
      if (sheet->header.Flags & PSUIHDRF_NOAPPLYNOW) ShowWindow(GetDlgItem(frame, IDC_PSUI_APPLY), SW_HIDE);
      // Disabled before the pages are created, so that a page sending PSM_CHANGED while it starts
      // up leaves Apply enabled.
      EnableWindow(GetDlgItem(frame, IDC_PSUI_APPLY), FALSE);
      CreatePages(sheet, frame);
      return TRUE;
    }
    case PSM_CHANGED:
    case PSM_UNCHANGED:
      EnableWindow(GetDlgItem(frame, IDC_PSUI_APPLY), msg == PSM_CHANGED);
      return TRUE;
    case WM_COMMAND:
      if (!sheet) return FALSE;
      switch (LOWORD(wp)) {
        case IDOK:
          if (Apply(sheet, true)) EndDialog(frame, IDOK);
          return TRUE;
        case IDC_PSUI_APPLY:
          if (Apply(sheet, false)) EnableWindow(GetDlgItem(frame, IDC_PSUI_APPLY), FALSE);
          return TRUE;
        case IDCANCEL:
          // The answers are ignored: a page cannot refuse Cancel.
          for (auto& p : sheet->pages) Notify(*p, PSN_RESET, 0);
          EndDialog(frame, IDCANCEL);
          return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

bool EnsureFrameTemplate() {
  // The template stays registered, so later sheets find it here.
  if (plat::res::FindDialog(0, MAKEINTRESOURCEW(kFrameTemplateId))) return true;
  const SHORT y = kFrameCy - kButtonCy - 7;
  static const RES_DLGITEM kItems[] = {
      {WC_BUTTONW, u"OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 0, kFrameCx - 3 * (kButtonCx + 4) - 3, y, kButtonCx,
       kButtonCy, FALSE},
      {WC_BUTTONW, u"Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 0, kFrameCx - 2 * (kButtonCx + 4) - 3, y,
       kButtonCx, kButtonCy, FALSE},
      {WC_BUTTONW, u"&Apply", IDC_PSUI_APPLY, BS_PUSHBUTTON | WS_TABSTOP, 0, kFrameCx - (kButtonCx + 4) - 3, y,
       kButtonCx, kButtonCy, FALSE},
  };
  RES_DIALOG frame{WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, u"", 0, 0, kFrameCx, kFrameCy,
                   u"MS Sans Serif", 8, kItems, static_cast<UINT>(sizeof kItems / sizeof kItems[0])};
  return PlatAddDialog(0, kFrameTemplateId, &frame);
}

// Registers the sheet for the callback while it runs and forgets it and its pages after.
class SheetRegistration {
 public:
  explicit SheetRegistration(Sheet* s) : sheet_(s) {
    std::lock_guard<std::mutex> lock(g_lock);
    s->handle = NewHandleLocked();
    if (s->handle) g_sheets[s->handle] = s;
  }
  // Erasing a handle of 0, left when none was free, does nothing. The frame is 0 if the dialog
  // never started.
  ~SheetRegistration() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_sheets.erase(sheet_->handle);
    if (sheet_->frame) g_frames.erase(sheet_->frame);
    for (auto& p : sheet_->pages) g_pageOwners.erase(p->handle);
  }
  SheetRegistration(const SheetRegistration&) = delete;
  SheetRegistration& operator=(const SheetRegistration&) = delete;

 private:
  Sheet* sheet_;
};

// Reaches pages whose window was never created too, as when the driver fails its INIT call.
void ReleasePages(Sheet* sheet) {
  for (auto& p : sheet->pages) {
    PROPSHEETPAGEW& psp = p->psp;
    if ((psp.dwFlags & PSP_USECALLBACK) && psp.pfnCallback) psp.pfnCallback(0, PSPCB_RELEASE, &psp);
  }
}

}  // namespace

PLAT_API LONG CommonPropertySheetUIW(HWND owner, PFNPROPSHEETUI pfn, LPARAM lParam, LPDWORD result) {
  // Set first, so that the early failures below report a cancel.
  if (result) *result = CPSUI_CANCEL;
  if (!pfn || (owner && !IsWindow(owner))) {
    SetLastError(pfn ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
    return ERR_CPSUI_GETLASTERROR;
  }
  Sheet sheet;
  // Declared after the sheet, so it is destroyed first and its destructor can still read the
  // sheet's pages.
  SheetRegistration registration(&sheet);
  if (!sheet.handle) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return ERR_CPSUI_GETLASTERROR;
  }
  PROPSHEETUI_INFO info{};
  info.cbSize = sizeof info;
  info.Version = PROPSHEETUI_INFO_VERSION;
  info.Reason = PROPSHEETUI_REASON_INIT;
  info.hComPropSheet = sheet.handle;
  info.pfnComPropSheet = SheetCallback;
  info.lParamInit = lParam;
  // The driver adds its pages during this call. On failure it gets no DESTROY call, and the last
  // error is left as it stands.
  if (pfn(&info, 0) <= 0) {
    ReleasePages(&sheet);
    return ERR_CPSUI_GETLASTERROR;
  }
  sheet.header.cbSize = sizeof sheet.header;
  sheet.header.hWndParent = owner;
  info.Reason = PROPSHEETUI_REASON_GET_INFO_HEADER;
  pfn(&info, reinterpret_cast<LPARAM>(&sheet.header));

  // A template that cannot be registered gives -1, so the driver still gets its DESTROY call
  // before the error is returned.
  INT_PTR button = EnsureFrameTemplate()
                       ? DialogBoxParamW(0, MAKEINTRESOURCEW(kFrameTemplateId), owner, FrameProc,
                                         reinterpret_cast<LPARAM>(&sheet))
                       : -1;
  const bool ok = button == IDOK;
  info.Reason = PROPSHEETUI_REASON_DESTROY;
  // The sheet is still registered, so the driver can set its result even now; that is why the
  // result is read only afterwards.
  pfn(&info, ok);
  ReleasePages(&sheet);
  // A result set by the driver wins over the button, even after Cancel.
  if (result) *result = static_cast<DWORD>(sheet.resultSet ? sheet.result : (ok ? CPSUI_OK : CPSUI_CANCEL));
  // Cancel returns 1 as well; callers tell it from OK by *result.
  return button < 0 ? ERR_CPSUI_GETLASTERROR : 1;
}

namespace {
// The caller holds g_lock.
Sheet* FrameSheet(HWND frame) {
  auto it = g_frames.find(frame);
  return it == g_frames.end() ? nullptr : it->second;
}
}  // namespace

// Gives 0 for an unknown frame, an index past the end or a page without a window.
PLAT_API HWND PlatSheetPage(HWND frame, UINT index) {
  std::lock_guard<std::mutex> lock(g_lock);
  Sheet* sheet = FrameSheet(frame);
  return sheet && index < sheet->pages.size() ? sheet->pages[index]->hwnd : 0;
}

PLAT_API UINT PlatSheetPageCount(HWND frame) {
  std::lock_guard<std::mutex> lock(g_lock);
  Sheet* sheet = FrameSheet(frame);
  return sheet ? static_cast<UINT>(sheet->pages.size()) : 0;
}

// Counts from registration, so a sheet whose driver is still adding pages is included before its
// frame appears.
PLAT_API UINT PlatSheetsOpen(void) {
  std::lock_guard<std::mutex> lock(g_lock);
  return static_cast<UINT>(g_sheets.size());
}
