// The owner-drawn lists of the fax dialogs: rows, painting, order, the address-book
// list's subclass, its drop-down lists, group toggling and context menu.
#include "fax/booklist.h"

#include <plat/strings.h>

#include <algorithm>

#include "fax/ids.h"
#include "fax/module.h"
#include "fax/resources.h"

namespace fax {

namespace {

// Runs list boxes whose item data are pointers to list objects: it adds, finds and removes rows,
// paints them and decides their order. Each draw function takes the object from the draw request,
// asks the list's parent for the column widths by message and paints through an off-screen bitmap.
// The subclass procedure turns clicks, paging keys and scrolling into messages to that parent,
// with a click record whose passOn flag carries the answer back. Collapsing a group takes its
// members' rows out of the list while the book keeps the entries. Combo boxes are children of the
// list, with their handles kept in the entries.
WNDPROC g_listProc = nullptr;  // the standard list-box procedure, kept by the subclass
LONG g_rowHeight = 0;          // measured at the first address-book row

// Offsets of column 1's text in an address-book row.
constexpr LONG kPersonX = 2, kGroupX = 24, kMemberX = 40;
// The group box: left 2, top 6; its side follows from the row height.
constexpr LONG kBoxLeft = 2, kBoxTop = 6;
// For a drop-down combo box the creation height includes the opened list, so this bounds the list
// part and not the closed field.
constexpr LONG kComboDropHeight = 100;

// Draws a row off screen and copies it onto the list when it goes out of scope.
class OffscreenRow {
 public:
  // Keeps the pointer to the draw request, which the destructor reads again, so the request must
  // outlive this object.
  explicit OffscreenRow(const DRAWITEMSTRUCT* item)
      : item_(item),
        width_(item->rcItem.right - item->rcItem.left),
        height_(item->rcItem.bottom - item->rcItem.top),
        selected_((item->itemState & ODS_SELECTED) != 0) {
    dc_ = CreateCompatibleDC(item->hDC);
    // The bitmap is made from the list's context because a new memory context holds a monochrome
    // one and would pass that format on. The minimum of 1 covers an empty row rectangle, as a zero
    // size does not yield a bitmap in the list's format.
    bitmap_ = CreateCompatibleBitmap(item->hDC, std::max<LONG>(width_, 1), std::max<LONG>(height_, 1));
    oldBitmap_ = SelectObject(dc_, bitmap_);
    // A new memory context starts with the system font, so the list's current font is borrowed for
    // the text. It still belongs to the list and is not deleted here.
    oldFont_ = SelectObject(dc_, GetCurrentObject(item->hDC, OBJ_FONT));
    RECT rc{0, 0, width_, height_};
    FillRect(dc_, &rc, GetSysColorBrush(selected_ ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    SetTextColor(dc_, GetSysColor(selected_ ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    SetBkMode(dc_, TRANSPARENT);
  }
  // The copy has to come first, while the bitmap is still selected. The old objects then go back
  // in, because a bitmap can't be deleted while a context holds it.
  ~OffscreenRow() {
    BitBlt(item_->hDC, item_->rcItem.left, item_->rcItem.top, width_, height_, dc_, 0, 0, SRCCOPY);
    if (oldFont_) SelectObject(dc_, oldFont_);
    SelectObject(dc_, oldBitmap_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  OffscreenRow(const OffscreenRow&) = delete;
  OffscreenRow& operator=(const OffscreenRow&) = delete;

  HDC Dc() const { return dc_; }
  LONG Width() const { return width_; }
  LONG Height() const { return height_; }
  bool Selected() const { return selected_; }

  // Single-line text from x, vertically centred, cut at the span [left, right).
  void Column(LONG left, LONG right, LONG x, const std::u16string& text) {
    // A column of no width draws nothing, which is also the result when the parent left the
    // requested widths at 0. The text start x may lie right of left, which is how indented names
    // are drawn.
    if (right <= left) return;
    // Clip regions can only shrink by intersection, so the saved state is restored after the text.
    // Without that, the next column would be clipped to its overlap with this one and vanish.
    SaveDC(dc_);
    IntersectClipRect(dc_, left, 0, right, height_);
    RECT rc{x, 0, right, height_};
    DrawTextW(dc_, text.c_str(), static_cast<int>(text.size()), &rc, DT_LEFT | DT_SINGLELINE | DT_VCENTER);
    RestoreDC(dc_, -1);
  }
  // Draws up to but not including the end point, as LineTo does, so a line from 4 to 7 covers
  // pixels 4, 5 and 6. A null pen falls back to the stock black one.
  void Line(HPEN pen, LONG x0, LONG y0, LONG x1, LONG y1) {
    HGDIOBJ old = SelectObject(dc_, pen ? pen : GetStockObject(BLACK_PEN));
    MoveToEx(dc_, x0, y0, nullptr);
    LineTo(dc_, x1, y1);
    SelectObject(dc_, old);
  }

 private:
  const DRAWITEMSTRUCT* item_;
  LONG width_, height_;
  bool selected_;
  HDC dc_ = 0;
  HBITMAP bitmap_ = 0;
  HGDIOBJ oldBitmap_ = 0, oldFont_ = 0;
};

// The row's object when the row is to be painted: drawn whole or its selection changed.
template <class T>
T* RowToPaint(const DRAWITEMSTRUCT* item) {
  // A request that reports just a focus change is skipped, so no focus rectangle is drawn. An item
  // number of -1 is what Windows sends for an empty list, where there is no object to read.
  if (!item || !item->hDC || !(item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) return nullptr;
  if (item->itemID == static_cast<UINT>(-1)) return nullptr;
  return reinterpret_cast<T*>(item->itemData);
}

// Each "&" doubled, so that DrawText does not take it for an underline mark.
std::u16string Shown(const char* text) {
  std::u16string w = plat::AnsiToWide(text ? text : "");
  std::u16string out;
  for (char16_t c : w) {
    out += c;
    if (c == u'&') out += u'&';
  }
  return out;
}

std::u16string ShownName(const char* first, const char* last) { return Shown(FormatPersonName(first, last).c_str()); }

// SendMessageW returns after the parent has handled the message, so the request can live on this
// stack frame. If there is no parent, or it does not answer, the width stays 0.
LONG Ask(HWND list, UINT msg) {
  ColWidthRequest request{list, 0};
  if (HWND dialog = GetParent(list)) SendMessageW(dialog, msg, 0, reinterpret_cast<LPARAM>(&request));
  return request.width;
}

void AskThree(HWND list, LONG w[3]) {
  w[0] = Ask(list, UM_GETCOLWIDTH1);
  w[1] = Ask(list, UM_GETCOLWIDTH2);
  w[2] = Ask(list, UM_GETCOLWIDTH3);
}

bool IsMemberOf(const PGEntry* e, DWORD groupId) { return e && e->IsGroupedPerson() && e->info.GroupId == groupId; }

std::string NameOf(const PGEntry& e) { return FormatPersonName(e.info.FirstName, e.info.LastName); }

}  // namespace

// ---- rows ----

int RowCount(HWND list) {
  LRESULT n = list ? SendMessageW(list, LB_GETCOUNT, 0, 0) : 0;
  return n > 0 ? static_cast<int>(n) : 0;
}

// The error value is -1 and must not be taken for a pointer, so a bad row number gives null.
// Callers therefore have to expect null.
ListObject* RowObject(HWND list, int row) {
  LRESULT data = SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(row), 0);
  return data == LB_ERR ? nullptr : reinterpret_cast<ListObject*>(data);
}

int FindRow(HWND list, const ListObject* object) {
  for (int row = 0, n = RowCount(list); row < n; ++row)
    if (RowObject(list, row) == object) return row;
  return -1;
}

// The list stores the bare pointer. Both of its error results are negative and become -1, and the
// object is not freed then, so it stays with the caller.
int AddRow(HWND list, ListObject* object) {
  LRESULT row = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(object));
  return row < 0 ? -1 : static_cast<int>(row);
}

void RemoveRow(HWND list, const ListObject* object) {
  int row = FindRow(list, object);
  if (row >= 0) SendMessageW(list, LB_DELETESTRING, static_cast<WPARAM>(row), 0);
}

// A single-selection list answers the count request with an error, which gives an empty result
// here. The vector is cut to the number of rows really delivered.
std::vector<int> SelectedRows(HWND list) {
  std::vector<int> rows;
  LRESULT n = list ? SendMessageW(list, LB_GETSELCOUNT, 0, 0) : 0;
  if (n <= 0) return rows;
  rows.resize(static_cast<size_t>(n));
  LRESULT got = SendMessageW(list, LB_GETSELITEMS, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(rows.data()));
  rows.resize(static_cast<size_t>(std::max<LRESULT>(got, 0)));
  return rows;
}

// Goes from the last row up so that a deletion does not shift the rows still to come. The pointer
// is read before its row goes, and the object is freed after it, so the list does not hold a freed
// pointer while it handles the deletion.
void DeleteOwnedRows(HWND list) {
  for (int row = RowCount(list) - 1; row >= 0; --row) {
    ListObject* object = RowObject(list, row);
    SendMessageW(list, LB_DELETESTRING, static_cast<WPARAM>(row), 0);
    delete object;
  }
}

void RemoveSelectedRows(HWND list, bool (*owned)(const ListObject*, const void*), const void* context) {
  std::vector<int> rows = SelectedRows(list);
  // Works from the back of the selection: with rows 1 and 4 selected, 4 goes first and 1 still
  // names the same row. A null owned callback means that every removed object is deleted;
  // otherwise an object it rejects stays alive for its other holder.
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    ListObject* object = RowObject(list, *it);
    SendMessageW(list, LB_DELETESTRING, static_cast<WPARAM>(*it), 0);
    if (!owned || owned(object, context)) delete object;
  }
}

// Treats whatever is not WM_MEASUREITEM as a draw request, so callers may pass just those two
// messages. An otherList of 0 means that the dialog has no second list.
INT_PTR OwnerDrawMessage(UINT msg, LPARAM lParam, int otherList, void (*drawOther)(const DRAWITEMSTRUCT*)) {
  if (msg == WM_MEASUREITEM) {
    auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    if (item && item->CtlID == static_cast<UINT>(IDC_BOOKLIST)) MeasureBookRow(item);
    return TRUE;
  }
  auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
  if (!item) return FALSE;
  if (item->CtlID == static_cast<UINT>(IDC_BOOKLIST)) DrawBookRow(item);
  else if (otherList && item->CtlID == static_cast<UINT>(otherList) && drawOther) drawOther(item);
  else if (item->CtlType == ODT_BUTTON) DrawArrowButton(item);
  return TRUE;
}

// ---- fax numbers of an entry ----

int ClampedFaxIndex(const PGEntry& entry, int index) {
  // Keeps the index inside both the entry's count and the array. With two numbers and index 5 the
  // result is min(5, 2 - 1) = 1, given room for two; an entry without numbers gives slot 0.
  if (entry.m_iNumFax <= 0 || index < 0) return 0;
  return std::min(index, std::min(entry.m_iNumFax, kMaxFaxNumbers) - 1);
}

const char* CurrentFaxNumber(PGEntry& entry) { return entry.info.FaxNumber[ClampedFaxIndex(entry, entry.GetCurFax())]; }

const char* CurrentFaxNote(PGEntry& entry) { return entry.info.Notes[ClampedFaxIndex(entry, entry.GetCurFax())]; }

// ---- address-book rows ----

LONG BookRowHeight() {
  // Zero marks the height as not measured yet. It is taken from the system font and kept, so
  // painting and the click test work with the same value. A font 16 high without external leading
  // gives 16 + 0 + 4 = 20.
  if (g_rowHeight == 0) {
    HDC dc = GetDC(0);
    HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(0, dc);
    g_rowHeight = tm.tmHeight + tm.tmExternalLeading + 4;
  }
  return g_rowHeight;
}

void MeasureBookRow(MEASUREITEMSTRUCT* item) {
  if (item) item->itemHeight = static_cast<UINT>(BookRowHeight());
}

// Picks the text start and the tree lines by the kind of entry, then fills the columns. A group
// shows a box and its FirstName alone, a grouped person is indented behind a connecting line, and
// other persons start at the left edge.
void DrawBookRow(const DRAWITEMSTRUCT* item) {
  auto* entry = RowToPaint<PGEntry>(item);
  if (!entry) return;
  LONG w[3];
  AskThree(item->hwndItem, w);
  OffscreenRow row(item);
  HDC dc = row.Dc();
  const LONG h = row.Height(), mid = h / 2;
  HPEN gray = FaxPen(FaxPenKind::GrayText);
  LONG textX = kPersonX;
  std::u16string name;
  if (entry->IsGroup()) {
    // The side is made even so that the bar and the box share a middle. A row height of 20 gives
    // 7, lowered to 6: the box starts at 2 and 6, its centre is x 5 and its middle y 9.
    LONG side = BookRowHeight() - 13;
    if (side % 2) --side;
    side = std::max<LONG>(side, 2);
    HGDIOBJ oldPen = SelectObject(dc, gray ? gray : GetStockObject(BLACK_PEN));
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, kBoxLeft, kBoxTop, kBoxLeft + side, kBoxTop + side);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    HPEN bar = FaxPen(row.Selected() ? FaxPenKind::HighlightText : FaxPenKind::WindowText);
    LONG boxMid = kBoxTop + side / 2, boxCentre = kBoxLeft + side / 2;
    row.Line(bar, kBoxLeft + 2, boxMid, kBoxLeft + side - 1, boxMid);
    // The horizontal bar is drawn in both states; adding the vertical one turns the minus into a
    // plus for a collapsed group.
    if (entry->m_bCollapsed) row.Line(bar, boxCentre, kBoxTop + 2, boxCentre, kBoxTop + side - 1);
    row.Line(gray, kBoxLeft + side, boxMid, kBoxLeft + side + 10, boxMid);
    // An expanded group starts the connecting line at its lower edge. The member below draws from
    // its middle up to its top edge at the same x, so the two pieces meet.
    if (!entry->m_bCollapsed) row.Line(gray, kGroupX, h, kGroupX, h - 6);
    textX = kGroupX;
    name = Shown(entry->info.FirstName);
  } else {
    if (entry->IsGroupedPerson()) {
      row.Line(gray, kGroupX, mid, kMemberX - 1, mid);
      row.Line(gray, kGroupX, mid, kGroupX, 0);
      // Looks at the following row to see whether the group goes on. If it does, the line runs to
      // the bottom edge and joins the next member; if not, it ends at this row's middle.
      int next = static_cast<int>(item->itemID) + 1;
      if (next < RowCount(item->hwndItem) && IsMemberOf(RowAs<PGEntry>(item->hwndItem, next), entry->info.GroupId))
        row.Line(gray, kGroupX, mid, kGroupX, h);
      textX = kMemberX;
    }
    name = ShownName(entry->info.FirstName, entry->info.LastName);
  }
  // With widths 100, 80 and 60 the name is cut to 2 to 98, the company to 100 to 180 and the
  // number to 182 to 242. Groups leave the last column empty.
  row.Column(2, w[0] - 2, textX, name);
  row.Column(w[0], w[0] + w[1], w[0], Shown(entry->info.Company));
  if (!entry->IsGroup())
    row.Column(w[0] + w[1] + 2, w[0] + w[1] + 2 + w[2], w[0] + w[1] + 2, Shown(CurrentFaxNumber(*entry)));
}

// The group's own record is the one with the same GroupId and a PersonId of 0. Null means that the
// book has no such record, so callers need a fallback.
PGEntry* GroupOf(const OXObList& book, const PGEntry& member) {
  for (POSITION pos = book.FirstPosition(); pos;) {
    PGEntry* e = book.Next<PGEntry>(pos);
    if (e && e->info.GroupId == member.info.GroupId && e->info.PersonId == 0) return e;
  }
  return nullptr;
}

// Gives the sort order as -1, 0 or 1, ignoring case, with a null entry before a real one.
int CompareBookEntries(const COMPAREITEMSTRUCT* item, const OXObList& book) {
  if (!item) return 0;
  auto* a = reinterpret_cast<PGEntry*>(item->itemData1);
  auto* b = reinterpret_cast<PGEntry*>(item->itemData2);
  if (a == b) return 0;
  if (!a || !b) return a ? 1 : -1;
  const PGEntry* ca = a;
  const PGEntry* cb = b;
  bool sameGroup = a->IsGroupedPerson() && b->IsGroupedPerson() && a->info.GroupId == b->info.GroupId;
  // A member is compared under its group's name against rows from elsewhere, which keeps the group
  // together: a member of "Club" sorts before "Dana" whatever its own name is. Two members of one
  // group use their own names. If the group record is missing, the member's own name stands in.
  if (!sameGroup) {
    if (a->IsGroupedPerson())
      if (PGEntry* g = GroupOf(book, *a)) ca = g;
    if (b->IsGroupedPerson())
      if (PGEntry* g = GroupOf(book, *b)) cb = g;
  }
  int c = lstrcmpiA(NameOf(*ca).c_str(), NameOf(*cb).c_str());
  if (c != 0) return c < 0 ? -1 : 1;
  // Equal names (also a member meeting its own group): the row already in the list
  // with the higher index is greater; a row not yet in the list counts as the highest.
  return item->itemID1 > item->itemID2 ? 1 : -1;
}

// ---- the other lists ----

void DrawRecipientRow(const DRAWITEMSTRUCT* item) {
  const auto* r = RowToPaint<const Recipient>(item);
  if (!r) return;
  LONG w[3];
  AskThree(item->hwndItem, w);
  OffscreenRow row(item);
  // The columns keep their full widths and move right by the gaps. Widths of 100 and 80 put the
  // name at 2 to 102 and the company at 104 to 184.
  row.Column(2, w[0] + 2, 2, ShownName(r->FirstName, r->LastName));
  row.Column(w[0] + 4, w[0] + w[1] + 4, w[0] + 4, Shown(r->CompanyName));
  row.Column(w[0] + w[1] + 6, w[0] + w[1] + w[2] + 6, w[0] + w[1] + 6, Shown(r->FaxNumber));
}

void DrawMemberRow(const DRAWITEMSTRUCT* item) {
  auto* e = RowToPaint<PGEntry>(item);
  if (!e) return;
  LONG w[3];
  AskThree(item->hwndItem, w);
  OffscreenRow row(item);
  // Here the gaps come out of the columns, unlike in the recipient rows: widths of 100 and 80 give
  // 2 to 100 and 102 to 180.
  row.Column(2, w[0], 2, ShownName(e->info.FirstName, e->info.LastName));
  row.Column(w[0] + 2, w[0] + w[1], w[0] + 2, Shown(e->info.Company));
  row.Column(w[0] + w[1] + 2, w[0] + w[1] + w[2], w[0] + w[1] + 2, Shown(CurrentFaxNumber(*e)));
}

void DrawNumberRow(const DRAWITEMSTRUCT* item) {
  const auto* n = RowToPaint<const FaxNumberItem>(item);
  if (!n) return;
  LONG w1 = Ask(item->hwndItem, UM_GETNUMCOLWIDTH1), w2 = Ask(item->hwndItem, UM_GETNUMCOLWIDTH2);
  OffscreenRow row(item);
  row.Column(2, w1, 2, Shown(n->number));
  row.Column(w1 + 2, w1 + w2, w1 + 2, Shown(n->note));
}

int CompareRecipients(const COMPAREITEMSTRUCT* item) {
  if (!item) return 0;
  auto* a = reinterpret_cast<const Recipient*>(item->itemData1);
  auto* b = reinterpret_cast<const Recipient*>(item->itemData2);
  if (!a || !b) return a ? 1 : -1;
  int c = lstrcmpiA(FormatPersonName(a->FirstName, a->LastName).c_str(),
                    FormatPersonName(b->FirstName, b->LastName).c_str());
  return c > 0 ? 1 : -1;  // equal names: A is less, so insertion order stays
}

// ---- the address-book list's subclass ----

void InstallBookListSubclass(HWND list) {
  if (!list) return;
  // If the subclass is already in place, the returned procedure is the subclass itself. Storing
  // that would make it call itself without end, so the saved value is kept.
  auto old = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&BookListSubclassProc)));
  if (old && old != &BookListSubclassProc) g_listProc = old;
}

// Messages to the parent are sent, not posted, so their handlers finish before the code goes on. A
// handler may destroy the list, which is why the window is tested again before the standard
// procedure gets the message.
LRESULT CALLBACK BookListSubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  WNDPROC base = g_listProc ? g_listProc : DefWindowProcW;
  HWND parent = GetParent(hwnd);
  switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      ListClick click{hwnd, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), TRUE};
      SendMessageW(parent, UM_LISTCLICK, 0, reinterpret_cast<LPARAM>(&click));
      // passOn starts as TRUE and the parent's handler may clear it. A click on a group box is
      // swallowed that way and does not change the selection.
      if (!click.passOn || !IsWindow(hwnd)) return 0;
      return CallWindowProcW(base, hwnd, msg, wParam, lParam);
    }
    case WM_RBUTTONDOWN: {
      ListClick click{hwnd, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), TRUE};
      SendMessageW(parent, UM_LISTCONTEXTMENU, 0, reinterpret_cast<LPARAM>(&click));
      if (!IsWindow(hwnd)) return 0;
      return CallWindowProcW(base, hwnd, msg, wParam, lParam);
    }
    case WM_KEYUP:
      if (wParam == VK_PRIOR || wParam == VK_NEXT || wParam == VK_UP || wParam == VK_DOWN) {
        LRESULT r = CallWindowProcW(base, hwnd, msg, wParam, lParam);
        SendMessageW(parent, UM_UPDATELIST, 0, 0);
        return r;
      }
      break;
    case WM_VSCROLL: {
      if (LOWORD(wParam) == SB_ENDSCROLL) return 0;
      // The parent is told to update when the first visible row has really changed, so scrolling
      // against either end sends nothing.
      LRESULT top = SendMessageW(hwnd, LB_GETTOPINDEX, 0, 0);
      LRESULT r = CallWindowProcW(base, hwnd, msg, wParam, lParam);
      if (IsWindow(hwnd) && SendMessageW(hwnd, LB_GETTOPINDEX, 0, 0) != top) SendMessageW(parent, UM_UPDATELIST, 0, 0);
      return r;
    }
  }
  return CallWindowProcW(base, hwnd, msg, wParam, lParam);
}

