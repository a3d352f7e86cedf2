// Test-driving input: each helper posts the messages that the user's keyboard or
// mouse would, so that subclass procedures, disabled windows and the dialog keys
// see them as they would see real input.
#include <plat/win32.h>

#include "user/user_internal.h"

using namespace plat::internal::user;

namespace {

void Post(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) { PostMessageW(hwnd, msg, wp, lp); }

LPARAM At(int x, int y) { return MAKELPARAM((WORD)(SHORT)x, (WORD)(SHORT)y); }

POINT Middle(HWND hwnd) {
  RECT rc{};
  GetClientRect(hwnd, &rc);
  return POINT{rc.right / 2, rc.bottom / 2};
}

// The row's middle after the scroll that brings it into view (the scroll is posted
// first, so the click lands where the row will be).
bool RowPoint(HWND list, int index, POINT* pt) {
  int count = (int)SendMessageW(list, LB_GETCOUNT, 0, 0);
  if (index < 0 || index >= count) return false;
  RECT rc;
  GetClientRect(list, &rc);
  int top = (int)SendMessageW(list, LB_GETTOPINDEX, 0, 0);
  RECT item;
  SendMessageW(list, LB_GETITEMRECT, (WPARAM)index, (LPARAM)&item);
  if (index < top || item.bottom > rc.bottom) {
    int newTop = index;
    // Rows from the end fill the box when the row is near the end.
    LONG h = 0;
    for (int i = count - 1; i >= 0; --i) {
      h += (LONG)SendMessageW(list, LB_GETITEMHEIGHT, (WPARAM)i, 0);
      if (h > rc.bottom) {
        newTop = std::min(index, i + 1);
        break;
      }
      if (i == 0) newTop = 0;
    }
    Post(list, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, newTop), 0);
    Post(list, WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
    LONG y = 0;
    for (int i = newTop; i < index; ++i) y += (LONG)SendMessageW(list, LB_GETITEMHEIGHT, (WPARAM)i, 0);
    LONG ih = (LONG)SendMessageW(list, LB_GETITEMHEIGHT, (WPARAM)index, 0);
    *pt = POINT{std::max<LONG>(rc.right / 2, 1), y + ih / 2};
    return true;
  }
  *pt = POINT{std::max<LONG>(rc.right / 2, 1), (item.top + item.bottom) / 2};
  return true;
}

}  // namespace

namespace plat::ui {

void TypeText(HWND hwnd, std::u16string_view text) {
  for (char16_t c : text) Post(hwnd, WM_CHAR, c, 1);
}

void PressKey(HWND hwnd, UINT vk) {
  Post(hwnd, WM_KEYDOWN, vk, 1);
  Post(hwnd, WM_KEYUP, vk, (LPARAM)0xC0000001u);
}

void ClickAt(HWND hwnd, int x, int y, UINT keys) {
  Post(hwnd, WM_LBUTTONDOWN, MK_LBUTTON | keys, At(x, y));
  Post(hwnd, WM_LBUTTONUP, keys, At(x, y));
}

void Click(HWND hwnd, UINT keys) {
  POINT p = Middle(hwnd);
  ClickAt(hwnd, p.x, p.y, keys);
}

void DoubleClickAt(HWND hwnd, int x, int y) {
  Post(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, At(x, y));
  Post(hwnd, WM_LBUTTONUP, 0, At(x, y));
  Post(hwnd, WM_LBUTTONDBLCLK, MK_LBUTTON, At(x, y));
  Post(hwnd, WM_LBUTTONUP, 0, At(x, y));
}

void RightClickAt(HWND hwnd, int x, int y) {
  Post(hwnd, WM_RBUTTONDOWN, MK_RBUTTON, At(x, y));
  Post(hwnd, WM_RBUTTONUP, 0, At(x, y));
}

void SelectItem(HWND list, int index, UINT keys) {
  if (ClassOf(list) == u"ComboBox") {
    Post(list, WM_LBUTTONDOWN, MK_LBUTTON, 0);  // drops the list down
    Post(list, kPickItem, (WPARAM)index, 0);
    return;
  }
  POINT p;
  if (RowPoint(list, index, &p)) ClickAt(list, p.x, p.y, keys);
}

void DoubleClickItem(HWND list, int index) {
  POINT p;
  if (RowPoint(list, index, &p)) DoubleClickAt(list, p.x, p.y);
}

void DragHeaderDivider(HWND header, int index, int width) {
  RECT r;
  if (!SendMessageW(header, HDM_GETITEMRECT, (WPARAM)index, (LPARAM)&r)) return;
  int y = (int)(r.top + r.bottom) / 2;
  int x = (int)r.right, to = (int)r.left + width;
  Post(header, WM_LBUTTONDOWN, MK_LBUTTON, At(x, y));
  Post(header, WM_MOUSEMOVE, MK_LBUTTON, At(to, y));
  Post(header, WM_LBUTTONUP, 0, At(to, y));
}

void Scroll(HWND hwnd, int request) {
  Post(hwnd, WM_VSCROLL, MAKEWPARAM(request, 0), 0);
  Post(hwnd, WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
}

void Close(HWND hwnd) { Post(hwnd, WM_CLOSE, 0, 0); }

}  // namespace plat::ui
