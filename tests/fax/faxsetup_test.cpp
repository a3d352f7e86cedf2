// The Fax Setup dialog worked through its controls: choosing recipients from the
// address book and by number, the limit message, the view switches, groups opening and
// closing, the fax-number drop-down lists, the context menu, recalling the last
// recipients, and the send mode with its three ends.
#include "fax/faxsetup.h"

#include <gtest/gtest.h>

#include "fax/cvrsheet.h"
#include "fax/telsend.h"
#include "faxdlg_fixture.h"

using namespace faxtest;

namespace {

const PGInfo kAnn = Person(1, "Ann", "Lee", "Acme", {"5550101"});
const PGInfo kBob = Person(2, "Bob", "Ray", "Beta", {"5550201", "5550202", "5550203"});
const PGInfo kCy = Person(3, "Cy", "Dee", "Gamma", {"5550301"});

// Ann, Bob, Cy, and the group Sales (4) with copies of Ann and Cy.
std::vector<PGInfo> StandardBook() {
  return {kAnn, kBob, kCy, Group(4, "Sales"), Member(4, 1, kAnn), Member(4, 2, kCy)};
}

class FaxSetupDialog : public FaxDialogTest {
 protected:
  void SetUp() override {
    FaxDialogTest::SetUp();
    WriteBook(StandardBook());
  }
  int Run(DWORD job = 7) { return RunFaxSetup(0, kPrinterKey, job, kSetupMode, nullptr); }
  // Selects the rows (person rows, or group rows by their shown name) in one go.
  static void Select(HWND dialog, std::initializer_list<const char*> names) {
    HWND list = GetDlgItem(dialog, IDC_BOOKLIST);
    UINT keys = 0;
    for (const char* n : names) {
      int row = RowNamed(list, n);
      ASSERT_GE(row, 0) << n;
      SelectRow(list, row, keys);
      keys = MK_CONTROL;
    }
  }
};

TEST_F(FaxSetupDialog, TwoPersonsAndAGroupReachTheJobKey) {
  Step([](HWND d) { Select(d, {"Ann Lee", "Bob Ray", "Sales "}); });
  StepClick(IDC_ADD);
  Step([](HWND d) {
    EXPECT_EQ(RecipientNames(GetDlgItem(d, IDC_RECIPIENTS)),
              (std::vector<std::string>{"Ann Lee/5550101", "Ann Lee/5550101", "Bob Ray/5550201", "Cy Dee/5550301"}));
    ClickButton(d, IDOK);
  });
  ASSERT_EQ(Run(), IDOK);
  std::vector<StoredRecipient> want = {{"Ann", "Lee", "Acme", "5550101", ""},
                                       {"Ann", "Lee", "Acme", "5550101", ""},
                                       {"Bob", "Ray", "Beta", "5550201", ""},
                                       {"Cy", "Dee", "Gamma", "5550301", ""}};
  EXPECT_EQ(StoredRecipients(7), want);
  EXPECT_EQ(StoredRecipients(0), want) << "the recall key keeps the last confirmed recipients";
  EXPECT_EQ(JobDword(7, u"CheckCoverSheet"), 0u);
}

}  // namespace