// ---- drop-down lists ----

void DropCombo(PGEntry* entry) {
  // A handle whose window is already gone, perhaps destroyed with its list, is just cleared.
  // Otherwise GetCurFax is called first, with its result unused, because the combo box is still
  // there to be consulted.
  if (!entry || !entry->m_hCombo) return;
  if (IsWindow(entry->m_hCombo)) {
    entry->GetCurFax();
    DestroyWindow(entry->m_hCombo);
  }
  entry->m_hCombo = 0;
}

// Combo boxes living in another list are left alone, while handles to dead windows are cleared
// whichever list they came from.
void DropCombos(HWND list, const OXObList& book) {
  for (POSITION pos = book.FirstPosition(); pos;) {
    PGEntry* e = book.Next<PGEntry>(pos);
    if (e && e->m_hCombo && (!IsWindow(e->m_hCombo) || GetParent(e->m_hCombo) == list)) DropCombo(e);
  }
}

// Starts by dropping the combo boxes of the whole book, so an entry does not end up with two, and
// so a null list serves as a plain clean-up. New ones are made for visible rows whose entry has
// more than one number.
void CreateFaxCombos(HWND, HWND list, OXObList& book, LONG columnOffset) {
  for (POSITION pos = book.FirstPosition(); pos;) DropCombo(book.Next<PGEntry>(pos));
  if (!list) return;
  RECT client{};
  GetClientRect(list, &client);
  HFONT font = static_cast<HFONT>(SendMessageW(list, WM_GETFONT, 0, 0));
  for (int row = RowCount(list) - 1; row >= 0; --row) {
    auto* e = RowAs<PGEntry>(list, row);
    if (!e || e->m_iNumFax <= 1) continue;
    RECT rc{};
    if (SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&rc)) == LB_ERR) continue;
    if (rc.top < client.top || rc.bottom > client.bottom) continue;  // only rows wholly in view
    // The list is the parent, so row coordinates can be used as they are. A row 300 wide with an
    // offset of 180 gets a box from 178 to 298.
    HWND combo = CreateWindowExW(WS_EX_CLIENTEDGE, WC_COMBOBOXW, nullptr,
                                 WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST, columnOffset - 2, rc.top + 2,
                                 (rc.right - rc.left) - columnOffset, kComboDropHeight, list, 0, FaxInstance(),
                                 nullptr);
    if (!combo) continue;
    SendMessageW(combo, WM_SETFONT, static_cast<WPARAM>(font), FALSE);
    int count = std::min(e->m_iNumFax, kMaxFaxNumbers);
    for (int i = 0; i < count; ++i) {
      std::u16string number = plat::AnsiToWide(e->info.FaxNumber[i]);
      SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(number.c_str()));
    }
    int current = e->m_iCurFax >= 0 && e->m_iCurFax < count ? e->m_iCurFax : 0;
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(current), 0);
    e->m_hCombo = combo;
  }
}

