// The fax settings in the registry: defaults, value checks, recipients, the driver
// overrides and the once-only clean-up of job keys.
#include "fax/faxreg.h"

#include <gtest/gtest.h>
#include <plat/win32.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "support/spawn.h"
#include "support/testroot.h"

using namespace fax;

namespace {

// Relative to HKEY_CURRENT_USER. The fax key is FAX below it and a job key is the job number in
// decimal below that, so job 42 is stored under Printers\Connections\Fax Printer\FAX\42.
constexpr char kPrinter[] = "Printers\\Connections\\Fax Printer";

// Opens the key if it already exists, with its values intact. A failure is reported but does not
// end the test, and the result is then 0. The caller closes the handle.
HKEY Create(HKEY parent, const std::u16string& path) {
  HKEY h = 0;
  EXPECT_EQ(RegCreateKeyExW(parent, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
            ERROR_SUCCESS);
  return h;
}

// The type and byte count go to the registry as given, so a test can store a value whose type,
// length or terminator is not what the reader expects.
void SetRaw(HKEY key, const char16_t* name, DWORD type, const void* data, DWORD cb) {
  ASSERT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), cb), ERROR_SUCCESS);
}

void SetText(HKEY key, const char16_t* name, const std::u16string& text) {
  // The size is in bytes and counts the terminator: u"25" is stored as (2 + 1) * 2 = 6 bytes.
  SetRaw(key, name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * 2));
}

