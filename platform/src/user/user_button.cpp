// The "Button" and "Static" controls, and what all controls share (fonts, the DC
// with the parent's colours, owner-draw requests).
#include <plat/win32.h>

#include "user/user_internal.h"

namespace plat::internal::user {

// Picks the control's own font first, then the dialog font if the window is itself a dialog, then
// the system font, so the result does not depend on WM_SETFONT having been sent.
HFONT ControlFont(HWND hwnd) {
  auto w = Get(hwnd);
  if (w && w->ctl && w->ctl->font) return w->ctl->font;
  if (w && w->isDialog && w->dlgFont) return w->dlgFont;
  return (HFONT)GetStockObject(SYSTEM_FONT);
}

// Prepares a DC for drawing a control. Given an existing DC it only borrows it; otherwise it gets
// one and the destructor releases it. The font goes in before the colour message, so the parent
// receives the DC with the font already selected.
ControlDc::ControlDc(HWND h, UINT ctlColorMsg, HDC existing) : hwnd(h), hdc(existing), background(0), own(!existing) {
  if (own) hdc = GetDC(hwnd);
  oldFont = SelectObject(hdc, ControlFont(hwnd));
  HWND parent = ParentOrOwner(hwnd);
  if (parent && ctlColorMsg) background = (HBRUSH)SendMessageW(parent, ctlColorMsg, (WPARAM)hdc, (LPARAM)hwnd);
  // Falls back to the default brush when there is no parent, or when the parent returned none.
  if (!background) background = (HBRUSH)DefWindowProcW(hwnd, ctlColorMsg, (WPARAM)hdc, (LPARAM)hwnd);
}

ControlDc::~ControlDc() {
  // The old font goes back first, while the DC is still held, so a borrowed DC is returned as it
  // came.
  if (oldFont) SelectObject(hdc, oldFont);
  if (own) ReleaseDC(hwnd, hdc);
}

// Asks the parent to draw the item by sending WM_DRAWITEM. The struct lives on this stack frame,
// so the parent may use it only while handling the message. Without a parent nothing is drawn. The
// control's font is selected just for the call.
void SendDrawItem(HWND hwnd, UINT ctlType, UINT itemId, UINT action, UINT state, HDC hdc, const RECT& rc,
                  ULONG_PTR data) {
  HWND parent = ParentOrOwner(hwnd);
  if (!parent) return;
  DRAWITEMSTRUCT dis{ctlType, (UINT)GetDlgCtrlID(hwnd), itemId, action, state, hwnd, hdc, rc, data};
  HGDIOBJ old = SelectObject(hdc, ControlFont(hwnd));
  SendMessageW(parent, WM_DRAWITEM, (WPARAM)dis.CtlID, (LPARAM)&dis);
  if (old) SelectObject(hdc, old);
}

}  // namespace plat::internal::user

using namespace plat::internal::user;

