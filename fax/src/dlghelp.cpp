// Helpers shared by the fax dialogs.
#include "fax/dlghelp.h"

#include <plat/resource.h>
#include <plat/strings.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fax/jobtext.h"
#include "fax/module.h"
#include "fax/resources.h"

namespace fax {

namespace {

// Gives the fax dialogs their common parts: an icon window class, list headers with draggable
// columns, an owner-drawn arrow button, text moved in and out of controls, and the recipient limit
// message. A dialog builds a header with CreateListHeader, then passes its change notifications to
// TrackHeader2 or TrackHeader3, which clamp the columns and store accepted widths in the caller's
// array. Typed text runs from the control through GetDlgItemAnsi to TypedText, which cleans it and
// cuts it to size. The bold font is kept in a slot shared between calls, while an icon id lives in
// its window's extra bytes.
LONG HeaderItemWidth(HWND header, int index) {
  HDITEMW item{};
  item.mask = HDI_WIDTH;
  if (!SendMessageW(header, HDM_GETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item))) return 0;
  return item.cxy;
}

// Limits such as W - 4 turn negative when the header is very narrow (3 - 4 = -1), so a negative
// width is stored as 0.
void SetHeaderItemWidth(HWND header, int index, LONG width) {
  HDITEMW item{};
  item.mask = HDI_WIDTH;
  item.cxy = width < 0 ? 0 : width;
  SendMessageW(header, HDM_SETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
}

LONG HeaderWidth(HWND header) {
  RECT rc{};
  GetWindowRect(header, &rc);
  return rc.right - rc.left;
}

std::u16string Decimal(LONG v) {
  std::string s = std::to_string(v);
  return std::u16string(s.begin(), s.end());
}

// One line of the limit message: the first "%s" becomes the number.
std::u16string LimitLine(UINT id, const char* english, LONG value) {
  // A translated string without "%s" is kept as it is, so the line then appears without its
  // number.
  std::u16string text = FaxStringW(id, english);
  size_t at = text.find(u"%s");
  if (at != std::u16string::npos) text.replace(at, 2, Decimal(value));
  return text + u"\r\n";
}

// LineTo leaves out the end point, so callers pass a coordinate one pixel past the last one they
// want drawn.
void Line(HDC dc, int x0, int y0, int x1, int y1) {
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
}

}  // namespace

bool RegisterIconClass(HINSTANCE instance) {
  WNDCLASSW wc{};
  wc.style = 0;
  wc.lpfnWndProc = IconWndProc;
  // Reserves the per-window bytes in which SetIconOf stores the icon id and from which WM_PAINT
  // reads it.
  wc.cbWndExtra = kIconClassExtra;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(0, IDC_ARROW);
  wc.lpszClassName = kIconClassName;
  return RegisterClassW(&wc) != 0;
}

void UnregisterIconClass(HINSTANCE instance) { UnregisterClassW(kIconClassName, instance); }

LRESULT CALLBACK IconWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE:
      // Behind its siblings, so that the controls it decorates stay usable.
      SetWindowPos(hwnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      // The id is the low word of the stored value. Zero means no icon has been set, and nothing
      // is drawn, but BeginPaint and EndPaint still run so that the window is validated and
      // WM_PAINT does not keep coming.
      UINT id = LOWORD(GetWindowLongW(hwnd, kIconIdOffset));
      if (HICON icon = id ? LoadIconW(FaxInstance(), MAKEINTRESOURCEW(id)) : 0) DrawIcon(dc, 0, 0, icon);
      EndPaint(hwnd, &ps);
      return 0;
    }
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

void SetIconOf(HWND iconWindow, UINT iconId) {
  if (!iconWindow) return;
  LONG value = GetWindowLongW(iconWindow, kIconIdOffset);
  // Replaces the low word and keeps the high word: 0x00050065 with icon id 0x70 becomes
  // 0x00050070.
  SetWindowLongW(iconWindow, kIconIdOffset, static_cast<LONG>((static_cast<DWORD>(value) & 0xFFFF0000u) | (iconId & 0xFFFFu)));
  InvalidateRect(iconWindow, nullptr, TRUE);
}

void CreateBoldFont(HWND control) {
  // The slot is held by reference, so the font made for the first control is reused for later
  // ones, whatever font they had. If creation fails the slot stays empty, the control keeps its
  // font, and the next call tries again.
  HFONT& bold = BoldFontSlot();
  if (!bold) {
    HFONT current = static_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    if (!current) current = GetStockObject(DEFAULT_GUI_FONT);
    LOGFONTW lf{};
    if (GetObjectW(current, sizeof lf, &lf) == static_cast<int>(sizeof lf)) {
      lf.lfWeight = FW_BOLD;
      bold = CreateFontIndirectW(&lf);
    }
  }
  if (bold) SendMessageW(control, WM_SETFONT, static_cast<WPARAM>(bold), TRUE);
}

HWND CreateListHeader(HWND dialog, HWND list, int headerId, const UINT* stringIds, int count) {
  if (!dialog || !list || (!stringIds && count > 0) || count < 0) return 0;
  RECT rc{};
  GetWindowRect(list, &rc);
  // Converts both corners from screen to dialog coordinates, since the header is created as a
  // child of the dialog.
  MapWindowPoints(0, dialog, reinterpret_cast<POINT*>(&rc), 2);
  int width = rc.right - rc.left;
  // Starts 20 pixels above the list and is 22 high, so it overlaps the list's top edge by 2
  // pixels.
  HWND header = CreateWindowExW(WS_EX_STATICEDGE, WC_HEADERW, nullptr, WS_CHILD | WS_VISIBLE, rc.left, rc.top - 20,
                                width, 22, dialog, static_cast<HMENU>(headerId), FaxInstance(), nullptr);
  if (!header) return 0;
  SendMessageW(header, WM_SETFONT, static_cast<WPARAM>(SendMessageW(list, WM_GETFONT, 0, 0)), FALSE);
  for (int i = 0; i < count; ++i) {
    std::u16string text = FaxStringW(stringIds[i]);
    HDITEMW item{};
    item.mask = HDI_WIDTH | HDI_TEXT | HDI_FORMAT | HDI_LPARAM;
    item.cxy = count ? width / count : 0;
    item.pszText = text.data();
    item.cchTextMax = static_cast<int>(text.size());
    item.fmt = HDF_LEFT | HDF_STRING;
    // Each item is inserted at index 0 and pushes the earlier ones right, so stringIds runs from
    // the rightmost column to the leftmost. With count 3, the first id ends at index 2, which is
    // the value 3 - 1 - 0 stored here.
    item.lParam = count - 1 - i;  // its place once all are in
    SendMessageW(header, HDM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
  }
  return header;
}

// Handles one width change in a three-column header. Setting a width makes the header send a fresh
// notification, so after a correction this returns false and leaves the rest to that nested call.
// True means the widths are settled and the list has been told to repaint.
bool TrackHeader3(HWND, const NMHEADERW* notify, LONG widths[3], HWND list) {
  if (!notify || !widths) return false;
  HWND header = notify->hdr.hwndFrom;
  LONG W = HeaderWidth(header);
  if (notify->iItem == 0) {
    LONG c = HeaderItemWidth(header, 0);
    if (c > W - 4) {
      SetHeaderItemWidth(header, 0, W - 4);  // the header reports again
      return false;
    }
    widths[0] = c;
  } else if (notify->iItem == 1) {
    LONG c = HeaderItemWidth(header, 1);
    // Leaves at least 2 pixels for the third column. With W = 300 and widths[0] = 100, the second
    // column may be at most 198 wide.
    if (c > W - widths[0] - 2) {
      SetHeaderItemWidth(header, 1, W - widths[0] - 2);
      return false;
    }
    widths[1] = c;
  }
  LONG c3 = HeaderItemWidth(header, 2);
  // The last column is stretched to fill the header but is not shrunk. With W = 300 and widths 60,
  // 100, 100, it must grow to 300 - 60 - 100 = 140; with widths 150, 100, 100 it stays at 100 and
  // runs past the edge.
  if (c3 < W - widths[0] - widths[1]) {
    SetHeaderItemWidth(header, 2, W - widths[0] - widths[1]);
    return false;
  }
  widths[2] = c3;
  if (list) InvalidateRect(list, nullptr, TRUE);
  return true;
}

// Two-column form of TrackHeader3. It reads both widths from the header on every call, so it does
// not matter which column was dragged.
bool TrackHeader2(HWND, const NMHEADERW* notify, LONG widths[2], HWND list) {
  if (!notify || !widths) return false;
  HWND header = notify->hdr.hwndFrom;
  LONG W = HeaderWidth(header);
  LONG c1 = HeaderItemWidth(header, 0);
  if (c1 > W - 4) {
    SetHeaderItemWidth(header, 0, W - 4);
    return false;
  }
  LONG c2 = HeaderItemWidth(header, 1);
  if (c2 < W - c1) {
    // Unlike the three-column form, this carries on after widening the last column, because c2
    // already holds the final width. The nested notification stores the same pair.
    c2 = W - c1;
    SetHeaderItemWidth(header, 1, c2);
  }
  widths[0] = c1;
  widths[1] = c2;
  if (list) InvalidateRect(list, nullptr, TRUE);
  return true;
}

bool HasNonSpace(const char* text) {
  if (!text) return false;
  for (; *text; ++text)
    if (*text != ' ') return true;
  return false;
}

bool HasNonSpace(const WCHAR* text) {
  if (!text) return false;
  for (; *text; ++text)
    if (*text != u' ') return true;
  return false;
}

bool OxxIsValidAddress(const void* pointer, size_t size, bool write) {
  if (!pointer) return false;
  if (size == 0) return true;
  uintptr_t start = reinterpret_cast<uintptr_t>(pointer);
  // Rejects a range whose end would wrap past the top of the address space, which would make the
  // comparisons below meaningless.
  if (size > UINTPTR_MAX - start) return false;
  uintptr_t end = start + size;
  // The process's own mappings tell, without touching the memory, whether every byte
  // of the range is mapped with the wanted access.
  FILE* maps = std::fopen("/proc/self/maps", "r");
  if (!maps) return false;
  // Everything from start up to covered has been found mapped with the wanted access. For the
  // range 0x1800 to 0x3000, a mapping 0x1000-0x2000 moves covered to 0x2000, and a following
  // 0x2000-0x4000 moves it past the end.
  uintptr_t covered = start;
  char line[512];
  while (covered < end && std::fgets(line, sizeof line, maps)) {
    unsigned long lo = 0, hi = 0;
    char perms[8] = {};
    if (std::sscanf(line, "%lx-%lx %7s", &lo, &hi, perms) != 3) continue;
    if (hi <= covered) continue;
    // Mappings are listed by rising address, so once one begins beyond covered, no later line can
    // fill the hole.
    if (lo > covered) break;  // a gap
    if (perms[0] != 'r' || (write && perms[1] != 'w')) break;
    covered = hi;
  }
  std::fclose(maps);
  return covered >= end;
}

void DrawArrowButton(const DRAWITEMSTRUCT* item) {
  if (!item || !item->hDC) return;
  HDC dc = item->hDC;
  RECT rc = item->rcItem;
  const bool focus = (item->itemState & ODS_FOCUS) != 0;
  const bool pressed = (item->itemState & ODS_SELECTED) != 0;
  const bool disabled = (item->itemState & (ODS_DISABLED | ODS_GRAYED)) != 0;
  HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));

  FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
  if (focus) {
    FrameRect(dc, &rc, black);
    // The black focus frame takes one pixel on each side, so the edge and caption are laid out
    // inside it.
    InflateRect(&rc, -1, -1);
  }
  HPEN shadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
  HGDIOBJ oldPen = SelectObject(dc, shadow);
  if (pressed) {
    FrameRect(dc, &rc, black);
    Line(dc, rc.left + 1, rc.bottom - 2, rc.left + 1, rc.top + 1);
    Line(dc, rc.left + 1, rc.top + 1, rc.right - 1, rc.top + 1);
  } else {
    HPEN light = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    SelectObject(dc, light);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, rc.left + 1, rc.top + 1, rc.right - 1, rc.bottom - 1);
    SelectObject(dc, oldBrush);
    // The light pen has to be out of the device context before it is deleted. The shadow lines
    // then overwrite the right and bottom of the light rectangle, leaving light on the left and
    // top.
    SelectObject(dc, shadow);
    DeleteObject(light);
    Line(dc, rc.left, rc.bottom - 1, rc.right, rc.bottom - 1);
    Line(dc, rc.right - 1, rc.top, rc.right - 1, rc.bottom);
    Line(dc, rc.left + 1, rc.bottom - 2, rc.right - 1, rc.bottom - 2);
    Line(dc, rc.right - 2, rc.top + 1, rc.right - 2, rc.bottom - 1);
  }

  WCHAR caption[128] = {};
  int len = item->hwndItem ? GetWindowTextW(item->hwndItem, caption, 128) : 0;
  if (len < 0) len = 0;
  SIZE text{}, em{};
  GetTextExtentPoint32W(dc, caption, len, &text);
  GetTextExtentPoint32W(dc, u"M", 1, &em);
  // Centres the caption together with one "M" of room for the arrow. A button 80 wide with text 40
  // and M 10 starts its text at 15 from the left.
  int x = rc.left + ((rc.right - rc.left) - (text.cx + em.cx)) / 2;
  int y = rc.top + ((rc.bottom - rc.top) - text.cy) / 2;
  // The arrow is placed from x and y too, so this shift moves caption and arrow together when the
  // button is down.
  if (pressed) {
    ++x;
    ++y;
  }
  COLORREF color = GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
  SetTextColor(dc, color);
  SetBkMode(dc, TRANSPARENT);
  TextOutW(dc, x, y, caption, len);

  const bool kanji = IsKanjiMode();
  const int up = kanji ? 3 : 0;       // the arrow sits higher in Kanji mode
  const int shrink = kanji ? 2 : 0;   // and is smaller
  POINT arrow[3];
  // This button's arrow stands left of the caption and points left: the tip is at tx and the base
  // 6 pixels to its right, or 4 in Kanji mode. For other buttons it follows the caption and points
  // down, 10 wide and 5 deep, or 8 by 4.
  if (item->CtlID == kTypedAddButton) {
    int tx = x - 15, ty = y + 7 - up;
    int base = 6 - shrink, half = 4 - shrink / 2;
    arrow[0] = POINT{tx, ty};
    arrow[1] = POINT{tx + base, ty - half};
    arrow[2] = POINT{tx + base, ty + half};
  } else {
    int ax = x + text.cx + 10, ay = y + 6 - up;
    int side = 10 - shrink;
    arrow[0] = POINT{ax, ay};
    arrow[1] = POINT{ax + side, ay};
    arrow[2] = POINT{ax + side / 2, ay + side / 2};
  }
  HPEN arrowPen = CreatePen(PS_SOLID, 1, color);
  HBRUSH arrowBrush = CreateSolidBrush(color);
  SelectObject(dc, arrowPen);
  HGDIOBJ oldBrush = SelectObject(dc, arrowBrush);
  Polygon(dc, arrow, 3);
  SelectObject(dc, oldBrush);
  // Puts back the pen that was selected before drawing began, which frees both arrowPen and shadow
  // for deletion.
  SelectObject(dc, oldPen);
  DeleteObject(arrowBrush);
  DeleteObject(arrowPen);
  DeleteObject(shadow);

  if (focus) {
    RECT fr = item->rcItem;
    InflateRect(&fr, -4, -4);
    DrawFocusRect(dc, &fr);
  }
}

