// Helpers of the fax dialogs on the headless window layer: the language switch, the
// name format, the limit message, headers and their width rules, the icon class, the
// arrow buttons and the small tests.
#include "fax/dlghelp.h"

#include <gtest/gtest.h>
#include <plat/win32.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fax/module.h"
#include "fax/resources.h"

using namespace fax;

namespace {

// FaxAttach, the window classes, the child windows and the string table all use this one handle,
// so a string added by SetString is found by the helpers that load text from the attached module.
constexpr HINSTANCE kInstance = 0x5A5A;

// A plain parent window whose notifications go to the header rules.
struct Tracking {
  // Three times 100 fills the 300 pixel list of the three column test. The tracking rules write
  // the accepted widths back here; with two columns the third entry plays no part.
  LONG widths[3] = {100, 100, 100};
  int columns = 3;
  int repaints = 0;
};
// Points at a Tracking on a test's stack, or is null when a test does not follow its header.
// ParentProc checks it first, because the control may send notifications before a test has set it.
Tracking* g_tracking = nullptr;

LRESULT CALLBACK ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NOTIFY && g_tracking) {
    auto* nm = reinterpret_cast<NMHEADERW*>(lParam);
    if (nm->hdr.code == HDN_ITEMCHANGEDW) {
      // The column count picks the rule. Both rules take the same arguments and report through
      // their result whether a width was stored, and a true result is what a real dialog would
      // answer with a repaint, so it is counted.
      bool stored = g_tracking->columns == 3 ? TrackHeader3(hwnd, nm, g_tracking->widths, 0)
                                             : TrackHeader2(hwnd, nm, g_tracking->widths, 0);
      if (stored) ++g_tracking->repaints;
    }
    // While tracking is on, other notifications end here as well and do not reach DefWindowProcW.
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class FaxDialogHelpers : public testing::Test {
 protected:
  void SetUp() override {
    // Taken before FaxAttach, so that whatever the module creates from here on counts as a
    // difference in TearDown unless it is freed again.
    objects_ = plat::gdi::ObjectCount();
    ASSERT_TRUE(FaxAttach(kInstance));
    WNDCLASSW wc{};
    wc.lpfnWndProc = ParentProc;
    wc.hInstance = kInstance;
    wc.lpszClassName = u"FaxTestParent";
    ASSERT_NE(RegisterClassW(&wc), 0);
    parent_ = CreateWindowExW(0, u"FaxTestParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, 0, 0, kInstance,
                              nullptr);
    ASSERT_NE(parent_, 0u);
  }
  void TearDown() override {
    // The order matters. The pointer goes first, since the Tracking has already left scope and
    // destroying the header could still notify the parent. The window goes before its class,
    // because a class with live windows cannot be unregistered. The hook is cleared because it may
    // hold references to locals of the test, and FaxDetach has to run before the objects are
    // counted.
    g_tracking = nullptr;
    DestroyWindow(parent_);
    UnregisterClassW(u"FaxTestParent", kInstance);
    plat::ui::SetMessageBoxHook({});
    FaxDetach();
    EXPECT_EQ(plat::gdi::ObjectCount(), objects_) << "pens and fonts are freed at unload";
  }
  // Tests call this several times for the same id and count on the text added last being the one
  // found.
  void SetString(UINT id, const char16_t* text) {
    RES_STRING s{id, text};
    PlatAddStrings(kInstance, &s, 1);
  }
  // For a child window the menu argument of CreateWindowExW carries the control id, hence the
  // cast. The children are destroyed together with parent_, so tests need not do it themselves.
  HWND Child(const char16_t* cls, const char16_t* text, int id, DWORD style, int x, int y, int cx, int cy) {
    return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, cx, cy, parent_,
                           static_cast<HMENU>(id), kInstance, nullptr);
  }
  // Asks the control itself and not the Tracking record, so a test can check that the two agree.
  LONG ColumnWidth(HWND header, int i) {
    HDITEMW item{};
    item.mask = HDI_WIDTH;
    SendMessageW(header, HDM_GETITEMW, i, reinterpret_cast<LPARAM>(&item));
    return item.cxy;
  }
  std::u16string ColumnText(HWND header, int i) {
    WCHAR buf[64] = {};
    HDITEMW item{};
    item.mask = HDI_TEXT;
    item.pszText = buf;
    item.cchTextMax = 64;
    SendMessageW(header, HDM_GETITEMW, i, reinterpret_cast<LPARAM>(&item));
    return buf;
  }
  // Draws the button into a memory bitmap and returns what was drawn.
  std::vector<plat::gdi::DrawOp> Draw(HWND button, UINT state) {
    HDC screen = GetDC(0);
    HDC dc = CreateCompatibleDC(screen);
    // Made from the screen DC on purpose: a new memory DC holds a monochrome bitmap, and a bitmap
    // compatible with that would be monochrome too. The size equals rcItem below, so positions in
    // the record are positions within the button.
    HBITMAP bmp = CreateCompatibleBitmap(screen, 100, 30);
    HGDIOBJ old = SelectObject(dc, bmp);
    DRAWITEMSTRUCT d{};
    d.CtlType = ODT_BUTTON;
    d.CtlID = static_cast<UINT>(GetDlgCtrlID(button));
    d.itemAction = ODA_DRAWENTIRE;
    d.itemState = state;
    d.hwndItem = button;
    d.hDC = dc;
    d.rcItem = RECT{0, 0, 100, 30};
    DrawArrowButton(&d);
    // The record is copied out while the bitmap still exists. The old bitmap is then selected
    // back, because a bitmap should not be deleted while a DC holds it, and a leftover would show
    // in the object count of TearDown.
    auto ops = plat::gdi::BitmapRecord(bmp);
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
    ReleaseDC(0, screen);
    return ops;
  }

  HWND parent_ = 0;
  size_t objects_ = 0;
};