// ---- groups, clicks and the context menu ----

void ToggleGroup(HWND dialog, HWND list, PGEntry* group, const OXObList& book) {
  if (!group || !group->IsGroup()) return;
  DWORD id = group->info.GroupId;
  if (group->m_bCollapsed) {
    for (POSITION pos = book.FirstPosition(); pos;) {
      PGEntry* e = book.Next<PGEntry>(pos);
      // The search keeps a member that is already shown from being added twice.
      if (IsMemberOf(e, id) && FindRow(list, e) < 0) AddRow(list, e);
    }
    group->m_bCollapsed = FALSE;
  } else {
    for (int row = RowCount(list) - 1; row >= 0; --row) {
      auto* e = RowAs<PGEntry>(list, row);
      if (!IsMemberOf(e, id)) continue;
      // The combo box goes before its row, as it is a separate child window and would stay on
      // screen. The entry itself is not deleted, because the book still lists it for the next
      // expansion.
      DropCombo(e);
      SendMessageW(list, LB_DELETESTRING, static_cast<WPARAM>(row), 0);
    }
    group->m_bCollapsed = TRUE;
  }
  // Posted because this can run inside the list's own mouse message; the update then waits until
  // that handling has finished.
  PostMessageW(dialog, UM_UPDATELIST, 0, 0);
}