// Here c is the current count, n the number being added and m the maximum. With c = 8, n = 5, m =
// 10 the message ends with 10 - 8 = 2 that can still be added; once c reaches m, one closing line
// replaces the last two.
std::u16string LimitErrorText(LONG c, LONG n, LONG m) {
  std::u16string text = LimitLine(IDS_LIMITMAX, "Maximum number of recipients that can be selected is %s.", m);
  text += LimitLine(IDS_LIMITCURRENT, "Current number of recipients is %s.", c);
  if (c < m) {
    text += LimitLine(IDS_LIMITNEW, "Number of new recipients selected is %s.", n);
    text += LimitLine(IDS_LIMITCANADD, "Number of new recipients that can be added is %s.", m - c);
  } else {
    text += FaxStringW(IDS_LIMITNOMORE, "Cannot add any more.") + u"\r\n";
  }
  return text;
}

int ShowLimitError(HWND dialog, LONG c, LONG n, LONG m) {
  std::u16string text = LimitErrorText(c, n, m);
  std::u16string caption = FaxStringW(IDS_ERROR, "Error");
  return MessageBoxW(dialog, text.c_str(), caption.c_str(), MB_OK);
}

// Cleans typed text and cuts it to fit a field of cap bytes, terminator included, so at most cap -
// 1 bytes come back.
std::string TypedText(std::string_view ansi, size_t cap, bool multiLine, UINT codePage) {
  std::string clean;
  if (multiLine) {
    // Every kind of line break becomes CR LF; other control characters go as in any
    // single line.
    std::string line;
    for (size_t i = 0; i < ansi.size(); ++i) {
      char c = ansi[i];
      if (c == '\r' || c == '\n') {
        clean += LineSafe(line.c_str()) + "\r\n";
        line.clear();
        // CR LF counts as one break. A lone CR or a lone LF is a break as well.
        if (c == '\r' && i + 1 < ansi.size() && ansi[i + 1] == '\n') ++i;
      } else if (c) {
        // NUL bytes are dropped, because line.c_str() would otherwise end the line at the first
        // one.
        line += c;
      }
    }
    clean += LineSafe(line.c_str());
  } else {
    clean = LineSafe(std::string(ansi).c_str());
  }
  if (cap == 0) return std::string();
  // The cut falls on a character boundary and never between CR and LF.
  size_t end = 0;
  for (size_t i = 0; i < clean.size();) {
    // Steps over a double-byte character or a CR LF pair as one unit. For "ab", CR LF, "cd" and
    // cap 4, the pair would need 4 bytes where 3 are allowed, so the result is "ab".
    size_t n = IsLeadByteOf(codePage, static_cast<BYTE>(clean[i])) && i + 1 < clean.size() ? 2 : 1;
    if (clean[i] == '\r' && i + 1 < clean.size() && clean[i + 1] == '\n') n = 2;
    if (i + n > cap - 1) break;
    i += n;
    end = i;
  }
  clean.resize(end);
  return clean;
}

