// Dialogs from templates driven through the modal loop, the standard controls,
// menus and message boxes.
#include <gtest/gtest.h>
#include <plat/win32.h>

#include <string>
#include <vector>

#include "support/testroot.h"

namespace {

// Drives a Win32-style window layer with scripted input and checks what its controls, dialogs and
// menus report back. A test queues steps, DialogBoxParamW runs them inside its modal loop, and the
// dialog procedure logs what it sees for assertions after the dialog has returned. The list and
// header tests create their windows directly, and the parents' procedures log notifications in a
// similar way. Window procedures cannot capture a test's state, so they reach it through the
// globals g, lp_ and hl_, which have to be set before the first message that reads them. Message
// boxes and popup menus are answered by hooks or by their default button.
constexpr HINSTANCE kInst = 0x7777;
constexpr int kEdit = 100, kSorted = 101, kMulti = 102, kCheck = 103, kOwnerBtn = 104, kCombo = 105;

// Positions and sizes are in dialog units, not pixels. The dialog procedure and the tests find
// these controls by id, so a changed id or style changes what they measure.
const RES_DLGITEM kItems[] = {
    {WC_EDITW, u"", kEdit, WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, 10, 10, 100, 12, FALSE},
    {WC_LISTBOXW, u"", kSorted, LBS_SORT | LBS_NOTIFY | WS_VSCROLL, WS_EX_CLIENTEDGE, 10, 30, 100, 60, FALSE},
    {WC_LISTBOXW, u"", kMulti, LBS_EXTENDEDSEL | LBS_NOTIFY, WS_EX_CLIENTEDGE, 120, 30, 100, 60, FALSE},
    {WC_BUTTONW, u"Check", kCheck, BS_AUTOCHECKBOX | WS_TABSTOP, 0, 10, 100, 60, 10, FALSE},
    {WC_BUTTONW, u"Add", kOwnerBtn, BS_OWNERDRAW, 0, 80, 100, 40, 14, FALSE},
    {WC_COMBOBOXW, u"", kCombo, CBS_DROPDOWNLIST, 0, 130, 100, 60, 50, FALSE},
    {WC_BUTTONW, u"OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 10, 120, 50, 14, FALSE},
    {WC_BUTTONW, u"Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 0, 70, 120, 50, 14, FALSE},
};
// The item count is computed from kItems, so a control added there needs no change here.
const RES_DIALOG kDialog = {WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, u"Test Dialog", 0, 0, 240, 140,
                            u"MS Sans Serif", 8, kItems, sizeof kItems / sizeof kItems[0]};

// Record of one dialog run. The AtOk fields are filled while IDOK is being handled, because the
// controls no longer exist once DialogBoxParamW has returned.
struct Seen {
  LPARAM initParam = 0;
  std::vector<std::pair<int, int>> commands;  // id, code
  std::u16string editAtOk;
  std::vector<std::u16string> sortedAtOk;
  std::vector<int> multiAtOk;
  UINT checkAtOk = 0;
  std::vector<UINT> drawStates;  // owner-drawn button
  bool ignoreCancel = false;
};
// Points at the running fixture's seen_. The dialog procedure dereferences it without a null test,
// so it must be set before a dialog using that procedure opens.
Seen* g = nullptr;

// Returns TRUE for the messages it handles and FALSE to leave the rest to the dialog's default
// handling. Nested dialogs share this procedure and therefore write into the same Seen.
INT_PTR CALLBACK TestDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG:
      g->initParam = lp;
      SendDlgItemMessageW(dlg, kEdit, EM_LIMITTEXT, 5, 0);
      // The mixed case tells the sort orders apart: by character code "Apple pie" and "Cherry"
      // would come first, while the expected order ignores case.
      for (auto s : {u"banana", u"Cherry", u"apple", u"Apple pie"}) SendDlgItemMessageW(dlg, kSorted, LB_ADDSTRING, 0, (LPARAM)s);
      for (auto s : {u"one", u"two", u"three", u"four"}) SendDlgItemMessageW(dlg, kMulti, LB_ADDSTRING, 0, (LPARAM)s);
      for (auto s : {u"fine", u"normal"}) SendDlgItemMessageW(dlg, kCombo, CB_ADDSTRING, 0, (LPARAM)s);
      return TRUE;
    case WM_DRAWITEM: {
      auto d = (const DRAWITEMSTRUCT*)lp;
      if (d->CtlID == (UINT)kOwnerBtn) g->drawStates.push_back(d->itemState);
      return TRUE;
    }
    case WM_COMMAND: {
      int id = LOWORD(wp), code = HIWORD(wp);
      // Logged before the id is acted on, so the IDOK or IDCANCEL that ends the dialog is counted
      // too.
      g->commands.push_back({id, code});
      if (id == IDOK) {
        // Shared by the edit text and the list rows. LB_GETTEXT takes no buffer size, so rows
        // added in WM_INITDIALOG must stay shorter than 64 characters with their terminator.
        WCHAR buf[64];
        GetDlgItemTextW(dlg, kEdit, buf, 64);
        g->editAtOk = buf;
        int n = (int)SendDlgItemMessageW(dlg, kSorted, LB_GETCOUNT, 0, 0);
        for (int i = 0; i < n; ++i) {
          SendDlgItemMessageW(dlg, kSorted, LB_GETTEXT, (WPARAM)i, (LPARAM)buf);
          g->sortedAtOk.push_back(buf);
        }
        INT sel[8];
        int c = (int)SendDlgItemMessageW(dlg, kMulti, LB_GETSELITEMS, 8, (LPARAM)sel);
        // LB_GETSELITEMS gives LB_ERR, which is -1, on failure. Clamping it to 0 yields an empty
        // vector instead of a range that ends before it starts.
        g->multiAtOk.assign(sel, sel + std::max(c, 0));
        g->checkAtOk = IsDlgButtonChecked(dlg, kCheck);
        // 42 differs from IDOK, so a result of 42 shows that this branch ran and the AtOk fields
        // were filled.
        EndDialog(dlg, 42);
      } else if (id == IDCANCEL && !g->ignoreCancel) {
        EndDialog(dlg, IDCANCEL);
      }
      return TRUE;
    }
  }
  return FALSE;
}

class ControlsTest : public testing::Test {
 protected:
  void SetUp() override {
    g = &seen_;
    // The template is registered anew for each test and removed in TearDown. A failed assertion
    // here keeps the test body from running without it.
    ASSERT_TRUE(PlatAddDialog(kInst, 200, &kDialog));
  }
  void TearDown() override {
    PlatRemoveResources(kInst);
    // A test that creates windows outside a dialog has to destroy them itself, or this count is
    // not zero.
    EXPECT_EQ(plat::ui::WindowCount(), 0u);
    g = nullptr;
  }
  // Opens the template without an owner. The parameter arrives as lParam of WM_INITDIALOG.
  INT_PTR Run(LPARAM param = 0) { return DialogBoxParamW(kInst, MAKEINTRESOURCEW(200), 0, TestDlgProc, param); }
  static int Count(const std::vector<std::pair<int, int>>& v, int id, int code) {
    int n = 0;
    // Each comparison adds 0 or 1, so an entry counts when both its id and its notification code
    // match.
    for (auto& c : v) n += c.first == id && c.second == code;
    return n;
  }
  Seen seen_;
};

TEST_F(ControlsTest, ModalDialogIsDrivenLikeAUser) {
  using namespace plat::ui;
  // Steps are queued before the dialog exists. The modal loop later runs them in order and passes
  // each the dialog it is working on.
  AddStep([](HWND dlg) {
    TypeText(GetDlgItem(dlg, kEdit), u"abcdefgh");  // past the limit of 5
    Click(GetDlgItem(dlg, kCheck));
    SelectItem(GetDlgItem(dlg, kMulti), 0);
    // With Ctrl held the click adds row 2 and keeps row 0. The two picks account for the two
    // LBN_SELCHANGE notifications expected below.
    SelectItem(GetDlgItem(dlg, kMulti), 2, MK_CONTROL);
  });
  AddStep([](HWND dlg) {
    // A backspace makes room for one more character.
    TypeText(GetDlgItem(dlg, kEdit), u"\bZ!");
  });
  AddStep([](HWND dlg) { Click(GetDlgItem(dlg, IDOK)); });
  EXPECT_EQ(Run(0x1234), 42);
  EXPECT_EQ(seen_.initParam, 0x1234);
  EXPECT_EQ(seen_.editAtOk, u"abcdZ");
  EXPECT_EQ(Count(seen_.commands, kEdit, EN_CHANGE), 7);  // five typed, one erased, one typed
  // Four characters are refused: f, g, h and "!". The test asks for at least one notice and does
  // not fix how many are sent.
  EXPECT_GE(Count(seen_.commands, kEdit, EN_MAXTEXT), 1);
  EXPECT_EQ(seen_.sortedAtOk, (std::vector<std::u16string>{u"apple", u"Apple pie", u"banana", u"Cherry"}));
  EXPECT_EQ(seen_.multiAtOk, (std::vector<int>{0, 2}));  // "one" and "three"
  EXPECT_EQ(seen_.checkAtOk, (UINT)BST_CHECKED);
  EXPECT_EQ(Count(seen_.commands, kCheck, BN_CLICKED), 1);
  EXPECT_EQ(Count(seen_.commands, kMulti, LBN_SELCHANGE), 2);
  EXPECT_EQ(Count(seen_.commands, IDOK, BN_CLICKED), 1);
}

TEST_F(ControlsTest, KeysReachTheDefaultButtonAndCancel) {
  // The key goes to the edit control, not to a button. The dialog has to turn Return into the
  // default button's IDOK, and Escape into IDCANCEL below.
  plat::ui::AddStep([](HWND dlg) { plat::ui::PressKey(GetDlgItem(dlg, kEdit), VK_RETURN); });
  EXPECT_EQ(Run(), 42);
  // Assigning in place clears the first run's record while g keeps pointing at the same object.
  seen_ = Seen{};
  plat::ui::AddStep([](HWND dlg) { plat::ui::PressKey(GetDlgItem(dlg, kEdit), VK_ESCAPE); });
  EXPECT_EQ(Run(), IDCANCEL);
}

TEST_F(ControlsTest, DisabledButtonIgnoresClicks) {
  plat::ui::AddStep([](HWND dlg) {
    EnableWindow(GetDlgItem(dlg, IDOK), FALSE);
    plat::ui::Click(GetDlgItem(dlg, IDOK));
  });
  EXPECT_EQ(Run(), IDCANCEL);  // nothing ended it; the close box did
  EXPECT_EQ(Count(seen_.commands, IDOK, BN_CLICKED), 0);
}

TEST_F(ControlsTest, UnansweredDialogIsClosedAndNeverHangs) {
  EXPECT_EQ(Run(), IDCANCEL);  // closed: WM_CLOSE became IDCANCEL
  // The cancel produced by closing carries notification code 0, which equals BN_CLICKED, so it is
  // counted like a press of the Cancel button.
  EXPECT_EQ(Count(seen_.commands, IDCANCEL, BN_CLICKED), 1);
  seen_ = Seen{};
  // Must follow the reset above, which puts ignoreCancel back to false. With it set, the procedure
  // swallows IDCANCEL and the modal loop has to end the dialog itself.
  seen_.ignoreCancel = true;
  EXPECT_EQ(Run(), IDCANCEL);  // would not close: ended for it
}

TEST_F(ControlsTest, StepsReachTheInnermostDialog) {
  std::vector<HWND> seenBy;
  // This step does not return until the inner dialog has ended. The second step therefore runs in
  // the inner dialog's loop while the first is still on the stack.
  plat::ui::AddStep([&](HWND outer) {
    seenBy.push_back(outer);
    // A button of the outer dialog opens a second one, as a "Setup..." button does.
    INT_PTR inner = DialogBoxParamW(kInst, MAKEINTRESOURCEW(200), outer, TestDlgProc, 0);
    EXPECT_EQ(inner, 42);
    EXPECT_TRUE(IsWindowEnabled(outer));
    // Once the inner dialog has ended, the outer one must be the active modal dialog again, so
    // later steps and the idle hook act on it.
    EXPECT_EQ(plat::ui::ActiveModalDialog(), outer);
  });
  plat::ui::AddStep([&](HWND inner) {
    seenBy.push_back(inner);
    EXPECT_FALSE(IsWindowEnabled(GetParent(inner)));  // the owner takes no input meanwhile
    plat::ui::Click(GetDlgItem(inner, IDOK));
  });
  int idle = 0;
  // Ends the outer dialog once the queued steps are used up. Had it run while the inner dialog was
  // open, Cancel would have gone there and the inner result would not be 42.
  plat::ui::SetIdleHook([&](HWND dlg) {
    if (++idle == 1) plat::ui::Click(GetDlgItem(dlg, IDCANCEL));
  });
  EXPECT_EQ(Run(), IDCANCEL);
  ASSERT_EQ(seenBy.size(), 2u);
  EXPECT_NE(seenBy[0], seenBy[1]);
  EXPECT_EQ(idle, 1);
}

TEST_F(ControlsTest, OwnerDrawnButtonIsAskedToDrawPressed) {
  // Press and release sit in separate steps so that the button can be painted in between, while it
  // is still held down.
  plat::ui::AddStep([](HWND dlg) {
    HWND b = GetDlgItem(dlg, kOwnerBtn);
    PostMessageW(b, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
  });
  plat::ui::AddStep([](HWND dlg) {
    HWND b = GetDlgItem(dlg, kOwnerBtn);
    // Released at the same point inside the button, which makes the pair a click. A release
    // outside would not give BN_CLICKED.
    PostMessageW(b, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    plat::ui::Click(GetDlgItem(dlg, IDOK));
  });
  EXPECT_EQ(Run(), 42);
  bool pressedFocused = false;
  // The log also holds paints in other states, so one draw with both bits set is enough.
  for (UINT s : seen_.drawStates) pressedFocused |= (s & ODS_SELECTED) && (s & ODS_FOCUS);
  EXPECT_TRUE(pressedFocused);
  EXPECT_EQ(Count(seen_.commands, kOwnerBtn, BN_CLICKED), 1);
}

TEST_F(ControlsTest, ComboPickNotifiesAndDialogDataHelpersWork) {
  plat::ui::AddStep([](HWND dlg) {
    plat::ui::SelectItem(GetDlgItem(dlg, kCombo), 1);
    // The value is passed as unsigned, and the TRUE makes it be written as signed, giving the text
    // "-42" that the next step reads back.
    SetDlgItemInt(dlg, kEdit, (UINT)-42, TRUE);
  });
  plat::ui::AddStep([](HWND dlg) {
    HWND combo = GetDlgItem(dlg, kCombo);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 1);
    WCHAR buf[16];
    // Reads row 0 although row 1 is selected, so the text comes from the index asked for and not
    // from the selection.
    SendMessageW(combo, CB_GETLBTEXT, 0, (LPARAM)buf);
    EXPECT_EQ(std::u16string(buf), u"fine");
    BOOL ok = FALSE;
    EXPECT_EQ((int)GetDlgItemInt(dlg, kEdit, &ok, TRUE), -42);
    EXPECT_TRUE(ok);
    SetDlgItemTextW(dlg, kEdit, u"12x");
    // The template's size is the client area, in units of the 8-point font (6 by 13).
    RECT client, want{0, 0, 240, 140};
    GetClientRect(dlg, &client);
    // Dialog units are quarters of the font's width and eighths of its height: 240 * 6 / 4 = 360,
    // and 140 * 13 / 8 = 227.5, which is rounded up to 228.
    MapDialogRect(dlg, &want);
    EXPECT_TRUE(EqualRect(&client, &want));
    EXPECT_EQ(want.right, 360);
    EXPECT_EQ(want.bottom, 228);
    // The edit now holds "12x". Trailing text that is no digit makes the whole conversion fail
    // instead of yielding 12.
    GetDlgItemInt(dlg, kEdit, &ok, FALSE);
    EXPECT_FALSE(ok);
    // Ends the dialog directly from the step, without a command, so the result is this 7 and
    // neither branch of the dialog procedure takes part.
    EndDialog(dlg, 7);
  });
  EXPECT_EQ(Run(), 7);
  EXPECT_EQ(Count(seen_.commands, kCombo, CBN_SELCHANGE), 1);
}

TEST_F(ControlsTest, MissingTemplateFailsAndOwnerStaysEnabled) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = u"OwnerWnd";
  RegisterClassW(&wc);
  HWND owner = CreateWindowExW(0, u"OwnerWnd", u"", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 100, 100, 0, 0, 0, nullptr);
  // Without a template there is no modal loop to re-enable the owner afterwards, so the failing
  // call must leave it enabled.
  EXPECT_EQ(DialogBoxParamW(kInst, MAKEINTRESOURCEW(999), owner, TestDlgProc, 0), -1);
  EXPECT_TRUE(IsWindowEnabled(owner));
  // Checks the owner from inside the loop. With no further step queued the dialog is then closed,
  // hence the IDCANCEL below.
  plat::ui::AddStep([owner](HWND) { EXPECT_FALSE(IsWindowEnabled(owner)); });
  EXPECT_EQ(DialogBoxParamW(kInst, MAKEINTRESOURCEW(200), owner, TestDlgProc, 0), IDCANCEL);
  EXPECT_TRUE(IsWindowEnabled(owner));
  // The window goes before its class, since a class cannot be unregistered while a window of it
  // exists, and TearDown expects no window to be left.
  DestroyWindow(owner);
  UnregisterClassW(u"OwnerWnd", 0);
}

// ---- list boxes outside dialogs ----

struct ListParent {
  // Item data from each WM_DELETEITEM, in order of arrival, so it shows the order of deletion as
  // well as which rows were reported.
  std::vector<ULONG_PTR> deleted;
  std::vector<std::pair<UINT, UINT>> drawn;  // item, state
  UINT rowHeight = 21;
};
// Set before any list is created, because an owner-drawn list asks for its row height during
// creation.
ListParent* lp_ = nullptr;

// Orders item data by its value divided by ten; equal values: the row in the list is
// less than the one being inserted, so that equal rows keep their insertion order.
LRESULT CALLBACK ListParentProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_COMPAREITEM: {
      auto c = (const COMPAREITEMSTRUCT*)lp;
      // Integer division makes 10, 11 and 12 equal at 1, while 20 gives 2 and 30 gives 3.
      ULONG_PTR a = c->itemData1 / 10, b = c->itemData2 / 10;
      if (a != b) return a < b ? -1 : 1;
      // Ties never return 0, so the place of an equal row is always decided here. The ids are
      // unsigned, so an index of -1 would compare as the largest.
      return c->itemID1 > c->itemID2 ? 1 : -1;
    }
    case WM_MEASUREITEM: ((MEASUREITEMSTRUCT*)lp)->itemHeight = lp_->rowHeight; return TRUE;
    case WM_DELETEITEM: lp_->deleted.push_back(((const DELETEITEMSTRUCT*)lp)->itemData); return TRUE;
    case WM_DRAWITEM: {
      auto d = (const DRAWITEMSTRUCT*)lp;
      lp_->drawn.push_back({d->itemID, d->itemState});
      return TRUE;
    }
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

class ListTest : public testing::Test {
 protected:
  void SetUp() override {
    lp_ = &state_;
    WNDCLASSW wc{};
    wc.lpfnWndProc = ListParentProc;
    wc.lpszClassName = u"ListParent";
    RegisterClassW(&wc);
    parent_ = CreateWindowExW(0, u"ListParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 400, 0, 0, 0, nullptr);
  }
  void TearDown() override {
    DestroyWindow(parent_);
    UnregisterClassW(u"ListParent", 0);
    // Cleared last: destroying the parent also destroys its lists, and their WM_DELETEITEM
    // messages still write through this pointer.
    lp_ = nullptr;
  }
  HWND List(DWORD style, int height = 100) {
    return CreateWindowExW(0, WC_LISTBOXW, u"", WS_CHILD | WS_VISIBLE | style, 0, 0, 200, height, parent_, (HMENU)9, 0,
                           nullptr);
  }
  static std::vector<std::u16string> Texts(HWND list) {
    std::vector<std::u16string> out;
    int n = (int)SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (int i = 0; i < n; ++i) {
      // One extra character leaves room for the terminator that LB_GETTEXT writes, and it is
      // dropped again before the text is stored.
      std::u16string s((size_t)SendMessageW(list, LB_GETTEXTLEN, (WPARAM)i, 0) + 1, 0);
      SendMessageW(list, LB_GETTEXT, (WPARAM)i, (LPARAM)s.data());
      s.pop_back();
      out.push_back(s);
    }
    return out;
  }
  ListParent state_;
  HWND parent_ = 0;
};

TEST_F(ListTest, StringListEdges) {
  HWND list = List(LBS_SORT);
  for (auto s : {u"b", u"B", u"a", u"C"}) SendMessageW(list, LB_ADDSTRING, 0, (LPARAM)s);
  EXPECT_EQ(Texts(list), (std::vector<std::u16string>{u"a", u"b", u"B", u"C"}));  // equal texts keep their order
  // A start row of -1 searches from the top. The match is by prefix and ignores case, so "c" finds
  // "C" in row 3.
  EXPECT_EQ(SendMessageW(list, LB_FINDSTRING, (WPARAM)-1, (LPARAM)u"c"), 3);
  EXPECT_EQ(SendMessageW(list, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)u"B"), 1);
  EXPECT_EQ(SendMessageW(list, LB_FINDSTRINGEXACT, 1, (LPARAM)u"B"), 2);  // the search starts after the start row
  EXPECT_EQ(SendMessageW(list, LB_FINDSTRING, (WPARAM)-1, (LPARAM)u"zz"), LB_ERR);
  EXPECT_EQ(SendMessageW(list, LB_SETCURSEL, 2, 0), 2);
  // Deleting returns the number of rows left. "B" was selected in row 2 and moves up to row 1.
  EXPECT_EQ(SendMessageW(list, LB_DELETESTRING, 0, 0), 3);
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 1);  // the selection follows its row
  EXPECT_EQ(SendMessageW(list, LB_DELETESTRING, 1, 0), 2);
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), LB_ERR);
  EXPECT_EQ(SendMessageW(list, LB_GETTEXTLEN, 5, 0), LB_ERR);
  // Two rows are left, so position 9 is out of range and the insertion is refused instead of being
  // moved to the end.
  EXPECT_EQ(SendMessageW(list, LB_INSERTSTRING, 9, (LPARAM)u"x"), LB_ERR);
  EXPECT_EQ(SendMessageW(list, LB_INSERTSTRING, 0, (LPARAM)u"z"), 0);  // inserting does not sort
  EXPECT_EQ(SendMessageW(list, LB_SETITEMDATA, 0, 77), TRUE);
  EXPECT_EQ(SendMessageW(list, LB_GETITEMDATA, 0, 0), 77);
  EXPECT_EQ(SendMessageW(list, LB_GETSELCOUNT, 0, 0), LB_ERR);  // single selection
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  EXPECT_EQ(state_.deleted, (std::vector<ULONG_PTR>{77}));  // only rows with item data are reported
  EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 0);
}

