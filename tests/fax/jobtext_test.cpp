// The fax job text, byte for byte: keypad conversion, PostScript escaping, date texts,
// and the PJL and PostScript forms.
#include "fax/jobtext.h"

#include <gtest/gtest.h>
#include <plat/win32.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "fax/module.h"
#include "fax/resources.h"
#include "fax/textrule.h"

using namespace fax;

namespace {

// The day of the week is taken as given, with 0 for Sunday, and is not worked out from the date. A
// caller has to pass one that matches.
SYSTEMTIME Time(WORD year, WORD month, WORD dow, WORD day, WORD h, WORD m, WORD s) {
  SYSTEMTIME t{};
  t.wYear = year;
  t.wMonth = month;
  t.wDayOfWeek = dow;
  t.wDay = day;
  t.wHour = h;
  t.wMinute = m;
  t.wSecond = s;
  return t;
}

// The clock is fixed here, so texts with a date can be compared byte for byte. Writers called
// without an environment use the current one instead.
FaxTextEnv Env(bool kanji = false) {
  FaxTextEnv e;
  e.kanji = kanji;
  e.now = Time(2004, 1, 1, 5, 9, 7, 3);  // Monday, 5 January 2004, 09:07:03
  return e;
}

// The caller takes over the new recipient. In these tests it goes straight into a Recipients,
// which deletes it. CopyField keeps each text within its field.
Recipient* R(const char* first, const char* last, const char* company, const char* fax, const char* dept = "") {
  auto* r = new Recipient;
  CopyField(r->FirstName, first);
  CopyField(r->LastName, last);
  CopyField(r->CompanyName, company);
  CopyField(r->FaxNumber, fax);
  CopyField(r->Department, dept);
  return r;
}

// Owns the recipients added to it and deletes them at the end of the test, also when an ASSERT
// leaves early. Add returns the object itself so that calls can be chained.
struct Recipients {
  OXObList list{10};
  ~Recipients() { list.DeleteItems(); }
  Recipients& Add(Recipient* r) {
    list.AppendItem(r);
    return *this;
  }
};

// The three recipients of the golden texts: one plain, one whose number is only
// blanks and hyphens, one with every keypad sign.
void Standard(Recipients& r) {
  // The converted numbers are 1800329669, an empty text and 2p2t2E#*. Bob's empty one is where the
  // two forms differ: PJL leaves him out, PostScript keeps him.
  r.Add(R("Ann", "Lee", "Acme", "1-800 FAX-NOW")).Add(R("Bob", "", "", " - -")).Add(R("Cy", "Dee", "Beta", "a,b^c&#*"));
}

void Standard(CoverSheetInfo& c, std::initializer_list<const char*> comments = {"Hello", "World"}) {
  CopyField(c.SenderName, "Front (Sales)");
  CopyField(c.SenderFaxNumber, "555-0100");
  CopyField(c.SenderBusNumber, "555-0101");
  // With this flag off the PostScript form writes an empty business number, while the PJL form
  // writes 555-0101 all the same. The golden texts pin both.
  c.CheckSenderBusNumber = 0;
  for (const char* line : comments) c.TextLines.AppendItem(new TextLine(line));
}

// Releases a job text the way a caller has to: find the handle from the pointer, unlock, then
// free. Null is accepted, so a failed job needs no test first.
void FreeText(LPVOID p) {
  if (!p) return;
  HGLOBAL h = GlobalHandle(p);
  GlobalUnlock(h);
  GlobalFree(h);
}

std::string Pjl(OXObList& r, const CoverSheetInfo* c, const FaxOptions& o = {}, const FaxTextEnv& env = Env()) {
  // The outputs start with junk, so a writer that forgot to set them would be noticed.
  LPVOID p = reinterpret_cast<LPVOID>(1);
  DWORD cb = 7;
  EXPECT_TRUE(WritePjlFaxJob(r, c, o, &p, &cb, "300", env));
  std::string out = p ? std::string(static_cast<char*>(p), cb) : std::string();
  if (p) {
    // The block is exactly as long as the text, so there is no closing zero and cb is the only
    // measure of its end.
    EXPECT_EQ(GlobalSize(GlobalHandle(p)), cb) << "the PJL block holds the text and nothing more";
  }
  FreeText(p);
  return out;
}

// Unlike the PJL writer, this one returns the length itself, which has to agree with cb. Its block
// may be larger than the text because it grows with room to spare.
std::string Ps(OXObList& r, const CoverSheetInfo* c, const FaxOptions& o = {}, const FaxTextEnv& env = Env(),
               const char* resolution = "300x300") {
  LPVOID p = nullptr;
  DWORD cb = 0;
  LONG n = WritePsFaxJob(r, c, o, &p, &cb, resolution, env);
  EXPECT_EQ(n, static_cast<LONG>(cb));
  std::string out = p ? std::string(static_cast<char*>(p), cb) : std::string();
  if (p) {
    SIZE_T size = GlobalSize(GlobalHandle(p));
    EXPECT_GE(size, cb);
    EXPECT_EQ(std::string(static_cast<char*>(p) + cb, size - cb), std::string(size - cb, '\0'))
        << "the tail of the block is zero";
  }
  FreeText(p);
  return out;
}

std::string PjlLines(std::initializer_list<std::string> items) {
  std::string out;
  for (const auto& i : items) out += "@PJL COMMENT @@" + i + "\n";
  return out;
}

// A separator at the end adds no empty piece, so a text of n closed lines gives n pieces. Empty
// pieces in the middle are kept.
std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == sep) {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

}  // namespace

