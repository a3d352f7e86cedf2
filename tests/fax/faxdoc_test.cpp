// FaxDocument: the job text for the recipients and cover sheet that FaxSetup stored,
// byte for byte; the dialog when none are stored; and its results when the text cannot
// be made or the printer key cannot be reached.
#include <gtest/gtest.h>

#include "fax/faxsetup.h"
#include "fax/jobtext.h"
#include "fax/telsend.h"
#include "faxdlg_fixture.h"
#include "support/testroot.h"

using namespace faxtest;

namespace {

const PGInfo kAnnDash = Person(1, "Ann", "Lee", "Acme", {"555-0101"});
const PGInfo kCyEast = Person(3, "Cy", "Dee", "Gamma (East)", {"555 0301"});

struct Text {
  int result = -2;
  std::string text;
  bool null = false;
  SYSTEMTIME before{}, after{};
};

Text Document(BOOL pjl, DWORD job = 7, const char* resolution = "fine", const char* key = kPrinterKey) {
  Text t;
  LPVOID data = reinterpret_cast<LPVOID>(1);
  DWORD cb = 12345;
  GetLocalTime(&t.before);
  t.result = FaxDocument(0, key, job, pjl, &data, &cb, resolution);
  GetLocalTime(&t.after);
  t.null = data == nullptr;
  if (data) {
    t.text.assign(static_cast<const char*>(data), cb);
    HGLOBAL h = GlobalHandle(data);
    GlobalUnlock(h);
    GlobalFree(h);
  } else {
    EXPECT_EQ(cb, 0u);
  }
  return t;
}

// The fixture with its date placeholder filled in by the date the text carries, once
// that date is shown to be the time of the call.
std::string Expected(const char* fixture, const Text& t, const std::string& marker) {
  std::string want = testsupport::ReadHostFile(testsupport::SourceDir() + "/tests/data/fax/" + fixture);
  size_t at = t.text.find(marker);
  EXPECT_NE(at, std::string::npos) << marker;
  if (at == std::string::npos) return want;
  size_t end = t.text.find_first_of("\r\n)", at + marker.size());
  std::string date = t.text.substr(at + marker.size(), end - at - marker.size());
  EXPECT_TRUE(date == FormatDateText(t.before, false) || date == FormatDateText(t.after, false)) << date;
  size_t hole = want.find("{DATE}");
  EXPECT_NE(hole, std::string::npos) << fixture;
  if (hole != std::string::npos) want.replace(hole, 6, date);
  return want;
}

class FaxDocumentTest : public FaxDialogTest {
 protected:
  void SetUp() override {
    FaxDialogTest::SetUp();
    WriteBook({kAnnDash, kCyEast, Group(4, "Sales"), Member(4, 1, kAnnDash), Member(4, 2, kCyEast)});
  }
  // FaxSetup for job 7: Ann and the group, a cover sheet with a sender and a comment.
  void SetUpJob() {
    Step([](HWND d) {
      HWND list = GetDlgItem(d, IDC_BOOKLIST);
      SelectRow(list, RowNamed(list, "Ann Lee"));
      SelectRow(list, RowNamed(list, "Sales "), MK_CONTROL);
    });
    StepClick(IDC_ADD);
    Step([](HWND d) {
      TypeInto(d, IDC_TYPEDNAME, u"Typed");
      TypeInto(d, IDC_TYPEDNUMBER, u"+1 (800) FAX-NOW");
    });
    StepClick(IDC_TYPEDADD);
    StepClick(IDC_COVERSHEET);
    StepClick(IDC_COVERSETUP);
    Step([](HWND d) {
      TypeInto(d, IDC_SENDERNAME, u"Front [Desk]");
      TypeInto(d, IDC_SENDERFAX, u"555-0199");
      TypeInto(d, IDC_COMMENTS, u"Please call back\rbefore noon @@FXN=1");
      ClickButton(d, IDC_CHECKRECIPDEPT);
    });
    StepClick(IDOK);
    StepClick(IDOK);
    ASSERT_EQ(FaxSetup(0, kPrinterKey, 7), IDOK);
  }
};

TEST_F(FaxDocumentTest, AfterFaxSetupThePjlFormByteForByte) {
  SetUpJob();
  Text t = Document(TRUE);
  ASSERT_EQ(t.result, 1);
  EXPECT_EQ(t.text, Expected("setup_document.pjl", t, "@@EDT="));
  EXPECT_EQ(plat::ui::WindowCount(), windows_) << "no dialog: the recipients were stored";
}

TEST_F(FaxDocumentTest, AfterFaxSetupThePostScriptFormByteForByte) {
  SetUpJob();
  Text t = Document(FALSE, 7, "fine (204)");
  ASSERT_EQ(t.result, 1);
  EXPECT_EQ(t.text, Expected("setup_document.ps", t, "/DateTimeStr ("));
}

TEST_F(FaxDocumentTest, NoStoredRecipientsShowsTheDialogAndItsChoicesSurviveTheCleanup) {
  // A comment stored for the job before: the first dialog of the session cleans up the
  // other jobs' keys but keeps this one.
  HKEY job = CreateJobKey(kPrinterKey, 9), other = CreateJobKey(kPrinterKey, 3);
  WriteRegString(job, u"SenderComments", "kept comment");
  WriteRegString(other, u"SenderComments", "old job");
  RegCloseKey(job);
  RegCloseKey(other);
  ASSERT_EQ(GlobalFindAtomW(u"OXNFAXATOM"), 0);
  bool sendMode = false;
  Step([&](HWND d) {
    sendMode = IsWindowVisible(GetDlgItem(d, IDC_FAX)) && !IsWindowVisible(GetDlgItem(d, IDOK));
    HWND list = GetDlgItem(d, IDC_BOOKLIST);
    SelectRow(list, RowNamed(list, "Cy Dee"));
  });
  StepClick(IDC_ADD);
  StepClick(IDC_COVERSHEET);
  StepClick(IDC_FAX);
  Text t = Document(TRUE, 9);
  ASSERT_EQ(t.result, 1);
  EXPECT_TRUE(sendMode);
  EXPECT_NE(t.text.find("@PJL COMMENT @@EN1=kept comment\n"), std::string::npos) << t.text;
  EXPECT_NE(t.text.find("@PJL COMMENT @@FXN=5550301\n"), std::string::npos);
  auto stored = StoredRecipients(9);
  ASSERT_EQ(stored.size(), 1u) << "the job's recipients survive";
  EXPECT_EQ(stored[0].first, "Cy");
  EXPECT_EQ(JobDword(9, u"CheckCoverSheet"), 1u);
  EXPECT_EQ(JobDword(3, u"CheckCoverSheet"), 0xDEADu);
  HKEY gone = CreateJobKey(kPrinterKey, 3);
  char comment[64] = "";
  EXPECT_FALSE(ReadRegString(gone, u"SenderComments", comment, sizeof comment)) << "the earlier job's key went";
  RegCloseKey(gone);
}

TEST_F(FaxDocumentTest, MissingCheckCoverSheetMeansACoverSheet) {
  OXObList list(10);
  auto* r = new Recipient;
  CopyField(r->FaxNumber, "12");
  list.AppendItem(r);
  HKEY job = CreateJobKey(kPrinterKey, 4);
  WriteRecipientList(job, list);
  list.DeleteItems();
  Text with = Document(TRUE, 4);
  WriteRegDword(job, u"CheckCoverSheet", 0);
  Text without = Document(TRUE, 4);
  RegCloseKey(job);
  EXPECT_NE(with.text.find("@@CVS=SRT"), std::string::npos);
  EXPECT_EQ(without.text.find("@@CVS=SRT"), std::string::npos);
}

TEST_F(FaxDocumentTest, TextThatDoesNotFitFailsTheCall) {
  // More recipients than the PJL form holds: no partial list, and not "1, no text".
  // Full fields and the cover sheet (CheckCoverSheet missing): about 240 bytes each.
  // The root is thrown away after the test, so the many keys need not reach the disk.
  PlatSetDurableWrites(FALSE);
  OXObList list(10);
  for (int i = 0; i < 450; ++i) {
    auto* r = new Recipient;
    std::string name(kNameSize - 1, 'n');
    CopyField(r->FirstName, name.c_str());
    CopyField(r->LastName, name.c_str());
    CopyField(r->CompanyName, name.c_str());
    CopyField(r->FaxNumber, std::string(kFaxNumberSize - 1, '9').c_str());
    list.AppendItem(r);
  }
  HKEY job = CreateJobKey(kPrinterKey, 6);
  WriteRecipientList(job, list);
  RegCloseKey(job);
  list.DeleteItems();
  Text pjl = Document(TRUE, 6);
  EXPECT_EQ(pjl.result, -1);
  EXPECT_TRUE(pjl.null);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  Text ps = Document(FALSE, 6);
  PlatSetDurableWrites(TRUE);
  EXPECT_EQ(ps.result, 1) << "the PostScript form grows";
  size_t headers = 0;
  for (size_t at = 0; (at = ps.text.find("@@FXN=9", at)) != std::string::npos; ++at) ++headers;
  EXPECT_EQ(headers, 450u);
}

TEST_F(FaxDocumentTest, PrinterKeyOutOfReachAndBadArguments) {
  Text noKey = Document(TRUE, 7, "", nullptr);
  EXPECT_EQ(noKey.result, 1) << "kept: the job prints without fax";
  EXPECT_TRUE(noKey.null);
  Text longKey = Document(TRUE, 7, "", std::string(1020, 'k').c_str());
  EXPECT_EQ(longKey.result, 1);
  EXPECT_TRUE(longKey.null);
  DWORD cb = 5;
  EXPECT_EQ(FaxDocument(0, kPrinterKey, 7, TRUE, nullptr, &cb, ""), -1);
  EXPECT_EQ(cb, 0u);
  LPVOID data = reinterpret_cast<LPVOID>(1);
  EXPECT_EQ(FaxDocument(0, kPrinterKey, 7, TRUE, &data, nullptr, ""), -1);
  EXPECT_EQ(data, nullptr);
}

}  // namespace