TEST_F(ListTest, OwnerDrawnRowsSortByComparisonAndReportDeletion) {
  HWND list = List(LBS_OWNERDRAWFIXED | LBS_SORT | LBS_EXTENDEDSEL | LBS_NOTIFY);
  EXPECT_EQ(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0), 21);  // measured by the parent at creation
  // The list has no LBS_HASSTRINGS, so the value passed as text is stored as item data and is what
  // the parent's comparison receives.
  for (ULONG_PTR v : {30, 11, 20, 12, 10}) SendMessageW(list, LB_ADDSTRING, 0, (LPARAM)v);
  std::vector<ULONG_PTR> order;
  for (int i = 0; i < 5; ++i) order.push_back((ULONG_PTR)SendMessageW(list, LB_GETITEMDATA, (WPARAM)i, 0));
  EXPECT_EQ(order, (std::vector<ULONG_PTR>{11, 12, 10, 20, 30}));
  ULONG_PTR data = 0;
  // For the same reason LB_GETTEXT copies the item data, not characters, and returns its size in
  // bytes.
  EXPECT_EQ(SendMessageW(list, LB_GETTEXT, 3, (LPARAM)&data), (LRESULT)sizeof data);
  EXPECT_EQ(data, 20u);

  // Drops the paints made so far, so a selected row 3 can come only from the picks that follow.
  state_.drawn.clear();
  plat::ui::SelectItem(list, 1);
  // Shift extends the selection from the row picked before: from 1 to 3, which selects 1, 2 and 3.
  plat::ui::SelectItem(list, 3, MK_SHIFT);
  plat::ui::Pump();
  INT sel[5];
  // Asserted because the next line reads three entries of an array that is otherwise
  // uninitialized.
  ASSERT_EQ(SendMessageW(list, LB_GETSELITEMS, 5, (LPARAM)sel), 3);
  EXPECT_EQ(std::vector<int>(sel, sel + 3), (std::vector<int>{1, 2, 3}));
  bool drewSelected = false;
  for (auto& [item, st] : state_.drawn) drewSelected |= item == 3 && (st & ODS_SELECTED);
  EXPECT_TRUE(drewSelected);

  // Reports 11 at once. Destroying the list then reports the remaining rows from top to bottom,
  // which completes the expected order.
  SendMessageW(list, LB_DELETESTRING, 0, 0);
  DestroyWindow(list);
  EXPECT_EQ(state_.deleted, (std::vector<ULONG_PTR>{11, 12, 10, 20, 30}));
}