// Returns the first operation of that kind, or null. The pointer leads into the vector passed in,
// so callers keep the result of Draw in a named variable for as long as they use it.
const plat::gdi::DrawOp* Find(const std::vector<plat::gdi::DrawOp>& ops, plat::gdi::Op op) {
  for (const auto& o : ops)
    if (o.op == op) return &o;
  return nullptr;
}

}  // namespace

// The whole string must match and case is ignored: "KANJI" switches the mode on, while "Kanji
// mode" with its extra word does not.
TEST_F(FaxDialogHelpers, LanguageSwitchFollowsString47) {
  struct Case {
    const char16_t* text;
    bool kanji;
  } cases[] = {{u"English", false}, {u"kanji", true}, {u"KANJI", true}, {u"Kanji mode", false}, {u"", false}};
  for (const auto& c : cases) {
    SetString(IDS_LANGUAGE, c.text);
    EXPECT_EQ(IsKanjiMode(), c.kanji) << plat::WideToUtf8(c.text);
  }
  PlatRemoveResources(kInstance);
  EXPECT_FALSE(IsKanjiMode()) << "a missing string leaves the English mode";
}

// The separator is written even when the last name is empty, so "Ann" alone becomes "Ann " with a
// trailing blank. Group names end in a blank for the same reason.
TEST_F(FaxDialogHelpers, NameFormat) {
  EXPECT_EQ(FormatPersonName("Ann", ""), "Ann ");
  EXPECT_EQ(FormatPersonName("Ann", "Lee"), "Ann Lee");
  SetString(IDS_LANGUAGE, u"Kanji");
  EXPECT_EQ(FormatPersonName("Ann", "Lee"), "Lee Ann");
  // Five bytes leave room for four characters and the terminator, so "Lee Ann" is cut to "Lee "
  // instead of running past the buffer.
  char small[5];
  EXPECT_STREQ(FormatPersonName(small, sizeof small, "Ann", "Lee"), "Lee ");
}

