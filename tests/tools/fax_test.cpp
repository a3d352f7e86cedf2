// quadrell fax, run as a user would on a fresh root with a printer installed: the
// address book edited through its dialogs, a job set up and its fax text written, and
// bad input refused with nothing stored.
#include <gtest/gtest.h>
#include <plat/win32.h>

#include <string>

#include "support/testroot.h"

namespace {

using Result = testsupport::ProgramResult;

constexpr char16_t kPrinter[] = u"Fax Printer";
// The printer's name is part of this path, so it has to match kPrinter and the 'Fax Printer'
// spelled out in the commands below. Each job's data sits one level down, under its number in
// decimal.
constexpr char16_t kSettingsKey[] = u"Software\\Quadrell\\Printers\\Fax Printer\\FAX";

// The arguments travel as one string, so a value holding blanks needs single quotes of its own.
Result Fax(const std::string& args) { return testsupport::RunQuadrell("fax " + args); }

// Nothing inside s is escaped, so s must not hold a single quote itself.
std::string Quote(const std::string& s) { return "'" + s + "'"; }

// Fixture that installs the printer before each test and reads the stored state directly from the
// registry and the address book file, so a test need not rely on the tool's own output.
class QuadrellFax : public testing::Test {
 protected:
  void SetUp() override {
    PlatPrinterSpec spec{kPrinter, u"Quadrell PCL", u"C:\\DRV\\KMRENDER.DLL", u"C:\\DRV\\LASER.PDD",
                         u"C:\\DRV\\UICONFIG.DLL", u""};
    ASSERT_TRUE(PlatAddPrinter(&spec));
  }
  // Recip subkeys stored for a job (job 0: the recall key).
  int StoredRecipients(int job) {
    std::u16string path = std::u16string(kSettingsKey) + u"\\" + plat::Utf8ToWide(std::to_string(job));
    HKEY key = 0;
    // A job whose key does not exist counts as 0, the same as a key without subkeys.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
    int n = 0;
    // Asks for subkey 0, 1, 2 and so on until the call fails; the index that failed is the count.
    // Any failure ends the loop, not just running out of subkeys, so names must fit the buffer
    // with their terminator.
    for (;; ++n) {
      WCHAR name[64];
      // The call overwrites this with the length of the name found, so it is set back to the full
      // buffer size on each pass.
      DWORD cch = 64;
      if (RegEnumKeyExW(key, static_cast<DWORD>(n), name, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        break;
    }
    RegCloseKey(key);
    return n;
  }
  // The raw bytes, so that comparing two reads shows any change to the book, even one that the
  // listing would not print.
  std::string BookFile() { return testsupport::ReadHostFile(plat::HostPath(u"C:\\WINDOWS\\tolvafax.fdb")); }
  // Order matters: both people must exist before the group is made, since --member looks its names
  // up in the book. The method returns void because the ASSERT macros leave it with a bare return.
  void AddStandardBook() {
    Result ann = Fax("book 'Fax Printer' add-person --first Ann --last Lee --company Acme --number '555 0101:desk' "
                     "--number 5550102");
    ASSERT_EQ(ann.rc, 0) << ann.err;
    Result bob = Fax("book 'Fax Printer' add-person --first Bob --last Ray --number '(555) 0201'");
    ASSERT_EQ(bob.rc, 0) << bob.err;
    Result sales = Fax("book 'Fax Printer' add-group Sales --member 'Ann Lee' --member 'Bob Ray'");
    ASSERT_EQ(sales.rc, 0) << sales.err;
  }
};

TEST_F(QuadrellFax, HelpAtEveryLevel) {
  for (const char* args : {"--help", "setup --help", "book --help", "document --help", "book 'Fax Printer' add-person -h",
                           "setup 'Fax Printer' 7 --help"}) {
    SCOPED_TRACE(args);
    Result r = Fax(args);
    EXPECT_EQ(r.rc, 0);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(r.out.rfind("usage: quadrell fax", 0), 0u) << r.out;
    EXPECT_EQ(r.err, "");
  }
  Result none = Fax("");
  EXPECT_EQ(none.rc, 2);
  EXPECT_EQ(none.out, "");
  EXPECT_NE(none.err.find("--help"), std::string::npos);
}

TEST_F(QuadrellFax, BookSetupAndDocumentOnAFreshRoot) {
  Result empty = Fax("book 'Fax Printer' list");
  ASSERT_EQ(empty.rc, 0) << empty.err;
  EXPECT_EQ(empty.out, "");
  AddStandardBook();
  // Without an action, book lists, just as the explicit list does.
  Result list = Fax("book 'Fax Printer'");
  ASSERT_EQ(list.rc, 0) << list.err;
  // Tab-separated kind, name, company and number, with empty fields kept. Numbers are reduced to
  // digits, so '(555) 0201' prints as 5550201, and Ann's second number does not appear. A group's
  // members follow its own row.
  EXPECT_EQ(list.out,
            "person\tAnn Lee\tAcme\t5550101\n"
            "person\tBob Ray\t\t5550201\n"
            "group\tSales\t\t\n"
            "member\tAnn Lee\tAcme\t5550101\n"
            "member\tBob Ray\t\t5550201\n");

  std::string png = plat::RootFolder() + "/preview.png";
  // The \n puts a real line break inside the quoted comment; the document must then carry it as
  // two lines, EN1 and EN2.
  Result setup = Fax("setup 'Fax Printer' 7 --to Sales --number 'Front Desk:555-0199' --cover on "
                     "--comment 'Call back\nbefore noon' --preview " + Quote(png));
  ASSERT_EQ(setup.rc, 0) << setup.err;
  EXPECT_EQ(setup.out, "");
  // Sales is expanded into Ann and Bob, and Front Desk makes the third.
  EXPECT_EQ(StoredRecipients(7), 3);
  std::string image = testsupport::ReadHostFile(png);
  ASSERT_GT(image.size(), 8u);
  // A PNG file begins with a non-text byte, so the letters are at offsets 1 to 3. The size check
  // above keeps substr within range.
  EXPECT_EQ(image.substr(1, 3), "PNG");

  // Takes only the printer and job number, so everything it prints about the job comes from what
  // setup stored.
  Result pjl = Fax("document 'Fax Printer' 7");
  ASSERT_EQ(pjl.rc, 0) << pjl.err;
  // Each line is searched for on its own, so their order is not checked, but the closing \n pins
  // where each one ends.
  for (const char* line : {"@PJL COMMENT @@MJB=SRT\n", "@PJL COMMENT @@CVS=SRT\n", "@PJL COMMENT @@EN1=Call back\n",
                           "@PJL COMMENT @@EN2=before noon\n", "@PJL COMMENT @@FXP=Front Desk  5550199 \n",
                           "@PJL COMMENT @@FXN=5550101\n", "@PJL COMMENT @@FXN=5550201\n",
                           "@PJL COMMENT @@FXN=5550199\n", "@PJL COMMENT @@MJB=END\n"})
    EXPECT_NE(pjl.out.find(line), std::string::npos) << line << pjl.out;

  std::string file = plat::RootFolder() + "/job.ps";
  Result ps = Fax("document 'Fax Printer' 7 --ps 'fine' -o " + Quote(file));
  ASSERT_EQ(ps.rc, 0) << ps.err;
  EXPECT_EQ(ps.out, "");
  std::string text = testsupport::ReadHostFile(file);
  // The PostScript form starts at the first byte of the file and ends its lines in CR LF, where
  // the PJL form above uses LF alone.
  EXPECT_EQ(text.rfind("%%   @@MJB=SRT\r\n%%   @@DEV=FAX\r\n", 0), 0u) << text;
  EXPECT_NE(text.find("/FaxResolution (fine) def\r\n"), std::string::npos);

  // Removing a person keeps the group's copies of it; removing the group takes them.
  ASSERT_EQ(Fax("book 'Fax Printer' remove 'Bob Ray'").rc, 0);
  Result after = Fax("book 'Fax Printer' list");
  EXPECT_EQ(after.out,
            "person\tAnn Lee\tAcme\t5550101\n"
            "group\tSales\t\t\n"
            "member\tAnn Lee\tAcme\t5550101\n"
            "member\tBob Ray\t\t5550201\n");
  ASSERT_EQ(Fax("book 'Fax Printer' remove Sales").rc, 0);
  EXPECT_EQ(Fax("book 'Fax Printer' list").out, "person\tAnn Lee\tAcme\t5550101\n");
}

TEST_F(QuadrellFax, BadInputIsRefusedAndNothingStored) {
  AddStandardBook();
  // Taken after the standard entries are in, as the reference for every case below.
  std::string book = BookFile();
  // In this table, 2 goes with arguments wrong in themselves and 1 with a request that the
  // printer, book or job cannot satisfy. Lengths are tried one past the limit: 501 against 500, 51
  // against 50. Job 4294967296 is 2^32, which would wrap to 0, the recall key, if cut to 32 bits.
  // The case naming Ann Lee before Nobody shows that a valid first recipient is not kept when a
  // later one fails.
  struct Case {
    std::string args;
    int rc;
    std::string message;
  } cases[] = {
      {"setup 'Fax Printer' 7 --to 'Nobody Here'", 1, "no person or group named 'Nobody Here' in the address book"},
      {"setup 'Fax Printer' 7 --to 'Ann Lee' --to Nobody", 1, "no person or group named 'Nobody'"},
      {"setup 'Fax Printer' 7 --number 555-CALL", 2, "fax number '555-CALL' holds letters"},
      {"setup 'Fax Printer' 7 --number 1 --comment " + Quote(std::string(501, 'c')), 2,
       "the comment is 501 characters long; at most 500"},
      {"setup 'Fax Printer' 7 --number 1 --cover off --comment hi", 2, "cannot go with --cover off"},
      {"setup 'Fax Printer' 7 --number 1 --comment hi", 1, "needs the cover sheet, which the job does not have"},
      {"setup 'Fax Printer' 7", 1, "the job has no recipients: give --to NAME or --number FAX"},
      {"setup 'Fax Printer' 7x --number 1", 2, "'7x' is not a job number"},
      {"setup 'Fax Printer' 4294967296 --number 1", 2, "is not a job number"},
      {"setup 'Fax Printer' 7 --number 1 --cover maybe", 2, "--cover takes on or off"},
      {"setup 'No Such Printer' 7 --number 1", 1, "no printer named 'No Such Printer' (install the printer first)"},
      {"setup 'Back\\slash' 7 --number 1", 1, "cannot hold a backslash"},
      {"document 'Fax Printer' 9", 1, "no recipients are stored for job 9"},
      {"book 'Fax Printer' add-person --first Cy --number 12ab", 2, "holds letters"},
      {"book 'Fax Printer' add-person --first Cy", 2, "needs at least one --number"},
      {"book 'Fax Printer' add-person --last Dee --number 1", 2, "needs --first NAME"},
      {"book 'Fax Printer' add-person --first " + Quote(std::string(51, 'f')) + " --number 1", 2,
       "the first name is 51 characters long; at most 50"},
      {"book 'Fax Printer' add-group Team --member Nobody", 1, "no person or group named 'Nobody'"},
      {"book 'Fax Printer' add-group Team", 2, "needs at least one --member"},
      {"book 'Fax Printer' remove Nobody", 1, "no person or group named 'Nobody'"},
      {"book 'Fax Printer' rename Ann", 2, "unknown book action 'rename'"},
  };
  // The cases share one root and run in order, so anything one of them stored would also fail
  // those after it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    Result r = Fax(c.args);
    EXPECT_EQ(r.rc, c.rc);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(StoredRecipients(7), 0) << "nothing stored";
    EXPECT_EQ(BookFile(), book) << "the book is unchanged";
  }
}

TEST_F(QuadrellFax, RecipientLimitOfThePrinter) {
  HKEY key = 0;
  // This key ends in the second name of the printer spec, Quadrell PCL, not in the printer's own
  // name.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Printers\\Settings\\Printers\\Quadrell PCL", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  std::u16string two = u"2";
  // The size is in bytes and includes the terminator: one digit and a null at 2 bytes each make 4.
  // A two-digit limit would need 6.
  RegSetValueExW(key, u"*MaxRecipients", 0, REG_SZ, reinterpret_cast<const BYTE*>(two.c_str()), 4);
  RegCloseKey(key);
  // The third number is the one refused, hence the current count of 2 in the message; the first
  // two must not be stored either.
  Result r = Fax("setup 'Fax Printer' 7 --number 1 --number 2 --number 3");
  EXPECT_EQ(r.rc, 1);
  EXPECT_NE(r.err.find("too many recipients: Maximum number of recipients that can be selected is 2.; Current number "
                       "of recipients is 2.; Cannot add any more."),
            std::string::npos)
      << r.err;
  EXPECT_EQ(StoredRecipients(7), 0);
  // Exactly the maximum is accepted, so the limit is inclusive.
  EXPECT_EQ(Fax("setup 'Fax Printer' 7 --number 1 --number 2").rc, 0);
  EXPECT_EQ(StoredRecipients(7), 2);
}

}  // namespace
