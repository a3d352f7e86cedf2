// The address-book editors worked through their controls from the Fax Setup dialog:
// persons and groups added, edited (and cancelled) and deleted on the working copy,
// the fax-number filter, the group limit, and the merge back into the book.
#include "fax/editaddr.h"

#include <gtest/gtest.h>

#include <cstring>

#include "fax/faxsetup.h"
#include "faxdlg_fixture.h"
#include "support/testroot.h"

using namespace faxtest;

namespace {


// A member has both ids set and is indented by two blanks, so a list of names also shows which
// entries belong to the group above them.
std::vector<std::string> Names(const std::vector<PGInfo>& book) {
  std::vector<std::string> out;
  for (const auto& e : book) out.push_back((e.GroupId && e.PersonId ? "  " : "") + Name(e));
  return out;
}

// Pass group 0 for a person and person 0 for a group's own record. The result is null when there
// is no such entry, and otherwise points into the vector, so the book must outlive it.
const PGInfo* Find(const std::vector<PGInfo>& book, DWORD group, DWORD person) {
  for (const auto& e : book)
    if (e.GroupId == group && e.PersonId == person) return &e;
  return nullptr;
}

class EditBookDialogs : public FaxDialogTest {
 protected:
  // The base fixture is set up first, and the book is written afterwards, so each test starts from
  // the same entries.
  void SetUp() override {
    FaxDialogTest::SetUp();
    WriteBook(StandardBook());
  }
  // Fax Setup, then Edit Address Book; the steps given run inside it.
  int RunInEditor(std::function<void()> steps, int editorEnd = IDOK, int setupEnd = IDCANCEL) {
    // These calls only queue steps. The dialogs open when RunFaxSetup runs at the end, and the
    // steps are then played in the order they were queued, so the whole script must be in place
    // before that call.
    StepClick(IDC_EDITBOOK);
    steps();
    // The button id is captured by value because the step runs later. The check for the New Person
    // button catches a script that left a dialog open or closed one too many. By default the
    // editor ends with OK and Fax Setup with Cancel, so whatever reaches the file was saved by the
    // editor's own merge.
    Step([editorEnd](HWND d) {
      EXPECT_TRUE(GetDlgItem(d, IDC_NEWPERSON)) << "back in Edit Address Book";
      ClickButton(d, editorEnd);
    });
    StepClick(setupEnd);
    return RunFaxSetup(0, kPrinterKey, 7, kSetupMode, nullptr);
  }
  // The member flag tells a person from the copy of the same name inside a group. A failed ASSERT
  // only leaves this helper, so the calling step goes on. Being static, it can be called from
  // lambdas that capture nothing.
  static void SelectNamed(HWND dialog, const char* name, bool member = false) {
    HWND list = GetDlgItem(dialog, IDC_BOOKLIST);
    int row = RowNamed(list, name, member);
    ASSERT_GE(row, 0) << name;
    SelectRow(list, row);
  }
};

TEST_F(EditBookDialogs, NewPersonReachesTheFile) {
  // Starts with the value the test does not want, so the check below cannot pass if the step never
  // ran.
  bool okWithoutNumber = true;
  int rc = RunInEditor([&] {
    StepClick(IDC_NEWPERSON);
    Step([&](HWND d) {
      ASSERT_TRUE(GetDlgItem(d, IDC_FIRSTNAME));
      EXPECT_EQ(plat::ui::TextOf(d), u"New Person");
      TypeInto(d, IDC_FIRSTNAME, u"Dana");
      TypeInto(d, IDC_LASTNAME, u"Fox");
      TypeInto(d, IDC_COMPANY, u"Delta & Co");
    });
    // The state of OK is read in a step of its own, after the typing. All the name fields are
    // filled by now, so the missing number is what keeps the button disabled.
    Step([&](HWND d) {
      okWithoutNumber = IsWindowEnabled(GetDlgItem(d, IDOK));
      ClickButton(d, IDC_ADD);
    });
    Step([](HWND d) {
      ASSERT_TRUE(GetDlgItem(d, IDC_NUMBER));
      plat::ui::TypeText(GetDlgItem(d, IDC_NUMBER), u"(555) 01-02 x#*");
      TypeInto(d, IDC_NOTE, u"office");
    });
    // The two OK clicks are alike in code but meet different dialogs: a queued click goes to the
    // dialog open at that moment, so the inner one closes first.
    StepClick(IDOK);  // Edit Fax Number
    StepClick(IDOK);  // Edit Person
  });
  ASSERT_EQ(rc, IDCANCEL);
  EXPECT_FALSE(okWithoutNumber) << "a person needs a fax number";
  auto book = ReadBook();
  ASSERT_EQ(book.size(), 7u) << "the merged book is saved although Fax Setup was cancelled";
  const PGInfo& dana = book.back();
  EXPECT_EQ(dana.GroupId, 0u);
  // Groups and persons draw on one series of ids. The largest in use is 4, the Sales group, so the
  // new person gets 5.
  EXPECT_EQ(dana.PersonId, 5u) << "one more than the largest id";
  EXPECT_STREQ(dana.FirstName, "Dana");
  EXPECT_STREQ(dana.Company, "Delta & Co");
  EXPECT_STREQ(dana.FaxNumber[0], "5550102x#*") << "blanks, brackets and hyphens do not type";
  EXPECT_STREQ(dana.Notes[0], "office");
  EXPECT_STREQ(dana.FaxNumber[1], "");
  // Zero bytes wherever the new record holds no text.
  BYTE image[kPGInfoImageSize];
  WritePGInfoImage(dana, image);
  std::string file = testsupport::ReadHostFile(plat::HostPath(u"C:\\WINDOWS\\tolvafax.fdb"));
  ASSERT_EQ(file.size(), kBookHeaderSize + 7 * kPGInfoImageSize);
  // The new record is the seventh and last, so it starts after the header and six whole images and
  // must match the image byte for byte.
  EXPECT_EQ(file.substr(kBookHeaderSize + 6 * kPGInfoImageSize),
            std::string(reinterpret_cast<const char*>(image), kPGInfoImageSize));
  // "Fox" and its terminator take 4 bytes; from there to the next field the bytes must be zero, so
  // nothing left over in memory gets into the file.
  for (size_t i = pginfo_offset::LastName + 4; i < pginfo_offset::Company; ++i) EXPECT_EQ(image[i], 0) << i;
  for (size_t i = pginfo_offset::Reserved; i < kPGInfoImageSize; ++i) ASSERT_EQ(image[i], 0) << i;
}

// Both halves use the same controls and differ in how Edit Person is closed. The editor itself
// ends with OK both times, so in the first half it is the Cancel of the inner dialog that protects
// the numbers.
TEST_F(EditBookDialogs, EditPersonCancelKeepsTheNumbersAndOkRecounts) {
  // Delete Bob's first number, then cancel: the record is untouched.
  int rc = RunInEditor([] {
    Step([](HWND d) { SelectNamed(d, "Bob Ray"); });
    StepClick(IDC_EDITENTRY);
    Step([](HWND d) {
      ASSERT_TRUE(GetDlgItem(d, IDC_NUMBERLIST));
      EXPECT_EQ(RowCount(GetDlgItem(d, IDC_NUMBERLIST)), 3);
      SelectRow(GetDlgItem(d, IDC_NUMBERLIST), 0);
    });
    // The same id serves the editor and Edit Person. Here Edit Person is open, so the click
    // deletes a number and not the person.
    StepClick(IDC_DELETEENTRY);
    StepClick(IDCANCEL);
  });
  ASSERT_EQ(rc, IDCANCEL);
  auto book = ReadBook();
  const PGInfo* bob = Find(book, 0, 2);
  ASSERT_TRUE(bob);
  EXPECT_STREQ(bob->FaxNumber[0], "5550201");
  EXPECT_STREQ(bob->FaxNumber[2], "5550203");

  // The same with OK: the numbers close up and the choice of the third number falls
  // back to the last one there is.
  int current = -1, numbers = -1;
  rc = RunInEditor([&] {
    Step([](HWND d) {
      HWND list = GetDlgItem(d, IDC_BOOKLIST);
      auto* e = RowAs<PGEntry>(list, RowNamed(list, "Bob Ray"));
      DropCombo(e);
      // Choices count from 0, so 2 is the third number. After one of three is deleted the valid
      // choices are 0 and 1, and the stored 2 has to come down to 1.
      e->SetCurFax(2);
      SelectNamed(d, "Bob Ray");
    });
    StepClick(IDC_EDITENTRY);
    Step([](HWND d) { SelectRow(GetDlgItem(d, IDC_NUMBERLIST), 0); });
    StepClick(IDC_DELETEENTRY);
    StepClick(IDOK);
    // Number count and choice are read from the list's entry while the editor is still open,
    // because the choice is not among the fields the test can look up in the saved record.
    Step([&](HWND d) {
      HWND list = GetDlgItem(d, IDC_BOOKLIST);
      auto* e = RowAs<PGEntry>(list, RowNamed(list, "Bob Ray"));
      numbers = e->m_iNumFax;
      current = e->m_iCurFax;
    });
  });
  ASSERT_EQ(rc, IDCANCEL);
  EXPECT_EQ(numbers, 2);
  EXPECT_EQ(current, 1);
  book = ReadBook();
  bob = Find(book, 0, 2);
  ASSERT_TRUE(bob);
  EXPECT_STREQ(bob->FaxNumber[0], "5550202");
  EXPECT_STREQ(bob->FaxNumber[1], "5550203");
  // The slots after the last number must be emptied, or the old third number would remain as a
  // duplicate.
  EXPECT_STREQ(bob->FaxNumber[2], "");
}

// Yes is answered in advance, so the deletion really takes place on the working copy, and it is
// the editor's Cancel that throws it away.
TEST_F(EditBookDialogs, EditAddressBookCancelChangesNothing) {
  AnswerMessageBoxes(IDYES);
  int rc = RunInEditor(
      [] {
        Step([](HWND d) { SelectNamed(d, "Ann Lee"); });
        StepClick(IDC_DELETEENTRY);
      },
      IDCANCEL);
  ASSERT_EQ(rc, IDCANCEL);
  EXPECT_EQ(ReadBook().size(), StandardBook().size());
}

TEST_F(EditBookDialogs, DeletePersonsAndGroups) {
  // No keeps everything.
  AnswerMessageBoxes(IDNO);
  // The group is looked up as "Sales " with the blank that follows a first name when the last name
  // is empty.
  ASSERT_EQ(RunInEditor([] {
              Step([](HWND d) { SelectNamed(d, "Sales "); });
              StepClick(IDC_DELETEENTRY);
            }),
            IDCANCEL);
  EXPECT_EQ(ReadBook().size(), StandardBook().size());

  // A person goes, the members copied from it stay; the only member left of a group
  // takes the group with it.
  AnswerMessageBoxes(IDYES);
  // The result of this run stays in the file and is the starting point of the next one.
  ASSERT_EQ(RunInEditor([] {
              Step([](HWND d) { SelectNamed(d, "Ann Lee"); });
              StepClick(IDC_DELETEENTRY);
            }),
            IDCANCEL);
  EXPECT_EQ(Names(ReadBook()), (std::vector<std::string>{"Bob Ray", "Cy Dee", "Sales ", "  Ann Lee", "  Cy Dee"}));
  ASSERT_EQ(RunInEditor([] {
              Step([](HWND d) {
                HWND list = GetDlgItem(d, IDC_BOOKLIST);
                // The first click replaces the selection and the second, with Ctrl, adds to it.
                // With both members deleted in one go, the group would be empty and disappears as
                // well.
                SelectRow(list, RowNamed(list, "Ann Lee", true));
                SelectRow(list, RowNamed(list, "Cy Dee", true), MK_CONTROL);
              });
              StepClick(IDC_DELETEENTRY);
            }),
            IDCANCEL);
  EXPECT_EQ(Names(ReadBook()), (std::vector<std::string>{"Bob Ray", "Cy Dee"}));
  // A group takes its members.
  WriteBook(StandardBook());
  // Starts again from the full book: six entries less the group and its two members leave the
  // three persons.
  ASSERT_EQ(RunInEditor([] {
              Step([](HWND d) { SelectNamed(d, "Sales "); });
              StepClick(IDC_DELETEENTRY);
            }),
            IDCANCEL);
  EXPECT_EQ(Names(ReadBook()), (std::vector<std::string>{"Ann Lee", "Bob Ray", "Cy Dee"}));
}

TEST_F(EditBookDialogs, NewGroupWithTheSamePersonTwice) {
  bool okWithoutMembers = true;
  int rc = RunInEditor([&] {
    StepClick(IDC_NEWGROUP);
    Step([&](HWND d) {
      ASSERT_TRUE(GetDlgItem(d, IDC_GROUPNAME));
      EXPECT_EQ(plat::ui::TextOf(d), u"New Group");
      TypeInto(d, IDC_GROUPNAME, u"Pair");
      SelectNamed(d, "Bob Ray");
    });
    // A step of its own, because the drop-down list belongs to the row selected in the step before
    // and is looked up through the entry here.
    Step([&](HWND d) {
      okWithoutMembers = IsWindowEnabled(GetDlgItem(d, IDOK));
      // Bob's list shows his second number.
      HWND list = GetDlgItem(d, IDC_BOOKLIST);
      auto* bob = RowAs<PGEntry>(list, RowNamed(list, "Bob Ray"));
      ASSERT_TRUE(bob->m_hCombo);
      // Item 1 is the second number, 5550202 with "note 2". The group must copy this one and none
      // of Bob's others.
      plat::ui::SelectItem(bob->m_hCombo, 1);
    });
    // Bob stays selected, so the second click adds him again. A group may hold the same person
    // twice, and the member numbers keep the copies apart.
    StepClick(IDC_ADD);
    StepClick(IDC_ADD);
    StepClick(IDOK);
  });
  ASSERT_EQ(rc, IDCANCEL);
  EXPECT_FALSE(okWithoutMembers);
  auto book = ReadBook();
  // Six standard entries, the group and two members make nine. The group takes id 5, one above the
  // largest in use, and its members follow it directly.
  ASSERT_EQ(book.size(), 9u);
  EXPECT_EQ(book[6].GroupId, 5u);
  EXPECT_EQ(book[6].PersonId, 0u);
  EXPECT_STREQ(book[6].FirstName, "Pair");
  for (int i = 0; i < 2; ++i) {
    const PGInfo& m = book[7 + i];
    EXPECT_EQ(m.GroupId, 5u);
    EXPECT_EQ(m.PersonId, static_cast<DWORD>(1 + i)) << "consecutive member numbers";
    EXPECT_STREQ(m.FaxNumber[0], "5550202");
    EXPECT_STREQ(m.Notes[0], "note 2");
    EXPECT_STREQ(m.FaxNumber[1], "") << "only the chosen number";
  }
}

TEST_F(EditBookDialogs, EditGroupRemoveWithOkAndWithCancel) {
  // Builds the script for either ending. The button id is captured by value because the inner
  // steps run after this lambda has returned.
  auto removeCy = [](int end) {
    return [end] {
      Step([](HWND d) { SelectNamed(d, "Sales "); });
      StepClick(IDC_EDITENTRY);
      Step([](HWND d) {
        ASSERT_TRUE(GetDlgItem(d, IDC_MEMBERS));
        HWND members = GetDlgItem(d, IDC_MEMBERS);
        EXPECT_EQ(RowNames(members), (std::vector<std::string>{"  Ann Lee", "  Cy Dee"}));
        SelectRow(members, RowNamed(members, "Cy Dee", true));
      });
      // Removing comes before adding on purpose: it frees Cy's member number 2, which the copy of
      // Bob then receives.
      StepClick(IDC_REMOVE);
      // A copy added in the dialog: dropped again on Cancel.
      Step([](HWND d) { SelectNamed(d, "Bob Ray"); });
      StepClick(IDC_ADD);
      Step([end](HWND d) {
        TypeInto(d, IDC_GROUPNAME, u"Sales East");
        ClickButton(d, end);
      });
    };
  };
  // Cancel has to undo three changes at once: the removed member, the added one and the new group
  // name. The file is therefore still the standard book when the second run starts.
  ASSERT_EQ(RunInEditor(removeCy(IDCANCEL)), IDCANCEL);
  EXPECT_EQ(Names(ReadBook()), Names(StandardBook()));
  ASSERT_EQ(RunInEditor(removeCy(IDOK)), IDCANCEL);
  auto book = ReadBook();
  EXPECT_EQ(Names(book),
            (std::vector<std::string>{"Ann Lee", "Bob Ray", "Cy Dee", "Sales East ", "  Ann Lee", "  Bob Ray"}));
  const PGInfo* bobMember = Find(book, 4, 2);
  ASSERT_TRUE(bobMember) << "the highest member number left (Ann's 1) plus one";
  EXPECT_STREQ(bobMember->FirstName, "Bob");
  // A number 3 would mean that the new member was counted on from the removed one.
  EXPECT_FALSE(Find(book, 4, 3));
}

TEST_F(EditBookDialogs, GroupMemberLimit) {
  // The second argument is the limit that the message below reports as 5. Four members are in the
  // group already, so one more would fit but two do not.
  SetDriver("Quadrell Fax", "5");
  WriteBook({kAnn, kBob, kCy, Group(4, "Four"), Member(4, 1, kAnn), Member(4, 2, kBob), Member(4, 3, kCy),
             Member(4, 4, kAnn)});
  int members = 0;
  ASSERT_EQ(RunInEditor([&] {
              Step([](HWND d) { SelectNamed(d, "Four "); });
              StepClick(IDC_EDITENTRY);
              Step([](HWND d) {
                HWND list = GetDlgItem(d, IDC_BOOKLIST);
                SelectRow(list, RowNamed(list, "Ann Lee"));
                SelectRow(list, RowNamed(list, "Bob Ray"), MK_CONTROL);
              });
              StepClick(IDC_ADD);
              Step([&](HWND d) {
                members = RowCount(GetDlgItem(d, IDC_MEMBERS));
                ClickButton(d, IDCANCEL);
              });
            }),
            IDCANCEL);
  // The addition is refused as a whole: 4 + 2 is more than 5, and the one person who would still
  // fit is not added either.
  EXPECT_EQ(members, 4) << "nothing added";
  ASSERT_EQ(MessageTexts().size(), 1u);
  EXPECT_EQ(MessageTexts()[0],
            "Maximum number of recipients that can be selected is 5.\r\nCurrent number of recipients is 4.\r\n"
            "Number of new recipients selected is 2.\r\nNumber of new recipients that can be added is 1.\r\n");
}

TEST_F(EditBookDialogs, FaxNumberFilter) {
  for (WCHAR c : std::u16string(u"aZ09^,#*&")) EXPECT_TRUE(IsFaxNumberChar(c)) << static_cast<int>(c);
  // The accented letter shows that only plain letters pass, not everything a locale would call a
  // letter.
  for (WCHAR c : std::u16string(u" -()+./\u00e9")) EXPECT_FALSE(IsFaxNumberChar(c)) << static_cast<int>(c);
  bool okBlank = true, okTyped = false;
  std::u16string typed;
  // Receives the result through the dialog's parameter, so it has to exist until DialogBoxParamW
  // returns. The dialog is opened directly here, without Fax Setup around it.
  FaxNumberItem item;
  Step([](HWND d) { plat::ui::TypeText(GetDlgItem(d, IDC_NUMBER), u" -( )"); });
  Step([&](HWND d) {
    // The step before typed nothing but refused characters, so the field must still be empty and
    // OK disabled.
    okBlank = IsWindowEnabled(GetDlgItem(d, IDOK));
    // Hyphen and blank are dropped, which gives 1800FAX. The backspace must pass the filter as an
    // editing key; it removes the X, and N makes it 1800FAN.
    plat::ui::TypeText(GetDlgItem(d, IDC_NUMBER), u"1-800 FAX\bN");
  });
  Step([&](HWND d) {
    okTyped = IsWindowEnabled(GetDlgItem(d, IDOK));
    typed = plat::ui::TextOf(GetDlgItem(d, IDC_NUMBER));
    ClickButton(d, IDOK);
  });
  EXPECT_EQ(DialogBoxParamW(kInstance, MAKEINTRESOURCEW(IDD_EDITFAXNUMBER), 0, EditFaxNumberDlgProc,
                            reinterpret_cast<LPARAM>(&item)),
            IDOK);
  EXPECT_FALSE(okBlank) << "nothing typed";
  EXPECT_TRUE(okTyped);
  EXPECT_EQ(typed, u"1800FAN");
  EXPECT_STREQ(item.number, "1800FAN");
}

TEST_F(EditBookDialogs, ContextMenuEditActsOnTheSetupBookUntilConfirmed) {
  // Answers the popup menu with Edit at once, in place of a menu that would wait for a choice.
  plat::ui::SetPopupMenuHook([](HWND, HMENU, UINT, int, int) { return static_cast<UINT>(IDM_EDIT); });
  // Selecting and right-clicking are separate steps, and the row's rectangle is asked for just
  // before the click so that it fits the list as it stands then. The first OK closes the person's
  // dialog, and setupEnd closes Fax Setup.
  auto editCy = [](int setupEnd) {
    Step([](HWND d) {
      HWND list = GetDlgItem(d, IDC_BOOKLIST);
      int row = RowNamed(list, "Cy Dee");
      SelectRow(list, row);
    });
    Step([](HWND d) {
      HWND list = GetDlgItem(d, IDC_BOOKLIST);
      RECT rc{};
      SendMessageW(list, LB_GETITEMRECT, RowNamed(list, "Cy Dee"), reinterpret_cast<LPARAM>(&rc));
      plat::ui::RightClickAt(list, 60, rc.top + 5);
    });
    Step([](HWND d) {
      ASSERT_TRUE(GetDlgItem(d, IDC_COMPANY));
      TypeInto(d, IDC_COMPANY, u"Omega");
    });
    StepClick(IDOK);
    StepClick(setupEnd);
  };
  editCy(IDCANCEL);
  ASSERT_EQ(RunFaxSetup(0, kPrinterKey, 7, kSetupMode, nullptr), IDCANCEL);
  // This differs from Edit Address Book, whose OK writes the file even when Fax Setup is
  // cancelled. An edit from the context menu waits for the OK of Fax Setup.
  EXPECT_STREQ(Find(ReadBook(), 0, 3)->Company, "Gamma") << "not saved before the dialog is confirmed";
  editCy(IDOK);
  ASSERT_EQ(RunFaxSetup(0, kPrinterKey, 7, kSetupMode, nullptr), IDOK);
  auto book = ReadBook();
  EXPECT_STREQ(Find(book, 0, 3)->Company, "Omega");
  EXPECT_STREQ(Find(book, 4, 2)->Company, "Gamma") << "the member's copy stays as it was";
}

// The steps are queued by hand and not through RunInEditor, since they need Fax Setup both before
// the editor opens and after it closes.
TEST_F(EditBookDialogs, MergeKeepsCollapsedGroupsAndTheSelection) {
  std::vector<std::string> rows;
  int selected = 0;
  Step([](HWND d) {
    HWND list = GetDlgItem(d, IDC_BOOKLIST);
    RECT rc{};
    SendMessageW(list, LB_GETITEMRECT, RowNamed(list, "Sales "), reinterpret_cast<LPARAM>(&rc));
    // Rows are looked up by name again after this click, because collapsing takes the two members
    // out of the list.
    plat::ui::ClickAt(list, 5, rc.top + 8);  // collapse Sales
    SelectRow(list, RowNamed(list, "Bob Ray"));
  });
  StepClick(IDC_EDITBOOK);
  // Six rows against the four now shown in Fax Setup: collapsing there does not hide anything from
  // the editor.
  Step([](HWND d) { EXPECT_EQ(RowCount(GetDlgItem(d, IDC_BOOKLIST)), 6) << "the copy shows every entry"; });
  StepClick(IDOK);
  Step([&](HWND d) {
    HWND list = GetDlgItem(d, IDC_BOOKLIST);
    rows = RowNames(list);
    selected = static_cast<int>(SendMessageW(list, LB_GETSEL, RowNamed(list, "Bob Ray"), 0));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, IDC_ADD)));
    ClickButton(d, IDCANCEL);
  });
  ASSERT_EQ(RunFaxSetup(0, kPrinterKey, 7, kSetupMode, nullptr), IDCANCEL);
  // The merge must not bring the members back into view: four rows as before, with Bob still
  // selected and Add therefore enabled.
  EXPECT_EQ(rows, (std::vector<std::string>{"Ann Lee", "Bob Ray", "Cy Dee", "Sales "}));
  EXPECT_EQ(selected, 1);
}