// Letters become the digits of their keys, a comma becomes p, ^ becomes t and & becomes E, while #
// and * stay. "a,b^c&#*" thus gives 2, p, 2, t, 2, E, #, *. Blanks, hyphens, brackets, dots,
// slashes and characters outside ASCII vanish, so the result may be empty.
TEST(FaxNumber, ConvertsToKeypadCharacters) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"a,b^c&#*", "2p2t2E#*"},
      {"1-800 FAX-NOW", "1800329669"},
      {" - - -", ""},
      {"(030) [12] 34.5/6", "030123456"},
      {"pqrs PQRS wxyz WXYZ", "7777777799999999"},
      {"12\xE9" "3", "123"},
      {"", ""},
  };
  for (const auto& c : cases) {
    // The conversion works in place, so the constant is copied into a buffer that may be written
    // to.
    char buf[64];
    CopyField(buf, sizeof buf, c.in);
    ConvertFaxNumber(buf, 1252);
    EXPECT_STREQ(buf, c.out) << c.in;
  }
}

TEST(FaxNumber, DoubleByteCharactersAreDroppedWholeAndTheZeroEndsTheText) {
  // The second character has the letter A as its trail byte. Taken by itself it would turn into a
  // 2, so the pair has to go as a whole. The literals are split because A and 3 would otherwise be
  // read as part of the hex escape.
  char sjis[] = "1\x82\xA0" "2\x83" "A3";  // two double-byte characters between digits
  ConvertFaxNumber(sjis, 932);
  EXPECT_STREQ(sjis, "123");

  // A lead byte right before the terminator: nothing after the zero may be read.
  char cut[] = {'1', '\x82', '\0', '9', '9', '\0'};
  ConvertFaxNumber(cut, 932);
  EXPECT_STREQ(cut, "1");
  EXPECT_EQ(cut[3], '9');

  // In code page 1252 the same byte is a complete character, so just that byte goes and the 2
  // after it stays.
  char latin[] = "1\x82" "2";
  ConvertFaxNumber(latin, 1252);
  EXPECT_STREQ(latin, "12");
}

