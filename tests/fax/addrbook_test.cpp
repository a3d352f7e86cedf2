// The address-book file: record image, loading, saving and numbering new entries.
#include "fax/addrbook.h"

#include <gtest/gtest.h>
#include <plat/win32.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/testroot.h"

using namespace fax;

namespace {

// GetWindowsDirectoryA returns the length without the terminator, so n is the exact size of the
// Windows path that HostPath turns into a path the standard file functions can open.
std::string WindowsHostDir() {
  char dir[MAX_PATH];
  UINT n = GetWindowsDirectoryA(dir, MAX_PATH);
  EXPECT_GT(n, 0u);
  return plat::HostPath(std::string_view(dir, n));
}

// Books are saved and loaded by bare name, and the tests look for the result in the Windows
// directory, reached here through the host file system.
std::string BookHostPath(const char* name = kDefaultBookName) { return WindowsHostDir() + "/" + name; }

// The empty braces zero the whole record first, so unset fields compare as empty text in the
// images. fax1 defaults to "1" to give an entry one number; groups pass "" to have none.
PGInfo Info(DWORD group, DWORD person, const char* first, const char* fax1 = "1") {
  PGInfo i{};
  i.GroupId = group;
  i.PersonId = person;
  CopyField(i.FirstName, first);
  CopyField(i.FaxNumber[0], fax1);
  return i;
}

// Owns the entries of a book for the test's lifetime.
struct Book {
  // The list holds plain pointers, so entries that LoadAddressBook or ReadAddressBook put here are
  // freed by the destructor just like those from Add. Other lists may borrow the pointers but must
  // not delete them.
  OXObList list{10};
  ~Book() { list.DeleteItems(); }
  PGEntry* Add(const PGInfo& i) {
    auto* e = new PGEntry(i);
    list.AppendItem(e);
    return e;
  }
  // Walks from the head, so n must be below GetCount(). Callers assert the count first, which
  // stops a failed load from walking off the end.
  PGEntry* At(int n) {
    POSITION p = list.FirstPosition();
    while (n-- > 0) list.NextItem(p);
    return static_cast<PGEntry*>(list.ItemAt(p));
  }
};

// Turns a record into its on-disk bytes so that two records can be compared with ==. The buffer
// starts uninitialised, so equal images also depend on WritePGInfoImage filling all of it, padding
// included.
std::string Image(const PGInfo& i) {
  BYTE b[kPGInfoImageSize];
  WritePGInfoImage(i, b);
  return std::string(reinterpret_cast<char*>(b), sizeof b);
}

// Directory iteration has no fixed order; sorting lets two listings be compared directly to spot
// an added or missing file.
std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

TEST(PGInfoImage, EveryFieldAtItsOffsetAndBack) {
  PGInfo in{};
  // Each byte of the two ids is different, so a wrong byte order shows up: 0x04030201 must come
  // out as 01 02 03 04.
  in.GroupId = 0x04030201;
  in.PersonId = 0x08070605;
  CopyField(in.FirstName, "Ann");
  CopyField(in.LastName, "Lee");
  CopyField(in.Company, "Acme");
  CopyField(in.Department, "Sales");
  for (int k = 0; k < kMaxFaxNumbers; ++k) {
    std::string n = "55" + std::to_string(k), note = "note" + std::to_string(k);
    CopyField(in.FaxNumber[k], n.c_str());
    CopyField(in.Notes[k], note.c_str());
  }
  CopyField(in.Comments, "likes fax");
  std::memset(in.Reserved, 'R', sizeof in.Reserved);  // never written out

  std::string img = Image(in);
  // The size adds up as 8 bytes of ids, 4 x 51 for the name fields, 5 x 26 for fax numbers, 5 x 26
  // for notes, 201 for comments and 200 reserved: 8 + 204 + 130 + 130 + 201 + 200 = 873.
  ASSERT_EQ(img.size(), 873u);
  EXPECT_EQ(img.substr(0, 8), std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8));
  struct {
    size_t offset;
    const char* text;
  } fields[] = {{8, "Ann"},        {59, "Lee"},          {110, "Acme"},         {161, "Sales"},
                {212, "550"},      {212 + 4 * 26, "554"}, {342, "note0"},       {342 + 4 * 26, "note4"},
                {472, "likes fax"}};
  // Reading through c_str() stops at the first zero byte, so this checks the terminator of each
  // field as well as its start.
  for (const auto& f : fields)
    EXPECT_EQ(std::string(img.c_str() + f.offset), f.text) << "offset " << f.offset;
  // The reserved tail starts at 673 and must be zeros, although the record in memory holds 'R'
  // there.
  EXPECT_EQ(img.substr(673), std::string(200, '\0'));