TEST_F(EditBookDialogs, EditPersonEditsANumberInItsSlotAndKeepsFiveAtMost) {
  bool addAtFive = true;
  ASSERT_EQ(RunInEditor([&] {
              Step([](HWND d) { SelectNamed(d, "Bob Ray"); });
              StepClick(IDC_EDITENTRY);
              // Row 1 is the second number, so the changed one must come back in slot 1 with its
              // neighbours untouched.
              Step([](HWND d) { SelectRow(GetDlgItem(d, IDC_NUMBERLIST), 1); });
              StepClick(IDC_EDITENTRY);
              Step([](HWND d) {
                ASSERT_TRUE(GetDlgItem(d, IDC_NUMBER));
                EXPECT_EQ(plat::ui::TextOf(GetDlgItem(d, IDC_NUMBER)), u"5550202");
                TypeInto(d, IDC_NUMBER, u"999");
                TypeInto(d, IDC_NOTE, u"home");
              });
              StepClick(IDOK);
              // Bob starts with three numbers. Two more make five, the most a record has room for,
              // and Add must then be disabled.
              for (int i = 0; i < 2; ++i) {
                StepClick(IDC_ADD);
                Step([i](HWND d) { plat::ui::TypeText(GetDlgItem(d, IDC_NUMBER), i ? u"42" : u"41"); });
                StepClick(IDOK);
              }
              Step([&](HWND d) {
                EXPECT_EQ(RowCount(GetDlgItem(d, IDC_NUMBERLIST)), 5);
                addAtFive = IsWindowEnabled(GetDlgItem(d, IDC_ADD));
              });
              StepClick(IDOK);
            }),
            IDCANCEL);
  EXPECT_FALSE(addAtFive);
  auto book = ReadBook();
  const PGInfo* bob = Find(book, 0, 2);
  ASSERT_TRUE(bob);
  // Slot 1 holds the edited number and the two new ones follow in the order they were added, which
  // fills all five slots.
  const char* want[] = {"5550201", "999", "5550203", "41", "42"};
  for (int i = 0; i < kMaxFaxNumbers; ++i) EXPECT_STREQ(bob->FaxNumber[i], want[i]) << i;
  EXPECT_STREQ(bob->Notes[1], "home");
}

}  // namespace