// English mode puts a backslash before parentheses, brackets and backslashes and leaves the rest
// alone. Kanji mode writes every byte in octal without leading zeros: F is 70, hence \106, a blank
// is \40 and byte 8 is \10.
TEST(PsEscape, EnglishAndKanji) {
  struct Case {
    std::string in;
    bool kanji;
    std::string out;
  } cases[] = {
      {"Front (Sales)", false, "Front \\(Sales\\)"},
      {"a[b]\\c", false, "a\\[b\\]\\\\c"},
      {"plain & simple", false, "plain & simple"},
      {"", false, ""},
      {"Front (Sales)", true, "\\106\\162\\157\\156\\164\\40\\50\\123\\141\\154\\145\\163\\51"},
      {"A", true, "\\101"},
      {"\x08\xFF", true, "\\10\\377"},
      {"", true, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(EscapePsString(c.in.data(), c.in.size(), c.kanji), c.out) << c.in;
}

// No number is padded, so 09:07:03 appears as 9:7:3. English keeps the 24-hour clock. Kanji puts
// the year first and takes 12 off the afternoon hours: 15:30 becomes 3:30:0 PM, 13:01:02 becomes
// 1:1:2 PM.
TEST(DateText, EnglishAndKanjiForms) {
  const std::string y = "\x94\x4E", m = "\x8C\x8E", d = "\x93\xFA";
  struct Case {
    SYSTEMTIME t;
    bool kanji;
    std::string out;
  } cases[] = {
      {Time(2004, 1, 1, 5, 9, 7, 3), false, "Mon 5 Jan 2004 9:7:3"},
      {Time(1999, 12, 0, 31, 23, 59, 59), false, "Sun 31 Dec 1999 23:59:59"},
      {Time(2004, 1, 1, 5, 0, 7, 3), true, "2004" + y + " 1" + m + " 5" + d + " Mon 0:7:3 AM"},
      {Time(2004, 1, 1, 5, 12, 0, 0), true, "2004" + y + " 1" + m + " 5" + d + " Mon 12:0:0 AM"},
      {Time(2004, 1, 1, 5, 15, 30, 0), true, "2004" + y + " 1" + m + " 5" + d + " Mon 3:30:0 PM"},
      {Time(2010, 7, 6, 3, 13, 1, 2), true, "2010" + y + " 7" + m + " 3" + d + " Sat 1:1:2 PM"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatDateText(c.t, c.kanji), c.out);
}

// The new length has to stay below the size of 10, which leaves a byte for the closing zero. 5 + 4
// gives 9 and is taken, 5 + 5 gives 10 and is refused with -1. A full length of 10 is refused even
// for an empty line.
TEST(FixedBuffer, TakesALineOnlyWhileTheTextStaysBelowTheSize) {
  struct Case {
    size_t length, line;
    LONG result;
  } cases[] = {{0, 9, 9}, {0, 10, -1}, {5, 4, 9}, {5, 5, -1}, {9, 0, 9}, {10, 0, -1}};
  for (const auto& c : cases) {
    char buf[10] = {};
    std::string line(c.line, 'x');
    EXPECT_EQ(AppendToFixedBuffer(buf, sizeof buf, c.length, line.data(), line.size()), c.result)
        << c.length << "+" << c.line;
  }
}

// Bob is missing from both the FXP and the FXN lines because nothing is left of his number. The
// nine comment lines are all written, empty ones included.
TEST(PjlForm, WithCoverSheet) {
  Recipients r;
  Standard(r);
  CoverSheetInfo c;
  Standard(c);
  std::string expected = PjlLines({
      "MJB=SRT", "DEV=FAX", "CVS=SRT",
      "LFX=FAX", "LTO=To:", "LFR=From:", "LFF=Fax Number:", "LFB=Business Phone:", "LHP=Home Phone:",
      "LDT=Date & Time:",
      "EFR=Front (Sales)", "EFF=555-0100", "EBP=555-0101", "EHP=", "EDT=Mon 5 Jan 2004 9:7:3",
      "EN1=Hello", "EN2=World", "EN3=", "EN4=", "EN5=", "EN6=", "EN7=", "EN8=", "EN9=",
      "FXP=Ann Lee 1800329669 Acme", "FXP=Cy Dee 2p2t2E#* Beta",
      "CVS=END", "FXM=FIN", "FXN=1800329669", "FXN=2p2t2E#*", "FXN=END", "MJB=END",
  });
  EXPECT_EQ(Pjl(r.list, &c), expected);
}

TEST(PjlForm, WithoutCoverSheetAndWithPrintCopy) {
  Recipients r;
  Standard(r);
  // The print copy leaves no trace in the PJL text, where DEV stays FAX. The PostScript form
  // writes FAX&PRINT for the same option.
  FaxOptions o;
  o.PrintCopy = 1;
  EXPECT_EQ(Pjl(r.list, nullptr, o),
            PjlLines({"MJB=SRT", "DEV=FAX", "FXM=FIN", "FXN=1800329669", "FXN=2p2t2E#*", "FXN=END", "MJB=END"}));
}

// The department flag has no effect in this form: Ops does not appear even when it is set. The
// blank after the name or number stays when the company is switched off, and the line end in the
// search text makes that blank count.
TEST(PjlForm, RecipientFieldsFollowTheCheckFlags) {
  struct Case {
    DWORD name, number, company, dept;
    const char* fxp;
  } cases[] = {
      {1, 1, 1, 1, "FXP=Ann Lee 1800329669 Acme"},
      {0, 1, 0, 1, "FXP=1800329669 "},
      {1, 0, 0, 0, "FXP=Ann Lee "},
      {0, 0, 0, 0, "FXP="},
  };
  for (const auto& k : cases) {
    Recipients r;
    r.Add(R("Ann", "Lee", "Acme", "1-800 FAX-NOW", "Ops"));
    CoverSheetInfo c;
    c.CheckRecipName = k.name;
    c.CheckRecipFaxNumber = k.number;
    c.CheckRecipCompany = k.company;
    c.CheckRecipDept = k.dept;
    std::string text = Pjl(r.list, &c);
    EXPECT_NE(text.find("@PJL COMMENT @@" + std::string(k.fxp) + "\n"), std::string::npos) << k.fxp;
  }
}

TEST(JobText, OnlyNineCommentLinesInEitherForm) {
  Recipients r;
  r.Add(R("A", "B", "C", "1"));
  CoverSheetInfo c;
  for (int i = 1; i <= 12; ++i) c.TextLines.AppendItem(new TextLine(("line " + std::to_string(i)).c_str()));
  std::string text = Pjl(r.list, &c);
  for (int i = 1; i <= 9; ++i)
    EXPECT_NE(text.find("@@EN" + std::to_string(i) + "=line " + std::to_string(i) + "\n"), std::string::npos);
  EXPECT_EQ(text.find("line 10"), std::string::npos);
  EXPECT_EQ(text.find("@@EN10"), std::string::npos);

  std::string ps = Ps(r.list, &c);
  std::string nine;
  for (int i = 1; i <= 9; ++i) nine += "(line " + std::to_string(i) + ")\r\n";
  EXPECT_NE(ps.find("/ContentStringArray[\r\n" + nine + "] def\r\n"), std::string::npos);
}

// A line break inside a value could add a line that reads as a field of its own. Control
// characters are removed before the value is written, and pairs of @ are broken after that, so a
// pair that a removed character had kept apart is caught as well.
TEST(PjlForm, ControlCharactersNeverStartANewLine) {
  Recipients r;
  r.Add(R("Eve\n@PJL COMMENT @@FXN=666", "X\r", "Co\x7F", "123"));
  CoverSheetInfo c;
  CopyField(c.SenderName, "Me\r\n@PJL COMMENT @@FXN=999");
  c.TextLines.AppendItem(new TextLine("note\n@@MJB=END"));
  std::string text = Pjl(r.list, &c);
  std::vector<std::string> lines = Split(text, '\n');
  // One recipient gives 3 opening lines, 7 labels, 5 sender and date lines, 9 comment lines, 1 FXP
  // line and 5 closing lines, 30 in all. A value that started a line would raise the count.
  ASSERT_EQ(lines.size(), 30u);
  int fxn = 0;
  for (const auto& line : lines) {
    EXPECT_EQ(line.rfind("@PJL COMMENT @@", 0), 0u) << line;
    EXPECT_EQ(line.find('\r'), std::string::npos);
    if (line.rfind("@PJL COMMENT @@FXN=", 0) == 0) ++fxn;
  }
  EXPECT_EQ(fxn, 2) << "the real number and END";
  // Nor does a value carry a "@@" of its own, which a controller would take for a field.
  EXPECT_NE(text.find("@@FXP=Eve@PJL COMMENT @ @FXN=666 X 123 Co\n"), std::string::npos);
  EXPECT_NE(text.find("@@EFR=Me@PJL COMMENT @ @FXN=999\n"), std::string::npos);
  EXPECT_NE(text.find("@@EN1=note@ @MJB=END\n"), std::string::npos);
}

// A blank goes between any two neighbouring @ signs, so "@@@" becomes "@ @ @", while a single one
// stays as it is.
TEST(PjlForm, NoValueHoldsTwoAdjacentAtSigns) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"a@@FXN=1", "a@ @FXN=1"}, {"@@@", "@ @ @"}, {"a@b", "a@b"}, {"", ""}, {"@", "@"}};
  for (const auto& c : cases) EXPECT_EQ(BreakCodeMarks(c.in), c.out) << c.in;
  Recipients r;
  r.Add(R("Ann@@FXN=5", "Lee", "@@CVS=END", "12"));
  CoverSheetInfo c;
  std::string text = Pjl(r.list, &c);
  // The fixed start "@PJL COMMENT @@" is 15 characters long, so the search begins right behind it.
  for (const auto& line : Split(text, '\n'))
    EXPECT_EQ(line.find("@@", 15), std::string::npos) << line;  // only the line's own code
  EXPECT_NE(text.find("@@FXP=Ann@ @FXN=5 Lee 12 @ @CVS=END\n"), std::string::npos);
}