  PGInfo out;
  ASSERT_TRUE(ReadPGInfoImage(reinterpret_cast<const BYTE*>(img.data()), img.size(), out));
  EXPECT_EQ(Image(out), img);
  EXPECT_EQ(out.GroupId, in.GroupId);
  EXPECT_STREQ(out.Notes[4], "note4");
  // One byte less than a full image is refused.
  EXPECT_FALSE(ReadPGInfoImage(reinterpret_cast<const BYTE*>(img.data()), 872, out));
}

TEST(AddressBook, RoundTripThroughTheFile) {
  Book book;
  // The pair of ids decides the kind of entry: person 0 is a group, group 0 is a single person,
  // and both nonzero is a member of that group.
  PGInfo g = Info(3, 0, "Team", "");
  PGInfo m = Info(3, 1, "Bob", "777");
  PGInfo p = Info(0, 9, "Ann", "123");
  CopyField(p.LastName, "Lee");
  CopyField(p.Company, "Acme");
  CopyField(p.Department, "Ops");
  CopyField(p.FaxNumber[1], "456");
  CopyField(p.Notes[0], "desk");
  CopyField(p.Notes[1], "home");
  CopyField(p.Comments, "call first");
  book.Add(g);
  book.Add(m);
  book.Add(p);
  ASSERT_TRUE(SaveAddressBook(kDefaultBookName, book.list));

  std::string file = testsupport::ReadHostFile(BookHostPath());
  // The explicit length 5 keeps the zero byte after "1.00", which is part of the header. Records
  // follow in list order with nothing between them.
  EXPECT_EQ(file, std::string("1.00\0", 5) + Image(g) + Image(m) + Image(p));

  Book loaded;
  ASSERT_TRUE(LoadAddressBook(kDefaultBookName, loaded.list));
  ASSERT_EQ(loaded.list.GetCount(), 3);
  EXPECT_TRUE(loaded.At(0)->IsGroup());
  EXPECT_TRUE(loaded.At(1)->IsGroupedPerson());
  EXPECT_TRUE(loaded.At(2)->IsPerson());
  // The count has no place in the record image, so it has to be worked out on loading from the
  // numbers present: "123" and "456" give 2, the group's blank number gives 0.
  EXPECT_EQ(loaded.At(2)->m_iNumFax, 2);
  EXPECT_EQ(loaded.At(0)->m_iNumFax, 0);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(Image(loaded.At(k)->info), Image(book.At(k)->info));
}

TEST(AddressBook, FileSizesOnDiskAndInMemory) {
  struct Case {
    const char* what;
    size_t records;
    size_t extra;  // bytes after the header and the whole records
    bool header;
    int entries;
  } cases[] = {
      {"empty file", 0, 0, false, 0},
      {"header only", 0, 0, true, 0},
      {"two records and a short one", 2, 100, true, 2},
      {"short header", 0, 3, false, 0},
  };
  // A trailing piece shorter than 873 bytes is dropped without failing the load: 5 + 2 x 873 + 100
  // bytes give two entries. An empty file or a 3-byte header also loads, with no entries.
  for (const auto& c : cases) {
    std::string data = c.header ? std::string("1.00\0", 5) : std::string();
    for (size_t k = 0; k < c.records; ++k) data += Image(Info(0, static_cast<DWORD>(k + 1), "P"));
    data += std::string(c.extra, 'x');
    testsupport::WriteHostFile(BookHostPath(), data);
    Book b;
    EXPECT_TRUE(LoadAddressBook(kDefaultBookName, b.list)) << c.what;
    EXPECT_EQ(b.list.GetCount(), c.entries) << c.what;
    // The book's bytes in memory give the same entries.
    Book m;
    EXPECT_TRUE(ReadAddressBook(reinterpret_cast<const BYTE*>(data.data()), data.size(), m.list)) << c.what;
    ASSERT_EQ(m.list.GetCount(), c.entries) << c.what;
    for (int k = 0; k < c.entries; ++k) EXPECT_EQ(Image(m.At(k)->info), Image(b.At(k)->info)) << c.what;
  }
}

