// Dialogs: creation from templates, the dialog manager's default behaviour, the modal
// loop, the dialog-item helpers, and the test steps that answer a modal loop.
#include <plat/win32.h>

#include <algorithm>
#include <deque>

#include "user/user_internal.h"

using namespace plat::internal::user;

namespace {

// Carries the dialog's settings from CreateFromTemplate to DialogWndProc through lpCreateParams.
// It lives on the creator's stack, so the window copies the fields and keeps no pointer to it.
struct CreateInfo {
  DLGPROC proc;
  HFONT font;
  int baseX, baseY;
  bool modal;
};

// Shared by all modal loops, nested ones included: the queued answers, the fallback hook and the
// stack of running dialogs.
struct StepState {
  std::deque<plat::ui::Step> steps;
  plat::ui::Step hook;
  std::vector<HWND> modal;  // innermost last
};

StepState& Steps() {
  static StepState* s = new StepState;
  return *s;
}

// Names the messages whose dialog procedure return value is itself the answer, such as the brush
// for WM_CTLCOLORSTATIC. For other messages a nonzero return only means "handled", and DefDlgProcW
// takes the answer from msgResult.
bool SpecialResult(UINT msg) {
  return msg == WM_COMPAREITEM || msg == WM_INITDIALOG || (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC) ||
         msg == 0x002E /*WM_VKEYTOITEM*/ || msg == 0x002F /*WM_CHARTOITEM*/ || msg == 0x0037 /*WM_QUERYDRAGICON*/;
}

// Finds the first child that is a tab stop, enabled and visible by its own style bits. Returns 0
// if there is none.
HWND FirstTabStop(HWND dlg) {
  for (HWND c : plat::ui::Children(dlg)) {
    auto w = Get(c);
    if (w && (w->style & WS_TABSTOP) && !(w->style & WS_DISABLED) && (w->style & WS_VISIBLE)) return c;
  }
  return 0;
}

HWND DefaultButton(HWND dlg) {
  for (HWND c : plat::ui::Children(dlg)) {
    auto w = Get(c);
    if (w && w->cls->name == u"Button" && (w->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) return c;
  }
  return 0;
}

// Handles what the dialog procedure left unhandled; DefDlgProcW calls it last.
LRESULT DialogDefault(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto w = Get(hwnd);
  if (!w) return 0;
  switch (msg) {
    case WM_CLOSE: {
      HWND cancel = GetDlgItem(hwnd, IDCANCEL);
      // A disabled Cancel button blocks closing. With no Cancel button at all the command is still
      // posted, with a null control handle.
      if (cancel && !IsWindowEnabled(cancel)) return 0;
      PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), (LPARAM)cancel);
      return 0;
    }
    case WM_GETFONT: return (LRESULT)w->dlgFont;
    case WM_SETFONT: w->dlgFont = (HFONT)wp; return 0;
    case DM_GETDEFID: {
      HWND b = DefaultButton(hwnd);
      // Without a default button, Enter stands for IDOK.
      if (!b) return MAKELRESULT(IDOK, DC_HASDEFID);
      return MAKELRESULT((WORD)GetDlgCtrlID(b), DC_HASDEFID);
    }
    case DM_SETDEFID:
      for (HWND c : plat::ui::Children(hwnd)) {
        auto b = Get(c);
        if (!b || b->cls->name != u"Button") continue;
        DWORD type = b->style & BS_TYPEMASK;
        // Takes the default look from the other buttons and gives it to the one with the requested
        // id. Only push buttons change, so check boxes and owner-drawn buttons keep their type.
        if (type == BS_DEFPUSHBUTTON && (UINT_PTR)wp != b->id) SendMessageW(c, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
        if (type == BS_PUSHBUTTON && (UINT_PTR)wp == b->id) SendMessageW(c, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
      }
      return TRUE;
    case WM_ERASEBKGND: {
      RECT rc;
      GetClientRect(hwnd, &rc);
      FillRect((HDC)wp, &rc, GetSysColorBrush(COLOR_BTNFACE));
      return 1;
    }
    case WM_NCDESTROY:
      if (w->ownsFont && w->dlgFont) DeleteObject(w->dlgFont);
      // Cleared after the deletion so that nothing can use or delete the font again through this
      // window.
      w->dlgFont = 0;
      w->ownsFont = false;
      return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

// Rounds half up; meant for values that are not negative.
int Round(double v) { return (int)(v + 0.5); }

// Builds the dialog hidden, adds its controls, runs WM_INITDIALOG and shows it if the template
// says so. Returns 0 on failure or when the dialog was destroyed on the way. The template is read
// in place in the registry, so it must not be replaced or removed until this returns.
HWND CreateFromTemplate(HINSTANCE instance, LPCWSTR name, HWND owner, DLGPROC proc, LPARAM param, bool modal) {
  const RES_DIALOG* t = plat::res::FindDialog(instance, name);
  if (!t) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
  }
  if (owner && !IsWindow(owner)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // The base units follow only from the template's point size, so that a dialog's
  // layout in pixels does not depend on the fonts installed.
  int pt = t->pointSize ? t->pointSize : 8;
  // For 8 points, baseX is (24 + 2) / 4 = 6 and baseY is 10.67 rounded to 11, plus 2, which is 13.
  // A control 40 units wide and 16 high then becomes 60 by 26 pixels.
  CreateInfo ci{proc, 0, (pt * 3 + 2) / 4, Round(pt * 96.0 / 72.0) + 2, modal};
  if (t->fontName && !IS_INTRESOURCE(t->fontName))
    ci.font = CreateFontW(-MulDiv(pt, 96, 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0,
                          DEFAULT_PITCH | FF_SWISS, t->fontName);
  auto du = [&](int v, bool horz) { return horz ? MulDiv(v, ci.baseX, 4) : MulDiv(v, ci.baseY, 8); };

  // Kept hidden until the controls exist and WM_INITDIALOG has run, so no half-built dialog is
  // seen.
  DWORD style = t->style & ~WS_VISIBLE;
  if (!(style & WS_CHILD)) style |= WS_POPUP;
  // The template gives the client size; the frame and caption come on top.
  int extra = 0, top = 0;
  // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME, so the whole mask must match; a
  // border alone is not a caption.
  if ((style & WS_CAPTION) == WS_CAPTION) top += 18;
  if (style & WS_THICKFRAME) extra = 4;
  else if ((style & (WS_DLGFRAME | DS_MODALFRAME)) || (t->exStyle & WS_EX_DLGMODALFRAME)) extra = 3;
  else if (style & WS_BORDER) extra = 1;
  // At 8 points, a 200 by 80 template with a caption is 300 + 6 = 306 wide and 130 + 6 + 18 = 154
  // high.
  int cx = du(t->cx, true) + 2 * extra, cy = du(t->cy, false) + 2 * extra + top;
  POINT at{du(t->x, true), du(t->y, false)};
  // The template's position is relative to the owner's client area, while a pop-up is placed in
  // screen coordinates. A child dialog keeps the relative position.
  if (owner && !(style & WS_CHILD)) ClientToScreen(owner, &at);
  if (t->style & DS_CENTER) {
    at.x = (GetSystemMetrics(SM_CXSCREEN) - cx) / 2;
    at.y = (GetSystemMetrics(SM_CYSCREEN) - cy) / 2;
  }
  HWND dlg = CreateWindowExW(t->exStyle, WC_DIALOGW, t->caption, style, at.x, at.y, cx, cy, owner, 0, instance,
                             &ci);
  if (!dlg) {
    if (ci.font) DeleteObject(ci.font);
    return 0;
  }
  HFONT font = ci.font ? ci.font : (HFONT)GetStockObject(SYSTEM_FONT);
  for (UINT i = 0; i < t->count; ++i) {
    const RES_DLGITEM& it = t->items[i];
    DWORD s = it.style | WS_CHILD | (it.hidden ? 0 : WS_VISIBLE);
    HWND c = CreateWindowExW(it.exStyle, it.className, it.text, s, du(it.x, true), du(it.y, false),
                             du(it.cx, true), du(it.cy, false), dlg, (HMENU)(UINT)it.id, instance, nullptr);
    // Creating a control can run program code, which may have destroyed the dialog.
    if (!IsWindow(dlg)) return 0;
    if (!c) {
      // A control that cannot be made spoils the dialog, as on the real system.
      DestroyWindow(dlg);
      SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
      return 0;
    }
    SendMessageW(c, WM_SETFONT, (WPARAM)font, FALSE);
  }
  HWND focus = FirstTabStop(dlg);
  auto w = Get(dlg);
  if (w && w->dlgProc) {
    // The procedure is called directly, so its own return value is seen. Nonzero asks for the
    // default focus; zero leaves it where the procedure put it. The tab stop is looked up again
    // because the procedure may have hidden, enabled or disabled controls.
    if (w->dlgProc(dlg, WM_INITDIALOG, (WPARAM)focus, param) && IsWindow(dlg) && !Get(dlg)->ended) {
      focus = FirstTabStop(dlg);
      if (focus) SetFocus(focus);
    }
  }
  if (!IsWindow(dlg)) return 0;
  // A dialog already ended in WM_INITDIALOG must not appear.
  if ((t->style & WS_VISIBLE) && !Get(dlg)->ended) ShowWindow(dlg, SW_SHOW);
  return dlg;
}

}  // namespace

namespace plat::internal::user {

// WM_NCCREATE copies the creation settings into the window and does not reach the dialog
// procedure; later messages go to DefDlgProcW. lpCreateParams must be null or point to a
// CreateInfo. Null gives a dialog with no procedure.
LRESULT DialogWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto w = Get(hwnd);
  if (!w) return 0;
  if (msg == WM_NCCREATE) {
    auto cs = (const CREATESTRUCTW*)lp;
    w->isDialog = true;
    if (cs && cs->lpCreateParams) {
      auto ci = (const CreateInfo*)cs->lpCreateParams;
      w->dlgProc = ci->proc;
      w->dlgFont = ci->font;
      w->ownsFont = ci->font != 0;
      w->baseX = ci->baseX;
      w->baseY = ci->baseY;
      w->modal = ci->modal;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
  }
  return DefDlgProcW(hwnd, msg, wp, lp);
}

void RegisterDialogClass() { RegisterSystemClass(WC_DIALOGW, DialogWndProc, CS_DBLCLKS, 0, 0); }

// Gives the test's answers a turn when a modal loop is idle. True means that something was done
// and the loop should carry on; false means that nobody answered.
bool RunStep(HWND dialog) {
  auto& s = Steps();
  if (!s.steps.empty()) {
    auto step = std::move(s.steps.front());
    // Removed before it runs: if the step opens another modal dialog, the inner loop must take the
    // next step and not this one again.
    s.steps.pop_front();
    if (step) step(dialog);
    return true;
  }
  if (s.hook) {
    auto hook = s.hook;  // the hook may replace itself
    hook(dialog);
    MSG m;
    // The hook counts as an answer only if it left a message waiting or the dialog ended.
    // Otherwise an idle hook would keep the loop spinning forever.
    if (PeekMessageW(&m, 0, 0, 0, PM_NOREMOVE)) return true;
    if (dialog && (!IsWindow(dialog) || Get(dialog)->ended)) return true;
  }
  return false;
}

// Forgets steps, hook and the modal list, but destroys no windows.
void ResetDialogs() {
  auto& s = Steps();
  s.steps.clear();
  s.hook = nullptr;
  s.modal.clear();
}

}  // namespace plat::internal::user

// Offers the message to the dialog procedure first and falls back to DialogDefault when it returns
// 0.
PLAT_API LRESULT DefDlgProcW(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto w = Get(hwnd);
  if (!w) return 0;
  if (DLGPROC proc = w->dlgProc) {
    // Each message gets its own result slot, so that a message sent while another is
    // handled does not hand back the other's result.
    LONG_PTR saved = w->msgResult;
    w->msgResult = 0;
    INT_PTR r = proc(hwnd, msg, wp, lp);
    // Looked up again because the procedure may have destroyed the window.
    auto after = Get(hwnd);
    LONG_PTR result = after ? after->msgResult : 0;
    if (after) after->msgResult = saved;
    // A WM_COMMAND handled with TRUE thus returns msgResult, which is 0 unless the procedure set
    // it; the special messages return r itself.
    if (r) return SpecialResult(msg) ? (LRESULT)r : result;
    if (!after) return 0;
  }
  return DialogDefault(hwnd, msg, wp, lp);
}

PLAT_API HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC proc, LPARAM param) {
  return CreateFromTemplate(instance, templateName, owner, proc, param, false);
}

PLAT_API INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC proc, LPARAM param) {
  // The owner takes no input while the dialog runs.
  bool reenable = owner && IsWindow(owner) && IsWindowEnabled(owner);
  // Only an owner that was enabled is disabled and later enabled again. A nested dialog therefore
  // does not release an owner that an outer dialog has blocked.
  if (reenable) EnableWindow(owner, FALSE);
  HWND dlg = CreateFromTemplate(instance, templateName, owner, proc, param, true);
  if (!dlg) {
    if (reenable) EnableWindow(owner, TRUE);
    return -1;
  }
  auto& s = Steps();
  s.modal.push_back(dlg);
  // EndDialog may already have been called in WM_INITDIALOG. The loop is then skipped and the
  // stored result returned.
  if (!Get(dlg)->ended) {
    ShowWindow(dlg, SW_SHOW);
    SetActiveWindow(dlg);
  }
  int unanswered = 0;
  MSG m;
  while (IsWindow(dlg) && !Get(dlg)->ended) {
    if (PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) {
        // WM_QUIT was taken from the queue, so it is posted again before the loop is left.
        PostQuitMessage((int)m.wParam);  // the program's own loop sees it too
        break;
      }
      if (!IsDialogMessageW(dlg, &m)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
      }
      continue;
    }
    if (RunStep(dlg)) {
      unanswered = 0;
      continue;
    }
    // Nobody answers: the user closes the dialog, and if it will not close, it ends.
    if (unanswered++ == 0) PostMessageW(dlg, WM_CLOSE, 0, 0);
    else EndDialog(dlg, IDCANCEL);
  }
  // Stays -1 when the dialog was destroyed without EndDialog or the loop was left by WM_QUIT.
  INT_PTR result = -1;
  if (auto w = Get(dlg)) {
    if (w->ended) result = w->endResult;
  }
  // Removed by value rather than popped, because ResetDialogs may have emptied the list in the
  // meantime.
  s.modal.erase(std::remove(s.modal.begin(), s.modal.end(), dlg), s.modal.end());
  if (IsWindow(dlg)) DestroyWindow(dlg);
  if (reenable && IsWindow(owner)) EnableWindow(owner, TRUE);
  if (owner && IsWindow(owner)) SetActiveWindow(owner);
  return result;
}

// Only records the result and hides the window. DialogBoxParamW destroys it after its loop ends,
// so the handler that called this can go on using the dialog. A dialog outside a modal loop is not
// destroyed here.
PLAT_API BOOL EndDialog(HWND dialog, INT_PTR result) {
  auto w = Get(dialog);
  if (!w || !w->isDialog) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  w->ended = true;
  w->endResult = result;
  ShowWindow(dialog, SW_HIDE);
  return TRUE;
}

// TRUE means the message was dealt with, dispatching included, so the caller must not dispatch it
// again. Escape and Enter become commands to the dialog; other messages for it or its children go
// the normal way.
PLAT_API BOOL IsDialogMessageW(HWND dialog, LPMSG msg) {
  if (!msg || !IsWindow(dialog)) return FALSE;
  if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
  if (msg->message == WM_KEYDOWN && IsEnabledTree(msg->hwnd) && IsVisibleTree(msg->hwnd)) {
    if (msg->wParam == VK_ESCAPE) {
      HWND cancel = GetDlgItem(dialog, IDCANCEL);
      // With a disabled Cancel button Escape does nothing, but the key is still consumed.
      if (!cancel || IsWindowEnabled(cancel))
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), (LPARAM)cancel);
      return TRUE;
    }
    if (msg->wParam == VK_RETURN) {
      auto f = Get(msg->hwnd);
      // A multi-line edit with ES_WANTRETURN keeps Enter for its own line breaks.
      bool wantsReturn = f && f->cls->name == u"Edit" && (f->style & ES_MULTILINE) && (f->style & ES_WANTRETURN);
      if (!wantsReturn) {
        LRESULT def = SendMessageW(dialog, DM_GETDEFID, 0, 0);
        int id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
        HWND b = GetDlgItem(dialog, id);
        if (!b || (IsWindowEnabled(b) && IsWindowVisible(b)))
          SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)b);
        return TRUE;
      }
    }
  }
  TranslateMessage(msg);
  DispatchMessageW(msg);
  return TRUE;
}