TEST_F(ListTest, SelectingARowBelowTheFoldScrollsToIt) {
  HWND list = List(WS_VSCROLL | LBS_NOTIFY, 5 * 16);
  for (int i = 0; i < 20; ++i) SendMessageW(list, LB_ADDSTRING, 0, (LPARAM)u"row");
  RECT rc;
  GetClientRect(list, &rc);
  EXPECT_EQ(rc.right, 200 - GetSystemMetrics(SM_CXVSCROLL));  // the bar shows once rows overflow
  plat::ui::SelectItem(list, 17);
  plat::ui::Pump();
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 17);
  // Derived from the actual row height, so the test does not depend on a 16-pixel row. With five
  // visible rows the highest top index is 15, and rows 15 to 19 show row 17.
  int rows = (int)(rc.bottom / SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
  EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), 20 - rows);  // the last page
  plat::ui::PressKey(list, VK_DOWN);
  plat::ui::Pump();
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 18);
}

TEST_F(ListTest, TypedTextFollowsTheEditStyleAndLimit) {
  struct Case {
    // Each case types into a fresh edit control. A backspace in an empty one does nothing, and a
    // line break takes two characters: with a limit of 4, "ab" and the break fill it and "c" is
    // refused.
    DWORD style;
    int limit;  // 0: the default
    const char16_t* typed;
    const char16_t* want;
  } cases[] = {
      {0, 5, u"abcdefgh", u"abcde"},
      {0, 3, u"\b\bxy", u"xy"},
      {0, 0, u"a\rb\tc", u"abc"},  // a single line takes no line breaks or tabs
      {ES_NUMBER, 0, u"1a2-3", u"123"},
      {ES_UPPERCASE, 0, u"fax", u"FAX"},
      {ES_MULTILINE, 0, u"a\rb", u"a\r\nb"},
      {ES_MULTILINE, 0, u"a\r\b", u"a"},  // the line break goes as one
      {ES_MULTILINE, 4, u"ab\rc", u"ab\r\n"},
      {ES_READONLY, 0, u"abc", u""},
  };
  for (auto& c : cases) {
    HWND e = CreateWindowExW(0, WC_EDITW, u"", WS_CHILD | WS_VISIBLE | c.style, 0, 0, 100, 20, parent_, (HMENU)3, 0,
                             nullptr);
    // Sending 0 would not keep the default but raise the limit to its maximum, as checked at the
    // end of this test.
    if (c.limit) SendMessageW(e, EM_LIMITTEXT, (WPARAM)c.limit, 0);
    plat::ui::TypeText(e, c.typed);
    plat::ui::Pump();
    EXPECT_EQ(plat::ui::TextOf(e), c.want) << plat::WideToUtf8(c.typed);
    DestroyWindow(e);
  }
  HWND e = CreateWindowExW(0, WC_EDITW, u"", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, parent_, (HMENU)3, 0, nullptr);
  EXPECT_EQ(SendMessageW(e, EM_GETLIMITTEXT, 0, 0), 32767);
  SendMessageW(e, EM_LIMITTEXT, 3, 0);
  SetWindowTextW(e, u"longer than three");  // the program may set what the user may not type
  EXPECT_EQ(GetWindowTextLengthW(e), 17);
  // 0 to -1 selects the whole text, so typing replaces 17 characters with one and the result fits
  // the limit of 3.
  SendMessageW(e, EM_SETSEL, 0, -1);
  plat::ui::TypeText(e, u"z");  // replacing the selection stays within the limit
  plat::ui::Pump();
  EXPECT_EQ(plat::ui::TextOf(e), u"z");
  SendMessageW(e, EM_LIMITTEXT, 0, 0);
  EXPECT_EQ(SendMessageW(e, EM_GETLIMITTEXT, 0, 0), 0x7FFFFFFE);
  DestroyWindow(e);
}