namespace {

// Per-window state, created in WM_NCCREATE and held by the window's ctl. pressed means a click has
// begun and not yet been completed or cancelled.
struct ButtonState : ControlState {
  UINT check = BST_UNCHECKED;
  bool pressed = false;
  bool focused = false;
};

struct StaticState : ControlState {
  HICON icon = 0;
};

// The type is a number in the low style bits, not a set of flags, so it must be masked out and
// compared as a whole.
DWORD TypeOf(HWND hwnd) { return (DWORD)GetWindowLongW(hwnd, GWL_STYLE) & BS_TYPEMASK; }

bool Checkable(DWORD t) {
  return t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_RADIOBUTTON || t == BS_3STATE || t == BS_AUTO3STATE ||
         t == BS_AUTORADIOBUTTON;
}

// Translates the button's state into ODS_ flags for the owner. Only BST_CHECKED yields
// ODS_CHECKED; the indeterminate state does not.
UINT OwnerState(HWND hwnd, const ButtonState& s) {
  UINT st = 0;
  if (s.pressed) st |= ODS_SELECTED;
  if (s.focused) st |= ODS_FOCUS;
  if (!IsWindowEnabled(hwnd)) st |= ODS_DISABLED;
  if (s.check == BST_CHECKED) st |= ODS_CHECKED;
  return st;
}

// A visible owner-drawn button is drawn at once, with the action telling the owner what changed.
// In other cases the window is only invalidated and the next WM_PAINT does the drawing.
void Redraw(HWND hwnd, UINT action) {
  auto s = State<ButtonState>(hwnd);
  if (!s) return;
  if (TypeOf(hwnd) == BS_OWNERDRAW && IsWindowVisible(hwnd)) {
    HDC hdc = GetDC(hwnd);
    RECT rc;
    GetClientRect(hwnd, &rc);
    SendDrawItem(hwnd, ODT_BUTTON, 0, action, OwnerState(hwnd, *s), hdc, rc, 0);
    ReleaseDC(hwnd, hdc);
    return;
  }
  InvalidateRect(hwnd, nullptr, TRUE);
}

// The auto radio buttons of one group: the siblings from the last WS_GROUP before
// this one up to the next WS_GROUP.
void UncheckGroup(HWND hwnd) {
  HWND parent = GetParent(hwnd);
  auto kids = plat::ui::Children(parent);
  size_t me = 0;
  while (me < kids.size() && kids[me] != hwnd) ++me;
  if (me == kids.size()) return;
  // Walks back to the sibling that starts the group, or to the first child if none does. For A
  // (WS_GROUP), B, C, D (WS_GROUP) and a click on C, first ends at A; the loop below clears A and
  // B and stops at D.
  size_t first = me;
  while (first > 0 && !(GetWindowLongW(kids[first], GWL_STYLE) & WS_GROUP)) --first;
  for (size_t i = first; i < kids.size(); ++i) {
    // The group's first member carries WS_GROUP itself, so only a later one ends the group.
    if (i > first && (GetWindowLongW(kids[i], GWL_STYLE) & WS_GROUP)) break;
    if (kids[i] != hwnd && plat::ui::ClassOf(kids[i]) == u"Button" && TypeOf(kids[i]) == BS_AUTORADIOBUTTON)
      SendMessageW(kids[i], BM_SETCHECK, BST_UNCHECKED, 0);
  }
}

// Completes a click: the auto types change their own check first, then the parent hears
// BN_CLICKED, so a handler that reads the button sees the new state. Other types, plain
// BS_CHECKBOX and BS_RADIOBUTTON included, only notify, and the parent sets the check.
void Clicked(HWND hwnd) {
  auto s = State<ButtonState>(hwnd);
  if (!s) return;
  switch (TypeOf(hwnd)) {
    case BS_AUTOCHECKBOX: SendMessageW(hwnd, BM_SETCHECK, s->check ? BST_UNCHECKED : BST_CHECKED, 0); break;
    // Cycles unchecked, checked, indeterminate: 0, 1, 2 and back to 0.
    case BS_AUTO3STATE: SendMessageW(hwnd, BM_SETCHECK, (s->check + 1) % 3, 0); break;
    case BS_AUTORADIOBUTTON:
      SendMessageW(hwnd, BM_SETCHECK, BST_CHECKED, 0);
      UncheckGroup(hwnd);
      break;
  }
  NotifyParent(hwnd, BN_CLICKED);
}

void PaintButton(HWND hwnd, HDC hdc) {
  auto s = State<ButtonState>(hwnd);
  if (!s) return;
  RECT rc;
  GetClientRect(hwnd, &rc);
  DWORD type = TypeOf(hwnd);
  // The owner draws everything, and SendDrawItem selects the font itself, so this comes before the
  // ControlDc is built.
  if (type == BS_OWNERDRAW) {
    SendDrawItem(hwnd, ODT_BUTTON, 0, ODA_DRAWENTIRE, OwnerState(hwnd, *s), hdc, rc, 0);
    return;
  }
  // Keeps the font selected until the function returns, on each of the paths below.
  ControlDc dc(hwnd, WM_CTLCOLORBTN, hdc);
  auto text = plat::ui::TextOf(hwnd);
  SetBkMode(hdc, TRANSPARENT);
  if (!IsWindowEnabled(hwnd)) SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
  if (type == BS_GROUPBOX) {
    RECT f = rc;
    // The frame starts 6 pixels down so that its top edge runs through the caption strip, which
    // spans 0 to 14.
    f.top += 6;
    FrameRect(hdc, &f, GetSysColorBrush(COLOR_BTNSHADOW));
    RECT t{8, 0, rc.right - 8, 14};
    DrawTextW(hdc, text.c_str(), -1, &t, DT_LEFT | DT_SINGLELINE);
    return;
  }
  if (Checkable(type)) {
    // Centres the 13-pixel box: with a client height of 25, mid is 6 and the box covers 6 to 19.
    // The tick's points are offsets from the same mid.
    LONG mid = (rc.bottom - 13) / 2;
    RECT box{0, mid, 13, mid + 13};
    FillRect(hdc, &box, GetSysColorBrush(COLOR_WINDOW));
    FrameRect(hdc, &box, GetSysColorBrush(COLOR_WINDOWTEXT));
    if (s->check) {
      MoveToEx(hdc, 3, mid + 6, nullptr);
      LineTo(hdc, 5, mid + 9);
      LineTo(hdc, 10, mid + 3);
    }
    RECT t{17, 0, rc.right, rc.bottom};
    DrawTextW(hdc, text.c_str(), -1, &t, DT_LEFT | DT_SINGLELINE | DT_VCENTER);
    return;
  }
  FillRect(hdc, &rc, GetSysColorBrush(COLOR_BTNFACE));
  FrameRect(hdc, &rc, GetSysColorBrush(type == BS_DEFPUSHBUTTON || s->focused ? COLOR_WINDOWFRAME : COLOR_BTNSHADOW));
  RECT t = rc;
  // Shifting the text by one pixel is what makes the button look pressed.
  if (s->pressed) OffsetRect(&t, 1, 1);
  DrawTextW(hdc, text.c_str(), -1, &t, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
  if (s->focused) {
    RECT f = rc;
    InflateRect(&f, -4, -4);
    DrawFocusRect(hdc, &f);
  }
}

LRESULT CALLBACK ButtonProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto w = Get(hwnd);
  if (!w) return 0;
  // State must exist before the cast below. The message then runs on to DefWindowProcW, which
  // completes the default creation work.
  if (msg == WM_NCCREATE) w->ctl = std::make_unique<ButtonState>();
  // Null when the window has no state yet or ctl holds another control's state; such messages get
  // only the default treatment.
  auto s = dynamic_cast<ButtonState*>(w->ctl.get());
  if (!s) return DefWindowProcW(hwnd, msg, wp, lp);
  switch (msg) {
    case WM_SETFONT:
      s->font = (HFONT)wp;
      if (lp) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return (LRESULT)s->font;
    // Types without a check mark report unchecked whatever the field holds.
    case BM_GETCHECK: return Checkable(TypeOf(hwnd)) ? s->check : BST_UNCHECKED;
    case BM_SETCHECK:
      if (!Checkable(TypeOf(hwnd))) return 0;
      // Redraws only on a change, so setting the same state again causes no flicker and no extra
      // WM_DRAWITEM.
      if (s->check != (UINT)wp) {
        s->check = (UINT)wp & 3;
        Redraw(hwnd, ODA_SELECT);
      }
      return 0;
    case BM_GETSTATE:
      return (Checkable(TypeOf(hwnd)) ? s->check : 0) | (s->pressed ? BST_PUSHED : 0) | (s->focused ? BST_FOCUS : 0);
    case BM_SETSTATE:
      if (s->pressed != (wp != 0)) {
        s->pressed = wp != 0;
        Redraw(hwnd, ODA_SELECT);
      }
      return 0;
    case BM_SETSTYLE:
      // Replaces only the type bits and keeps the rest of the style. DM_SETDEFID uses this to move
      // the default button.
      w->style = (w->style & ~BS_TYPEMASK) | ((DWORD)wp & BS_TYPEMASK);
      if (lp) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case BM_CLICK:
      if (IsEnabledTree(hwnd)) {
        // Replays a full press and release through the normal handlers. The release is at (0,0),
        // which lies inside a client area that is not empty, so it counts as a click. Nothing
        // happens if the button or a window above it is disabled.
        SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, 0);
        SendMessageW(hwnd, WM_LBUTTONUP, 0, 0);
      }
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (TypeOf(hwnd) == BS_GROUPBOX) return 0;
      SetFocus(hwnd);
      // Moving the focus runs other windows' handlers, which may destroy this button; its state
      // must not be touched after that.
      if (!IsWindow(hwnd)) return 0;
      s->pressed = true;
      Redraw(hwnd, ODA_SELECT);
      return 0;
    case WM_LBUTTONUP: {
      // A release with no press before it, or one whose press was cancelled by losing the focus,
      // is not a click.
      if (!s->pressed) return 0;
      s->pressed = false;
      // The button is shown released before Clicked runs, because the parent's handler may destroy
      // the window; nothing after Clicked uses the state.
      Redraw(hwnd, ODA_SELECT);
      RECT rc;
      GetClientRect(hwnd, &rc);
      POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      // Releasing outside the button abandons the click.
      if (PtInRect(&rc, p)) Clicked(hwnd);
      return 0;
    }
    case WM_KEYDOWN:
      // The space bar only presses here; the click follows on WM_KEYUP, as with the mouse.
      if (wp == VK_SPACE && TypeOf(hwnd) != BS_GROUPBOX) {
        s->pressed = true;
        Redraw(hwnd, ODA_SELECT);
      }
      return 0;
    case WM_KEYUP:
      if (wp == VK_SPACE && s->pressed) {
        s->pressed = false;
        Redraw(hwnd, ODA_SELECT);
        Clicked(hwnd);
      }
      return 0;
    case WM_CHAR: return 0;
    case WM_SETFOCUS:
      s->focused = true;
      Redraw(hwnd, ODA_FOCUS);
      return 0;
    case WM_KILLFOCUS:
      s->focused = false;
      // Losing the focus cancels a press under way, so a later release or key-up does not click.
      s->pressed = false;
      if (IsWindow(hwnd)) Redraw(hwnd, ODA_FOCUS);
      return 0;
    case WM_ENABLE: return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC hdc = BeginPaint(hwnd, &ps);
      PaintButton(hwnd, hdc);
      EndPaint(hwnd, &ps);
      return 0;
    }
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

// Resolves a static control's text as an icon id under the instance that created the control.
// Without text there is no icon.
HICON IconFromText(HWND hwnd, LPCWSTR text) {
  if (!text) return 0;
  auto w = Get(hwnd);
  HINSTANCE inst = w ? w->instance : 0;
  if (IS_INTRESOURCE(text)) return LoadIconW(inst, text);
  HICON icon = LoadIconW(inst, text);  // "#123" or a name
  return icon;
}

// Draws by style type. The owner-drawn, icon and rectangle types finish early; what remains is
// text, painted with the parent's colours and brush.
void PaintStatic(HWND hwnd, HDC hdc) {
  auto w = Get(hwnd);
  auto s = State<StaticState>(hwnd);
  if (!w || !s) return;
  RECT rc;
  GetClientRect(hwnd, &rc);
  DWORD type = w->style & SS_TYPEMASK;
  if (type == SS_OWNERDRAW) {
    SendDrawItem(hwnd, ODT_STATIC, 0, ODA_DRAWENTIRE, IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED, hdc, rc, 0);
    return;
  }
  if (type == SS_ICON) {
    if (s->icon) DrawIcon(hdc, 0, 0, s->icon);
    return;
  }
  if (type >= SS_BLACKRECT && type <= SS_BLACKFRAME + 2) {
    static const int colors[] = {COLOR_WINDOWFRAME, COLOR_BTNSHADOW, COLOR_WINDOW};
    // The three filled types and the three frames follow each other in the same colour order, so
    // the remainder selects the colour. SS_GRAYFRAME is 8: 8 - 4 is 4, and 4 % 3 is 1,
    // COLOR_BTNSHADOW, the same as SS_GRAYRECT.
    int c = colors[(type - SS_BLACKRECT) % 3];
    if (type < SS_BLACKFRAME) FillRect(hdc, &rc, GetSysColorBrush(c));
    else FrameRect(hdc, &rc, GetSysColorBrush(c));
    return;
  }
  ControlDc dc(hwnd, WM_CTLCOLORSTATIC, hdc);
  if (dc.background) FillRect(hdc, &rc, dc.background);
  SetBkMode(hdc, TRANSPARENT);
  if (!IsWindowEnabled(hwnd)) SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
  UINT fmt = type == SS_CENTER ? DT_CENTER : type == SS_RIGHT ? DT_RIGHT : DT_LEFT;
  // These two types stay on one line; the others wrap at the control's width.
  if (type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP) fmt |= DT_SINGLELINE;
  else fmt |= DT_WORDBREAK;
  if (w->style & SS_NOPREFIX) fmt |= DT_NOPREFIX;
  DrawTextW(hdc, w->text.c_str(), -1, &rc, fmt);
}

LRESULT CALLBACK StaticProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto w = Get(hwnd);
  if (!w) return 0;
  if (msg == WM_NCCREATE) {
    w->ctl = std::make_unique<StaticState>();
    auto cs = (const CREATESTRUCTW*)lp;
    if ((w->style & SS_TYPEMASK) == SS_ICON) {
      // For SS_ICON the window text names the icon instead of being shown. Returning TRUE lets
      // creation go on.
      State<StaticState>(hwnd)->icon = cs ? IconFromText(hwnd, cs->lpszName) : 0;
      return TRUE;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
  }
  auto s = dynamic_cast<StaticState*>(w->ctl.get());
  if (!s) return DefWindowProcW(hwnd, msg, wp, lp);
  switch (msg) {
    case WM_SETFONT:
      s->font = (HFONT)wp;
      if (lp) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return (LRESULT)s->font;
    case STM_SETICON: {
      HICON old = s->icon;
      s->icon = (HICON)wp;
      InvalidateRect(hwnd, nullptr, TRUE);
      // The previous icon goes back to the caller and is not destroyed here.
      return (LRESULT)old;
    }
    case STM_GETICON: return (LRESULT)s->icon;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // Without SS_NOTIFY a static control swallows clicks silently.
      if (w->style & SS_NOTIFY) NotifyParent(hwnd, msg == WM_LBUTTONDOWN ? STN_CLICKED : 1 /*STN_DBLCLK*/);
      return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC hdc = BeginPaint(hwnd, &ps);
      PaintStatic(hwnd, hdc);
      EndPaint(hwnd, &ps);
      return 0;
    }
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace

namespace plat::internal::user {
void RegisterButtonClasses() {
  // CS_DBLCLKS turns the second of two quick presses into WM_LBUTTONDBLCLK, which ButtonProc
  // treats as another press, so fast clicking loses no click.
  RegisterSystemClass(WC_BUTTONW, ButtonProc, CS_DBLCLKS, 0, 0);
  RegisterSystemClass(WC_STATICW, StaticProc, 0, 0, 0);
}
}  // namespace plat::internal::user
