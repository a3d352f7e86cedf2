// What the fax dialog tests share: the module attached under a test instance, a
// printer key, address books written and read back, steps that work the dialogs as a
// user would, and checks that nothing is left behind.
#pragma once

#include <gtest/gtest.h>
#include <plat/win32.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "fax/addrbook.h"
#include "fax/booklist.h"
#include "fax/entries.h"
#include "fax/faxreg.h"
#include "fax/ids.h"
#include "fax/module.h"
#include "fax/resources.h"

namespace faxtest {

using namespace fax;

constexpr HINSTANCE kInstance = 0x5A5A;
constexpr char kPrinterKey[] = "Printers\\Fax Test";

inline PGInfo Person(DWORD id, const char* first, const char* last, const char* company,
                     std::initializer_list<const char*> numbers = {"5550100"}) {
  PGInfo p{};
  p.PersonId = id;
  CopyField(p.FirstName, first);
  CopyField(p.LastName, last);
  CopyField(p.Company, company);
  int i = 0;
  for (const char* n : numbers) {
    CopyField(p.FaxNumber[i], n);
    std::string note = "note " + std::to_string(i + 1);
    CopyField(p.Notes[i], note.c_str());
    ++i;
  }
  return p;
}

inline PGInfo Group(DWORD id, const char* name) {
  PGInfo g{};
  g.GroupId = id;
  CopyField(g.FirstName, name);
  return g;
}

// A member copied from a person, with the number it was chosen with.
inline PGInfo Member(DWORD groupId, DWORD memberId, const PGInfo& person, int number = 0) {
  PGInfo m = person;
  for (int i = 0; i < kMaxFaxNumbers; ++i) m.FaxNumber[i][0] = m.Notes[i][0] = '\0';
  CopyField(m.FaxNumber[0], person.FaxNumber[number]);
  CopyField(m.Notes[0], person.Notes[number]);
  m.GroupId = groupId;
  m.PersonId = memberId;
  return m;
}

inline void WriteBook(const std::vector<PGInfo>& entries, const char* name = kDefaultBookName) {
  OXObList list(10);
  for (const auto& e : entries) list.AppendItem(new PGEntry(e));
  ASSERT_TRUE(SaveAddressBook(name, list));
  list.DeleteItems();
}

inline std::vector<PGInfo> ReadBook(const char* name = kDefaultBookName) {
  OXObList list(10);
  LoadAddressBook(name, list);
  std::vector<PGInfo> out;
  for (POSITION pos = list.FirstPosition(); pos;) out.push_back(list.Next<PGEntry>(pos)->info);
  list.DeleteItems();
  return out;
}

inline std::string Name(const PGInfo& e) { return FormatPersonName(e.FirstName, e.LastName); }

// The book most tests start from: Ann, Bob (three numbers), Cy, and the group Sales
// (4) with copies of Ann and Cy.
inline const PGInfo kAnn = Person(1, "Ann", "Lee", "Acme", {"5550101"});
inline const PGInfo kBob = Person(2, "Bob", "Ray", "Beta", {"5550201", "5550202", "5550203"});
inline const PGInfo kCy = Person(3, "Cy", "Dee", "Gamma", {"5550301"});
inline std::vector<PGInfo> StandardBook() {
  return {kAnn, kBob, kCy, Group(4, "Sales"), Member(4, 1, kAnn), Member(4, 2, kCy)};
}

struct StoredRecipient {
  std::string first, last, company, fax, department;
  bool operator==(const StoredRecipient&) const = default;
};
inline std::ostream& operator<<(std::ostream& o, const StoredRecipient& r) {
  return o << "{" << r.first << "|" << r.last << "|" << r.company << "|" << r.fax << "|" << r.department << "}";
}

// The recipients stored below the job key (or the recall key for job 0), sorted by the
// Recip number so that the row order shows.
inline std::vector<StoredRecipient> StoredRecipients(DWORD jobId, const char* printerKey = kPrinterKey) {
  std::vector<StoredRecipient> out;
  HKEY job = CreateJobKey(printerKey, jobId);
  for (int i = 0;; ++i) {
    std::u16string sub = u"Recip" + plat::Utf8ToWide(std::to_string(i));
    HKEY r = 0;
    if (RegOpenKeyExW(job, sub.c_str(), 0, KEY_READ, &r) != ERROR_SUCCESS) break;
    StoredRecipient s;
    char buf[64];
    const std::pair<const char16_t*, std::string*> fields[] = {{u"FirstName", &s.first},
                                                               {u"LastName", &s.last},
                                                               {u"CompanyName", &s.company},
                                                               {u"FaxNumber", &s.fax},
                                                               {u"Department", &s.department}};
    for (const auto& [name, field] : fields) {
      buf[0] = '\0';
      ReadRegString(r, name, buf, sizeof buf);
      *field = buf;
    }
    RegCloseKey(r);
    out.push_back(s);
  }
  RegCloseKey(job);
  return out;
}

inline DWORD JobDword(DWORD jobId, const char16_t* name, DWORD missing = 0xDEADu) {
  HKEY job = CreateJobKey(kPrinterKey, jobId);
  DWORD v = missing;
  ReadRegDword(job, name, v);
  RegCloseKey(job);
  return v;
}

// Steps run one at a time when the dialog's queue runs empty.
inline void Step(std::function<void(HWND)> step) { plat::ui::AddStep(std::move(step)); }
inline void ClickButton(HWND dialog, int id) { plat::ui::Click(GetDlgItem(dialog, id)); }
inline void StepClick(int id) {
  Step([id](HWND d) { ClickButton(d, id); });
}
// Replaces an edit's text by typing: select all, then the characters.
inline void TypeInto(HWND dialog, int id, const std::u16string& text) {
  HWND edit = GetDlgItem(dialog, id);
  SetFocus(edit);
  SendMessageW(edit, EM_SETSEL, 0, -1);
  plat::ui::PressKey(edit, VK_DELETE);
  plat::ui::TypeText(edit, text);
}

// The row of an address-book-like list whose entry shows this display name.
inline int RowNamed(HWND list, const std::string& name, bool memberRow = false) {
  for (int row = 0, n = RowCount(list); row < n; ++row) {
    auto* e = RowAs<PGEntry>(list, row);
    if (e && Name(e->info) == name && e->IsGroupedPerson() == memberRow) return row;
  }
  return -1;
}
inline std::vector<std::string> RowNames(HWND list) {
  std::vector<std::string> out;
  for (int row = 0, n = RowCount(list); row < n; ++row) {
    auto* e = RowAs<PGEntry>(list, row);
    out.push_back(e ? (e->IsGroupedPerson() ? "  " : "") + Name(e->info) : "?");
  }
  return out;
}
inline std::vector<std::string> RecipientNames(HWND list) {
  std::vector<std::string> out;
  for (int row = 0, n = RowCount(list); row < n; ++row) {
    auto* r = RowAs<Recipient>(list, row);
    out.push_back(r ? FormatPersonName(r->FirstName, r->LastName) + "/" + r->FaxNumber : "?");
  }
  return out;
}
inline void SelectRow(HWND list, int row, UINT keys = 0) { plat::ui::SelectItem(list, row, keys); }

// The module attached under the test instance, a printer key that exists, and checks
// that the dialogs leave no window, GDI object or message-box hook behind.
class FaxDialogTest : public testing::Test {
 protected:
  void SetUp() override {
    objects_ = plat::gdi::ObjectCount();
    windows_ = plat::ui::WindowCount();
    ASSERT_TRUE(FaxAttach(kInstance));
    HKEY printer = 0;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, plat::AnsiToWide(kPrinterKey).c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &printer, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(printer);
  }
  void TearDown() override {
    plat::ui::SetMessageBoxHook({});
    plat::ui::SetPopupMenuHook({});
    EXPECT_EQ(plat::ui::WindowCount(), windows_) << "every dialog and drop-down list is gone";
    FaxDetach();
    EXPECT_EQ(plat::gdi::ObjectCount(), objects_) << "fonts, pens and bitmaps are freed";
    EXPECT_EQ(plat::gdi::DcCount(), 0u);
  }
  // Sets the printer key's "Printer Driver" and the driver's overrides.
  void SetDriver(const char* driver, const char* maxRecipients = nullptr, const char* bookName = nullptr) {
    HKEY printer = 0;
    RegOpenKeyExW(HKEY_CURRENT_USER, plat::AnsiToWide(kPrinterKey).c_str(), 0, KEY_ALL_ACCESS, &printer);
    WriteRegString(printer, u"Printer Driver", driver);
    RegCloseKey(printer);
    HKEY settings = 0;
    std::u16string path = u"Printers\\Settings\\Printers\\" + plat::AnsiToWide(driver);
    RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &settings, nullptr);
    if (maxRecipients) WriteRegString(settings, u"*MaxRecipients", maxRecipients);
    if (bookName) WriteRegString(settings, u"*AddressBookName", bookName);
    RegCloseKey(settings);
  }
  // Answers message boxes with answer and records their texts.
  void AnswerMessageBoxes(int answer) {
    plat::ui::SetMessageBoxHook([answer](HWND, const std::u16string&, const std::u16string&, UINT) { return answer; });
  }
  std::vector<std::string> MessageTexts() {
    std::vector<std::string> out;
    for (const auto& m : plat::ui::MessageBoxes()) out.push_back(plat::WideToUtf8(m.text));
    return out;
  }

  size_t objects_ = 0, windows_ = 0;
};

}  // namespace faxtest