// The PJL text is built in a buffer of fixed size. With the cover sheet, each recipient takes 198
// bytes for its FXP line and 45 for its FXN line, about 121,500 for 500 of them. The job then
// fails as a whole and no shortened text is handed out.
TEST(PjlForm, TextBeyondTheBufferFailsTheWholeJob) {
  Recipients r;
  std::string longName(50, 'n');
  for (int i = 0; i < 500; ++i)
    r.Add(R(longName.c_str(), longName.c_str(), longName.c_str(), "1234567890123456789012345"));
  CoverSheetInfo c;
  LPVOID p = reinterpret_cast<LPVOID>(1);
  DWORD cb = 99;
  EXPECT_FALSE(WritePjlFaxJob(r.list, &c, FaxOptions{}, &p, &cb, "", Env()));
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(cb, 0u);

  // Without the cover sheet the same recipients fit.
  Recipients fits;
  // The FXN lines alone come to 22,500 bytes for the same count, which fits.
  for (int i = 0; i < 500; ++i) fits.Add(R("a", "b", "c", "1234567890123456789012345"));
  EXPECT_FALSE(Pjl(fits.list, nullptr).empty());
}

// Bob keeps his place here, with an empty FXN line and the entry "(Bob   )". Its three blanks are
// the separators before the last name, number and company, which are all empty.
TEST(PsForm, WithCoverSheet) {
  Recipients r;
  Standard(r);
  CoverSheetInfo c;
  Standard(c);
  std::string expected =
      "%%   @@MJB=SRT\r\n"
      "%%   @@DEV=FAX\r\n"
      "%%   @@FXM=FIN\r\n"
      "%%   @@FXN=1800329669\r\n"
      "%%   @@FXN=\r\n"
      "%%   @@FXN=2p2t2E#*\r\n"
      "%%   @@FXN=END\r\n"
      "%%   @@MJB=END\r\n"
      "%% OXN-FAX coversheet data \r\n"
      "% localized FAX string\r\n"
      "/FaxStr (FAX) def\r\n"
      "% to section\r\n"
      "/LocalizedTo (To:) def\r\n"
      "/FaxDataList[(Ann Lee 1800329669 Acme)(Bob   )(Cy Dee 2p2t2E#* Beta)] def\r\n"
      "% from section\r\n"
      "/LocalizedFrom (From:) def\r\n"
      "/FromStr (Front \\(Sales\\)) def\r\n"
      "/LocalizedFromFaxNumber (Fax Number:) def\r\n"
      "/FromFaxNumberStr (555-0100) def\r\n"
      "/LocalizedFromBusPhone (Business Phone:) def\r\n"
      "/FromBusPhoneStr () def\r\n"
      "/LocalizedFromHomePhone (Home Phone:) def\r\n"
      "/FromHomePhoneStr () def\r\n"
      "% Content Section\r\n"
      "/ContentStringArray[\r\n"
      "(Hello)\r\n(World)\r\n()\r\n()\r\n()\r\n()\r\n()\r\n()\r\n()\r\n"
      "] def\r\n"
      "% Date\r\n"
      "/LocalizedFromDateTime (Date & Time:) def\r\n"
      "/DateTimeStr (Mon 5 Jan 2004 9:7:3) def\r\n"
      "/FaxResolution (300x300) def\r\n"
      "(/scsi0/pspages/faxtemplate.ps) run\r\n";
  EXPECT_EQ(Ps(r.list, &c), expected);
}