std::string GetDlgItemAnsi(HWND dialog, int id, size_t cap, bool multiLine) {
  HWND control = GetDlgItem(dialog, id);
  int n = control ? GetWindowTextLengthW(control) : 0;
  // One more than the reported length, because GetWindowTextW writes a terminator. The string is
  // then cut to the count really copied, which can be smaller than the reported length.
  std::u16string wide(static_cast<size_t>(n > 0 ? n : 0) + 1, u'\0');
  int got = control ? GetWindowTextW(control, wide.data(), n + 1) : 0;
  wide.resize(static_cast<size_t>(got > 0 ? got : 0));
  return TypedText(plat::WideToAnsi(wide), cap, multiLine, GetACP());
}

void GetDlgItemAnsi(HWND dialog, int id, char* field, size_t cap, bool multiLine) {
  if (!field || cap == 0) return;
  CopyField(field, cap, GetDlgItemAnsi(dialog, id, cap, multiLine).c_str());
}

BOOL SetDlgItemAnsi(HWND dialog, int id, const char* text) {
  return SetDlgItemTextW(dialog, id, plat::AnsiToWide(text ? text : "").c_str());
}

void EnableDlgItem(HWND dialog, int id, bool enable) {
  if (HWND control = GetDlgItem(dialog, id)) EnableWindow(control, enable ? TRUE : FALSE);
}

// Collects the entries behind the selected rows and hands them to ExpandEntries. With nothing
// selected, or on a list box error, result is left as it was.
void ExpandSelection(HWND listBox, const OXObList& book, OXObList& result, bool keepGroups) {
  if (!listBox) return;
  LRESULT count = SendMessageW(listBox, LB_GETSELCOUNT, 0, 0);
  if (count <= 0) return;
  std::vector<int> rows(static_cast<size_t>(count));
  LRESULT got = SendMessageW(listBox, LB_GETSELITEMS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(rows.data()));
  if (got <= 0) return;
  if (got < count) rows.resize(static_cast<size_t>(got));
  OXObList selected(10);
  for (int row : rows) {
    LRESULT data = SendMessageW(listBox, LB_GETITEMDATA, static_cast<WPARAM>(row), 0);
    // Row data is used as an entry pointer, so the error value and an empty slot must be dropped
    // before the cast.
    if (data == LB_ERR || data == 0) continue;
    selected.AppendItem(reinterpret_cast<PGEntry*>(data));
  }
  ExpandEntries(selected, book, result, keepGroups);
}

}  // namespace fax