// Each case gives the current count, the new count and the maximum. The last figure of the message
// is maximum minus current: 10 - 3 = 7 and 5 - 4 = 1. When nothing is left, as with 10 of 10, the
// two lines about new recipients give way to a single refusal.
TEST_F(FaxDialogHelpers, LimitMessageThroughTheMessageBoxHook) {
  struct Case {
    LONG c, n, m;
    std::u16string text;
  } cases[] = {
      {3, 9, 10,
       u"Maximum number of recipients that can be selected is 10.\r\nCurrent number of recipients is 3.\r\n"
       u"Number of new recipients selected is 9.\r\nNumber of new recipients that can be added is 7.\r\n"},
      {10, 1, 10,
       u"Maximum number of recipients that can be selected is 10.\r\nCurrent number of recipients is 10.\r\n"
       u"Cannot add any more.\r\n"},
      {4, 2, 5,
       u"Maximum number of recipients that can be selected is 5.\r\nCurrent number of recipients is 4.\r\n"
       u"Number of new recipients selected is 2.\r\nNumber of new recipients that can be added is 1.\r\n"},
  };
  std::vector<std::u16string> shown;
  // The hook answers in place of a real box, which would wait for a user. Its IDOK is also what
  // ShowLimitError is expected to hand back.
  plat::ui::SetMessageBoxHook([&](HWND owner, const std::u16string& text, const std::u16string& caption, UINT type) {
    EXPECT_EQ(owner, parent_);
    EXPECT_EQ(caption, u"Error");
    EXPECT_EQ(type & MB_TYPEMASK, static_cast<UINT>(MB_OK));
    shown.push_back(text);
    return IDOK;
  });
  for (const auto& c : cases) {
    shown.clear();
    EXPECT_EQ(ShowLimitError(parent_, c.c, c.n, c.m), IDOK);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], c.text);
  }
  SetString(IDS_LIMITMAX, u"Too many.");
  // "Too many." has 9 characters and the line break 2, which gives the 11 compared here.
  EXPECT_EQ(LimitErrorText(10, 1, 10).substr(0, 11), u"Too many.\r\n") << "a text without %s stays as it is";
}

TEST_F(FaxDialogHelpers, HeaderColumnsStandInReverseOrder) {
  HWND list = Child(WC_LISTBOXW, u"", 1028, 0, 10, 40, 300, 100);
  // The ids run from the last column to the first: 34 names column 0, 35 column 1 and 36 column 2.
  // In the two column header below, 36 stands last in the array and so names column 0.
  const UINT three[] = {36, 35, 34};
  HWND header = CreateListHeader(parent_, list, 5555, three, 3);
  ASSERT_NE(header, 0u);
  EXPECT_EQ(GetDlgCtrlID(header), 5555);
  EXPECT_EQ(plat::ui::ClassOf(header), u"SysHeader32");
  RECT rc{};
  GetWindowRect(header, &rc);
  // GetWindowRect answers in screen coordinates. Mapping the rectangle as two points makes it
  // relative to the parent, like the position given to the list.
  MapWindowPoints(0, parent_, reinterpret_cast<POINT*>(&rc), 2);
  EXPECT_EQ(rc.left, 10);
  // The list starts at 40 and the header 20 above it. With a height of 22 the header reaches down
  // to 42, two pixels over the top edge of the list.
  EXPECT_EQ(rc.top, 20);
  EXPECT_EQ(rc.right - rc.left, 300);
  EXPECT_EQ(rc.bottom - rc.top, 22);
  ASSERT_EQ(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0), 3);
  EXPECT_EQ(ColumnText(header, 0), u"Name");
  EXPECT_EQ(ColumnText(header, 1), u"Company");
  EXPECT_EQ(ColumnText(header, 2), u"Fax Number");
  EXPECT_EQ(ColumnWidth(header, 0), 100);

  HWND numbers = Child(WC_LISTBOXW, u"", 1053, 0, 10, 200, 300, 60);
  const UINT two[] = {46, 36};
  HWND header2 = CreateListHeader(parent_, numbers, 5558, two, 2);
  EXPECT_EQ(ColumnText(header2, 0), u"Fax Number");
  EXPECT_EQ(ColumnText(header2, 1), u"Notes");
  // The width is shared out evenly: 300 / 2 = 150 here, 300 / 3 = 100 above.
  EXPECT_EQ(ColumnWidth(header2, 0), 150);
}

