// The "SysHeader32" header control: columns with text, width, format and item data;
// dragging a divider reports HDN_BEGINTRACK, HDN_TRACK, HDN_ENDTRACK and then the
// width change (HDN_ITEMCHANGING / HDN_ITEMCHANGED) through WM_NOTIFY.
#include <plat/win32.h>

#include <algorithm>

#include "user/user_internal.h"

using namespace plat::internal::user;

namespace {

// HeaderProc keeps the columns in a HeaderState vector and finds their x positions by summing
// widths in vector order. Pressing near a divider starts a drag, mouse moves report a trial width,
// and the release commits it through SetItem, which asks the parent before and tells it after.
// With HDS_BUTTONS, a press elsewhere may become a click. Notifications are sent synchronously, so
// a handler can delete columns or the window itself; code that goes on to change a column after
// one looks the state up and checks the index again.
constexpr size_t kMaxItems = 4096;
constexpr int kDividerSlop = 4;  // pixels either side of a divider that grab it

struct Column {
  std::u16string text;
  int cxy = 0;
  int fmt = HDF_LEFT | HDF_STRING;
  LPARAM lParam = 0;
  // A plain handle: Apply stores it, Fill hands it back, and nothing here deletes it.
  HBITMAP hbm = 0;
  int order = 0;
};

struct HeaderState : ControlState {
  std::vector<Column> items;
  bool tracking = false;
  // The drag fields mean something only while tracking is true. trackX and trackWidth are the
  // mouse position and column width at the grab, and TrackWidth measures from them.
  int trackItem = -1;
  LONG trackX = 0;
  int trackWidth = 0;
  // The column under the last button press, or -1 when no click is pending.
  int pressed = -1;
};

LRESULT Notify(HWND hwnd, UINT code, int item, HDITEMW* pitem) {
  HWND parent = ParentOrOwner(hwnd);
  // Without a parent the answer is 0, which callers take as consent, so an ownerless header can
  // still be resized.
  if (!parent) return 0;
  NMHEADERW nm{};
  nm.hdr.hwndFrom = hwnd;
  nm.hdr.idFrom = (UINT_PTR)GetDlgCtrlID(hwnd);
  nm.hdr.code = code;
  nm.iItem = item;
  nm.iButton = 0;
  nm.pitem = pitem;
  // The structure lives on the stack, so it must be sent, not posted. The parent may write through
  // pitem, and callers see those changes.
  return SendMessageW(parent, WM_NOTIFY, nm.hdr.idFrom, (LPARAM)&nm);
}

void Apply(Column& c, const HDITEMW& it) {
  if (it.mask & HDI_WIDTH) c.cxy = std::max(it.cxy, 0);
  // A pointer of -1 is the text-callback marker, not a string; reading it would fault, so the old
  // text stays.
  if ((it.mask & HDI_TEXT) && it.pszText && (LONG_PTR)it.pszText != -1) c.text = it.pszText;
  if (it.mask & HDI_FORMAT) c.fmt = it.fmt;
  if (it.mask & HDI_LPARAM) c.lParam = it.lParam;
  if (it.mask & HDI_BITMAP) c.hbm = it.hbm;
  if (it.mask & HDI_ORDER) c.order = it.iOrder;
}

void Fill(const Column& c, HDITEMW& it) {
  if (it.mask & HDI_WIDTH) it.cxy = c.cxy;
  if (it.mask & HDI_TEXT) {
    // cchTextMax includes the terminator: a size of 4 turns "Name" into "Nam".
    if (it.pszText && it.cchTextMax > 0) lstrcpynW(it.pszText, c.text.c_str(), it.cchTextMax);
  }
  if (it.mask & HDI_FORMAT) it.fmt = c.fmt;
  if (it.mask & HDI_LPARAM) it.lParam = c.lParam;
  if (it.mask & HDI_BITMAP) it.hbm = c.hbm;
  if (it.mask & HDI_ORDER) it.iOrder = c.order;
}

// A change through the control's own path: asked first, then reported.
bool SetItem(HWND hwnd, HeaderState& s, int i, const HDITEMW& in) {
  if (i < 0 || (size_t)i >= s.items.size()) return false;
  // The handler gets a copy, so its edits do not reach the values applied below. The copy is
  // filled afresh for the second notification.
  HDITEMW copy = in;
  if (Notify(hwnd, HDN_ITEMCHANGINGW, i, &copy)) return false;
  // The handler of HDN_ITEMCHANGING may have removed the column or the window, so neither s nor
  // the earlier index check is relied on here.
  auto st = State<HeaderState>(hwnd);
  if (!st || (size_t)i >= st->items.size()) return false;
  Apply(st->items[(size_t)i], in);
  InvalidateRect(hwnd, nullptr, TRUE);
  copy = in;
  Notify(hwnd, HDN_ITEMCHANGEDW, i, &copy);
  return true;
}

LONG RightEdge(const HeaderState& s, size_t i) {
  LONG x = 0;
  // The item's own width is included: widths 50 and 30 give edges 50 and 80.
  for (size_t j = 0; j <= i && j < s.items.size(); ++j) x += s.items[j].cxy;
  return x;
}

int DividerAt(const HeaderState& s, LONG x) {
  int found = -1;
  for (size_t i = 0; i < s.items.size(); ++i)
    if (std::labs(x - RightEdge(s, i)) <= kDividerSlop) found = (int)i;  // the last one wins, as zero widths stack
  return found;
}

int ItemAt(const HeaderState& s, LONG x) {
  LONG left = 0;
  for (size_t i = 0; i < s.items.size(); ++i) {
    // The right edge belongs to the next column: with widths 50 and 30, x = 50 is item 1 and x =
    // 80 is none. A zero-width column never matches.
    if (x >= left && x < left + s.items[i].cxy) return (int)i;
    left += s.items[i].cxy;
  }
  return -1;
}

LONG Height(HWND hwnd) {
  HDC hdc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(hdc, ControlFont(hwnd));
  TEXTMETRICW tm;
  GetTextMetricsW(hdc, &tm);
  // The old font goes back before the DC is released, so the control's font is not left selected
  // in it.
  SelectObject(hdc, old);
  ReleaseDC(hwnd, hdc);
  return tm.tmHeight + 6;
}

void Paint(HWND hwnd, HeaderState& s, HDC hdc) {
  ControlDc dc(hwnd, 0, hdc);
  RECT rc;
  GetClientRect(hwnd, &rc);
  FillRect(hdc, &rc, GetSysColorBrush(COLOR_BTNFACE));
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
  LONG left = 0;
  for (size_t i = 0; i < s.items.size(); ++i) {
    const Column& c = s.items[i];
    RECT r{left, 0, left + c.cxy, rc.bottom};
    // Advanced before the skips below, so later columns keep their places.
    left += c.cxy;
    if (c.cxy <= 0) continue;
    if (c.fmt & HDF_OWNERDRAW) {
      // The parent draws the whole cell, frame included, and receives the column's lParam as item
      // data.
      SendDrawItem(hwnd, 100 /*ODT_HEADER*/, (UINT)i, ODA_DRAWENTIRE, 0, hdc, r, (ULONG_PTR)c.lParam);
      continue;
    }
    FrameRect(hdc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
    RECT t = r;
    InflateRect(&t, -6, 0);
    UINT align = (c.fmt & HDF_JUSTIFYMASK) == HDF_RIGHT ? DT_RIGHT : (c.fmt & HDF_JUSTIFYMASK) == HDF_CENTER ? DT_CENTER : DT_LEFT;
    if (c.fmt & HDF_STRING)
      DrawTextW(hdc, c.text.c_str(), (int)c.text.size(), &t, align | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
  }
}

int TrackWidth(const HeaderState& s, LPARAM lp) {
  // Working from the grab point keeps the divider from jumping to the mouse: a width of 100
  // grabbed at x = 98 and moved to 120 becomes 122. Dragging past the left edge stops at 0.
  return std::max(0, (int)(s.trackWidth + (GET_X_LPARAM(lp) - s.trackX)));
}

LRESULT CALLBACK HeaderProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto wptr = Get(hwnd);
  if (!wptr) return 0;
  Window& w = *wptr;
  if (msg == WM_NCCREATE) {
    w.ctl = std::make_unique<HeaderState>();
    return DefWindowProcW(hwnd, msg, wp, lp);
  }
  auto sp = dynamic_cast<HeaderState*>(w.ctl.get());
  if (!sp) return DefWindowProcW(hwnd, msg, wp, lp);
  HeaderState& s = *sp;
  switch (msg) {
    case WM_SETFONT:
      s.font = (HFONT)wp;
      if (lp) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return (LRESULT)s.font;
    case HDM_GETITEMCOUNT: return (LRESULT)s.items.size();
    case HDM_INSERTITEMW: {
      auto it = (const HDITEMW*)lp;
      if (!it || s.items.size() >= kMaxItems || (int)wp < 0) return -1;
      // An index past the end appends: with 3 columns, 10 becomes 3, and that is the index
      // returned.
      size_t at = std::min((size_t)wp, s.items.size());
      Column c;
      // A default that Apply replaces if the caller supplies HDI_ORDER.
      c.order = (int)at;
      Apply(c, *it);
      s.items.insert(s.items.begin() + (long)at, c);
      InvalidateRect(hwnd, nullptr, TRUE);
      return (LRESULT)at;
    }
    case HDM_DELETEITEM:
      // The unsigned cast turns a negative index into a huge one, so this one test rejects both
      // ends.
      if ((size_t)wp >= s.items.size()) return FALSE;
      s.items.erase(s.items.begin() + (long)wp);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case HDM_GETITEMW: {
      auto it = (HDITEMW*)lp;
      if (!it || (size_t)wp >= s.items.size()) return FALSE;
      Fill(s.items[(size_t)wp], *it);
      return TRUE;
    }
    case HDM_SETITEMW: {
      auto it = (const HDITEMW*)lp;
      if (!it) return FALSE;
      return SetItem(hwnd, s, (int)wp, *it);
    }
    case HDM_GETITEMRECT: {
      auto r = (RECT*)lp;
      if (!r || (size_t)wp >= s.items.size()) return FALSE;
      RECT rc;
      GetClientRect(hwnd, &rc);
      LONG right = RightEdge(s, (size_t)wp);
      *r = RECT{right - s.items[(size_t)wp].cxy, 0, right, rc.bottom};
      return TRUE;
    }
    case HDM_LAYOUT: {
      auto l = (HDLAYOUT*)lp;
      if (!l || !l->prc || !l->pwpos) return FALSE;
      // The header takes a strip off the top of the caller's rectangle: if the height is 22, a top
      // of 0 becomes 22. A hidden header takes none. The caller does the actual positioning from
      // pwpos.
      LONG h = (w.style & HDS_HIDDEN) ? 0 : Height(hwnd);
      *l->pwpos = WINDOWPOS{hwnd, 0, (int)l->prc->left, (int)l->prc->top, (int)(l->prc->right - l->prc->left), (int)h, 0};
      l->prc->top += h;
      return TRUE;
    }
    case WM_LBUTTONDOWN: {
      LONG x = GET_X_LPARAM(lp);
      int d = DividerAt(s, x);
      // Dividers are tested before columns, so a press within the slop starts a drag rather than a
      // click.
      if (d >= 0) {
        HDITEMW it{};
        it.mask = HDI_WIDTH;
        it.cxy = s.items[(size_t)d].cxy;
        if (Notify(hwnd, HDN_BEGINTRACKW, d, &it)) return 0;  // the owner refuses the drag
        auto st = State<HeaderState>(hwnd);
        if (!st || (size_t)d >= st->items.size()) return 0;
        st->tracking = true;
        st->trackItem = d;
        st->trackX = x;
        // The width is read after the notification, as the handler may have changed it.
        st->trackWidth = st->items[(size_t)d].cxy;
        return 0;
      }
      if (w.style & HDS_BUTTONS) s.pressed = ItemAt(s, x);
      return 0;
    }
    case WM_MOUSEMOVE: {
      if (!s.tracking) return 0;
      HDITEMW it{};
      it.mask = HDI_WIDTH;
      it.cxy = TrackWidth(s, lp);
      int item = s.trackItem;
      // A nonzero answer ends the drag at once. Widths already applied by a full drag stay.
      if (Notify(hwnd, HDN_TRACKW, item, &it)) {
        if (auto st = State<HeaderState>(hwnd)) st->tracking = false;
        return 0;
      }
      // Without HDS_FULLDRAG the column keeps its width until release. The width used is the one
      // in the structure after the parent has seen it, so a handler can clamp it.
      if (w.style & HDS_FULLDRAG) SetItem(hwnd, s, item, it);
      return 0;
    }
    case WM_LBUTTONUP: {
      if (s.tracking) {
        // Cleared before the parent is told, so mouse moves handled during the notification no
        // longer count as dragging.
        s.tracking = false;
        HDITEMW it{};
        it.mask = HDI_WIDTH;
        it.cxy = TrackWidth(s, lp);
        int item = s.trackItem;
        if (Notify(hwnd, HDN_ENDTRACKW, item, &it)) return 0;
        auto st = State<HeaderState>(hwnd);
        // Nothing is reported when the width already matches, as after a press without movement or
        // a full drag that has applied it.
        if (st && (size_t)item < st->items.size() && st->items[(size_t)item].cxy != it.cxy) SetItem(hwnd, *st, item, it);
        return 0;
      }
      if (s.pressed >= 0) {
        int item = s.pressed;
        s.pressed = -1;
        // A click counts only if the button is released over the column where it was pressed.
        if (ItemAt(s, GET_X_LPARAM(lp)) == item) Notify(hwnd, HDN_ITEMCLICKW, item, nullptr);
      }
      return 0;
    }
    case WM_LBUTTONDBLCLK: {
      int d = DividerAt(s, GET_X_LPARAM(lp));
      // Only a report: any resizing to fit is left to the parent.
      if (d >= 0) Notify(hwnd, HDN_DIVIDERDBLCLICKW, d, nullptr);
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC hdc = BeginPaint(hwnd, &ps);
      Paint(hwnd, s, hdc);
      EndPaint(hwnd, &ps);
      return 0;
    }
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace

namespace plat::internal::user {
// CS_DBLCLKS is what makes the system send WM_LBUTTONDBLCLK; without it HDN_DIVIDERDBLCLICK would
// not occur.
void RegisterHeaderClass() { RegisterSystemClass(WC_HEADERW, HeaderProc, CS_DBLCLKS, 0, 0); }
}  // namespace plat::internal::user