PLAT_API HWND GetDlgItem(HWND dialog, int id) {
  auto w = Get(dialog);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  for (HWND c : w->children)
    if (auto k = Get(c); k && k->id == (UINT_PTR)(UINT)id) return c;
  SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
  return 0;
}

PLAT_API int GetDlgCtrlID(HWND hwnd) {
  auto w = Get(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return w->parent ? (int)w->id : 0;
}

PLAT_API BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
  HWND c = GetDlgItem(dialog, id);
  return c ? SetWindowTextW(c, text) : FALSE;
}

PLAT_API UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buf, int cch) {
  // Emptied first, so a missing control leaves an empty string in the buffer.
  if (buf && cch > 0) buf[0] = 0;
  HWND c = GetDlgItem(dialog, id);
  return c ? (UINT)GetWindowTextW(c, buf, cch) : 0;
}

// The same bits print differently: 0xFFFFFFFF becomes "-1" when signed and "4294967295" when not.
PLAT_API BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
  std::string s = isSigned ? std::to_string((INT)value) : std::to_string(value);
  return SetDlgItemTextW(dialog, id, plat::Utf8ToWide(s).c_str());
}

// Accepts spaces, an optional minus if signed, digits and trailing spaces; anything else fails. A
// failure returns 0, which is also a valid value, so only translated tells them apart.
PLAT_API UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
  if (translated) *translated = FALSE;
  WCHAR buf[64];
  HWND c = GetDlgItem(dialog, id);
  if (!c) return 0;
  GetWindowTextW(c, buf, 64);
  const WCHAR* p = buf;
  while (*p == u' ') ++p;
  bool neg = false;
  if (isSigned && *p == u'-') neg = true, ++p;
  if (*p < u'0' || *p > u'9') return 0;
  unsigned long long v = 0;
  for (; *p >= u'0' && *p <= u'9'; ++p) {
    v = v * 10 + (unsigned)(*p - u'0');
    // Checked after each digit, so v cannot overflow its 64 bits. The signed limit is 0x80000000
    // to let "-2147483648" through; the same number without the minus is refused below.
    if (v > (isSigned ? 0x80000000ull : 0xFFFFFFFFull)) return 0;
  }
  while (*p == u' ') ++p;
  if (*p) return 0;
  if (isSigned && !neg && v > 0x7FFFFFFFull) return 0;
  if (translated) *translated = TRUE;
  return neg ? (UINT)(-(long long)v) : (UINT)v;
}