// The steps build on each other, since each limit depends on the widths left by the drags before
// it. Column 0 may take 296 of 300, column 1 what column 0 leaves less 2, and the last column is
// kept from falling below the remainder.
TEST_F(FaxDialogHelpers, ThreeColumnWidthsStayInsideTheHeader) {
  HWND list = Child(WC_LISTBOXW, u"", 1028, 0, 10, 40, 300, 100);
  const UINT ids[] = {36, 35, 34};
  HWND header = CreateListHeader(parent_, list, 5555, ids, 3);
  Tracking t;
  g_tracking = &t;

  plat::ui::DragHeaderDivider(header, 0, 350);
  plat::ui::Pump();
  EXPECT_EQ(ColumnWidth(header, 0), 296);
  EXPECT_EQ(t.widths[0], 296);
  EXPECT_GT(t.repaints, 0);

  // Puts column 0 back to 100 so that the next limit can be worked out: 300 - 100 - 2 = 198.
  plat::ui::DragHeaderDivider(header, 0, 100);
  plat::ui::Pump();
  plat::ui::DragHeaderDivider(header, 1, 250);  // more than the 198 left beside column 1
  plat::ui::Pump();
  EXPECT_EQ(ColumnWidth(header, 1), 198);
  EXPECT_EQ(t.widths[1], 198);

  // With columns 0 and 1 at 100 each, 100 remain for column 2. A drag to 50 would leave a gap at
  // the right edge, so the width goes back to 100 and the sum stays 300.
  plat::ui::DragHeaderDivider(header, 1, 100);
  plat::ui::Pump();
  plat::ui::DragHeaderDivider(header, 2, 50);  // narrower than the 100 the others leave
  plat::ui::Pump();
  EXPECT_EQ(ColumnWidth(header, 2), 100);
  EXPECT_EQ(t.widths[2], 100);
  EXPECT_EQ(t.widths[0] + t.widths[1] + t.widths[2], 300);
}

// Here a change to column 0 also moves its neighbour: after a drag to 50, column 1 takes 300 - 50
// = 250 without being dragged itself.
TEST_F(FaxDialogHelpers, TwoColumnWidthsFillTheHeader) {
  HWND list = Child(WC_LISTBOXW, u"", 1053, 0, 10, 40, 300, 100);
  const UINT ids[] = {46, 36};
  HWND header = CreateListHeader(parent_, list, 5558, ids, 2);
  Tracking t;
  t.columns = 2;
  g_tracking = &t;

  plat::ui::DragHeaderDivider(header, 0, 400);
  plat::ui::Pump();
  EXPECT_EQ(ColumnWidth(header, 0), 296);
  plat::ui::DragHeaderDivider(header, 0, 50);
  plat::ui::Pump();
  EXPECT_EQ(ColumnWidth(header, 1), 250) << "column 2 is widened to what column 1 leaves";
  EXPECT_EQ(t.widths[0], 50);
  EXPECT_EQ(t.widths[1], 250);
}

TEST_F(FaxDialogHelpers, BoldFontIsMadeOnceAndShared) {
  HWND a = Child(WC_STATICW, u"Address Book", 1023, 0, 0, 0, 80, 12);
  HWND b = Child(WC_STATICW, u"Recipients", 1024, 0, 0, 20, 80, 12);
  // Only the first control is given a font. The bold font copies its face and height, and the
  // second control, which was given none, must end up with the same handle.
  SendMessageW(a, WM_SETFONT, static_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
  CreateBoldFont(a);
  CreateBoldFont(b);
  HFONT fa = static_cast<HFONT>(SendMessageW(a, WM_GETFONT, 0, 0));
  EXPECT_NE(fa, 0u);
  EXPECT_EQ(static_cast<HFONT>(SendMessageW(b, WM_GETFONT, 0, 0)), fa);
  LOGFONTW lf{}, base{};
  ASSERT_EQ(GetObjectW(fa, sizeof lf, &lf), static_cast<int>(sizeof lf));
  GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof base, &base);
  EXPECT_EQ(lf.lfWeight, FW_BOLD);
  EXPECT_EQ(lf.lfHeight, base.lfHeight);
  EXPECT_EQ(std::u16string(lf.lfFaceName), std::u16string(base.lfFaceName));
}