// The names come back in text order, not number order, so Recip10 sorts before Recip2. A failing
// enumeration ends the loop just as the last key does, so a bad handle gives an empty list.
std::vector<std::string> Subkeys(HKEY key) {
  std::vector<std::string> out;
  for (DWORD i = 0;; ++i) {
    WCHAR name[256];
    // Set anew for each key: the call takes the buffer size here and replaces it with the length
    // of the name, without the terminator.
    DWORD cch = 256;
    if (RegEnumKeyExW(key, i, name, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    out.push_back(plat::WideToUtf8(std::u16string_view(name, cch)));
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The caller owns the result until it goes into a list, whose DeleteItems then frees it, or into a
// list box row.
Recipient* NewRecipient(const char* first, const char* fax) {
  auto* r = new Recipient;
  CopyField(r->FirstName, first);
  CopyField(r->FaxNumber, fax);
  return r;
}

// Holds both keys open for the length of a test. Members are initialised in the order declared, so
// the fax key is made before the job key below it, and they are closed in reverse.
struct Keys {
  HKEY fax = CreateFaxKey(kPrinter);
  HKEY job = CreateJobKey(kPrinter, 42);
  ~Keys() {
    RegCloseKey(job);
    RegCloseKey(fax);
  }
};

}  // namespace

TEST(FaxRegistry, DefaultsForMissingValues) {
  Keys k;
  ASSERT_NE(k.fax, 0u);
  ASSERT_NE(k.job, 0u);
  CoverSheetInfo c;
  // Preset to something other than the defaults, so the checks show that a missing value
  // overwrites the field instead of leaving what was there.
  CopyField(c.SenderName, "stale");
  c.CheckRecipDept = 1;
  ReadCoverSheet(k.fax, k.job, c);
  EXPECT_STREQ(c.SenderName, "");
  EXPECT_STREQ(c.SenderComments, "");
  DWORD flags[] = {c.CheckRecipName,  c.CheckRecipFaxNumber,  c.CheckRecipCompany,
                   c.CheckRecipDept,  c.CheckSenderName,      c.CheckSenderFaxNumber,
                   c.CheckSenderBusNumber, c.CheckSenderHomeNumber, c.CheckDateTime};
  // The fourth flag, CheckRecipDept, is the one that defaults to 0, although it was set to 1
  // above.
  EXPECT_EQ(std::vector<DWORD>(std::begin(flags), std::end(flags)), (std::vector<DWORD>{1, 1, 1, 0, 1, 1, 1, 1, 1}));

  FaxOptions o;
  o.ECM = 7;
  ReadFaxOptions(k.job, o);
  EXPECT_EQ(o.PrintCopy, 0u);
  EXPECT_EQ(o.ECM, 1u);
  // No exact time is expected for a missing value, only one that a clock can show.
  EXPECT_LT(o.Hour, 24u);
  EXPECT_LT(o.Minute, 60u);

  // Keys that could not be opened give the same defaults.
  CoverSheetInfo none;
  ReadCoverSheet(0, 0, none);
  EXPECT_EQ(none.CheckRecipName, 1u);
}

TEST(FaxRegistry, CoverSheetRoundTripKeepsStoredZeros) {
  Keys k;
  CoverSheetInfo out;
  // Each flag set here is the opposite of its default, so a reader that took a stored 0 for a
  // missing value would give 1 and fail.
  out.CheckRecipName = 0;
  out.CheckDateTime = 0;
  out.CheckRecipDept = 1;
  CopyField(out.SenderName, "Front (Sales)");
  CopyField(out.SenderHomeNumber, "555-1234");
  CopyField(out.SenderComments, "line one\r\nline two");
  WriteCoverSheet(k.fax, k.job, out);

  CoverSheetInfo in;
  ReadCoverSheet(k.fax, k.job, in);
  EXPECT_EQ(in.CheckRecipName, 0u);
  EXPECT_EQ(in.CheckDateTime, 0u);
  EXPECT_EQ(in.CheckRecipDept, 1u);
  EXPECT_STREQ(in.SenderName, "Front (Sales)");
  EXPECT_STREQ(in.SenderHomeNumber, "555-1234");
  EXPECT_STREQ(in.SenderComments, "line one\r\nline two");

  // The comment lives with the job, the rest with the printer.
  CoverSheetInfo otherJob;
  // A job key with nothing stored in it, read together with the same fax key as before.
  HKEY job2 = CreateJobKey(kPrinter, 43);
  ReadCoverSheet(k.fax, job2, otherJob);
  RegCloseKey(job2);
  EXPECT_STREQ(otherJob.SenderComments, "");
  EXPECT_STREQ(otherJob.SenderName, "Front (Sales)");
}

TEST(FaxRegistry, ValuesOfTheWrongShapeFallBackToTheDefault) {
  Keys k;
  // These are all zero while the flags they are stored under default to 1. A reader that ignored
  // the type or length would return 0, so a 1 shows that the value was refused.
  DWORD one = 0, four = 0;
  WORD two = 0;
  std::u16string fifty(50, u'n'), fiftyOne(51, u'n');
  char16_t unterminated[] = {u'A', u'B', u'C'};
  SetText(k.fax, u"CheckRecipName", u"0");                        // a flag as text
  SetRaw(k.fax, u"CheckRecipFaxNumber", REG_BINARY, &one, 4);     // a flag as binary
  SetRaw(k.fax, u"CheckRecipCompany", REG_DWORD, &two, 2);        // too short
  SetRaw(k.fax, u"CheckSenderName", REG_DWORD, &four, 4);         // a real 0
  SetRaw(k.fax, u"SenderName", REG_DWORD, &four, 4);              // text as a number
  // Six bytes, three characters and no terminator: the value is refused whole, not cut short or
  // read past its end.
  SetRaw(k.fax, u"SenderFaxNumber", REG_SZ, unterminated, sizeof unterminated);
  SetText(k.fax, u"SenderBusNumber", std::u16string(26, u'9'));   // over the 26-byte limit
  // 25 digits and a terminator make exactly 26 bytes; the 26 digits above need 27.
  SetText(k.fax, u"SenderHomeNumber", std::u16string(25, u'8'));  // just fits
  CoverSheetInfo c;
  ReadCoverSheet(k.fax, k.job, c);
  EXPECT_EQ(c.CheckRecipName, 1u);
  EXPECT_EQ(c.CheckRecipFaxNumber, 1u);
  EXPECT_EQ(c.CheckRecipCompany, 1u);
  EXPECT_EQ(c.CheckSenderName, 0u);
  EXPECT_STREQ(c.SenderName, "");
  EXPECT_STREQ(c.SenderFaxNumber, "");
  EXPECT_STREQ(c.SenderBusNumber, "");
  EXPECT_EQ(std::string(c.SenderHomeNumber), std::string(25, '8'));

  // Unlike the cover sheet reader, ReadRegString leaves the buffer alone when it fails, so the
  // caller's default survives. The field takes 50 characters and a terminator; 51 characters are
  // refused, not truncated.
  char name[kNameSize] = "keep";
  SetText(k.fax, u"Fifty", fifty);
  SetText(k.fax, u"FiftyOne", fiftyOne);
  EXPECT_FALSE(ReadRegString(k.fax, u"FiftyOne", name, sizeof name));
  EXPECT_STREQ(name, "keep");
  EXPECT_TRUE(ReadRegString(k.fax, u"Fifty", name, sizeof name));
  EXPECT_EQ(strlen(name), 50u);
}

TEST(FaxRegistry, RecipientsReplaceOnlyRecipKeys) {
  Keys k;
  // A subkey that is not a recipient's. It has to outlast both writes below.
  HKEY other = Create(k.job, u"Other");
  RegCloseKey(other);
  OXObList two(10);
  two.AppendItem(NewRecipient("Ann", "111"));
  two.AppendItem(NewRecipient("Bob", "222"));
  ASSERT_TRUE(WriteRecipientList(k.job, two));
  two.DeleteItems();
  EXPECT_EQ(Subkeys(k.job), (std::vector<std::string>{"Other", "Recip0", "Recip1"}));

  OXObList read(10);
  ReadRecipients(k.job, read);
  ASSERT_EQ(read.GetCount(), 2);
  std::vector<std::string> names;
  for (POSITION p = read.FirstPosition(); p;) names.push_back(read.Next<Recipient>(p)->FirstName);
  // Sorted because the test does not rely on the order in which the recipients are read back.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Ann", "Bob"}));
  read.DeleteItems();

  OXObList one(10);
  Recipient* full = NewRecipient("Cy", "333");
  CopyField(full->LastName, "Dee");
  CopyField(full->CompanyName, "Acme");
  CopyField(full->Department, "Ops");
  one.AppendItem(full);
  ASSERT_TRUE(WriteRecipientList(k.job, one));
  one.DeleteItems();
  // The shorter list must also remove Recip1 from the first write, or Bob would come back as a
  // recipient of this job.
  EXPECT_EQ(Subkeys(k.job), (std::vector<std::string>{"Other", "Recip0"}));
  ReadRecipients(k.job, read);
  ASSERT_EQ(read.GetCount(), 1);
  Recipient* r = static_cast<Recipient*>(read.ItemAt(read.FirstPosition()));
  EXPECT_STREQ(r->FirstName, "Cy");
  EXPECT_STREQ(r->LastName, "Dee");
  EXPECT_STREQ(r->CompanyName, "Acme");
  EXPECT_STREQ(r->FaxNumber, "333");
  EXPECT_STREQ(r->Department, "Ops");
  read.DeleteItems();
}

TEST(FaxRegistry, TwelveRecipientsComeBackFromTwelveKeys) {
  Keys k;
  OXObList list(10);
  for (int i = 0; i < 12; ++i) list.AppendItem(NewRecipient(("R" + std::to_string(i)).c_str(), "1"));
  ASSERT_TRUE(WriteRecipientList(k.job, list));
  list.DeleteItems();
  EXPECT_EQ(Subkeys(k.job).size(), 12u);
  // In text order Recip10 and Recip11 fall between Recip1 and Recip2, which leaves Recip9 last of
  // the twelve.
  EXPECT_EQ(Subkeys(k.job).back(), "Recip9");
  ReadRecipients(k.job, list);
  EXPECT_EQ(list.GetCount(), 12);
  list.DeleteItems();
}

// The maximum is stored as text and read by its leading number: "abc" gives 0, "  -7x" gives -7,
// and a number too large stops at 2147483647. A book name must be a bare file name; one with a
// folder or drive gives way to the default.
TEST(FaxRegistry, DriverOverrides) {
  struct Case {
    const char16_t* book;  // null: value absent
    const char16_t* max;
    const char* wantBook;
    LONG wantMax;
  } cases[] = {
      {nullptr, nullptr, "tolvafax.fdb", 100},
      {u"office.fdb", u"25", "office.fdb", 25},
      {nullptr, u"abc", "tolvafax.fdb", 0},
      {nullptr, u"  -7x", "tolvafax.fdb", -7},
      {nullptr, u"99999999999", "tolvafax.fdb", 2147483647},
      {u"..\\win.ini", nullptr, "tolvafax.fdb", 100},
      {u"sub\\book.fdb", nullptr, "tolvafax.fdb", 100},
      {u"C:\\book.fdb", nullptr, "tolvafax.fdb", 100},
  };
  for (const auto& c : cases) {
    // Starts each case without values. Otherwise the office.fdb of the second case would still be
    // there in the third, which expects the default name. On the first pass there may be no key to
    // delete, so the result is not checked.
    RegDeleteKeyW(HKEY_CURRENT_USER, u"Printers\\Settings\\Printers\\Quadrell Fax");
    HKEY key = Create(HKEY_CURRENT_USER, u"Printers\\Settings\\Printers\\Quadrell Fax");
    if (c.book) SetText(key, u"*AddressBookName", c.book);
    if (c.max) SetText(key, u"*MaxRecipients", c.max);
    RegCloseKey(key);
    FaxInst inst;
    ReadPrinterFaxSettings("Quadrell Fax", inst);
    EXPECT_STREQ(inst.BookName, c.wantBook);
    EXPECT_EQ(inst.MaxRecipients, c.wantMax);
  }

  HKEY key = Create(HKEY_CURRENT_USER, u"Printers\\Settings\\Printers\\Quadrell Fax");
  // A name that is too long is replaced by the default, not shortened to 63 characters, which
  // would name a different book.
  SetText(key, u"*AddressBookName", std::u16string(64, u'b'));  // one more than the field holds
  RegCloseKey(key);
  FaxInst inst;
  ReadPrinterFaxSettings("Quadrell Fax", inst);
  EXPECT_STREQ(inst.BookName, "tolvafax.fdb");

  FaxInst unknown;
  // Differs from the default of 100, so the check below shows that the field is written even when
  // the driver has no settings.
  unknown.MaxRecipients = 10;
  ReadPrinterFaxSettings("No Such Driver", unknown);
  EXPECT_EQ(unknown.MaxRecipients, 100);
  EXPECT_STREQ(unknown.BookName, "tolvafax.fdb");
  HKEY created = 0;
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Printers\\Settings\\Printers\\No Such Driver", 0, KEY_READ, &created),
            ERROR_SUCCESS)
      << "the settings key is created when missing";
  RegCloseKey(created);
}

TEST(FaxRegistry, LongPrinterKeysAreRefused) {
  // The limit is on the finished path: 1019 characters plus the four of \FAX make 1023, which
  // passes, and 1020 make 1024, which does not. A job key adds at least two more, so the 1019 that
  // fit a fax key are too long for job 1.
  std::string fits(1019, 'k'), tooLong(1020, 'k');
  std::u16string path;
  EXPECT_TRUE(FaxKeyPath(fits.c_str(), path));
  EXPECT_EQ(path.size(), 1023u);
  EXPECT_FALSE(JobKeyPath(fits.c_str(), 1, path));
  // A refusal also clears the path, so the 1023 characters from the call before cannot be used by
  // mistake.
  EXPECT_TRUE(path.empty());
  EXPECT_FALSE(FaxKeyPath(tooLong.c_str(), path));
  EXPECT_EQ(CreateFaxKey(tooLong.c_str()), 0u);
  EXPECT_FALSE(FaxKeyPath("", path));
  EXPECT_FALSE(FaxKeyPath(nullptr, path));

  // The largest job number is written unsigned, not as -1.
  ASSERT_TRUE(JobKeyPath("P", 4294967295u, path));
  EXPECT_EQ(plat::WideToUtf8(path), "P\\FAX\\4294967295");
}

TEST(FaxRegistry, CleanupRunsOncePerAtomLifetime) {
  // The recipients are subkeys of the job key, so the clean-up has to delete a key with children,
  // which RegDeleteKeyW alone refuses to do.
  auto makeJob = [](DWORD id) {
    HKEY job = CreateJobKey(kPrinter, id);
    OXObList list(10);
    list.AppendItem(NewRecipient("X", "1"));
    list.AppendItem(NewRecipient("Y", "2"));
    WriteRecipientList(job, list);
    list.DeleteItems();
    RegCloseKey(job);
  };
  // Job 0 is the recall key, which the clean-up must spare with all it holds.
  makeJob(0);
  makeJob(5);
  makeJob(7);
  HKEY fax = CreateFaxKey(kPrinter);
  ASSERT_EQ(Subkeys(fax), (std::vector<std::string>{"0", "5", "7"}));

  ASSERT_EQ(GlobalFindAtomW(u"OXNFAXATOM"), 0);
  EXPECT_TRUE(CleanupJobKeys(kPrinter));
  EXPECT_EQ(Subkeys(fax), (std::vector<std::string>{"0"}));
  HKEY recall = CreateRecallKey(kPrinter);
  EXPECT_EQ(Subkeys(recall).size(), 2u) << "the recall key keeps its recipients";
  RegCloseKey(recall);
  EXPECT_NE(GlobalFindAtomW(u"OXNFAXATOM"), 0);

  makeJob(9);
  EXPECT_FALSE(CleanupJobKeys(kPrinter));
  EXPECT_EQ(Subkeys(fax), (std::vector<std::string>{"0", "9"}));

  // Removing the atom stands for a new session. Global atoms are counted, so one delete is enough
  // only if the skipped clean-up above added no second reference.
  GlobalDeleteAtom(GlobalFindAtomW(u"OXNFAXATOM"));
  EXPECT_TRUE(CleanupJobKeys(kPrinter));
  EXPECT_EQ(Subkeys(fax), (std::vector<std::string>{"0"}));
  RegCloseKey(fax);
}

// The mark is the login session's, not the process's: a second program's set-up keeps
// the recipients stored for a pending job after the first program's clean-up.
TEST(FaxRegistry, CleanupRunsOncePerSessionAcrossPrograms) {
  const std::string child = testsupport::BinDir() + "/store_child", root = plat::RootFolder();
  HKEY stale = CreateJobKey(kPrinter, 3);
  OXObList list(10);
  list.AppendItem(NewRecipient("Old", "1"));
  WriteRecipientList(stale, list);
  list.DeleteItems();
  RegCloseKey(stale);

  // The end of the argument names the outcome the child is to see, and exit code 0 is taken as
  // agreement.
  ASSERT_EQ(testsupport::RunProcesses({{child, root, std::string("fax-cleanup:") + kPrinter + ":ran"}}),
            std::vector<int>{0});
  HKEY fax = CreateFaxKey(kPrinter);
  EXPECT_TRUE(Subkeys(fax).empty()) << "the first program's clean-up ran";

  // The user picks recipients for a job; another program of the session starts up.
  HKEY job = CreateJobKey(kPrinter, 8);
  list.AppendItem(NewRecipient("Ann", "111"));
  list.AppendItem(NewRecipient("Bob", "222"));
  WriteRecipientList(job, list);
  list.DeleteItems();
  EXPECT_EQ(testsupport::RunProcesses({{child, root, std::string("fax-cleanup:") + kPrinter + ":skipped"}}),
            std::vector<int>{0});
  // This process has not cleaned up in this test, so the refusal can only come from the mark the
  // first child left, which outlived that child.
  EXPECT_FALSE(CleanupJobKeys(kPrinter));
  EXPECT_EQ(Subkeys(fax), (std::vector<std::string>{"8"}));
  EXPECT_EQ(Subkeys(job).size(), 2u) << "the pending job keeps its recipients";
  RegCloseKey(job);
  RegCloseKey(fax);
}

// Set-ups that start at once each find no mark; whichever cleans must do so before any
// of them stores its job, and only once. (Threads here, programs in a session alike.)
TEST(FaxRegistry, CleanupsAtOnceKeepTheJobsStoredMeanwhile) {
  constexpr DWORD kAtOnce = 6;
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // Each round needs a session without the mark, or no thread would clean and the count would be
    // 0.
    if (ATOM mark = GlobalFindAtomW(u"OXNFAXATOM")) GlobalDeleteAtom(mark);
    std::vector<std::thread> setups;
    std::atomic<int> cleaned{0};
    for (DWORD i = 0; i < kAtOnce; ++i) {
      // Gives each thread of each round its own number, from 1 to 6 in round 0 up to 19 to 24 in
      // round 3, and never 0, the recall key.
      DWORD job = round * kAtOnce + i + 1;
      setups.emplace_back([job, &cleaned] {
        // A false result must mean that the clean-up is finished, not merely begun elsewhere: the
        // thread stores its job straight afterwards, and a clean-up still running could delete it.
        if (CleanupJobKeys(kPrinter, job)) ++cleaned;
        HKEY key = CreateJobKey(kPrinter, job);
        OXObList list(10);
        list.AppendItem(NewRecipient("R", std::to_string(job).c_str()));
        WriteRecipientList(key, list);
        list.DeleteItems();
        RegCloseKey(key);
      });
    }
    for (auto& t : setups) t.join();
    EXPECT_EQ(cleaned, 1);
    for (DWORD i = 0; i < kAtOnce; ++i) {
      HKEY key = CreateJobKey(kPrinter, round * kAtOnce + i + 1);
      // CreateJobKey makes a key that is missing, so a valid handle proves nothing. A job lost to
      // the clean-up shows as 0 subkeys instead of its one Recip0.
      EXPECT_EQ(Subkeys(key).size(), 1u) << "job " << round * kAtOnce + i + 1;
      RegCloseKey(key);
    }
  }
}

// The clean-up's lock: a program that ended while holding it (or one of an earlier boot)
// does not stop the clean-up of the next session, and the lock goes with the clean-up.
TEST(FaxRegistry, CleanupTakesOverALockLeftBehind) {
  // Tick counts restart at boot, so a stamp ahead of now must be from an earlier one. The
  // subtraction is unsigned: now minus longAgo is 60000 even in the first minute after a boot,
  // while now minus ahead wraps to 4294907296.
  const DWORD longAgo = GetTickCount() - 60000, ahead = GetTickCount() + 60000;
  for (DWORD since : {longAgo, ahead}) {
    SCOPED_TRACE(since == longAgo ? "stamped a minute ago" : "stamped by an earlier boot");
    // The lock is a key whose Since value holds a tick count. It is laid down by hand here, as if
    // its holder had ended before removing it.
    HKEY lock = Create(HKEY_CURRENT_USER, u"Software\\OXNFAX\\Cleanup");
    SetRaw(lock, u"Since", REG_DWORD, &since, sizeof since);
    RegCloseKey(lock);
    HKEY job = CreateJobKey(kPrinter, 3);
    EXPECT_TRUE(CleanupJobKeys(kPrinter));
    HKEY fax = CreateFaxKey(kPrinter);
    EXPECT_TRUE(Subkeys(fax).empty());
    RegCloseKey(fax);
    RegCloseKey(job);
    HKEY left = 0;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\OXNFAX\\Cleanup", 0, KEY_READ, &left),
              ERROR_FILE_NOT_FOUND);
    // Without this the second pass would find the mark of the first and skip the clean-up before
    // the other stamp was tried.
    GlobalDeleteAtom(GlobalFindAtomW(u"OXNFAXATOM"));
  }
}