PLAT_API BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND c = GetDlgItem(dialog, id);
  if (!c) return FALSE;
  SendMessageW(c, BM_SETCHECK, check, 0);
  return TRUE;
}

PLAT_API UINT IsDlgButtonChecked(HWND dialog, int id) {
  HWND c = GetDlgItem(dialog, id);
  return c ? (UINT)SendMessageW(c, BM_GETCHECK, 0, 0) : 0;
}

// Sets check and clears the rest of the id range. Ids without a control are skipped, and a check
// outside the range clears them all.
PLAT_API BOOL CheckRadioButton(HWND dialog, int first, int last, int check) {
  if (!IsWindow(dialog)) return FALSE;
  for (int id = first; id <= last; ++id)
    if (HWND c = GetDlgItem(dialog, id)) SendMessageW(c, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
  return TRUE;
}

PLAT_API LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND c = GetDlgItem(dialog, id);
  return c ? SendMessageW(c, msg, wParam, lParam) : 0;
}

// Converts dialog units to pixels with the base units stored at creation, so the results agree
// with the control layout. At 6 by 13, a rect with left 4 and top 8 gets left 6 and top 13.
PLAT_API BOOL MapDialogRect(HWND dialog, LPRECT rect) {
  auto w = Get(dialog);
  if (!w || !rect || !w->isDialog) return FALSE;
  rect->left = MulDiv(rect->left, w->baseX, 4);
  rect->right = MulDiv(rect->right, w->baseX, 4);
  rect->top = MulDiv(rect->top, w->baseY, 8);
  rect->bottom = MulDiv(rect->bottom, w->baseY, 8);
  return TRUE;
}

// A fixed answer, separate from the base units each dialog derives from its point size.
PLAT_API LONG GetDialogBaseUnits(void) { return MAKELONG(8, 16); }

namespace plat::ui {

// Steps are used up in order, one for each idle pass of whichever modal loop is running.
void AddStep(Step step) { Steps().steps.push_back(std::move(step)); }
// Replaces the previous hook; an empty one turns it off. It is asked only when no steps are
// queued.
void SetIdleHook(Step hook) { Steps().hook = std::move(hook); }

// Searches from the innermost outwards and skips dialogs already destroyed whose loops have not
// yet taken them off the list.
HWND ActiveModalDialog() {
  auto& m = Steps().modal;
  for (auto it = m.rbegin(); it != m.rend(); ++it)
    if (IsWindow(*it)) return *it;
  return 0;
}

}  // namespace plat::ui