TEST_F(FaxDialogHelpers, IconWindowsPaintTheirIconAndStayBehind) {
  HWND edit = Child(WC_EDITW, u"", 1035, 0, 0, 0, 50, 12);
  HWND icon = CreateWindowExW(0, kIconClassName, u"", WS_CHILD | WS_VISIBLE, 0, 0, 32, 32, parent_,
                              static_cast<HMENU>(1067), kInstance, nullptr);
  ASSERT_NE(icon, 0u);
  auto children = plat::ui::Children(parent_);
  ASSERT_EQ(children.size(), 2u);
  // The children are listed from the top of the z-order to the bottom, so the last entry is the
  // one behind the others.
  EXPECT_EQ(children.front(), edit);
  EXPECT_EQ(children.back(), icon) << "the icon window goes to the bottom of the z-order";

  // The icon id lives in the window's own data and is read when it paints. It is therefore stored
  // first, then the window is invalidated, and the pump lets the paint happen before the record is
  // read.
  SetWindowLongW(icon, kIconIdOffset, 115);
  InvalidateRect(icon, nullptr, TRUE);
  plat::ui::Pump();
  auto ops = plat::gdi::WindowRecord(icon);
  const auto* drawn = Find(ops, plat::gdi::Op::Icon);
  ASSERT_NE(drawn, nullptr);
  EXPECT_EQ(drawn->icon, 115u);
  EXPECT_EQ(drawn->rect.left, 0);
  EXPECT_EQ(drawn->rect.top, 0);
}

TEST_F(FaxDialogHelpers, ArrowButtons) {
  HWND add = Child(WC_BUTTONW, u"Add ", 1029, BS_OWNERDRAW, 0, 0, 100, 30);
  HWND typed = Child(WC_BUTTONW, u"Add", 1038, BS_OWNERDRAW, 0, 40, 100, 30);

  auto plain = Draw(add, 0);
  const auto* text = Find(plain, plat::gdi::Op::Text);
  const auto* arrow = Find(plain, plat::gdi::Op::Polygon);
  ASSERT_NE(text, nullptr);
  ASSERT_NE(arrow, nullptr);
  EXPECT_EQ(text->text, u"Add ");
  EXPECT_EQ(text->color, GetSysColor(COLOR_BTNTEXT));
  ASSERT_EQ(arrow->points.size(), 3u);
  // Pointing down, to the right of the caption.
  EXPECT_EQ(arrow->points[0].y, arrow->points[1].y);
  // The arrow's base is 10 wide and its tip lies 5 to the right and 5 below the first point, so
  // the tip is centred under the base.
  EXPECT_EQ(arrow->points[1].x - arrow->points[0].x, 10);
  EXPECT_EQ(arrow->points[2].x, arrow->points[0].x + 5);
  EXPECT_EQ(arrow->points[2].y, arrow->points[0].y + 5);
  EXPECT_GT(arrow->points[0].x, text->at.x);
  EXPECT_EQ(arrow->points[0].y, text->at.y + 6);
  EXPECT_EQ(Find(plain, plat::gdi::Op::FocusRect), nullptr);

  auto pressed = Draw(add, ODS_SELECTED | ODS_FOCUS);
  const auto* ptext = Find(pressed, plat::gdi::Op::Text);
  ASSERT_NE(ptext, nullptr);
  // A pressed button moves its caption one pixel right and down.
  EXPECT_EQ(ptext->at.x, text->at.x + 1);
  EXPECT_EQ(ptext->at.y, text->at.y + 1);
  const auto* focus = Find(pressed, plat::gdi::Op::FocusRect);
  ASSERT_NE(focus, nullptr);
  // The focus rectangle is inset by 4 pixels: left edge at 4, bottom edge at 30 - 4 = 26.
  EXPECT_EQ(focus->rect.left, 4);
  EXPECT_EQ(focus->rect.bottom, 26);

  auto disabled = Draw(add, ODS_DISABLED);
  EXPECT_EQ(Find(disabled, plat::gdi::Op::Text)->color, GetSysColor(COLOR_GRAYTEXT));

  auto left = Draw(typed, 0);
  const auto* ltext = Find(left, plat::gdi::Op::Text);
  const auto* larrow = Find(left, plat::gdi::Op::Polygon);
  ASSERT_NE(larrow, nullptr);
  // Pointing left, its tip 15 pixels before the caption.
  EXPECT_EQ(larrow->points[0].x, ltext->at.x - 15);
  // The tip lies 7 below the top of the caption, and the base stands 6 to the right of it,
  // reaching 4 up and 4 down.
  EXPECT_EQ(larrow->points[0].y, ltext->at.y + 7);
  EXPECT_EQ(larrow->points[1].x, larrow->points[0].x + 6);
  EXPECT_EQ(larrow->points[1].y, larrow->points[0].y - 4);
  EXPECT_EQ(larrow->points[2].y, larrow->points[0].y + 4);
}