void HandleListClick(HWND dialog, ListClick* click, const OXObList& book, LONG firstColumnWidth) {
  if (!click || !click->list) return;
  LRESULT hit = SendMessageW(click->list, LB_ITEMFROMPOINT, 0, MAKELPARAM(click->x, click->y));
  if (HIWORD(hit)) return;  // not on a row
  int row = LOWORD(hit);
  auto* e = RowAs<PGEntry>(click->list, row);
  if (!e || !e->IsGroup()) return;
  RECT rc{};
  SendMessageW(click->list, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&rc));
  LONG h = BookRowHeight();
  // The target follows the painted box with a pixel to spare. For a row height of 20 it covers x 2
  // to 8 and y 6 to 12 within the row, and a narrower first column cuts it on the right.
  RECT box{kBoxLeft, rc.top + kBoxTop, std::min(h - 11, firstColumnWidth), rc.top + h - 7};
  if (!PtInRect(&box, POINT{click->x, click->y})) return;
  click->passOn = FALSE;
  ToggleGroup(dialog, click->list, e, book);
}

// Opens for a selected row alone; elsewhere the right click shows nothing. The choice reaches the
// dialog as an ordinary menu command.
void ShowBookContextMenu(HWND dialog, const ListClick* click, bool withAdd) {
  if (!click || !click->list) return;
  LRESULT hit = SendMessageW(click->list, LB_ITEMFROMPOINT, 0, MAKELPARAM(click->x, click->y));
  if (HIWORD(hit) || SendMessageW(click->list, LB_GETSEL, LOWORD(hit), 0) <= 0) return;
  HMENU bar = LoadMenuW(FaxInstance(), MAKEINTRESOURCEW(IDM_BOOKMENU));
  HMENU popup = bar ? GetSubMenu(bar, 0) : 0;
  if (!popup) {
    // The popup is part of the loaded menu, so destroying the bar frees both.
    if (bar) DestroyMenu(bar);
    return;
  }
  if (!withAdd) {
    // "Add To Recipients" and its separator.
    DeleteMenu(popup, 0, MF_BYPOSITION);
    // Position 0 again, because the first deletion has moved the separator up.
    DeleteMenu(popup, 0, MF_BYPOSITION);
  }
  if (SendMessageW(click->list, LB_GETSELCOUNT, 0, 0) > 1) EnableMenuItem(popup, IDM_EDIT, MF_BYCOMMAND | MF_GRAYED);
  POINT at{click->x, click->y};
  ClientToScreen(click->list, &at);
  TrackPopupMenu(popup, TPM_RIGHTBUTTON, at.x, at.y, 0, dialog, nullptr);
  DestroyMenu(bar);
}

void EvenColumnWidths(HWND list, LONG* widths, int count) {
  if (!widths || count <= 0) return;
  RECT rc{};
  GetWindowRect(list, &rc);
  // Four pixels are held back from the window width: 304 across three columns gives 300 / 3 = 100.
  // A remainder of the division stays unused.
  LONG each = (rc.right - rc.left - 4) / count;
  for (int i = 0; i < count; ++i) widths[i] = each;
}

}  // namespace fax