// Without cover-sheet data the text ends after the @@ lines, and nothing for the template follows.
TEST(PsForm, HeaderOnlyWithoutCoverSheet) {
  Recipients r;
  Standard(r);
  FaxOptions o;
  o.PrintCopy = 1;
  EXPECT_EQ(Ps(r.list, nullptr, o),
            "%%   @@MJB=SRT\r\n%%   @@DEV=FAX&PRINT\r\n%%   @@FXM=FIN\r\n%%   @@FXN=1800329669\r\n"
            "%%   @@FXN=\r\n%%   @@FXN=2p2t2E#*\r\n%%   @@FXN=END\r\n%%   @@MJB=END\r\n");
}

TEST(PsForm, KanjiModeEscapesEveryByteAndPutsTheLastNameFirst) {
  Recipients r;
  r.Add(R("Ann", "Lee", "", "12"));
  CoverSheetInfo c;
  CopyField(c.SenderName, "Front (Sales)");
  // With number and company off, the entry is "Lee Ann " in octal. The last \40 is the blank that
  // follows the name.
  c.CheckRecipFaxNumber = 0;
  c.CheckRecipCompany = 0;
  std::string text = Ps(r.list, &c, {}, Env(true), "300");
  EXPECT_NE(text.find("/FromStr (\\106\\162\\157\\156\\164\\40\\50\\123\\141\\154\\145\\163\\51) def\r\n"),
            std::string::npos);
  EXPECT_NE(text.find("/FaxDataList[(\\114\\145\\145\\40\\101\\156\\156\\40)] def"), std::string::npos);
  EXPECT_NE(text.find("/FaxResolution (\\63\\60\\60) def"), std::string::npos);
  // 2004, year, 1, month, 5, day, Mon 9:7:3 AM: every byte in octal.
  EXPECT_NE(text.find("/DateTimeStr (\\62\\60\\60\\64\\224\\116\\40\\61\\214\\216\\40\\65\\223\\372\\40"
                      "\\115\\157\\156\\40\\71\\72\\67\\72\\63\\40\\101\\115) def\r\n"),
            std::string::npos);
}