TEST(FaxRegistry, CleanupCreatesAMissingPrinterKey) {
  EXPECT_TRUE(CleanupJobKeys("Printers\\Brand New"));
  HKEY h = 0;
  // Opened, not created, because creating the key here would hide that the clean-up had not made
  // it.
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Printers\\Brand New", 0, KEY_READ, &h), ERROR_SUCCESS);
  RegCloseKey(h);
}

TEST(FaxRegistry, RecipientsListBoxRowsOwnTheirRecipients) {
  Keys k;
  OXObList stored(10);
  stored.AppendItem(NewRecipient("Ann", "111"));
  stored.AppendItem(NewRecipient("Bob", "222"));
  WriteRecipientList(k.job, stored);
  stored.DeleteItems();

  HWND dialog = CreateWindowExW(0, WC_STATICW, u"", WS_POPUP, 0, 0, 300, 200, 0, 0, 0, nullptr);
  // An owner-drawn list box without LBS_HASSTRINGS keeps the pointer passed to LB_ADDSTRING as the
  // row's item data, which is how a row carries its Recipient. The id matters too: WriteRecipients
  // below is given only the parent window.
  HWND list = CreateWindowExW(0, WC_LISTBOXW, u"", WS_CHILD | LBS_OWNERDRAWFIXED | LBS_EXTENDEDSEL, 0, 0, 200, 100,
                              dialog, static_cast<HMENU>(kRecipientsListId), 0, nullptr);
  ASSERT_NE(list, 0u);
  SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(NewRecipient("Old", "9")));

  ReadRecipientsToListBox(k.job, list);  // the old row goes with its recipient
  ASSERT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 2);
  std::vector<std::string> names;
  for (int row = 0; row < 2; ++row)
    names.push_back(reinterpret_cast<Recipient*>(SendMessageW(list, LB_GETITEMDATA, row, 0))->FirstName);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Ann", "Bob"}));

  HKEY recall = CreateRecallKey(kPrinter);
  ASSERT_TRUE(WriteRecipients(dialog, recall));
  EXPECT_EQ(Subkeys(recall), (std::vector<std::string>{"Recip0", "Recip1"}));
  RegCloseKey(recall);

  // The rows own their recipients, so each is freed before its row, and the only pointer to it,
  // goes. Working from the last row up keeps the remaining row numbers valid.
  for (int row = 1; row >= 0; --row) {
    delete reinterpret_cast<Recipient*>(SendMessageW(list, LB_GETITEMDATA, row, 0));
    SendMessageW(list, LB_DELETESTRING, row, 0);
  }
  DestroyWindow(dialog);
}