TEST(AddressBook, MissingBookIsCreatedEmptyAndFirstSaveWritesTheHeader) {
  Book b;
  // Needs a directory without a book. Loading creates a file of 0 bytes; the 5-byte header appears
  // only with the save below, even though the list is empty.
  ASSERT_TRUE(LoadAddressBook(kDefaultBookName, b.list));
  EXPECT_EQ(b.list.GetCount(), 0);
  ASSERT_TRUE(std::filesystem::exists(BookHostPath()));
  EXPECT_EQ(std::filesystem::file_size(BookHostPath()), 0u);
  ASSERT_TRUE(SaveAddressBook(kDefaultBookName, b.list));
  EXPECT_EQ(testsupport::ReadHostFile(BookHostPath()), std::string("1.00\0", 5));
}

TEST(AddressBook, RecordWithoutTerminatorsIsCutInEveryField) {
  // With no zero byte in the record, each text must be cut to its field width less one for the
  // terminator: 51 gives 50, 26 gives 25 and 201 gives 200. The ids are the same bytes read as
  // numbers, 'A' being 0x41.
  std::string data = std::string("1.00\0", 5) + std::string(873, 'A');
  testsupport::WriteHostFile(BookHostPath(), data);
  Book b;
  ASSERT_TRUE(LoadAddressBook(kDefaultBookName, b.list));
  ASSERT_EQ(b.list.GetCount(), 1);
  const PGInfo& i = b.At(0)->info;
  EXPECT_EQ(i.GroupId, 0x41414141u);
  EXPECT_EQ(strlen(i.FirstName), 50u);
  EXPECT_EQ(strlen(i.LastName), 50u);
  EXPECT_EQ(strlen(i.Company), 50u);
  EXPECT_EQ(strlen(i.Department), 50u);
  for (int k = 0; k < kMaxFaxNumbers; ++k) {
    EXPECT_EQ(strlen(i.FaxNumber[k]), 25u);
    EXPECT_EQ(strlen(i.Notes[k]), 25u);
  }
  EXPECT_EQ(strlen(i.Comments), 200u);
  EXPECT_EQ(b.At(0)->m_iNumFax, 5);
}

TEST(AddressBook, ReadOnlyBookIsReadAndLeftAlone) {
  Book src;
  src.Add(Info(0, 1, "Ann"));
  ASSERT_TRUE(SaveAddressBook(kDefaultBookName, src.list));
  std::string before = testsupport::ReadHostFile(BookHostPath());
  // From here the file can be read but not written, so the load has to manage without write
  // access.
  ASSERT_EQ(chmod(BookHostPath().c_str(), 0444), 0);
  Book b;
  EXPECT_TRUE(LoadAddressBook(kDefaultBookName, b.list));
  EXPECT_EQ(b.list.GetCount(), 1);
  EXPECT_EQ(testsupport::ReadHostFile(BookHostPath()), before);

  // Nor is it replaced by a save; the new file goes away again.
  auto filesBefore = FilesIn(WindowsHostDir());
  // The extra entry makes the list differ from the file, so a save that went through would show in
  // the byte comparison.
  b.Add(Info(0, 2, "Bob"));
  EXPECT_FALSE(SaveAddressBook(kDefaultBookName, b.list));
  EXPECT_EQ(testsupport::ReadHostFile(BookHostPath()), before);
  EXPECT_EQ(FilesIn(WindowsHostDir()), filesBefore);
  chmod(BookHostPath().c_str(), 0644);
}

TEST(AddressBook, SaveOnAFullDiskKeepsTheOldBook) {
  Book old;
  old.Add(Info(0, 1, "Ann"));
  ASSERT_TRUE(SaveAddressBook(kDefaultBookName, old.list));
  std::string before = testsupport::ReadHostFile(BookHostPath());
  auto filesBefore = FilesIn(WindowsHostDir());

  Book bigger;
  for (DWORD k = 1; k <= 4; ++k) bigger.Add(Info(0, k, "Someone"));
  // The old book is 878 bytes and the new one needs 3497, so the write runs out of room after the
  // header and one record.
  PlatSetDiskSpace(1000);  // less than 5 + 4 x 873
  EXPECT_FALSE(SaveAddressBook(kDefaultBookName, bigger.list));
  PlatSetDiskSpace(-1);

  EXPECT_EQ(testsupport::ReadHostFile(BookHostPath()), before);
  EXPECT_EQ(FilesIn(WindowsHostDir()), filesBefore) << "no partial file is left behind";
}

