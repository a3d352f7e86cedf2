// The Fax Setup dialog worked through its controls: choosing recipients from the
// address book and by number, the limit message, the view switches, groups opening and
// closing, the fax-number drop-down lists, the context menu, recalling the last
// recipients, and the send mode with its three ends.
#include "fax/faxsetup.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "fax/cvrsheet.h"
#include "fax/telsend.h"
#include "faxdlg_fixture.h"

using namespace faxtest;

namespace {


// A test here is a script written before the dialog exists. Step and StepClick queue actions, and
// Run then opens the dialog, which works them off in that order while the test waits inside Run. A
// script therefore has to end with a step that closes the dialog. Values captured by reference in
// a step are ready to check once Run has returned.
class FaxSetupDialog : public FaxDialogTest {
 protected:
  // The base fixture is set up first, so the book goes into the environment it has prepared. Tests
  // that need other rows write their own book over this one before they call Run.
  void SetUp() override {
    FaxDialogTest::SetUp();
    WriteBook(StandardBook());
  }
  // Job 7 is the default because the checks read the results back with StoredRecipients(7). Tests
  // of send mode or of another printer key do not use this helper and call FaxDocument or
  // RunFaxSetup themselves.
  int Run(DWORD job = 7) { return RunFaxSetup(0, kPrinterKey, job, kSetupMode, nullptr); }
  // Selects the rows (person rows, or group rows by their shown name) in one go.
  static void Select(HWND dialog, std::initializer_list<const char*> names) {
    // A shown name is first name, blank, last name. A group has no last name, so its row is found
    // as "Sales " with the trailing blank.
    HWND list = GetDlgItem(dialog, IDC_BOOKLIST);
    UINT keys = 0;
    for (const char* n : names) {
      // A missing row ends Select through the ASSERT, but not the step that called it, so the rest
      // of the script still runs and closes the dialog.
      int row = RowNamed(list, n);
      ASSERT_GE(row, 0) << n;
      SelectRow(list, row, keys);
      // The first row is picked by a plain click, which starts a new selection. From the second
      // row on, Ctrl is held so that the earlier rows stay selected.
      keys = MK_CONTROL;
    }
  }
};

// Ann is picked twice, once as a person and once as a member of Sales. Two persons and a group of
// two therefore give four recipients, and the duplicate is kept.
TEST_F(FaxSetupDialog, TwoPersonsAndAGroupReachTheJobKey) {
  Step([](HWND d) { Select(d, {"Ann Lee", "Bob Ray", "Sales "}); });
  StepClick(IDC_ADD);
  Step([](HWND d) {
    // The rows stand in name order and not in the order of selection: Ann from Sales comes before
    // Bob, although Bob's own row was above the group.
    EXPECT_EQ(RecipientNames(GetDlgItem(d, IDC_RECIPIENTS)),
              (std::vector<std::string>{"Ann Lee/5550101", "Ann Lee/5550101", "Bob Ray/5550201", "Cy Dee/5550301"}));
    ClickButton(d, IDOK);
  });
  ASSERT_EQ(Run(), IDOK);
  // The registry holds the recipients in the order in which the list showed them, with first and
  // last name, company and number in separate fields.
  std::vector<StoredRecipient> want = {{"Ann", "Lee", "Acme", "5550101", ""},
                                       {"Ann", "Lee", "Acme", "5550101", ""},
                                       {"Bob", "Ray", "Beta", "5550201", ""},
                                       {"Cy", "Dee", "Gamma", "5550301", ""}};
  EXPECT_EQ(StoredRecipients(7), want);
  EXPECT_EQ(StoredRecipients(0), want) << "the recall key keeps the last confirmed recipients";
  EXPECT_EQ(JobDword(7, u"CheckCoverSheet"), 0u);
}

// Recipients stored below a job key before the dialog opens.
void StoreRecipients(DWORD job, int count) {
  // The recipients are allocated here and the list holds pointers to them, so DeleteItems may run
  // only after WriteRecipientList has written them out.
  OXObList list(10);
  for (int i = 0; i < count; ++i) {
    auto* r = new Recipient;
    // Counting from 10 keeps the names at two digits (R10, R11, ...), so their text order is also
    // their stored order.
    std::string name = "R" + std::to_string(10 + i);
    CopyField(r->FirstName, name.c_str());
    CopyField(r->FaxNumber, "123");
    list.AppendItem(r);
  }
  HKEY key = CreateJobKey(kPrinterKey, job);
  WriteRecipientList(key, list);
  RegCloseKey(key);
  list.DeleteItems();
}

// The limit is checked against the sum before anything is added. With 8 stored, Sales brings 2 and
// makes exactly 10, which passes. Sales and Bob bring 3 and would make 11, so all three are
// refused even though two would fit. The typed Add follows the same rule: 9 + 1 passes, 10 + 1
// does not.
TEST_F(FaxSetupDialog, LimitMessageAtOneRecipientTooMany) {
  // MaxRecipients is 10 without a "Printer Driver" value.
  struct Case {
    int stored;
    std::vector<const char*> select;  // empty: the typed Add
    std::string message;              // empty: added
  } cases[] = {
      {8, {"Sales "}, ""},
      {8, {"Sales ", "Bob Ray"},
       "Maximum number of recipients that can be selected is 10.\r\nCurrent number of recipients is 8.\r\n"
       "Number of new recipients selected is 3.\r\nNumber of new recipients that can be added is 2.\r\n"},
      {9, {}, ""},
      {10, {}, "Maximum number of recipients that can be selected is 10.\r\nCurrent number of recipients is 10.\r\n"
               "Cannot add any more.\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    StoreRecipients(7, c.stored);
    // Message boxes are recorded over the whole test, so each case remembers how many there were
    // and later looks only at those that came after.
    size_t shownBefore = plat::ui::MessageBoxes().size();
    std::vector<const char*> select = c.select;
    // Cases without book rows type a number instead. The select list is captured by value because
    // the step runs later, inside Run.
    Step([select](HWND d) {
      HWND list = GetDlgItem(d, IDC_BOOKLIST);
      UINT keys = 0;
      for (const char* n : select) {
        SelectRow(list, RowNamed(list, n), keys);
        keys = MK_CONTROL;
      }
      if (select.empty()) TypeInto(d, IDC_TYPEDNUMBER, u"999");
    });
    Step([select](HWND d) { ClickButton(d, select.empty() ? IDC_TYPEDADD : IDC_ADD); });
    int added = 0;
    // The rows are counted in a step of their own, after the click on Add has been handled. The
    // stored recipients are already in the list when the dialog opens, so they are subtracted.
    Step([&added, &c](HWND d) {
      added = RowCount(GetDlgItem(d, IDC_RECIPIENTS)) - c.stored;
      ClickButton(d, IDCANCEL);
    });
    ASSERT_EQ(Run(), IDCANCEL);
    std::vector<plat::ui::MessageBoxCall> boxes(plat::ui::MessageBoxes().begin() + static_cast<long>(shownBefore),
                                                plat::ui::MessageBoxes().end());
    if (c.message.empty()) {
      EXPECT_TRUE(boxes.empty());
      // The typed Add brings one recipient, and Sales brings its two members.
      EXPECT_EQ(added, c.select.empty() ? 1 : 2);
    } else {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(plat::WideToUtf8(boxes[0].text), c.message);
      EXPECT_EQ(plat::WideToUtf8(boxes[0].caption), "Error");
      EXPECT_EQ(added, 0) << "nothing is added past the limit";
    }
    // The count has to be the stored one in the cases that added rows too, because those rows
    // lived only in the dialog.
    EXPECT_EQ(StoredRecipients(7).size(), static_cast<size_t>(c.stored)) << "Cancel stores nothing";
  }
}

// The driver's values replace both defaults: the limit becomes 1, and the book is other.fdb. That
// book holds nobody but Bob, so a single row proves that the standard book was not read.
TEST_F(FaxSetupDialog, DriverSettingsGiveTheLimitAndTheBook) {
  SetDriver("Quadrell Fax", "1", "other.fdb");
  WriteBook({kBob}, "other.fdb");
  Step([](HWND d) {
    HWND list = GetDlgItem(d, IDC_BOOKLIST);
    EXPECT_EQ(RowNames(list), std::vector<std::string>{"Bob Ray"}) << "the book named by the driver";
    TypeInto(d, IDC_TYPEDNUMBER, u"1");
  });
  StepClick(IDC_TYPEDADD);
  // The first typed recipient has used up the limit of 1. This one would make 2, so it is refused
  // with a message, and OK then stores the first alone.
  Step([](HWND d) { TypeInto(d, IDC_TYPEDNUMBER, u"2"); });
  StepClick(IDC_TYPEDADD);
  StepClick(IDOK);
  ASSERT_EQ(Run(), IDOK);
  ASSERT_EQ(plat::ui::MessageBoxes().size(), 1u) << "the second recipient passes MaxRecipients 1";
  EXPECT_EQ(StoredRecipients(7).size(), 1u);
}

// The two switches are independent. Starting with both on, the script turns People off, Groups
// off, People on and Groups on again, then collapses Sales, and at last turns Groups off and on. A
// record of the rows is taken at the start and after each stage, which makes seven.
TEST_F(FaxSetupDialog, ViewSwitchesShowAndHideRows) {
  std::vector<std::vector<std::string>> seen;
  // The recorder is itself a step, so it can be queued between clicks and sees the rows the
  // previous click left behind.
  auto record = [&seen](HWND d) { seen.push_back(RowNames(GetDlgItem(d, IDC_BOOKLIST))); };
  Step(record);
  StepClick(IDC_SHOWPEOPLE);
  Step(record);
  StepClick(IDC_SHOWGROUPS);
  Step(record);
  StepClick(IDC_SHOWPEOPLE);
  Step(record);
  // Collapse Sales by its box, hide and show the groups: the members stay hidden.
  StepClick(IDC_SHOWGROUPS);
  Step(record);
  Step([](HWND d) {
    HWND list = GetDlgItem(d, IDC_BOOKLIST);
    int row = RowNamed(list, "Sales ");
    RECT rc{};
    SendMessageW(list, LB_GETITEMRECT, row, reinterpret_cast<LPARAM>(&rc));
    // The point has to fall inside the group's box. The box is drawn from x 2 and 6 below the top
    // of the row, so (5, top + 8) lies just inside its corner.
    plat::ui::ClickAt(list, 5, rc.top + 8);
  });
  Step(record);
  // Hiding and showing the groups takes two clicks. The record after them tells whether the
  // collapsed state outlived the rows being taken out of the list.
  StepClick(IDC_SHOWGROUPS);
  StepClick(IDC_SHOWGROUPS);
  Step(record);
  StepClick(IDCANCEL);
  ASSERT_EQ(Run(), IDCANCEL);
  using V = std::vector<std::string>;
  // The size is asserted first because the lines below index into the records.
  ASSERT_EQ(seen.size(), 7u);
  EXPECT_EQ(seen[0], (V{"Ann Lee", "Bob Ray", "Cy Dee", "Sales ", "  Ann Lee", "  Cy Dee"}));
  // Members belong to the Groups switch: "  Ann Lee" stays although the person row "Ann Lee" is
  // gone.
  EXPECT_EQ(seen[1], (V{"Sales ", "  Ann Lee", "  Cy Dee"})) << "People off: groups and members stay";
  EXPECT_EQ(seen[2], V{}) << "both off";
  EXPECT_EQ(seen[3], (V{"Ann Lee", "Bob Ray", "Cy Dee"})) << "People on: persons only";
  EXPECT_EQ(seen[4], (V{"Ann Lee", "Bob Ray", "Cy Dee", "Sales ", "  Ann Lee", "  Cy Dee"}));
  EXPECT_EQ(seen[5], (V{"Ann Lee", "Bob Ray", "Cy Dee", "Sales "})) << "collapsed";
  EXPECT_EQ(seen[6], (V{"Ann Lee", "Bob Ray", "Cy Dee", "Sales "})) << "a collapsed group's members stay hidden";
}

// The same row is clicked in two places. At x 5 the click hits the box and folds the group, and at
// x 60 it hits the text and selects the row without folding. The counts of rows and of selected
// rows tell the two apart.
TEST_F(FaxSetupDialog, ClickOnTheGroupBoxTogglesWithoutSelecting) {
  size_t shown = 0, afterBox = 0, afterBeside = 0;
  int selectedAfterBox = -1, selectedAfterBeside = -1;
  // Only x decides whether the click lands on the box or beside it. The row is looked up anew
  // because its place changes when rows above it come or go.
  auto boxClick = [](HWND d, int x) {
    HWND list = GetDlgItem(d, IDC_BOOKLIST);
    RECT rc{};
    SendMessageW(list, LB_GETITEMRECT, RowNamed(list, "Sales "), reinterpret_cast<LPARAM>(&rc));
    plat::ui::ClickAt(list, x, rc.top + 8);
  };
  Step([&](HWND d) {
    shown = RowNames(GetDlgItem(d, IDC_BOOKLIST)).size();
    boxClick(d, 5);
  });
  // The effect of a click is read at the start of the next step, and the next click is sent at its
  // end.
  Step([&](HWND d) {
    HWND list = GetDlgItem(d, IDC_BOOKLIST);
    afterBox = RowNames(list).size();
    selectedAfterBox = static_cast<int>(SendMessageW(list, LB_GETSELCOUNT, 0, 0));
    boxClick(d, 60);
  });
  Step([&](HWND d) {
    HWND list = GetDlgItem(d, IDC_BOOKLIST);
    afterBeside = RowNames(list).size();
    selectedAfterBeside = static_cast<int>(SendMessageW(list, LB_GETSELCOUNT, 0, 0));
  });
  // The collapsed group stands for its members.
  StepClick(IDC_ADD);
  // Sales is still selected and folded when Add is clicked, so its two members have to arrive as
  // recipients although they have no rows at that moment.
  std::vector<std::string> recipients;
  Step([&](HWND d) {
    recipients = RecipientNames(GetDlgItem(d, IDC_RECIPIENTS));
    boxClick(d, 5);
  });
  Step([&](HWND d) { EXPECT_EQ(RowNames(GetDlgItem(d, IDC_BOOKLIST)).size(), shown) << "expanded again"; });
  StepClick(IDCANCEL);
  ASSERT_EQ(Run(), IDCANCEL);
  // Sales has two members, so folding it takes the list from 6 rows to 4.
  EXPECT_EQ(afterBox, shown - 2) << "the members are hidden";
  EXPECT_EQ(selectedAfterBox, 0) << "the list did not see the click";
  EXPECT_EQ(afterBeside, afterBox);
  EXPECT_EQ(selectedAfterBeside, 1);
  EXPECT_EQ(recipients, (std::vector<std::string>{"Ann Lee/5550101", "Cy Dee/5550301"}));
}

// A row with several numbers owns a drop-down list that exists only while the row is in view. The
// test adds Bob twice: once with the list present, when the chosen number counts, and once after
// scrolling it away, when the first number is taken.
TEST_F(FaxSetupDialog, DropDownListsChooseTheNumberWhileTheRowIsInView) {
  std::vector<PGInfo> book = StandardBook();
  // The twelve extra persons make the list long enough for Bob to leave the view at the bottom.
  // They have one number each and so bring no drop-down lists of their own.
  for (int i = 0; i < 12; ++i) book.push_back(Person(10 + i, ("Zed" + std::to_string(10 + i)).c_str(), "", "", {"1"}));
  WriteBook(book);
  // The handle is kept across steps so that a later one can ask whether that very window was
  // destroyed.
  HWND bobCombo = 0;
  Step([&](HWND d) {
    HWND list = GetDlgItem(d, IDC_BOOKLIST);
    auto* bob = RowAs<PGEntry>(list, RowNamed(list, "Bob Ray"));
    ASSERT_TRUE(bob && bob->m_hCombo) << "a row with several numbers has its list";
    bobCombo = bob->m_hCombo;
    EXPECT_EQ(SendMessageW(bobCombo, CB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(GetParent(bobCombo), list);
    // Only Bob has several numbers.
    EXPECT_EQ(plat::ui::Children(list).size(), 1u);
    // Index 1 is the second of Bob's three numbers, 5550202. The first Add has to use it.
    plat::ui::SelectItem(bobCombo, 1);
    SelectRow(list, RowNamed(list, "Bob Ray"));
  });
  StepClick(IDC_ADD);
  // Scrolled out of view, the row has no list; Add then takes the first number.
  Step([](HWND d) { plat::ui::Scroll(GetDlgItem(d, IDC_BOOKLIST), SB_BOTTOM); });
  Step([&](HWND d) {
    HWND list = GetDlgItem(d, IDC_BOOKLIST);
    auto* bob = RowAs<PGEntry>(list, RowNamed(list, "Bob Ray"));
    EXPECT_EQ(bob->m_hCombo, 0u);
    EXPECT_FALSE(IsWindow(bobCombo));
    // The stored index is checked before the click because Add changes it: it is 1 here and 0 in
    // the next step.
    EXPECT_EQ(bob->m_iCurFax, 1) << "the choice is kept while the list is gone";
    ClickButton(d, IDC_ADD);
  });
  Step([](HWND d) {
    HWND list = GetDlgItem(d, IDC_BOOKLIST);
    EXPECT_EQ(RowAs<PGEntry>(list, RowNamed(list, "Bob Ray"))->m_iCurFax, 0);
    // Both entries bear the same name and stand in the order of adding: the chosen 5550202 first,
    // then 5550201, which was taken without the drop-down list.
    EXPECT_EQ(RecipientNames(GetDlgItem(d, IDC_RECIPIENTS)),
              (std::vector<std::string>{"Bob Ray/5550202", "Bob Ray/5550201"}));
    ClickButton(d, IDCANCEL);
  });
  ASSERT_EQ(Run(), IDCANCEL);
}

// An entry may have no numbers at all, and then no index is valid. It is still accepted as a
// recipient, with an empty number, whether picked itself or reached through a group.
TEST_F(FaxSetupDialog, AnEntryWithoutFaxNumbersNeverReadsNumberMinusOne) {
  PGInfo none = Person(1, "No", "Number", "", {});
  WriteBook({none, Group(2, "Empty"), Member(2, 1, none)});
  Step([](HWND d) {
    HWND list = GetDlgItem(d, IDC_BOOKLIST);
    auto* e = RowAs<PGEntry>(list, RowNamed(list, "No Number"));
    // The index is forced to -1 to show that Add does not use it to read the numbers.
    e->SetCurFax(-1);  // however the index got there
    SelectRow(list, RowNamed(list, "No Number"));
    SelectRow(list, RowNamed(list, "Empty "), MK_CONTROL);
  });
  StepClick(IDC_ADD);
  StepClick(IDOK);
  ASSERT_EQ(Run(), IDOK);
  auto stored = StoredRecipients(7);
  // One recipient comes from the person's row and one from the only member of the group "Empty".
  ASSERT_EQ(stored.size(), 2u);
  for (const auto& r : stored) EXPECT_EQ(r.fax, "");
}

// The menu is never shown for real. The hook records its items and returns the command held in
// choose, as if the user had picked it, and 0 stands for picking nothing.
TEST_F(FaxSetupDialog, ContextMenuOnSelectedRows) {
  std::vector<std::vector<plat::ui::MenuItemInfo>> menus;
  UINT choose = 0;
  // choose is captured by reference, so a step has to set it before it sends the right click.
  plat::ui::SetPopupMenuHook([&](HWND, HMENU menu, UINT, int, int) {
    menus.push_back(plat::ui::MenuItems(menu));
    return choose;
  });
  // Delete asks for confirmation, and without a Yes the rows would stay.
  AnswerMessageBoxes(IDYES);
  auto rightClick = [](HWND d, const char* name) {
    HWND list = GetDlgItem(d, IDC_BOOKLIST);
    RECT rc{};
    SendMessageW(list, LB_GETITEMRECT, RowNamed(list, name), reinterpret_cast<LPARAM>(&rc));
    plat::ui::RightClickAt(list, 60, rc.top + 5);
  };
  // On a row that is not selected: no menu.
  Step([&](HWND d) { rightClick(d, "Ann Lee"); });
  Step([&](HWND d) {
    EXPECT_TRUE(menus.empty());
    HWND list = GetDlgItem(d, IDC_BOOKLIST);
    SelectRow(list, RowNamed(list, "Ann Lee"));
    SelectRow(list, RowNamed(list, "Cy Dee"), MK_CONTROL);
  });
  // Two rows selected: Edit is grayed; Add To Recipients adds both.
  Step([&](HWND d) {
    choose = IDM_ADDTORECIPIENTS;
    rightClick(d, "Cy Dee");
  });
  Step([&](HWND d) {
    EXPECT_EQ(RowCount(GetDlgItem(d, IDC_RECIPIENTS)), 2);
    choose = IDM_DELETE;
    // The right click on Ann brings a menu only because both rows are still selected after Add To
    // Recipients. Delete then takes both of them.
    rightClick(d, "Ann Lee");
  });
  std::vector<std::string> after;
  Step([&](HWND d) {
    after = RowNames(GetDlgItem(d, IDC_BOOKLIST));
    ClickButton(d, IDCANCEL);
  });
  ASSERT_EQ(Run(), IDCANCEL);
  // Three right clicks give two menus, as the first one was on an unselected row.
  ASSERT_EQ(menus.size(), 2u);
  ASSERT_EQ(menus[0].size(), 4u);
  EXPECT_EQ(menus[0][0].id, static_cast<UINT>(IDM_ADDTORECIPIENTS));
  EXPECT_EQ(menus[0][2].id, static_cast<UINT>(IDM_EDIT));
  EXPECT_TRUE(menus[0][2].state & MF_GRAYED) << "Edit needs exactly one row";
  EXPECT_EQ(menus[0][3].id, static_cast<UINT>(IDM_DELETE));
  ASSERT_EQ(MessageTexts().size(), 1u);
  EXPECT_EQ(MessageTexts()[0], "Are you sure you want to delete selected persons/groups ?");
  EXPECT_EQ(plat::ui::MessageBoxes()[0].owner, 0u) << "the confirmation has no owner window";
  // The persons went; the members copied from them stay.
  EXPECT_EQ(after, (std::vector<std::string>{"Bob Ray", "Sales ", "  Ann Lee", "  Cy Dee"}));
  EXPECT_EQ(ReadBook().size(), StandardBook().size()) << "Cancel leaves the file as it was";
}

// Two dialogs run one after the other. The first confirms a single typed recipient under job 5,
// which also fills the recall key. The second opens job 8 with three recipients of its own, and
// Recall has to put the one in place of the three, not add it to them.
TEST_F(FaxSetupDialog, RecallReplacesTheRecipientsByTheLastConfirmedOnes) {
  StepClick(IDC_SHOWPEOPLE);  // any change; the typed recipient is what counts
  Step([](HWND d) { TypeInto(d, IDC_TYPEDNAME, u"First"); });
  Step([](HWND d) { TypeInto(d, IDC_TYPEDNUMBER, u"111"); });
  StepClick(IDC_TYPEDADD);
  StepClick(IDOK);
  // This Run uses up the steps queued so far. The steps for the second dialog are queued
  // afterwards, so the two scripts cannot mix.
  ASSERT_EQ(Run(5), IDOK);
  StoreRecipients(8, 3);
  std::vector<std::string> before, after;
  Step([&](HWND d) { before = RecipientNames(GetDlgItem(d, IDC_RECIPIENTS)); });
  StepClick(IDC_RECALL);
  Step([&](HWND d) {
    after = RecipientNames(GetDlgItem(d, IDC_RECIPIENTS));
    ClickButton(d, IDCANCEL);
  });
  ASSERT_EQ(Run(8), IDCANCEL);
  EXPECT_EQ(before.size(), 3u);
  // The typed name went into the first name alone, so the shown name ends with the blank that
  // separates it from the empty last name.
  EXPECT_EQ(after, std::vector<std::string>{"First /111"});
}

// The Add button follows the number field: an empty field or one with nothing but blanks keeps it
// disabled. Overlong input is cut and not refused, the name to 50 characters and the number to 25.
TEST_F(FaxSetupDialog, TypedRecipientNeedsANumberAndKeepsItsLimits) {
  // The flags start with the opposite of what is expected, so a step that did not run makes the
  // test fail.
  bool enabledEmpty = true, enabledBlank = true, enabledNumber = false;
  Step([&](HWND d) {
    enabledEmpty = IsWindowEnabled(GetDlgItem(d, IDC_TYPEDADD));
    TypeInto(d, IDC_TYPEDNUMBER, u"   ");
  });
  Step([&](HWND d) {
    enabledBlank = IsWindowEnabled(GetDlgItem(d, IDC_TYPEDADD));
    TypeInto(d, IDC_TYPEDNAME, std::u16string(60, u'n'));
    TypeInto(d, IDC_TYPEDNUMBER, std::u16string(30, u'7'));
  });
  Step([&](HWND d) {
    enabledNumber = IsWindowEnabled(GetDlgItem(d, IDC_TYPEDADD));
    ClickButton(d, IDC_TYPEDADD);
  });
  Step([](HWND d) {
    EXPECT_EQ(GetWindowTextLengthW(GetDlgItem(d, IDC_TYPEDNAME)), 0) << "cleared";
    // The focus goes back to the name, ready for the next typed recipient.
    EXPECT_EQ(GetFocus(), GetDlgItem(d, IDC_TYPEDNAME));
    ClickButton(d, IDOK);
  });
  ASSERT_EQ(Run(), IDOK);
  EXPECT_FALSE(enabledEmpty);
  EXPECT_FALSE(enabledBlank);
  EXPECT_TRUE(enabledNumber);
  auto stored = StoredRecipients(7);
  ASSERT_EQ(stored.size(), 1u);
  // 60 characters were typed and 50 are stored. The name is not split: all of it is the first
  // name, and the last name stays empty.
  EXPECT_EQ(stored[0].first, std::string(50, 'n'));
  EXPECT_EQ(stored[0].fax, std::string(25, '7'));
  EXPECT_EQ(stored[0].last, "");
}

// Setup is enabled by the cover-sheet box and is read before and after the click. OK then writes
// the state of the box below the job key as 1.
TEST_F(FaxSetupDialog, CoverSheetSwitchAndItsSetupButton) {
  bool setupBefore = true, setupAfter = false;
  Step([&](HWND d) {
    setupBefore = IsWindowEnabled(GetDlgItem(d, IDC_COVERSETUP));
    ClickButton(d, IDC_COVERSHEET);
  });
  Step([&](HWND d) { setupAfter = IsWindowEnabled(GetDlgItem(d, IDC_COVERSETUP)); });
  Step([](HWND d) { TypeInto(d, IDC_TYPEDNUMBER, u"1"); });
  StepClick(IDC_TYPEDADD);
  StepClick(IDOK);
  ASSERT_EQ(Run(), IDOK);
  EXPECT_FALSE(setupBefore) << "CheckCoverSheet is missing: the box starts unchecked";
  EXPECT_TRUE(setupAfter);
  EXPECT_EQ(JobDword(7, u"CheckCoverSheet"), 1u);
}

// The drop-down list is a window laid over the third column, so it has to follow when a divider
// moves. Narrowing the first column to 100 shifts everything to its right towards the left.
TEST_F(FaxSetupDialog, HeaderDividerMovesTheDropDownLists) {
  LONG before = 0, after = 0, width = 0;
  Step([&](HWND d) {
    HWND list = GetDlgItem(d, IDC_BOOKLIST);
    RECT rc{};
    // These are screen coordinates. They serve only for the comparison with the second reading, as
    // the dialog does not move in between.
    GetWindowRect(RowAs<PGEntry>(list, RowNamed(list, "Bob Ray"))->m_hCombo, &rc);
    before = rc.left;
    plat::ui::DragHeaderDivider(GetDlgItem(d, IDC_BOOKHEADER), 0, 100);
  });
  Step([&](HWND d) {
    HWND list = GetDlgItem(d, IDC_BOOKLIST);
    HWND header = GetDlgItem(d, IDC_BOOKHEADER);
    HDITEMW item{};
    item.mask = HDI_WIDTH;
    SendMessageW(header, HDM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    width = item.cxy;
    RECT rc{};
    // The handle is read from the row again, so the check holds whether the list was moved or
    // created anew.
    GetWindowRect(RowAs<PGEntry>(list, RowNamed(list, "Bob Ray"))->m_hCombo, &rc);
    after = rc.left;
    ClickButton(d, IDCANCEL);
  });
  ASSERT_EQ(Run(), IDCANCEL);
  EXPECT_EQ(width, 100);
  EXPECT_NE(before, after);
  EXPECT_LT(after, before) << "column 1 became narrower, so the third column moved left";
}

// A double click does the work of selecting the row and clicking Add, so the script goes straight
// to OK.
TEST_F(FaxSetupDialog, DoubleClickAddsTheRow) {
  Step([](HWND d) {
    HWND list = GetDlgItem(d, IDC_BOOKLIST);
    plat::ui::DoubleClickItem(list, RowNamed(list, "Cy Dee"));
  });
  StepClick(IDOK);
  ASSERT_EQ(Run(), IDOK);
  ASSERT_EQ(StoredRecipients(7).size(), 1u);
  EXPECT_EQ(StoredRecipients(7)[0].first, "Cy");
}

// Opening the dialog removes the keys of other jobs. Job 5 loses its recipients, job 7 keeps them
// because it is being set up, and key 0 keeps them because Recall reads from there.
TEST_F(FaxSetupDialog, CleanupKeepsTheCurrentJobAndTheRecallKey) {
  StoreRecipients(5, 2);
  StoreRecipients(7, 3);
  StoreRecipients(0, 1);
  // The atom marks that the clean-up has been done. If it existed already, the clean-up would be
  // skipped and the key of job 5 would survive.
  ASSERT_EQ(GlobalFindAtomW(u"OXNFAXATOM"), 0);
  int shown = -1;
  Step([&](HWND d) {
    shown = RowCount(GetDlgItem(d, IDC_RECIPIENTS));
    ClickButton(d, IDCANCEL);
  });
  ASSERT_EQ(Run(7), IDCANCEL);
  EXPECT_EQ(shown, 3) << "the job being set up keeps its recipients";
  EXPECT_EQ(StoredRecipients(7).size(), 3u);
  EXPECT_EQ(StoredRecipients(5).size(), 0u) << "an earlier job's key went";
  EXPECT_EQ(StoredRecipients(0).size(), 1u);
}

// The calls that return -1 fail before a dialog opens, so no steps are queued for them. A missing
// key, a null name and an overlong name end the same way, and FaxSetup passes the -1 on.
TEST_F(FaxSetupDialog, PrinterKeyThatCannotBeOpened) {
  GlobalAddAtomW(u"OXNFAXATOM");  // the clean-up has run: nothing creates the key
  EXPECT_EQ(RunFaxSetup(0, "Printers\\Missing", 7, kSetupMode, nullptr), -1);
  EXPECT_EQ(RunFaxSetup(0, nullptr, 7, kSetupMode, nullptr), -1);
  EXPECT_EQ(RunFaxSetup(0, std::string(1020, 'k').c_str(), 7, kSetupMode, nullptr), -1);
  EXPECT_EQ(FaxSetup(0, "Printers\\Missing", 7), -1);
  // With the atom gone, the clean-up creates the printer key on its way.
  GlobalDeleteAtom(GlobalFindAtomW(u"OXNFAXATOM"));
  // This one step belongs to the last call, the only one here that gets as far as a dialog.
  StepClick(IDOK);
  EXPECT_EQ(RunFaxSetup(0, "Printers\\Missing", 7, kSetupMode, nullptr), IDOK);
}

// Send mode through FaxDocument: FAX is there only with recipients; FAX, Print and
// Cancel give the three results.
TEST_F(FaxSetupDialog, SendModeEnds) {
  // FAX and Print both give 1, so the result alone does not tell them apart. The caller has to
  // look at the data: FAX hands out a job text, Print leaves it null.
  struct Case {
    int button;  // 0: the dialog is closed
    int result;
    bool text;
  } cases[] = {{IDC_FAX, 1, true}, {IDC_PRINT, 1, false}, {IDCANCEL, 0, false}, {0, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    // These too start with the opposite of the expected values, to catch a step that did not run.
    bool okShown = true, faxShown = false, printShown = false, faxEnabledEmpty = true;
    Step([&](HWND d) {
      okShown = IsWindowVisible(GetDlgItem(d, IDOK));
      faxShown = IsWindowVisible(GetDlgItem(d, IDC_FAX));
      printShown = IsWindowVisible(GetDlgItem(d, IDC_PRINT));
      faxEnabledEmpty = IsWindowEnabled(GetDlgItem(d, IDC_FAX));
      // The number becomes 1800329 in the job text: the hyphen and blank go, and F, A, X turn into
      // the keypad digits 3, 2, 9.
      TypeInto(d, IDC_TYPEDNUMBER, u"1-800 FAX");
    });
    StepClick(IDC_TYPEDADD);
    int button = c.button;
    Step([button](HWND d) {
      // Button 0 takes the way of closing the window, which has to count as Cancel.
      if (button) ClickButton(d, button);
      else plat::ui::Close(d);
    });
    // Both outputs start with junk, so the null and 0 expected later show that FaxDocument cleared
    // them itself.
    LPVOID data = reinterpret_cast<LPVOID>(1);
    DWORD cb = 99;
    // Each case gets a job number of its own. The dialog thus opens without recipients from an
    // earlier case, which the check of the disabled FAX button depends on.
    int result = FaxDocument(0, kPrinterKey, 30 + c.button, TRUE, &data, &cb, "");
    EXPECT_EQ(result, c.result);
    EXPECT_FALSE(okShown);
    EXPECT_TRUE(faxShown);
    EXPECT_TRUE(printShown);
    EXPECT_FALSE(faxEnabledEmpty) << "FAX waits for recipients";
    if (c.text) {
      ASSERT_NE(data, nullptr);
      // The length comes from cb, so the text does not need to end with a zero.
      std::string text(static_cast<const char*>(data), cb);
      EXPECT_NE(text.find("@PJL COMMENT @@FXN=1800329\n"), std::string::npos) << text;
      // The caller owns the returned block. It arrives locked, so the handle is found from the
      // pointer, unlocked and then freed.
      HGLOBAL h = GlobalHandle(data);
      GlobalUnlock(h);
      GlobalFree(h);
    } else {
      EXPECT_EQ(data, nullptr);
      EXPECT_EQ(cb, 0u);
    }
  }
}

// What the address-book rows show: the group box with its sign, the tree lines of the
// members, the names from their columns' left edges, each "&" kept as it was typed.
TEST_F(FaxSetupDialog, RowsAreDrawnAsATree) {
  WriteBook({Person(1, "Ann", "Lee", "A & B", {"5550101"}), Group(4, "Sales"), Member(4, 1, kAnn), Member(4, 2, kCy)});
  std::vector<plat::gdi::DrawOp> group, collapsed, member, last;
  // "Ann Lee" is both a person and a member of Sales, so the flag says which of the two rows is
  // meant.
  auto rowOf = [](HWND d, const char* name, bool isMember) {
    HWND list = GetDlgItem(d, IDC_BOOKLIST);
    return plat::gdi::ListItemRecord(list, RowNamed(list, name, isMember));
  };
  Step([&](HWND d) {
    group = rowOf(d, "Sales ", false);
    member = rowOf(d, "Ann Lee", true);
    last = rowOf(d, "Cy Dee", true);
    HWND list = GetDlgItem(d, IDC_BOOKLIST);
    // The other rows are recorded before this call, because folding the group removes the member
    // rows. The entries come from the instance data that the dialog keeps in DWLP_USER.
    ToggleGroup(d, list, RowAs<PGEntry>(list, RowNamed(list, "Sales ")), *reinterpret_cast<FaxInst*>(
                                                                               GetWindowLongPtrW(d, DWLP_USER))->Entries);
    collapsed = rowOf(d, "Sales ", false);
    ClickButton(d, IDCANCEL);
  });
  ASSERT_EQ(Run(), IDCANCEL);
  using plat::gdi::Op;
  auto count = [](const std::vector<plat::gdi::DrawOp>& ops, Op kind) {
    return std::count_if(ops.begin(), ops.end(), [kind](const plat::gdi::DrawOp& o) { return o.op == kind; });
  };
  // With fewer texts than asked for, an empty operation comes back, so the comparison fails
  // without reading past the end.
  auto text = [](const std::vector<plat::gdi::DrawOp>& ops, int i) {
    int n = 0;
    for (const auto& o : ops)
      if (o.op == Op::Text && n++ == i) return o;
    return plat::gdi::DrawOp{};
  };
  // The box is 13 smaller than the row and then lowered to an even number: a row of 24 gives 11
  // and so a side of 10.
  LONG side = BookRowHeight() - 13;
  if (side % 2) --side;
  ASSERT_EQ(count(group, Op::Rectangle), 1);
  for (const auto& o : group)
    if (o.op == Op::Rectangle) {
      EXPECT_EQ(o.rect.left, 2);
      EXPECT_EQ(o.rect.top, 6);
      EXPECT_EQ(o.rect.right - o.rect.left, side) << "its side is even";
      EXPECT_EQ(o.color, GetSysColor(COLOR_GRAYTEXT));
    }
  // An open group has one bar, the line to the right and the line down. Folding it adds the second
  // bar and drops the line down, so the count is three both times.
  EXPECT_EQ(count(group, Op::Line), 3) << "minus, the line to the right, the line down to the members";
  EXPECT_EQ(count(collapsed, Op::Line), 3) << "plus (two bars), the line to the right";
  EXPECT_EQ(text(group, 0).text, u"Sales");
  EXPECT_EQ(text(group, 0).at.x, 24);
  EXPECT_EQ(count(member, Op::Line), 3) << "across, up, and down to the next member";
  EXPECT_EQ(count(last, Op::Line), 2) << "the last member has no line down";
  EXPECT_EQ(text(member, 0).at.x, 40);
  // The texts follow the columns: 0 is the name, 1 the company, 2 the number.
  EXPECT_EQ(text(member, 2).text, u"5550101");
  WriteBook({Person(1, "Ann", "Lee", "A & B", {"5550101"})});
  std::vector<plat::gdi::DrawOp> person;
  Step([&](HWND d) {
    person = rowOf(d, "Ann Lee", false);
    ClickButton(d, IDCANCEL);
  });
  ASSERT_EQ(Run(), IDCANCEL);
  EXPECT_EQ(text(person, 0).at.x, 2);
  EXPECT_EQ(text(person, 1).text, u"A & B") << "the doubled & shows as one";
}

// The language string switches the whole dialog. Names are shown and sorted by last name, so Cy
// Dee now comes before Ann Lee in the book and among the members of Sales.
TEST_F(FaxSetupDialog, KanjiModePutsTheLastNameFirst) {
  RES_STRING kanji{IDS_LANGUAGE, u"Kanji"};
  PlatAddStrings(kInstance, &kanji, 1);
  std::vector<std::string> rows;
  HWND focus = 0, lastName = 0;
  Step([&](HWND d) {
    rows = RowNames(GetDlgItem(d, IDC_BOOKLIST));
    SelectRow(GetDlgItem(d, IDC_BOOKLIST), RowNamed(GetDlgItem(d, IDC_BOOKLIST), "Lee Ann"));
  });
  // Three dialogs are nested here: setup, the address book and Edit Person. The innermost is
  // cancelled in the step that reads the focus, and the two clicks on Cancel at the end close the
  // others from the inside out.
  StepClick(IDC_EDITBOOK);
  Step([](HWND d) { SelectRow(GetDlgItem(d, IDC_BOOKLIST), RowNamed(GetDlgItem(d, IDC_BOOKLIST), "Lee Ann")); });
  StepClick(IDC_EDITENTRY);
  Step([&](HWND d) {
    // The focus is read while Edit Person is still open, as the handles mean nothing once it has
    // closed.
    focus = GetFocus();
    lastName = GetDlgItem(d, IDC_LASTNAME);
    ClickButton(d, IDCANCEL);
  });
  StepClick(IDCANCEL);
  StepClick(IDCANCEL);
  ASSERT_EQ(Run(), IDCANCEL);
  // A group's empty last name comes first too, so the groups sort before the persons.
  EXPECT_EQ(rows, (std::vector<std::string>{" Sales", "  Dee Cy", "  Lee Ann", "Dee Cy", "Lee Ann", "Ray Bob"}));
  EXPECT_EQ(focus, lastName) << "Edit Person starts on the last name";
}

}  // namespace