TEST_F(FaxDialogHelpers, SelectionOfAListBoxExpands) {
  // The two ids tell the kinds apart: group 1 with person 0 is the group itself, group 1 with
  // person 1 or 2 a member, and group 0 a person outside any group.
  auto info = [](DWORD g, DWORD p) {
    PGInfo i{};
    i.GroupId = g;
    i.PersonId = p;
    CopyField(i.FaxNumber[0], "1");
    return i;
  };
  PGEntry group(info(1, 0)), m1(info(1, 1)), m2(info(1, 2)), person(info(0, 4));
  OXObList book(10);
  for (PGEntry* e : {&group, &m1, &m2, &person}) book.AppendItem(e);

  HWND list = Child(WC_LISTBOXW, u"", 1028, LBS_EXTENDEDSEL, 0, 0, 200, 100);
  for (PGEntry* e : {&group, &m1, &m2, &person}) {
    // The row's item data carries the entry pointer, which is how the selected rows lead back to
    // the entries.
    LRESULT row = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"row"));
    SendMessageW(list, LB_SETITEMDATA, row, reinterpret_cast<LPARAM>(e));
  }
  SendMessageW(list, LB_SETSEL, TRUE, 0);  // the group
  SendMessageW(list, LB_SETSEL, TRUE, 2);  // one of its members
  SendMessageW(list, LB_SETSEL, TRUE, 3);  // a person

  OXObList result(10);
  ExpandSelection(list, book, result, false);
  std::vector<ListObject*> got;
  for (POSITION p = result.FirstPosition(); p;) got.push_back(result.NextItem(p));
  // The group is replaced by its members, and m2 appears once although it was selected both
  // directly and through its group. The comparison is by address, so the result must refer to the
  // same entries and not to copies.
  EXPECT_EQ(got, (std::vector<ListObject*>{&m1, &m2, &person}));
}

TEST_F(FaxDialogHelpers, CurrentFaxNumberFollowsTheDropDownList) {
  PGInfo i{};
  i.PersonId = 1;
  CopyField(i.FaxNumber[0], "111");
  CopyField(i.FaxNumber[1], "222");
  CopyField(i.FaxNumber[2], "333");
  PGEntry e(i);
  // Three number slots are filled, so three are counted.
  EXPECT_EQ(e.m_iNumFax, 3);
  HWND combo = Child(WC_COMBOBOXW, u"", 0, CBS_DROPDOWNLIST, 0, 0, 100, 100);
  for (const char16_t* n : {u"111", u"222", u"333"}) SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(n));
  SendMessageW(combo, CB_SETCURSEL, 1, 0);
  e.m_hCombo = combo;
  EXPECT_EQ(e.GetCurFax(), 1);
  // Nothing here resets m_hCombo, so the entry has to answer from its stored choice when the
  // window behind the handle no longer exists.
  DestroyWindow(combo);
  EXPECT_EQ(e.GetCurFax(), 1) << "the last choice stays once the list is gone";
}