TEST_F(ListTest, AutoRadioButtonsOfAGroupExcludeEachOther) {
  auto radio = [&](int id, DWORD extra) {
    // The id also sets the vertical position. At 20 pixels apart and 16 high the buttons do not
    // overlap, so each click lands on its own button.
    return CreateWindowExW(0, WC_BUTTONW, u"r", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON | extra, 0, id * 20, 80, 16,
                           parent_, (HMENU)(UINT_PTR)id, 0, nullptr);
  };
  // A group runs from a button with WS_GROUP up to the next one that has it, in creation order.
  // That makes a and b one group and c another.
  HWND a = radio(1, WS_GROUP), b = radio(2, 0), c = radio(3, WS_GROUP);
  SendMessageW(c, BM_SETCHECK, BST_CHECKED, 0);
  plat::ui::Click(a);
  plat::ui::Click(b);
  plat::ui::Pump();
  EXPECT_EQ(SendMessageW(a, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(SendMessageW(b, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessageW(c, BM_GETCHECK, 0, 0), BST_CHECKED);  // another group
}

// ---- header control ----

struct HeaderLog {
  std::vector<UINT> codes;
  int clampTo = -1;  // the parent limits column 0 to this width, as a dialog's rules do
  HWND header = 0;
};
// While this is null, WM_NOTIFY goes to the default procedure and nothing is logged.
HeaderLog* hl_ = nullptr;

LRESULT CALLBACK HeaderParentProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NOTIFY && hl_) {
    auto nm = (const NMHEADERW*)lp;
    hl_->codes.push_back(nm->hdr.code);
    if (nm->hdr.code == HDN_ITEMCHANGEDW && nm->iItem == 0 && hl_->clampTo >= 0) {
      HDITEMW it{};
      it.mask = HDI_WIDTH;
      SendMessageW(nm->hdr.hwndFrom, HDM_GETITEMW, 0, (LPARAM)&it);
      // Setting the width sends the change notifications again, which re-enters this procedure. By
      // then the width equals the limit, so this test is false and the nesting stops after one
      // correction.
      if (it.cxy > hl_->clampTo) {
        it.cxy = hl_->clampTo;
        SendMessageW(nm->hdr.hwndFrom, HDM_SETITEMW, 0, (LPARAM)&it);
      }
    }
    // Zero lets the header go on; a nonzero answer to a begin-track or changing notification would
    // forbid the drag or the change.
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

TEST(HeaderTest, DraggingADividerReportsTheWidthChange) {
  HeaderLog log;
  hl_ = &log;
  WNDCLASSW wc{};
  wc.lpfnWndProc = HeaderParentProc;
  wc.lpszClassName = u"HeaderParent";
  RegisterClassW(&wc);
  HWND parent = CreateWindowExW(0, u"HeaderParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, 0, 0, 0, nullptr);
  HWND h = CreateWindowExW(WS_EX_STATICEDGE, WC_HEADERW, u"", WS_CHILD | WS_VISIBLE, 0, 0, 302, 22, parent,
                           (HMENU)5555, 0, nullptr);
  ASSERT_TRUE(h);
  // Each column goes in front of the others.
  for (auto text : {u"Fax Number", u"Company", u"Name"}) {
    HDITEMW it{};
    it.mask = HDI_WIDTH | HDI_TEXT | HDI_FORMAT;
    it.cxy = 100;
    it.pszText = (LPWSTR)text;
    it.fmt = HDF_LEFT | HDF_STRING;
    // Inserting at 0 pushes the earlier columns right, so the final order is Name, Company, Fax
    // Number.
    EXPECT_EQ(SendMessageW(h, HDM_INSERTITEMW, 0, (LPARAM)&it), 0);
  }
  EXPECT_EQ(SendMessageW(h, HDM_GETITEMCOUNT, 0, 0), 3);
  WCHAR buf[32];
  HDITEMW get{};
  get.mask = HDI_TEXT | HDI_WIDTH;
  get.pszText = buf;
  get.cchTextMax = 32;
  SendMessageW(h, HDM_GETITEMW, 0, (LPARAM)&get);
  EXPECT_EQ(std::u16string(buf), u"Name");

  log.clampTo = 296;
  // Column 0 goes from 100 to 350 wide, and the parent cuts it to 296. The drag and the correction
  // each give one changing and changed pair.
  plat::ui::DragHeaderDivider(h, 0, 350);
  plat::ui::Pump();
  SendMessageW(h, HDM_GETITEMW, 0, (LPARAM)&get);
  EXPECT_EQ(get.cxy, 296);
  std::vector<UINT> want{HDN_BEGINTRACKW, HDN_TRACKW, HDN_ENDTRACKW, HDN_ITEMCHANGINGW, HDN_ITEMCHANGEDW,
                         HDN_ITEMCHANGINGW, HDN_ITEMCHANGEDW};
  EXPECT_EQ(log.codes, want);  // the owner's correction is reported again
  plat::ui::Pump();
  auto texts = plat::gdi::WindowTexts(h);
  ASSERT_GE(texts.size(), 3u);
  EXPECT_EQ(texts[0], u"Name");
  DestroyWindow(parent);
  UnregisterClassW(u"HeaderParent", 0);
  hl_ = nullptr;
}

// ---- message boxes, menus, resources ----

TEST(MessageBoxTest, DefaultButtonAnswersWithoutAHook) {
  struct Case {
    UINT type;
    int want;
  } cases[] = {{MB_OK, IDOK},
               {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
               {MB_YESNO | MB_ICONQUESTION, IDYES},
               {MB_YESNO | MB_DEFBUTTON2, IDNO},
               {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
               {MB_RETRYCANCEL | MB_DEFBUTTON3, IDRETRY}};  // no third button: the first
  for (auto& c : cases) EXPECT_EQ(MessageBoxW(0, u"t", u"c", c.type), c.want) << c.type;
  // The layer keeps a record of each box, so the count also shows that none of the calls above
  // went unrecorded.
  EXPECT_EQ(plat::ui::MessageBoxes().size(), std::size(cases));
}

TEST(MessageBoxTest, HookAnswersAndEveryBoxIsRecorded) {
  plat::ui::SetMessageBoxHook([](HWND, const std::u16string& text, const std::u16string&, UINT type) {
    // Any MB_OK box gets IDYES, an answer it has no button for, to check that the box falls back
    // to one it does have.
    return text == u"Delete?" ? IDNO : (type & MB_TYPEMASK) == MB_OK ? IDYES : IDOK;
  });
  EXPECT_EQ(MessageBoxW(0, u"Delete?", u"Confirmation", MB_YESNO), IDNO);
  EXPECT_EQ(MessageBoxW(0, u"Limit", nullptr, MB_OK), IDOK);  // IDYES is not on an OK box
  const auto& log = plat::ui::MessageBoxes();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].caption, u"Confirmation");
  EXPECT_EQ(log[1].caption, u"Error");  // no caption given
  EXPECT_EQ(log[1].result, IDOK);
}

LRESULT CALLBACK CommandSink(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // Keeps the id of the latest command in the window itself, so the test can read it without
  // another global.
  if (msg == WM_COMMAND) SetWindowLongPtrW(hwnd, GWLP_USERDATA, (LONG_PTR)LOWORD(wp));
  return DefWindowProcW(hwnd, msg, wp, lp);
}

TEST(MenuTest, PopupFromTemplateIsAnsweredByTheHook) {
  // A flat list describes the tree: MF_POPUP opens a level and MF_END marks the last entry of one.
  // The first entry has both, being the bar's sole item.
  const RES_MENUITEM items[] = {{MF_POPUP | MF_END, 0, u"Popup"},
                                {0, 2001, u"Add To Recipients"},
                                {MF_SEPARATOR, 0, nullptr},
                                {0, 2005, u"Edit"},
                                {MF_END, 2006, u"Delete"}};
  ASSERT_TRUE(PlatAddMenu(kInst, 118, items, 5));
  // Neither the bar nor the popup ends with MF_END here, so the template is incomplete and must be
  // rejected.
  const RES_MENUITEM unclosed[] = {{MF_POPUP, 0, u"P"}, {0, 1, u"x"}};
  EXPECT_FALSE(PlatAddMenu(kInst, 119, unclosed, 2));

  WNDCLASSW wc{};
  wc.lpfnWndProc = CommandSink;
  wc.lpszClassName = u"MenuOwner";
  RegisterClassW(&wc);
  HWND owner = CreateWindowExW(0, u"MenuOwner", u"", WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr);
  HMENU bar = LoadMenuW(kInst, MAKEINTRESOURCEW(118));
  HMENU pop = GetSubMenu(bar, 0);
  ASSERT_TRUE(pop);
  EXPECT_EQ(GetMenuItemCount(pop), 4);
  DeleteMenu(pop, 0, MF_BYPOSITION);
  // After the first deletion the separator has moved to position 0, so the same call removes it
  // and leaves Edit and Delete.
  DeleteMenu(pop, 0, MF_BYPOSITION);
  EnableMenuItem(pop, 2005, MF_BYCOMMAND | MF_GRAYED);

  UINT answer = 2005;
  // Captures answer by reference, so assigning it later changes the next reply without installing
  // a new hook.
  plat::ui::SetPopupMenuHook([&](HWND, HMENU, UINT, int, int) { return answer; });
  EXPECT_EQ(TrackPopupMenu(pop, TPM_RETURNCMD, 5, 6, 0, owner, nullptr), 0);  // grayed: not chosen
  answer = 2006;
  // Without TPM_RETURNCMD the result tells success, not the id. The choice is sent to the owner as
  // WM_COMMAND, so messages are pumped before it is read.
  EXPECT_TRUE(TrackPopupMenu(pop, TPM_RIGHTBUTTON, 5, 6, 0, owner, nullptr));
  plat::ui::Pump();
  EXPECT_EQ(GetWindowLongPtrW(owner, GWLP_USERDATA), 2006);  // arrived as an ordinary command
  const auto& calls = plat::ui::PopupMenus();
  ASSERT_EQ(calls.size(), 2u);
  // The recorded items reflect the menu when it was shown, after the deletions and the graying.
  ASSERT_EQ(calls[0].items.size(), 2u);
  EXPECT_EQ(calls[0].items[0].text, u"Edit");
  EXPECT_TRUE(calls[0].items[0].state & MF_GRAYED);
  EXPECT_EQ(calls[1].result, 2006u);
  // Destroying the bar takes the attached popup with it, so pop needs no call of its own and must
  // not be used afterwards.
  DestroyMenu(bar);
  EXPECT_EQ(plat::ui::MenuCount(), 0u);
  DestroyWindow(owner);
  UnregisterClassW(u"MenuOwner", 0);
  PlatRemoveResources(kInst);
}

TEST(ResourceTest, StringsAreCopiedAndCutToTheBuffer) {
  {
    std::u16string temp = u"English";
    RES_STRING s[] = {{47, temp.c_str()}, {41, u"Error"}};
    ASSERT_TRUE(PlatAddStrings(kInst, s, 2));
  }  // the table is gone; the registry kept its own copy
  WCHAR buf[32];
  EXPECT_EQ(LoadStringW(kInst, 47, buf, 32), 7);
  EXPECT_EQ(std::u16string(buf), u"English");
  // The size includes the terminator: 4 leaves room for "Eng", and the returned length is that of
  // the cut text, not the full 7.
  EXPECT_EQ(LoadStringW(kInst, 47, buf, 4), 3);
  EXPECT_EQ(std::u16string(buf), u"Eng");
  EXPECT_EQ(LoadStringW(kInst, 99, buf, 32), 0);
  // A missing id still writes an empty string, so the text of the previous load does not remain in
  // the buffer.
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(LoadStringW(0x1111, 47, buf, 32), 0);  // another module's strings are its own
  char a[4];
  EXPECT_EQ(LoadStringA(kInst, 41, a, 4), 3);
  EXPECT_STREQ(a, "Err");
  ASSERT_TRUE(PlatAddIcon(kInst, 115, 32, 32));
  HICON icon = LoadIconW(kInst, MAKEINTRESOURCEW(115));
  EXPECT_EQ(plat::res::IconId(icon), 115u);
  EXPECT_EQ(LoadIconW(kInst, MAKEINTRESOURCEW(116)), 0u);
  PlatRemoveResources(kInst);
  EXPECT_EQ(LoadStringW(kInst, 47, buf, 32), 0);
}

// A pointer handed out by LoadStringW (cch 0) is kept like one into a loaded module: it
// still reads the text after the string was replaced and the resources removed.
TEST(ResourceTest, HandedOutPointerOutlivesReplacementAndRemoval) {
  RES_STRING first[] = {{47, u"English language"}};
  ASSERT_TRUE(PlatAddStrings(kInst, first, 1));
  const WCHAR* before = nullptr;
  // With a size of 0 the buffer argument is taken as the address of a pointer. The call stores
  // where the text lies, copies nothing and returns its length.
  ASSERT_EQ(LoadStringW(kInst, 47, reinterpret_cast<LPWSTR>(&before), 0), 16);
  RES_STRING second[] = {{47, u"Deutsche Sprache, etwas laenger"}};
  // Adding the same id again replaces the string. New loads see the longer text, while the earlier
  // pointer must keep reading the old one.
  ASSERT_TRUE(PlatAddStrings(kInst, second, 1));
  const WCHAR* after = nullptr;
  ASSERT_EQ(LoadStringW(kInst, 47, reinterpret_cast<LPWSTR>(&after), 0), 31);
  EXPECT_EQ(std::u16string(before), u"English language");
  PlatRemoveResources(kInst);
  EXPECT_EQ(std::u16string(before), u"English language");
  EXPECT_EQ(std::u16string(after), u"Deutsche Sprache, etwas laenger");
}

}  // namespace
