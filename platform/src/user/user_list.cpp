// The "ListBox" and "ComboBox" controls: items with text or item data, sorting (by
// text without regard to case, or by WM_COMPAREITEM for owner-drawn boxes without
// strings), single, multiple and extended selection, scrolling, owner drawing.
#include <plat/win32.h>

#include <algorithm>
#include <cstring>

#include "user/user_internal.h"

using namespace plat::internal::user;

namespace {

// Keeps the rows, selection and scroll position of list boxes and combo boxes and answers their
// window messages. ListProc and ComboProc each create a ListState at WM_NCCREATE; on later
// messages they fetch it, derive a Kind from the style bits and pass both to shared helpers such
// as Insert, Delete and Find. In a list box a selection change runs as Snapshot, the change
// itself, Changes to redraw, and for user input a notification last. UpdateScroll clamps the top
// row and copies it to the Window. Messages to the parent can run code that alters the list or
// destroys the window, so several steps test the index or handle again afterwards.
constexpr size_t kMaxItems = 0x7FFF0000;

// One row. Which of text and data identifies it depends on Kind::strings: Insert fills text when
// strings are kept, else data.
struct Item {
  std::u16string text;
  // Set by Insert for boxes without strings, or later with the SETITEMDATA messages. A nonzero
  // value also makes DeleteNotice report the row of a box that is not owner-drawn.
  ULONG_PTR data = 0;
  // Used by multiple and extended selection; single-selection boxes keep their choice in
  // ListState::cur, so read through IsSelected.
  bool sel = false;
  // Zero means not set, and HeightOf then falls back to ListState::itemHeight.
  UINT height = 0;  // owner-drawn variable rows
};

// State behind both controls, owned by Window::ctl. The rows, cur and itemHeight serve both; top
// and anchor matter to list boxes, the fields after the combo heading to combo boxes.
struct ListState : ControlState {
  std::vector<Item> items;
  int cur = -1;  // selection of a single-selection box
  // Row that has the focus mark and from which keys move in multiple-selection boxes. It stays 0
  // when the list is empty, so check for rows before using it as an index.
  int caret = 0;
  // Fixed end of a Shift+click range in extended selection.
  int anchor = 0;
  // Index of the first row shown. It may go out of range for a moment, until UpdateScroll clamps
  // it.
  int top = 0;
  UINT itemHeight = 16;
  bool focused = false;
  // Combo boxes.
  bool dropped = false;
  // Full height asked for at creation, saved before FitField shrinks the window to its selection
  // field.
  int droppedHeight = 100;
  // Text of the field. Picking a row with a string copies that string here.
  std::u16string edit;
  size_t editLimit = 0x7FFFFFFE;
};

// The style bits of either control translated into one set of flags, so that the shared helpers
// need not know which style family applies.
struct Kind {
  bool owner, variable, strings, multi, extended, sorted, notify, combo;
};

// Worked out again for each message from the current style. The LBS_ and CBS_ bits have different
// meanings for the same values, so the class name has to be tested first.
Kind KindOf(const Window& w) {
  Kind k{};
  k.combo = w.cls->name == u"ComboBox";
  DWORD s = w.style;
  if (k.combo) {
    k.owner = (s & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0;
    k.variable = (s & CBS_OWNERDRAWVARIABLE) != 0;
    // Boxes that are not owner-drawn have strings by definition; owner-drawn ones need the
    // HASSTRINGS style, otherwise their rows are just item data.
    k.strings = !k.owner || (s & CBS_HASSTRINGS);
    k.sorted = (s & CBS_SORT) != 0;
    // Combo boxes have no counterpart to LBS_NOTIFY, so their notifications are always on.
    k.notify = true;
  } else {
    k.owner = (s & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
    k.variable = (s & LBS_OWNERDRAWVARIABLE) != 0;
    k.strings = !k.owner || (s & LBS_HASSTRINGS);
    k.extended = (s & LBS_EXTENDEDSEL) != 0;
    // Extended selection counts as multi too; code that treats them differently must test extended
    // as well.
    k.multi = k.extended || (s & LBS_MULTIPLESEL);
    k.sorted = (s & LBS_SORT) != 0;
    k.notify = (s & LBS_NOTIFY) != 0;
  }
  return k;
}

// A negative index arrives as a huge unsigned value, so this one comparison rejects -1 as well as
// indexes past the end.
bool Valid(const ListState& s, WPARAM i) { return (size_t)i < s.items.size(); }

// Accepts an index past the end and gives the default height for it, which VisibleRows and
// ItemRect rely on.
UINT HeightOf(const ListState& s, const Kind& k, size_t i) {
  return k.variable && i < s.items.size() && s.items[i].height ? s.items[i].height : s.itemHeight;
}

LONG ClientHeight(HWND hwnd) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  return rc.bottom;
}

// Rows that fit wholly from the top row on.
int VisibleRows(HWND hwnd, const ListState& s, const Kind& k) {
  LONG h = ClientHeight(hwnd), used = 0;
  int n = 0;
  // With fixed heights the loop runs on past the last row, so the page size depends on the client
  // height and not on the item count. Client height 100 and rows of 16 give 6, since a seventh
  // would need 112.
  for (size_t i = (size_t)std::max(s.top, 0); i < s.items.size() || !k.variable; ++i) {
    LONG ih = (LONG)HeightOf(s, k, i);
    if (ih <= 0 || used + ih > h) break;
    used += ih;
    ++n;
    if (n > 100000) break;
  }
  // At least one, so that paging still moves when the client area is lower than a single row.
  return std::max(n, 1);
}

// Largest top index that still fills the client area. With fixed rows of 16, a client height of
// 100 and 20 items, 6 rows fit and the result is 14.
int MaxTop(HWND hwnd, const ListState& s, const Kind& k) {
  if (!k.variable) {
    int rows = std::max<int>((int)(ClientHeight(hwnd) / (LONG)std::max<UINT>(s.itemHeight, 1)), 1);
    return std::max<int>((int)s.items.size() - rows, 0);
  }
  LONG h = ClientHeight(hwnd), used = 0;
  // Variable rows are added up from the end while they still fit. Three rows of 20 in a height of
  // 50: two fit (40), the third would make 60, so the result is 1.
  int t = (int)s.items.size();
  while (t > 0 && used + (LONG)HeightOf(s, k, (size_t)t - 1) <= h) used += (LONG)HeightOf(s, k, (size_t)--t);
  return t;
}

// Call after anything that changes the row count, row heights, client size or top. Callers may set
// top out of range and leave the clamping to this function.
void UpdateScroll(HWND hwnd, ListState& s, const Kind& k) {
  auto w = Get(hwnd);
  if (!w || k.combo) return;
  s.top = std::clamp(s.top, 0, MaxTop(hwnd, s, k));
  // With WS_VSCROLL the bar shows when there is something to scroll, or in any case with
  // LBS_DISABLENOSCROLL.
  bool show = (w->style & WS_VSCROLL) &&
              ((w->style & LBS_DISABLENOSCROLL) || s.top > 0 || MaxTop(hwnd, s, k) > 0);
  w->vscrollShown = show;
  w->vscroll = s.top;
}

// Offset of a row from the top of the client area, negative for rows scrolled off above. With top
// 5 and rows of 16, row 2 is at -48. For variable heights the rows between are summed, so the cost
// grows with the distance.
LONG ItemTop(const ListState& s, const Kind& k, int i) {
  if (!k.variable) return (LONG)(i - s.top) * (LONG)s.itemHeight;
  LONG y = 0;
  if (i >= s.top)
    for (int j = s.top; j < i; ++j) y += (LONG)HeightOf(s, k, (size_t)j);
  else
    for (int j = i; j < s.top; ++j) y -= (LONG)HeightOf(s, k, (size_t)j);
  return y;
}

RECT ItemRect(HWND hwnd, const ListState& s, const Kind& k, int i) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  LONG y = ItemTop(s, k, i);
  return RECT{0, y, rc.right, y + (LONG)HeightOf(s, k, (size_t)i)};
}

// Walks down from the top row until the row containing y is found. With top 3 and rows of 16, y 40
// passes rows 3 and 4 and gives 5. A point beyond the rows still yields the nearest one found,
// with outside set; an empty list yields -1.
int ItemAt(HWND hwnd, const ListState& s, const Kind& k, LONG y, bool* outside) {
  *outside = false;
  if (s.items.empty()) {
    *outside = true;
    return -1;
  }
  LONG h = ClientHeight(hwnd);
  if (y < 0 || y >= h) *outside = true;
  int i = s.top;
  LONG at = 0;
  if (y >= 0) {
    while (i < (int)s.items.size() - 1 && at + (LONG)HeightOf(s, k, (size_t)i) <= y) at += (LONG)HeightOf(s, k, (size_t)i++);
    // The walk stops at the last row even when y is below it, so blank space under the rows has to
    // be detected here.
    if (at + (LONG)HeightOf(s, k, (size_t)i) <= y) *outside = true;
  }
  return i;
}

bool IsSelected(const ListState& s, const Kind& k, int i) {
  if (i < 0 || i >= (int)s.items.size()) return false;
  return k.multi ? s.items[(size_t)i].sel : s.cur == i;
}

// Builds the ODS_ flags that an owner-drawing parent receives; focus is reported for the caret row
// while the box has the focus.
UINT ItemState(HWND hwnd, const ListState& s, const Kind& k, int i) {
  UINT st = 0;
  if (IsSelected(s, k, i)) st |= ODS_SELECTED;
  if (s.focused && s.caret == i) st |= ODS_FOCUS;
  if (!IsWindowEnabled(hwnd)) st |= ODS_DISABLED;
  return st;
}

void DrawRow(HWND hwnd, ListState& s, const Kind& k, HDC hdc, int i, UINT action) {
  RECT r = ItemRect(hwnd, s, k, i);
  // The parent paints the whole row, selection and focus included, so none of the default drawing
  // below may run.
  if (k.owner) {
    SendDrawItem(hwnd, k.combo ? ODT_COMBOBOX : ODT_LISTBOX, (UINT)i, action, ItemState(hwnd, s, k, i), hdc, r,
                 s.items[(size_t)i].data);
    return;
  }
  bool sel = IsSelected(s, k, i);
  if (sel) {
    FillRect(hdc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
  } else {
    SetTextColor(hdc, GetSysColor(IsWindowEnabled(hwnd) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
  }
  SetBkMode(hdc, TRANSPARENT);
  RECT t = r;
  // Indents the text but not the highlight, which was filled using the full rectangle.
  t.left += 2;
  const auto& text = s.items[(size_t)i].text;
  DrawTextW(hdc, text.c_str(), (int)text.size(), &t, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  if (s.focused && s.caret == i) DrawFocusRect(hdc, &r);
}

bool RowVisible(HWND hwnd, const ListState& s, const Kind& k, int i) {
  if (i < s.top || i >= (int)s.items.size()) return false;
  return ItemTop(s, k, i) < ClientHeight(hwnd);
}

// Redraws rows whose selection changed: owner-drawn rows at once (ODA_SELECT), the
// others with the next paint.
void RedrawRows(HWND hwnd, ListState& s, const Kind& k, const std::vector<int>& rows, UINT action) {
  if (rows.empty() || !IsWindowVisible(hwnd)) return;
  if (!k.owner) {
    InvalidateRect(hwnd, nullptr, TRUE);
    return;
  }
  HDC hdc = GetDC(hwnd);
  // Rows scrolled out of view are skipped; they get their new look when they are next painted.
  for (int i : rows)
    if (RowVisible(hwnd, s, k, i)) DrawRow(hwnd, s, k, hdc, i, action);
  ReleaseDC(hwnd, hdc);
}

// Records the selection row by row in a form common to single and multiple selection. Take it
// before a change and pass it to Changes afterwards.
std::vector<bool> Snapshot(const ListState& s, const Kind& k) {
  std::vector<bool> v(s.items.size());
  for (size_t i = 0; i < v.size(); ++i) v[i] = IsSelected(s, k, (int)i);
  return v;
}

// Redraws what changed since the snapshot; true when the selection changed.
bool Changes(HWND hwnd, ListState& s, const Kind& k, const std::vector<bool>& before) {
  std::vector<int> rows;
  // Moving a single selection from row 2 to row 5 lists both, so the old row loses its highlight
  // as the new one gains it. The double bound guards against a list that has changed length.
  for (size_t i = 0; i < before.size() && i < s.items.size(); ++i)
    if (before[i] != IsSelected(s, k, (int)i)) rows.push_back((int)i);
  RedrawRows(hwnd, s, k, rows, ODA_SELECT);
  return !rows.empty();
}

// Scrolls as little as possible: up until the row is on top, or down until its bottom edge fits.
// The downward loop stops when the row itself is on top, so a row taller than the client area
// cannot scroll past.
void EnsureVisible(HWND hwnd, ListState& s, const Kind& k, int i) {
  if (i < 0 || k.combo) return;
  int old = s.top;
  if (i < s.top) s.top = i;
  else
    while (s.top < i && ItemTop(s, k, i) + (LONG)HeightOf(s, k, (size_t)i) > ClientHeight(hwnd)) ++s.top;
  UpdateScroll(hwnd, s, k);
  if (s.top != old) InvalidateRect(hwnd, nullptr, TRUE);
}

void Notify(HWND hwnd, const Kind& k, WORD code) {
  if (k.notify) NotifyParent(hwnd, code);
}

void DeleteNotice(HWND hwnd, const Kind& k, UINT index, const Item& it) {
  // Plain rows without item data hold nothing for the parent to free, so no WM_DELETEITEM is sent
  // for them.
  if (!k.owner && !it.data) return;
  HWND parent = ParentOrOwner(hwnd);
  if (!parent) return;
  DELETEITEMSTRUCT d{k.combo ? (UINT)ODT_COMBOBOX : (UINT)ODT_LISTBOX, (UINT)GetDlgCtrlID(hwnd), index, hwnd,
                     it.data};
  SendMessageW(parent, WM_DELETEITEM, (WPARAM)d.CtlID, (LPARAM)&d);
}

// Positive when row i sorts after the new item. Without strings the parent decides through
// WM_COMPAREITEM; with no parent the rows count as equal, and Insert then appends. The new item
// has no index yet, hence the all-ones id.
int Compare(HWND hwnd, const ListState& s, const Kind& k, size_t i, const Item& added) {
  if (k.strings) return lstrcmpiW(s.items[i].text.c_str(), added.text.c_str());
  HWND parent = ParentOrOwner(hwnd);
  COMPAREITEMSTRUCT c{k.combo ? (UINT)ODT_COMBOBOX : (UINT)ODT_LISTBOX, (UINT)GetDlgCtrlID(hwnd), hwnd, (UINT)i,
                      s.items[i].data, 0xFFFFFFFFu, added.data, 0x0409};
  return parent ? (int)SendMessageW(parent, WM_COMPAREITEM, (WPARAM)c.CtlID, (LPARAM)&c) : 0;
}

// Shared by both controls: sort asks for the sorted place if the style wants one, otherwise at is
// the position and a negative value appends. Returns the index of the new row. LB_ERR and CB_ERR
// have the same value, so LB_ERR serves for combo boxes too.
LRESULT Insert(HWND hwnd, ListState& s, const Kind& k, LPARAM lp, int at, bool sort) {
  // The limit lies below the largest int, so the casts of indexes to int here and elsewhere cannot
  // overflow.
  if (s.items.size() >= kMaxItems) return k.combo ? CB_ERRSPACE : LB_ERRSPACE;
  Item it;
  if (k.strings) it.text = ToString((LPCWSTR)lp);
  else it.data = (ULONG_PTR)lp;
  size_t pos;
  if (sort && k.sorted) {
    // The first row that sorts after the new one; equal rows keep their order.
    size_t lo = 0, hi = s.items.size();
    while (lo < hi) {
      size_t mid = (lo + hi) / 2;
      // Only a strictly greater row moves the upper bound. Adding "b" to a, b, b, c tests row 2
      // (equal, lo becomes 3), then row 3 (greater, hi becomes 3), and inserts at 3, after the
      // other two.
      if (Compare(hwnd, s, k, mid, it) > 0) hi = mid;
      else lo = mid + 1;
    }
    pos = lo;
    // Compare may have run the parent's WM_COMPAREITEM handler, which could have destroyed the
    // box.
    if (!IsWindow(hwnd)) return LB_ERR;
  } else if (at < 0) {
    pos = s.items.size();
  } else {
    if ((size_t)at > s.items.size()) return LB_ERR;
    pos = (size_t)at;
  }
  s.items.insert(s.items.begin() + (long)pos, it);
  // Keeps the selection on the same item when a row goes in at or before it.
  if (s.cur >= (int)pos) ++s.cur;
  // The first item of an empty list leaves the caret at 0 instead of pushing it past the end.
  if (s.caret >= (int)pos && s.items.size() > 1) ++s.caret;
  if (k.variable) {
    HWND parent = ParentOrOwner(hwnd);
    // The height is preset to the default, so a parent that doesn't answer WM_MEASUREITEM leaves a
    // usable value.
    MEASUREITEMSTRUCT m{k.combo ? (UINT)ODT_COMBOBOX : (UINT)ODT_LISTBOX, (UINT)GetDlgCtrlID(hwnd), (UINT)pos, 0,
                        s.itemHeight, s.items[pos].data};
    if (parent) SendMessageW(parent, WM_MEASUREITEM, (WPARAM)m.CtlID, (LPARAM)&m);
    // The handler may have removed rows, so the position is checked again. The minimum of 1
    // matters because a stored 0 would mean that no height is set.
    if (pos < s.items.size()) s.items[pos].height = std::max<UINT>(m.itemHeight, 1);
  }
  UpdateScroll(hwnd, s, k);
  InvalidateRect(hwnd, nullptr, TRUE);
  return (LRESULT)pos;
}

LRESULT Delete(HWND hwnd, ListState& s, const Kind& k, WPARAM index) {
  if (!Valid(s, index)) return LB_ERR;
  // A copy, because the WM_DELETEITEM handler may change the list while the notice is being sent.
  // The row is still in the list at that moment.
  Item it = s.items[index];
  DeleteNotice(hwnd, k, (UINT)index, it);
  // Tested again because the handler may have shortened the list.
  if (!Valid(s, index)) return LB_ERR;
  s.items.erase(s.items.begin() + (long)index);
  // Deleting the selected row leaves no selection; deleting one before it moves the index down
  // with its item.
  if (s.cur == (int)index) s.cur = -1;
  else if (s.cur > (int)index) --s.cur;
  if (s.caret > (int)index) --s.caret;
  s.caret = std::clamp(s.caret, 0, std::max((int)s.items.size() - 1, 0));
  s.anchor = std::clamp(s.anchor, 0, std::max((int)s.items.size() - 1, 0));
  UpdateScroll(hwnd, s, k);
  InvalidateRect(hwnd, nullptr, TRUE);
  return (LRESULT)s.items.size();
}

void Reset(HWND hwnd, ListState& s, const Kind& k) {
  // The rows are moved out and the state cleared before any notice goes out, so a handler that
  // queries the box finds it empty and consistent, and cannot disturb this loop.
  auto items = std::move(s.items);
  s.items.clear();
  s.cur = -1;
  s.caret = s.anchor = s.top = 0;
  for (size_t i = 0; i < items.size(); ++i) DeleteNotice(hwnd, k, (UINT)i, items[i]);
  // The last notices may have ended with the window destroyed, so scrolling and repainting are
  // skipped then.
  if (!IsWindow(hwnd)) return;
  UpdateScroll(hwnd, s, k);
  InvalidateRect(hwnd, nullptr, TRUE);
}

// Searches from the row after start and wraps round, testing the start row last: with 5 rows and
// start 2 the order is 3, 4, 0, 1, 2. A start of -1 or past the end begins at row 0. Without
// strings lp is compared to the item data, exact or not; otherwise case is ignored.
LRESULT Find(const ListState& s, const Kind& k, WPARAM start, LPARAM lp, bool exact) {
  size_t n = s.items.size();
  if (!n) return LB_ERR;
  size_t from = ((LONG)start < 0 || (size_t)start >= n) ? 0 : (size_t)start + 1;
  for (size_t c = 0; c < n; ++c) {
    size_t i = (from + c) % n;
    if (!k.strings) {
      if (s.items[i].data == (ULONG_PTR)lp) return (LRESULT)i;
      continue;
    }
    std::u16string want = ToString((LPCWSTR)lp);
    const auto& t = s.items[i].text;
    if (exact ? lstrcmpiW(t.c_str(), want.c_str()) == 0
              : (t.size() >= want.size() && wcsnicmp16(t.c_str(), want.c_str(), want.size()) == 0))
      return (LRESULT)i;
  }
  return LB_ERR;
}

// There is no buffer size in this message, so the caller must provide room for the text length
// plus the terminator, or for one ULONG_PTR when the box has no strings.
LRESULT GetText(const ListState& s, const Kind& k, WPARAM i, LPARAM lp) {
  if (!Valid(s, i)) return LB_ERR;
  if (!lp) return LB_ERR;
  if (!k.strings) {
    memcpy((void*)lp, &s.items[i].data, sizeof(ULONG_PTR));
    return sizeof(ULONG_PTR);
  }
  const auto& t = s.items[i].text;
  memcpy((void*)lp, t.c_str(), (t.size() + 1) * sizeof(WCHAR));
  return (LRESULT)t.size();
}

void Paint(HWND hwnd, ListState& s, const Kind& k, HDC hdc) {
  ControlDc dc(hwnd, WM_CTLCOLORLISTBOX, hdc);
  RECT rc;
  GetClientRect(hwnd, &rc);
  // The procedure answers WM_ERASEBKGND without painting, so the background has to be filled here.
  if (dc.background) FillRect(hdc, &rc, dc.background);
  // Includes a last row that is cut off by the bottom edge, unlike VisibleRows, which counts whole
  // rows.
  for (int i = s.top; i < (int)s.items.size() && ItemTop(s, k, i) < rc.bottom; ++i)
    DrawRow(hwnd, s, k, hdc, i, ODA_DRAWENTIRE);
}

// Moves the caret for a key; selects the row unless a multiple-selection box.
void Key(HWND hwnd, ListState& s, const Kind& k, UINT vk) {
  int n = (int)s.items.size();
  if (!n) return;
  // Single-selection boxes move from the selected row, the others from the caret, which can be on
  // an unselected row.
  int from = k.multi ? s.caret : (s.cur < 0 ? 0 : s.cur);
  int page = VisibleRows(hwnd, s, k);
  int to = from;
  switch (vk) {
    case VK_UP: to = from - 1; break;
    // With nothing selected, Down picks row 0 instead of stepping from it to row 1.
    case VK_DOWN: to = (s.cur < 0 && !k.multi) ? 0 : from + 1; break;
    // Pages by one row less than fits, so one row stays in view as context; a page of 6 moves 5
    // rows.
    case VK_PRIOR: to = from - std::max(page - 1, 1); break;
    case VK_NEXT: to = from + std::max(page - 1, 1); break;
    case VK_HOME: to = 0; break;
    case VK_END: to = n - 1; break;
    case VK_SPACE:
      // Space toggles the caret row in a plain multiple-selection box, where moving the caret
      // leaves the selection alone. Other boxes ignore it.
      if (k.multi && !k.extended) {
        auto before = Snapshot(s, k);
        s.items[(size_t)s.caret].sel = !s.items[(size_t)s.caret].sel;
        if (Changes(hwnd, s, k, before)) Notify(hwnd, k, LBN_SELCHANGE);
      }
      return;
    default: return;
  }
  to = std::clamp(to, 0, n - 1);
  auto before = Snapshot(s, k);
  int oldCaret = s.caret;
  s.caret = to;
  if (!k.multi) s.cur = to;
  else if (k.extended) {
    for (auto& it : s.items) it.sel = false;
    s.items[(size_t)to].sel = true;
    // A plain move starts a new range, so a later Shift+click extends from here.
    s.anchor = to;
  }
  EnsureVisible(hwnd, s, k, to);
  bool changed = Changes(hwnd, s, k, before);
  if (oldCaret != to && k.owner) RedrawRows(hwnd, s, k, {oldCaret, to}, ODA_FOCUS);
  // Sent last, since the parent's handler may change the list or destroy the box.
  if (changed) Notify(hwnd, k, LBN_SELCHANGE);
}

void Click(HWND hwnd, ListState& s, const Kind& k, WPARAM keys, LPARAM lp) {
  bool outside;
  int i = ItemAt(hwnd, s, k, GET_Y_LPARAM(lp), &outside);
  // Clicks on blank space below the last row change neither selection nor caret.
  if (i < 0 || outside) return;
  auto before = Snapshot(s, k);
  if (!k.multi) {
    s.cur = i;
  } else if (k.extended) {
    if (keys & MK_SHIFT) {
      // Shift alone replaces the selection with the range; with Ctrl held the range is added to
      // what was selected.
      if (!(keys & MK_CONTROL))
        for (auto& it : s.items) it.sel = false;
      // The anchor stays where it is, so repeated Shift+clicks turn around it: with anchor 2, a
      // click on 5 selects 2 to 5, then one on 0 selects 0 to 2.
      int a = std::min(s.anchor, i), b = std::max(s.anchor, i);
      for (int j = a; j <= b; ++j) s.items[(size_t)j].sel = true;
    } else if (keys & MK_CONTROL) {
      s.items[(size_t)i].sel = !s.items[(size_t)i].sel;
      s.anchor = i;
    } else {
      for (auto& it : s.items) it.sel = false;
      s.items[(size_t)i].sel = true;
      s.anchor = i;
    }
  } else {
    s.items[(size_t)i].sel = !s.items[(size_t)i].sel;
  }
  int oldCaret = s.caret;
  s.caret = i;
  bool changed = Changes(hwnd, s, k, before);
  if (oldCaret != i && k.owner) RedrawRows(hwnd, s, k, {oldCaret, i}, ODA_FOCUS);
  if (changed) Notify(hwnd, k, LBN_SELCHANGE);
}

void ApplyFont(HWND hwnd, ListState& s, const Kind& k) {
  if (k.owner) return;  // owner-drawn rows keep their measured height
  HDC hdc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(hdc, ControlFont(hwnd));
  TEXTMETRICW tm;
  GetTextMetricsW(hdc, &tm);
  // The control's font must be out of the DC before the DC is released.
  SelectObject(hdc, old);
  ReleaseDC(hwnd, hdc);
  s.itemHeight = (UINT)std::max<LONG>(tm.tmHeight, 1);
}

// Sets the first row height. ApplyFont does nothing for owner-drawn boxes, so they start from the
// DC's current font; fixed ones then ask the parent once for all rows, while variable ones are
// measured row by row in Insert.
void Create(HWND hwnd, Window& w, ListState& s, const Kind& k) {
  ApplyFont(hwnd, s, k);
  if (k.owner) {
    HDC hdc = GetDC(hwnd);
    TEXTMETRICW tm;
    GetTextMetricsW(hdc, &tm);
    ReleaseDC(hwnd, hdc);
    s.itemHeight = (UINT)std::max<LONG>(tm.tmHeight, 1);
    if (!k.variable) {
      RECT rc;
      GetClientRect(hwnd, &rc);
      MEASUREITEMSTRUCT m{k.combo ? (UINT)ODT_COMBOBOX : (UINT)ODT_LISTBOX, (UINT)w.id, 0, (UINT)rc.right,
                          s.itemHeight, 0};
      if (HWND parent = ParentOrOwner(hwnd)) SendMessageW(parent, WM_MEASUREITEM, (WPARAM)m.CtlID, (LPARAM)&m);
      s.itemHeight = std::max<UINT>(m.itemHeight, 1);
    }
  }
  UpdateScroll(hwnd, s, k);
}

LRESULT CALLBACK ListProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // Holding the shared pointer keeps the Window object alive for the whole call, even if a handler
  // run from here destroys the handle.
  auto wptr = Get(hwnd);
  if (!wptr) return 0;
  Window& w = *wptr;
  if (msg == WM_NCCREATE) {
    w.ctl = std::make_unique<ListState>();
    return DefWindowProcW(hwnd, msg, wp, lp);
  }
  // Empty for messages that arrive before WM_NCCREATE has attached the state; those get default
  // handling.
  auto sp = dynamic_cast<ListState*>(w.ctl.get());
  if (!sp) return DefWindowProcW(hwnd, msg, wp, lp);
  ListState& s = *sp;
  Kind k = KindOf(w);
  switch (msg) {
    case WM_CREATE: Create(hwnd, w, s, k); return 0;
    case WM_SIZE: UpdateScroll(hwnd, s, k); return 0;
    case WM_SETFONT:
      s.font = (HFONT)wp;
      ApplyFont(hwnd, s, k);
      UpdateScroll(hwnd, s, k);
      if (lp) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return (LRESULT)s.font;
    case LB_ADDSTRING: return Insert(hwnd, s, k, lp, -1, true);
    // The cast to LONG makes an index of -1 negative whatever its upper bits, and Insert then
    // appends. This message ignores the sort style.
    case LB_INSERTSTRING: return Insert(hwnd, s, k, lp, (int)(LONG)wp, false);
    case LB_DELETESTRING: return Delete(hwnd, s, k, wp);
    case LB_RESETCONTENT: Reset(hwnd, s, k); return 0;
    case LB_GETCOUNT: return (LRESULT)s.items.size();
    case LB_GETTEXT: return GetText(s, k, wp, lp);
    case LB_GETTEXTLEN:
      if (!Valid(s, wp)) return LB_ERR;
      return k.strings ? (LRESULT)s.items[wp].text.size() : (LRESULT)sizeof(ULONG_PTR);
    case LB_SETITEMDATA:
      if (!Valid(s, wp)) return LB_ERR;
      s.items[wp].data = (ULONG_PTR)lp;
      return TRUE;
    case LB_GETITEMDATA: return Valid(s, wp) ? (LRESULT)s.items[wp].data : LB_ERR;
    case LB_SETCURSEL: {
      if (k.multi) return LB_ERR;
      auto before = Snapshot(s, k);
      // An invalid index, -1 included, clears the selection, and the return value is then LB_ERR
      // although the clearing worked. No LBN_SELCHANGE goes out for changes made by message.
      s.cur = Valid(s, wp) ? (int)wp : -1;
      if (s.cur >= 0) s.caret = s.cur, EnsureVisible(hwnd, s, k, s.cur);
      Changes(hwnd, s, k, before);
      return s.cur >= 0 ? s.cur : LB_ERR;
    }
    case LB_GETCURSEL:
      // There is no single selected row in these boxes, so the caret row is reported.
      if (k.multi) return s.items.empty() ? LB_ERR : s.caret;
      return s.cur >= 0 ? s.cur : LB_ERR;
    case LB_SETSEL: {
      if (!k.multi) return LB_ERR;
      // The arguments are swapped against most list messages: lp is the row and wp the new state.
      // Row -1 means every row and leaves the caret alone.
      LONG i = (LONG)lp;
      if (i != -1 && !Valid(s, (WPARAM)i)) return LB_ERR;
      auto before = Snapshot(s, k);
      if (i == -1)
        for (auto& it : s.items) it.sel = wp != 0;
      else
        s.items[(size_t)i].sel = wp != 0, s.caret = i;
      Changes(hwnd, s, k, before);
      return 0;
    }
    case LB_SELITEMRANGE:
    case LB_SELITEMRANGEEX: {
      if (!k.multi) return LB_ERR;
      int a, b;
      bool on;
      // Both ends are packed into 16 bits here, so rows above 65535 need the EX form.
      if (msg == LB_SELITEMRANGE) a = LOWORD(lp), b = HIWORD(lp), on = wp != 0;
      else {
        // The order of the ends carries the state: 2 to 5 selects these rows, 5 to 2 deselects
        // them.
        a = (int)wp, b = (int)lp, on = a <= b;
        if (a > b) std::swap(a, b);
      }
      auto before = Snapshot(s, k);
      for (int i = std::max(a, 0); i <= b && i < (int)s.items.size(); ++i) s.items[(size_t)i].sel = on;
      Changes(hwnd, s, k, before);
      return 0;
    }
    case LB_GETSEL:
      if (!Valid(s, wp)) return LB_ERR;
      return IsSelected(s, k, (int)wp) ? 1 : 0;
    case LB_GETSELCOUNT: {
      if (!k.multi) return LB_ERR;
      return std::count_if(s.items.begin(), s.items.end(), [](const Item& it) { return it.sel; });
    }
    case LB_GETSELITEMS: {
      if (!k.multi) return LB_ERR;
      auto out = (INT*)lp;
      // wp is the capacity of the caller's array; filling stops there, and the result is the
      // number of indexes written.
      size_t max = (size_t)wp, n = 0;
      if (!out && max) return LB_ERR;
      for (size_t i = 0; i < s.items.size() && n < max; ++i)
        if (s.items[i].sel) out[n++] = (INT)i;
      return (LRESULT)n;
    }
    case LB_FINDSTRING: return Find(s, k, wp, lp, false);
    case LB_FINDSTRINGEXACT: return Find(s, k, wp, lp, true);
    case LB_SELECTSTRING: {
      if (k.multi) return LB_ERR;
      LRESULT i = Find(s, k, wp, lp, false);
      if (i == LB_ERR) return LB_ERR;
      // Goes through the message so that scrolling, caret and redrawing follow the same path as
      // LB_SETCURSEL.
      return SendMessageW(hwnd, LB_SETCURSEL, (WPARAM)i, 0);
    }
    case LB_GETTOPINDEX: return s.top;
    case LB_SETTOPINDEX: {
      if (!Valid(s, wp) && !(wp == 0 && s.items.empty())) return LB_ERR;
      s.top = (int)wp;
      // May lower the requested row: with 20 rows of which 6 fit, a request for 18 ends up at 14.
      UpdateScroll(hwnd, s, k);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case LB_GETITEMRECT: {
      if (!lp || (!Valid(s, wp) && !(wp == 0 && s.items.empty()))) return LB_ERR;
      *(RECT*)lp = ItemRect(hwnd, s, k, (int)wp);
      return 1;
    }
    case LB_ITEMFROMPOINT: {
      bool outside;
      int i = ItemAt(hwnd, s, k, GET_Y_LPARAM(lp), &outside);
      RECT rc;
      GetClientRect(hwnd, &rc);
      if (GET_X_LPARAM(lp) < 0 || GET_X_LPARAM(lp) >= rc.right) outside = true;
      // The row is in the low word and the outside flag in the high word. An empty list reports
      // row 0 with the flag set.
      return MAKELRESULT((WORD)std::max(i, 0), outside ? 1 : 0);
    }
    case LB_GETITEMHEIGHT: return (LRESULT)HeightOf(s, k, k.variable ? (size_t)wp : 0);
    case LB_SETITEMHEIGHT: {
      UINT h = LOWORD(lp);
      if (!h || h > 255) return LB_ERR;
      if (k.variable) {
        if (!Valid(s, wp)) return LB_ERR;
        s.items[wp].height = h;
      } else {
        s.itemHeight = h;
      }
      UpdateScroll(hwnd, s, k);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case LB_SETCARETINDEX:
      if (!Valid(s, wp)) return LB_ERR;
      s.caret = (int)wp;
      EnsureVisible(hwnd, s, k, s.caret);
      return 0;
    case LB_GETCARETINDEX: return s.caret;
    case WM_LBUTTONDOWN:
      SetFocus(hwnd);
      // SetFocus leads to LBN_SETFOCUS, whose handler may destroy the box before the click is
      // handled.
      if (IsWindow(hwnd)) Click(hwnd, s, k, wp, lp);
      return 0;
    case WM_LBUTTONDBLCLK:
      Click(hwnd, s, k, wp, lp);
      if (IsWindow(hwnd)) Notify(hwnd, k, LBN_DBLCLK);
      return 0;
    case WM_KEYDOWN: Key(hwnd, s, k, (UINT)wp); return 0;
    case WM_VSCROLL: {
      int old = s.top;
      int page = VisibleRows(hwnd, s, k);
      switch (LOWORD(wp)) {
        case SB_LINEUP: --s.top; break;
        case SB_LINEDOWN: ++s.top; break;
        case SB_PAGEUP: s.top -= page; break;
        case SB_PAGEDOWN: s.top += page; break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK: s.top = HIWORD(wp); break;
        case SB_TOP: s.top = 0; break;
        // One past the last row on purpose; UpdateScroll brings it back to the last full page. The
        // line and page steps rely on the same clamping.
        case SB_BOTTOM: s.top = (int)s.items.size(); break;
        default: return 0;
      }
      UpdateScroll(hwnd, s, k);
      if (s.top != old) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case WM_SETFOCUS:
      // Set before the redraw, because ItemState reads it to decide on the focus mark.
      s.focused = true;
      if (!s.items.empty()) RedrawRows(hwnd, s, k, {s.caret}, ODA_FOCUS);
      Notify(hwnd, k, LBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      s.focused = false;
      if (!s.items.empty()) RedrawRows(hwnd, s, k, {s.caret}, ODA_FOCUS);
      Notify(hwnd, k, LBN_KILLFOCUS);
      return 0;
    // Lets the parent free the data of the remaining rows through WM_DELETEITEM.
    case WM_DESTROY: Reset(hwnd, s, k); return 0;
    // Tells the dialog keyboard code to pass arrow keys to the box instead of moving the focus
    // with them.
    case WM_GETDLGCODE: return 0x0001 /*DLGC_WANTARROWS*/ | DLGC_WANTCHARS;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC hdc = BeginPaint(hwnd, &ps);
      Paint(hwnd, s, k, hdc);
      EndPaint(hwnd, &ps);
      return 0;
    }
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

// ---- combo box ----

void FitField(HWND hwnd, ListState& s) {
  auto w = Get(hwnd);
  if (!w) return;
  // The window is the selection field; the height given at creation is the height
  // of the dropped list.
  LONG field = (LONG)s.itemHeight + 6;
  // Written straight into the window's rectangle, so no size message results. A row height of 16
  // makes the field 22 high.
  w->rect.bottom = w->rect.top + field;
}

// Selection by the user, from a key or kPickItem. CBN_SELCHANGE goes out when the row differs,
// CBN_SELENDOK even for the same row, and CBN_CLOSEUP if the list was open. Each handler may
// destroy the window, hence the repeated IsWindow tests.
void Pick(HWND hwnd, ListState& s, const Kind& k, int i) {
  if (i < 0 || i >= (int)s.items.size()) return;
  bool changed = s.cur != i;
  s.cur = i;
  if (k.strings) s.edit = s.items[(size_t)i].text;
  InvalidateRect(hwnd, nullptr, TRUE);
  if (changed) NotifyParent(hwnd, CBN_SELCHANGE);
  if (IsWindow(hwnd)) NotifyParent(hwnd, CBN_SELENDOK);
  if (s.dropped && IsWindow(hwnd)) {
    // Cleared before the notice, so a handler asking for the dropped state already sees the list
    // closed.
    s.dropped = false;
    NotifyParent(hwnd, CBN_CLOSEUP);
  }
}

bool DropDownList(HWND hwnd) {
  auto w = Get(hwnd);
  // The two low bits hold the type as a number, and this type has both set, so the whole field
  // must be compared and not a single bit.
  return w && (w->style & 3) == CBS_DROPDOWNLIST;
}

void PaintCombo(HWND hwnd, ListState& s, const Kind& k, HDC hdc) {
  ControlDc dc(hwnd, WM_CTLCOLOREDIT, hdc);
  RECT rc;
  GetClientRect(hwnd, &rc);
  if (dc.background) FillRect(hdc, &rc, dc.background);
  // The button takes the width of a scroll bar at the right; on a very narrow control the field
  // shrinks to nothing instead of getting a negative width.
  RECT field{0, 0, std::max<LONG>(rc.right - GetSystemMetrics(SM_CXVSCROLL), 0), rc.bottom};
  RECT button{field.right, 0, rc.right, rc.bottom};
  FillRect(hdc, &button, GetSysColorBrush(COLOR_BTNFACE));
  FrameRect(hdc, &button, GetSysColorBrush(COLOR_BTNSHADOW));
  if (k.owner) {
    UINT st = ODS_COMBOBOXEDIT | (s.focused ? ODS_SELECTED | ODS_FOCUS : 0) | (IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED);
    // With no selection the parent receives an item id of all ones and zero data, and has to
    // expect that.
    SendDrawItem(hwnd, ODT_COMBOBOX, (UINT)s.cur, ODA_DRAWENTIRE, st, hdc, field,
                 s.cur >= 0 ? s.items[(size_t)s.cur].data : 0);
    return;
  }
  std::u16string text = s.cur >= 0 && DropDownList(hwnd) ? s.items[(size_t)s.cur].text : s.edit;
  SetBkMode(hdc, TRANSPARENT);
  if (!IsWindowEnabled(hwnd)) SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
  field.left += 2;
  DrawTextW(hdc, text.c_str(), (int)text.size(), &field, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

LRESULT CALLBACK ComboProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto wptr = Get(hwnd);
  if (!wptr) return 0;
  Window& w = *wptr;
  if (msg == WM_NCCREATE) {
    auto st = std::make_unique<ListState>();
    auto cs = (const CREATESTRUCTW*)lp;
    // The creation height has to be saved now, because FitField overwrites the window's height
    // during WM_CREATE.
    if (cs) st->droppedHeight = cs->cy;
    w.ctl = std::move(st);
    return DefWindowProcW(hwnd, msg, wp, lp);
  }
  auto sp = dynamic_cast<ListState*>(w.ctl.get());
  if (!sp) return DefWindowProcW(hwnd, msg, wp, lp);
  ListState& s = *sp;
  Kind k = KindOf(w);
  bool list = (w.style & 3) == CBS_DROPDOWNLIST;
  switch (msg) {
    case WM_CREATE:
      Create(hwnd, w, s, k);
      FitField(hwnd, s);
      return 0;
    case WM_SETFONT:
      s.font = (HFONT)wp;
      ApplyFont(hwnd, s, k);
      FitField(hwnd, s);
      if (lp) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return (LRESULT)s.font;
    case WM_SETTEXT:
      if (list) {
        // A drop-down list can show just what is in its rows, so setting the text means selecting
        // the row that matches it, and fails if there is none. The start of -1 searches from row
        // 0.
        LRESULT i = Find(s, k, (WPARAM)-1, lp, true);
        if (i == LB_ERR) return CB_ERR;
        s.cur = (int)i;
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
      }
      s.edit = ToString((LPCWSTR)lp);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case WM_GETTEXT: {
      auto buf = (LPWSTR)lp;
      if (!buf || (int)wp <= 0) return 0;
      std::u16string t = list ? (s.cur >= 0 && k.strings ? s.items[(size_t)s.cur].text : u"") : s.edit;
      // Copies at most wp - 1 characters plus the terminator: with wp 5, "Hello" becomes "Hell"
      // and 4 is returned.
      lstrcpynW(buf, t.c_str(), (int)wp);
      return lstrlenW(buf);
    }
    case WM_GETTEXTLENGTH:
      return (LRESULT)(list ? (s.cur >= 0 && k.strings ? s.items[(size_t)s.cur].text.size() : 0) : s.edit.size());
    case CB_ADDSTRING: return Insert(hwnd, s, k, lp, -1, true);
    case CB_INSERTSTRING: return Insert(hwnd, s, k, lp, (int)(LONG)wp, false);
    case CB_DELETESTRING: return Delete(hwnd, s, k, wp);
    case CB_RESETCONTENT:
      Reset(hwnd, s, k);
      if (!list) s.edit.clear();
      return CB_OKAY;
    case CB_GETCOUNT: return (LRESULT)s.items.size();
    case CB_GETCURSEL: return s.cur >= 0 ? s.cur : CB_ERR;
    case CB_SETCURSEL:
      s.cur = Valid(s, wp) ? (int)wp : -1;
      if (s.cur >= 0 && k.strings) s.edit = s.items[(size_t)s.cur].text;
      InvalidateRect(hwnd, nullptr, TRUE);
      return s.cur >= 0 ? s.cur : CB_ERR;
    case CB_GETLBTEXT: return GetText(s, k, wp, lp);
    case CB_GETLBTEXTLEN:
      if (!Valid(s, wp)) return CB_ERR;
      return k.strings ? (LRESULT)s.items[wp].text.size() : (LRESULT)sizeof(ULONG_PTR);
    case CB_SETITEMDATA:
      if (!Valid(s, wp)) return CB_ERR;
      s.items[wp].data = (ULONG_PTR)lp;
      return TRUE;
    case CB_GETITEMDATA: return Valid(s, wp) ? (LRESULT)s.items[wp].data : CB_ERR;
    case CB_FINDSTRING: return Find(s, k, wp, lp, false);
    case CB_FINDSTRINGEXACT: return Find(s, k, wp, lp, true);
    case CB_SELECTSTRING: {
      LRESULT i = Find(s, k, wp, lp, false);
      if (i == CB_ERR) return CB_ERR;
      return SendMessageW(hwnd, CB_SETCURSEL, (WPARAM)i, 0);
    }
    case CB_SHOWDROPDOWN:
      // The parent is notified on a real change of state, so showing an open list again sends
      // nothing.
      if ((wp != 0) != s.dropped) {
        s.dropped = wp != 0;
        NotifyParent(hwnd, s.dropped ? CBN_DROPDOWN : CBN_CLOSEUP);
      }
      return TRUE;
    case CB_GETDROPPEDSTATE: return s.dropped;
    case CB_GETDROPPEDCONTROLRECT: {
      if (!lp) return CB_ERR;
      RECT r;
      GetWindowRect(hwnd, &r);
      // The rectangle starts at the top of the field, so the height given at creation covers field
      // and list together.
      r.bottom = r.top + s.droppedHeight;
      *(RECT*)lp = r;
      return TRUE;
    }
    case CB_SETITEMHEIGHT:
      if (!LOWORD(lp)) return CB_ERR;
      s.itemHeight = LOWORD(lp);
      FitField(hwnd, s);
      return 0;
    case CB_GETITEMHEIGHT: return (LRESULT)s.itemHeight;
    case CB_LIMITTEXT: s.editLimit = wp ? (size_t)wp : 0x7FFFFFFE; return TRUE;
    case kPickItem: Pick(hwnd, s, k, (int)wp); return 0;
    case WM_LBUTTONDOWN:
      SetFocus(hwnd);
      if (IsWindow(hwnd)) SendMessageW(hwnd, CB_SHOWDROPDOWN, !s.dropped, 0);
      return 0;
    case WM_KEYDOWN: {
      int n = (int)s.items.size();
      if (!n) return 0;
      int to = s.cur;
      // Also works with no selection: from -1, both Up and Down go to row 0. At either end Pick
      // gets the same row again and sends no CBN_SELCHANGE.
      if (wp == VK_UP) to = std::max(s.cur - 1, 0);
      else if (wp == VK_DOWN) to = std::min(s.cur + 1, n - 1);
      else if (wp == VK_HOME) to = 0;
      else if (wp == VK_END) to = n - 1;
      else return 0;
      Pick(hwnd, s, k, to);
      return 0;
    }
    case WM_SETFOCUS:
      s.focused = true;
      NotifyParent(hwnd, CBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      s.focused = false;
      // Closes the list first, so the parent sees CBN_CLOSEUP before CBN_KILLFOCUS.
      if (s.dropped) SendMessageW(hwnd, CB_SHOWDROPDOWN, FALSE, 0);
      if (IsWindow(hwnd)) NotifyParent(hwnd, CBN_KILLFOCUS);
      return 0;
    case WM_DESTROY: Reset(hwnd, s, k); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC hdc = BeginPaint(hwnd, &ps);
      PaintCombo(hwnd, s, k, hdc);
      EndPaint(hwnd, &ps);
      return 0;
    }
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace

namespace plat::internal::user {
// No class background is given, as both procedures fill their own. CS_DBLCLKS is what makes
// WM_LBUTTONDBLCLK, and with it LBN_DBLCLK, possible. KindOf recognises combo boxes by class name,
// so the name registered here must stay in step with it.
void RegisterListClasses() {
  RegisterSystemClass(WC_LISTBOXW, ListProc, CS_DBLCLKS, 0, 0);
  RegisterSystemClass(WC_COMBOBOXW, ComboProc, CS_DBLCLKS, 0, 0);
}
}  // namespace plat::internal::user