// Only the blank counts as space. A tab makes the result true, and a null pointer is treated like
// an empty text.
TEST(FaxHelpers, HasNonSpace) {
  struct Case {
    const char* text;
    bool result;
  } cases[] = {{"", false}, {"   ", false}, {" x ", true}, {"\t", true}, {nullptr, false}};
  for (const auto& c : cases) EXPECT_EQ(HasNonSpace(c.text), c.result) << (c.text ? c.text : "null");
  EXPECT_FALSE(HasNonSpace(u"  "));
  EXPECT_TRUE(HasNonSpace(u" 1"));
}

TEST(FaxHelpers, ValidAddress) {
  static const char rodata[] = "constant";
  int local[4] = {};
  long page = sysconf(_SC_PAGESIZE);
  // Two neighbouring pages are mapped and the second is then closed to any access, which gives a
  // range whose exact end is known.
  void* blocked = mmap(nullptr, static_cast<size_t>(page) * 2, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(blocked, MAP_FAILED);
  char* second = static_cast<char*>(blocked) + page;
  ASSERT_EQ(mprotect(second, static_cast<size_t>(page), PROT_NONE), 0);

  EXPECT_FALSE(OxxIsValidAddress(nullptr, 4, false));
  EXPECT_TRUE(OxxIsValidAddress(local, sizeof local, true));
  EXPECT_TRUE(OxxIsValidAddress(rodata, sizeof rodata, false));
  EXPECT_FALSE(OxxIsValidAddress(rodata, sizeof rodata, true));
  EXPECT_TRUE(OxxIsValidAddress(blocked, static_cast<size_t>(page), true));
  // Two of the four bytes lie in the open page and two in the closed one, so checking the first
  // byte alone would not be enough.
  EXPECT_FALSE(OxxIsValidAddress(second - 2, 4, false)) << "the range runs into an inaccessible page";
  EXPECT_FALSE(OxxIsValidAddress(second, 1, false));
  // The start plus this length wraps around the address space, which must not pass as a short
  // range.
  EXPECT_FALSE(OxxIsValidAddress(local, SIZE_MAX, false));
  munmap(blocked, static_cast<size_t>(page) * 2);
}

// Text typed into the dialogs is cleaned by the rule the job text's writers apply to
// every value, and cut to its field without splitting a character or a line break.
TEST(FaxDialogText, TypedTextFollowsTheWritersRule) {
  // The capacity includes the terminator: 4 turns "abcdef" into "abc". The cut of "ab\r\ncd" would
  // fall between CR and LF, so both go. In code page 932 the bytes 88 A0 form one character, which
  // is dropped whole; in 1252 they are two, and the first still fits. A lone CR or LF becomes a
  // full line break in a multi-line field and vanishes in a single-line one.
  struct Case {
    const char* in;
    size_t cap;
    bool multi;
    UINT codePage;
    std::string out;
  } cases[] = {
      {"Ann\tLee\x7F", 51, false, 1252, "AnnLee"},
      {"one\rtwo\nthree\r\nfour", 51, true, 1252, "one\r\ntwo\r\nthree\r\nfour"},
      {"one\rtwo", 51, false, 1252, "onetwo"},
      {"a\x01\r\nb\x1b", 51, true, 1252, "a\r\nb"},
      {"abcdef", 4, false, 1252, "abc"},
      {"ab\r\ncd", 4, true, 1252, "ab"},
      {"ab\x88\xA0", 4, false, 932, "ab"},
      {"ab\x88\xA0", 4, false, 1252, "ab\x88"},
      {"anything", 0, false, 1252, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(TypedText(c.in, c.cap, c.multi, c.codePage), c.out) << c.in;
}