// Fields that lost their terminator: each is read to its end and no further, as the fax
// number always was (it is cut to what its field can hold).
TEST(JobText, UnterminatedFieldsAreReadOnlyToTheirEnd) {
  // The parameter is a reference to the array, so sizeof gives the size of the whole field. Its
  // last byte is overwritten too, and no closing zero remains.
  auto fill = [](auto& field, char c) { memset(field, c, sizeof field); };
  auto* r = new Recipient;
  fill(r->FirstName, 'f');
  fill(r->LastName, 'l');
  fill(r->CompanyName, 'c');
  fill(r->FaxNumber, '5');
  fill(r->Department, 'd');
  Recipients list;
  list.Add(r);
  CoverSheetInfo c;
  c.CheckRecipDept = 1;
  c.CheckSenderBusNumber = 0;
  fill(c.SenderName, 'n');
  fill(c.SenderFaxNumber, '6');
  fill(c.SenderBusNumber, '7');
  fill(c.SenderHomeNumber, '8');
  // These are the longest texts a field may yield: 50 characters for names, companies and
  // departments, 25 for numbers. One more character would mean that reading went into the next
  // field.
  const std::string f(50, 'f'), l(50, 'l'), co(50, 'c'), d(50, 'd'), number(25, '5'), name(50, 'n');
  const std::string fax(25, '6'), home(25, '8');

  std::string pjl = Pjl(list.list, &c);
  // The department is not looked for here, as the PJL form does not write it. The PostScript form
  // below has it at the end of the entry.
  for (const std::string& line :
       {"EFR=" + name, "EFF=" + fax, "EBP=" + std::string(25, '7'), "EHP=" + home,
        "FXP=" + f + " " + l + " " + number + " " + co, "FXN=" + number})
    EXPECT_NE(pjl.find("@PJL COMMENT @@" + line + "\n"), std::string::npos) << line;

  std::string ps = Ps(list.list, &c);
  for (const std::string& part :
       {"%%   @@FXN=" + number + "\r\n", "/FaxDataList[(" + f + " " + l + " " + number + " " + co + " " + d + ")] def",
        "/FromStr (" + name + ") def", "/FromFaxNumberStr (" + fax + ") def", std::string("/FromBusPhoneStr () def"),
        "/FromHomePhoneStr (" + home + ") def"})
    EXPECT_NE(ps.find(part), std::string::npos) << part;
}