TEST(AddressBook, OnlyPlainFileNamesAreUsed) {
  struct Case {
    const char* name;
    bool ok;
  } cases[] = {
      {"tolvafax.fdb", true}, {"my book.fdb", true}, {"", false},           {"..\\win.ini", false},
      {"a\\b.fdb", false},    {"a/b.fdb", false},    {"C:book.fdb", false}, {"..", false},
      {"a\nb", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsPlainFileName(c.name), c.ok) << c.name;
  // 63 characters is the longest name accepted, and 64 is refused.
  EXPECT_TRUE(IsPlainFileName(std::string(63, 'n').c_str()));
  EXPECT_FALSE(IsPlainFileName(std::string(64, 'n').c_str()));

  Book b;
  // Loading and saving apply the same name rule and report failure instead of reaching outside the
  // directory.
  EXPECT_FALSE(LoadAddressBook("..\\escape.fdb", b.list));
  EXPECT_FALSE(SaveAddressBook("..\\escape.fdb", b.list));
}

TEST(AddressBook, NextEntryIdTakesTheLargestId) {
  struct Case {
    const char* what;
    std::vector<std::pair<DWORD, DWORD>> ids;  // (group, person)
    DWORD next;
  } cases[] = {
      {"empty", {}, 1},
      {"members after their group", {{3, 0}, {3, 1}, {3, 2}}, 4},
      {"members only", {{3, 1}, {3, 2}}, 1},
      {"out of order", {{0, 7}, {2, 0}, {0, 3}}, 8},
      {"group above persons", {{0, 2}, {12, 0}, {12, 40}}, 13},
      {"exhausted", {{0, 0xFFFFFFFFu}}, 0},
  };
  // Only groups and single persons count, and the result is the largest id plus one. Members are
  // passed over: group 12 with member 40 gives 13, and a list of members alone gives 1. After
  // 0xFFFFFFFF no id is left, and the result is 0.
  for (const auto& c : cases) {
    Book b;
    for (auto [g, p] : c.ids) b.Add(Info(g, p, "x"));
    EXPECT_EQ(NextEntryId(b.list), c.next) << c.what;
  }
}

TEST(AddressBook, ExpandingASelection) {
  Book book;
  PGEntry* group = book.Add(Info(1, 0, "Team", ""));
  PGEntry* m1 = book.Add(Info(1, 1, "Bob"));
  PGEntry* m2 = book.Add(Info(1, 2, "Cy"));
  PGEntry* other = book.Add(Info(2, 1, "Dee"));
  PGEntry* person = book.Add(Info(0, 5, "Ann"));
  (void)other;

  // m2 is selected directly and also belongs to the selected group, so it arrives twice but must
  // appear once. This list and the two result lists only borrow the book's entries.
  OXObList selected(10);
  selected.AppendItem(group);
  selected.AppendItem(m2);
  selected.AppendItem(person);

  OXObList members(10);
  // With false the group is replaced by its members, in book order, and left out itself. The
  // member of group 2 stays out.
  ExpandEntries(selected, book.list, members, false);
  std::vector<ListObject*> got;
  for (POSITION p = members.FirstPosition(); p;) got.push_back(members.NextItem(p));
  EXPECT_EQ(got, (std::vector<ListObject*>{m1, m2, person}));

  OXObList withGroups(10);
  // With true the group stays in, ahead of its members.
  ExpandEntries(selected, book.list, withGroups, true);
  got.clear();
  for (POSITION p = withGroups.FirstPosition(); p;) got.push_back(withGroups.NextItem(p));
  EXPECT_EQ(got, (std::vector<ListObject*>{group, m1, m2, person}));

  // An entry already in the list is refused, and the count stays at 4.
  EXPECT_FALSE(AddUnique(withGroups, m1));
  EXPECT_EQ(withGroups.GetCount(), 4);
}