// Company and department are joined by a blank only when both are there, so "(Ops)" and "(Acme)"
// carry no stray one. The resolution comes from the caller and is escaped like the other values,
// so its parentheses cannot end the string early.
TEST(PsForm, DepartmentAndHostTextAreEscaped) {
  struct Case {
    DWORD company, dept;
    const char* entry;
  } cases[] = {{1, 1, "(Acme Ops)"}, {0, 1, "(Ops)"}, {1, 0, "(Acme)"}};
  for (const auto& k : cases) {
    Recipients r;
    r.Add(R("", "", "Acme", "1", "Ops"));
    CoverSheetInfo c;
    c.CheckRecipName = 0;
    c.CheckRecipFaxNumber = 0;
    c.CheckRecipCompany = k.company;
    c.CheckRecipDept = k.dept;
    std::string text = Ps(r.list, &c, {}, Env(), "300) def (x");
    EXPECT_NE(text.find(std::string("/FaxDataList[") + k.entry + "] def"), std::string::npos) << k.entry;
    EXPECT_NE(text.find("/FaxResolution (300\\) def \\(x) def\r\n"), std::string::npos);
  }
}

// Here the @@ of a value stays, unlike in the PJL form. What counts is that it does not open a
// line: with the line break gone, it stands in the middle of the comment string.
TEST(PsForm, ControlCharactersAreRemovedFromValues) {
  Recipients r;
  r.Add(R("A", "B", "C", "1"));
  CoverSheetInfo c;
  c.TextLines.AppendItem(new TextLine("one\r\n%%   @@FXN=999"));
  std::string text = Ps(r.list, &c);
  EXPECT_NE(text.find("(one%%   @@FXN=999)\r\n"), std::string::npos);
  for (const auto& line : Split(text, '\n')) EXPECT_NE(line.rfind("%%   @@FXN=999", 0), 0u) << line;
}

TEST(PsForm, FailedAllocationHandsOutNothing) {
  // With 0 the first allocation fails. With 1 the first succeeds and growing the buffer fails, so
  // text already written has to be given up. The 200 FXN lines alone take 4,400 bytes, more than
  // the 4,096 that one growth adds to its piece.
  for (LONG okAllocations : {0, 1}) {
    Recipients r;
    for (int i = 0; i < 200; ++i) r.Add(R("First", "Last", "Company", "123456789"));
    CoverSheetInfo c;
    LPVOID p = reinterpret_cast<LPVOID>(1);
    DWORD cb = 5;
    PlatGlobalFailAfter(okAllocations);
    LONG n = WritePsFaxJob(r.list, &c, FaxOptions{}, &p, &cb, "300", Env());
    // The setting applies to later allocations too, so it is taken back before anything else can
    // need one.
    PlatGlobalFailAfter(-1);
    EXPECT_EQ(n, -1) << okAllocations;
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(cb, 0u);
  }
}

// No module is attached here, so the language string cannot be found and English is used. The call
// without an environment has to give the same text as one with an English environment.
TEST(JobText, CurrentEnvironmentIsEnglishByDefault) {
  EXPECT_FALSE(CurrentFaxTextEnv().kanji);
  Recipients r;
  r.Add(R("A", "B", "C", "1"));
  LPVOID p = nullptr;
  DWORD cb = 0;
  ASSERT_TRUE(WritePjlFaxJob(r.list, nullptr, FaxOptions{}, &p, &cb, ""));
  EXPECT_EQ(std::string(static_cast<char*>(p), cb), PjlLines({"MJB=SRT", "DEV=FAX", "FXM=FIN", "FXN=1", "FXN=END", "MJB=END"}));
  FreeText(p);
}

TEST(JobText, KanjiModeComesFromTheModuleStrings) {
  constexpr HINSTANCE kInstance = 0x6B6B;
  // The strings are looked up through the attached module, so this has to succeed before the mode
  // can change.
  ASSERT_TRUE(FaxAttach(kInstance));
  RES_STRING kanji{IDS_LANGUAGE, u"Kanji"};
  PlatAddStrings(kInstance, &kanji, 1);
  EXPECT_TRUE(CurrentFaxTextEnv().kanji);
  // Called with two arguments, the function takes the mode from the module.
  EXPECT_EQ(EscapePsString("A", 1), "\\101");

  // Labels come from the module's table; a missing one keeps its English text.
  RES_STRING to{IDS_TO, u"An:"};
  // The label is added after the mode has been read and still shows up, so labels are looked up
  // when the text is written.
  PlatAddStrings(kInstance, &to, 1);
  Recipients r;
  r.Add(R("A", "B", "C", "1"));
  CoverSheetInfo c;
  LPVOID p = nullptr;
  DWORD cb = 0;
  ASSERT_TRUE(WritePjlFaxJob(r.list, &c, FaxOptions{}, &p, &cb, ""));
  std::string text(static_cast<char*>(p), cb);
  FreeText(p);
  EXPECT_NE(text.find("@@LTO=An:\n"), std::string::npos);
  // Detaching brings the default back. Otherwise the tests that follow would run in Kanji mode.
  FaxDetach();
  PlatRemoveResources(kInstance);
  EXPECT_FALSE(IsKanjiMode());
}

// Growth happens only when a piece does not fit, and then adds the piece plus 4096. From 0 the 10
// bytes give 4106. The next 4000 make 4010 and fit. Another 200 would make 4210, so the capacity
// becomes 4106 + 200 + 4096 = 8402.
TEST(GrowBuffer, GrowsByThePiecePlus4096AndKeepsTheText) {
  GrowBuffer b;
  std::string a(10, 'a'), m(4000, 'm'), z(200, 'z');
  ASSERT_TRUE(AppendToBuffer(b, a.data(), a.size()));
  EXPECT_EQ(b.capacity, 10u + 4096u);
  ASSERT_TRUE(AppendToBuffer(b, m.data(), m.size()));
  EXPECT_EQ(b.capacity, 4106u) << "a piece that fits does not grow the buffer";
  ASSERT_TRUE(AppendToBuffer(b, z.data(), z.size()));
  EXPECT_EQ(b.capacity, 4106u + 200u + 4096u);
  EXPECT_EQ(GlobalSize(b.handle), b.capacity);
  EXPECT_EQ(std::string(b.data, b.length), a + m + z);
  // The unused rest is zero after growing as well, which the PostScript form relies on for the
  // tail of its block.
  EXPECT_EQ(std::string(b.data + b.length, b.capacity - b.length), std::string(b.capacity - b.length, '\0'));
}
