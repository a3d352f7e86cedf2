// The description reader: header check, line endings, long lines, numbered errors,
// "Include:" and the finishing passes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "settings/pdd_fixture.h"

using namespace pddtest;

namespace {

TEST(PddHeader, OnlyTheTwoHeaderWordsOpenADescription) {
  struct Row {
    const char* first;
    int result;
  };
  const Row rows[] = {
      {"*PDD-OXN: 1.0\n", 0},        {"*PDD-Traxwell: 2.0\n", 0}, {"*PDD-OXN:", 0},
      {"*PPD-Adobe: \"4.3\"\n", 2},  {"*pdd-oxn: 1.0\n", 2},      {" *PDD-OXN: 1.0\n", 2},
      {"*PDD-OXN 1.0\n", 2},         {"", 2},
      // One line end before the header is taken for the second half of a line end.
      {"\n*PDD-OXN: 1.0\n", 0},      {"\r*PDD-OXN: 1.0\n", 0},   {"\r\n*PDD-OXN: 1.0\n", 2},
      {"\n\n*PDD-OXN: 1.0\n", 2},
  };
  for (const Row& r : rows) {
    Parsed p(WriteFile("h.pdd", std::string(r.first) + "*Product: \"X\"\n"));
    EXPECT_EQ(p.result, r.result) << r.first;
    if (r.result == 2) {
      ASSERT_EQ(Codes(p.errors), std::vector<int>{2}) << r.first;
      EXPECT_EQ(p.errors[0].line, 1u);
      EXPECT_EQ(p.errors[0].module, "pddread");
      EXPECT_EQ(p.pdd->product.length, 0) << "nothing after a bad header is read";
    } else {
      EXPECT_STREQ(p.pdd->product.text, r.first[0] && strchr(r.first, '\n') ? "X" : "");
    }
  }
}

// A failed parse leaves nothing in the reader for the next file.
TEST(PddHeader, BadHeaderLeavesNothingForTheNextFile) {
  {
    Parsed bad(WriteFile("bad.pdd", "*PPD-Adobe: 4\n*Product: \"Leaked\"\n*FileVersion: \"9\"\n"));
    EXPECT_EQ(bad.result, 2);
  }
  Parsed good(WriteFile("good.pdd", "*PDD-OXN: 1\n*PlugIn: x.DLL\n"));
  EXPECT_EQ(good.result, 0);
  EXPECT_EQ(good.pdd->product.length, 0);
  EXPECT_EQ(good.pdd->fileVersion.length, 0);
  EXPECT_STREQ(good.pdd->plugIn.text, "x.DLL");
}

TEST(PddErrors, EachCodeHasItsMessageFileAndLine) {
  // Error 1: a line a handler cannot use; error 5: a bad matrix; both only skip the line.
  Parsed p(WriteFile("e.pdd", "*PDD-OXN: 1\n*Dithering: Sometimes\n*CustomDriverDither M: 1 1 0xZZ\n"
                              "*Product: \"Still read\"\n"));
  EXPECT_EQ(p.result, 0);
  ASSERT_EQ(Codes(p.errors), (std::vector<int>{1, 5}));
  EXPECT_EQ(p.errors[0].line, 2u);
  EXPECT_EQ(p.errors[1].line, 3u);
  EXPECT_EQ(p.errors[0].module, "pddparse");
  EXPECT_EQ(p.errors[1].module, "pdd_ht");
  EXPECT_STREQ(p.pdd->product.text, "Still read");
  // The message names the file and line; a long path is cut at the message buffer.
  std::string full1 = "Error in " + p.errors[0].file + " at line 2\n";
  std::string full5 = "Error parsing halftone in " + p.errors[1].file + " at line 3\n";
  EXPECT_EQ(p.errors[0].message, full1.substr(0, PDD_MESSAGE_SIZE - 1));
  EXPECT_EQ(p.errors[1].message, full5.substr(0, PDD_MESSAGE_SIZE - 1));
}

// The fixtures of tests/data/pdd, one per error code.
TEST(PddErrors, FixtureForEachCode) {
  struct Row {
    const char* file;
    LONG failAfter;  // the allocation that fails, or -1
    int result;
    std::vector<int> codes;
    std::vector<DWORD> lines;
  };
  const Row rows[] = {
      {"error1_line.pdd", -1, 0, {1}, {4}},
      {"error2_header.pdd", -1, 2, {2}, {1}},
      {"error3_memory.pdd", 0, 3, {3}, {0}},
      {"error4_self.pdd", -1, 0, {4, 4, 4}, {3, 4, 3}},  // missing, itself, and a cycle through an include
      {"error5_matrix.pdd", -1, 0, {5, 5}, {5, 6}},       // a bad number, and a keyword line inside a matrix
  };
  for (const Row& r : rows) {
    Parsed p(testsupport::SourceDir() + "/tests/data/pdd/" + r.file, true, r.failAfter);
    EXPECT_EQ(p.result, r.result) << r.file;
    EXPECT_EQ(Codes(p.errors), r.codes) << r.file;
    std::vector<DWORD> lines;
    for (const Reported& e : p.errors) lines.push_back(e.line);
    EXPECT_EQ(lines, r.lines) << r.file;
  }
}

TEST(PddErrors, ShortNamesGiveTheWholeMessage) {
  WriteFile("s.pdd", "*PDD-OXN: 1\n*Dithering: No\n");
  WriteFile("n.pdd", "Not a description\n");
  std::string cwd = std::filesystem::current_path().string();
  std::filesystem::current_path(plat::RootFolder());
  {
    Parsed p("s.pdd");
    ASSERT_EQ(p.errors.size(), 1u);
    EXPECT_EQ(p.errors[0].message, "Error in s.pdd at line 2\n");
    Parsed n("n.pdd");
    ASSERT_EQ(n.errors.size(), 1u);
    EXPECT_EQ(n.errors[0].message, "Invalid PDD File (n.pdd at line 1).\n");
    Parsed m("missing.pdd");
    EXPECT_EQ(m.result, 4);
    ASSERT_EQ(m.errors.size(), 1u);
    EXPECT_EQ(m.errors[0].message, "Unable to open PDD File.\n");
  }
  std::filesystem::current_path(cwd);
}

TEST(PddErrors, OutOfMemoryIsErrorThree) {
  Parsed m(WriteFile("m.pdd", std::string(kHeader) + kMinimal), true, 0);
  EXPECT_EQ(m.result, 3);
  EXPECT_EQ(Codes(m.errors), std::vector<int>{3});

  // Out of memory for a list entry makes its line an error 1.
  auto q = Parse("");
  PlatGlobalFailAfter(0);
  EXPECT_EQ(GetOrAddListEntry(q->pdd, "Tray", &q->pdd->inputSlots), nullptr);
  PlatGlobalFailAfter(-1);
  EXPECT_EQ(q->pdd->inputSlots.count, 0u);
}

// Every line ending reads alike; two equal endings in a row make an empty line.
TEST(PddLines, LineEndingsAndEmptyLines) {
  struct Row {
    const char* name;
    const char* eol;
    bool blank;
    DWORD errorLine;
  };
  const Row rows[] = {
      {"CR", "\r", false, 3},   {"LF", "\n", false, 3},   {"CR LF", "\r\n", false, 3}, {"LF CR", "\n\r", false, 3},
      {"CR CR", "\r", true, 4}, {"LF LF", "\n", true, 4}, {"CRLF CRLF", "\r\n", true, 4},
      {"LFCR LFCR", "\n\r", true, 4},
  };
  for (const Row& r : rows) {
    std::string text = std::string("*PDD-OXN: 1") + r.eol + "*Product: \"A\"" + r.eol + (r.blank ? r.eol : "") +
                       "*Dithering: Bad";  // the last line has no ending
    Parsed p(WriteFile("l.pdd", text));
    EXPECT_EQ(p.result, 0) << r.name;
    EXPECT_STREQ(p.pdd->product.text, "A") << r.name;
    ASSERT_EQ(p.errors.size(), 1u) << r.name;
    EXPECT_EQ(p.errors[0].line, r.errorLine) << r.name;
  }
}

TEST(PddLines, ReaderReturnsLinesWithTheirEnding) {
  std::string path = WriteFile("r.txt", std::string("A\n\nB\r\nC\n\r\rD"));
  std::u16string w = plat::Utf8ToWide(path);
  PddFile f(w.c_str());
  ASSERT_TRUE(f.isOpen());
  PddLineReader r{};
  r.file = &f;
  char line[PDD_LINE_SIZE];
  std::vector<std::string> got;
  while (r.lgets(line, sizeof line) > 0) got.push_back(line);
  EXPECT_EQ(got, (std::vector<std::string>{"A\r\n", "\r\n", "B\r\n", "C\r\n", "\r\n", "D"}));
}

// Lines that straddle the reader's blocks, a line end split across two blocks, and a NUL
// in the middle of a line.
TEST(PddLines, ReaderJoinsLinesAcrossItsBlocks) {
  const std::string a(PDD_READ_BUFFER - 1, 'a');  // its CR ends the first block
  const std::string b(100, 'b');
  const std::string c(PDD_READ_BUFFER + 300, 'c');
  struct Row {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
  };
  const Row rows[] = {
      {"CR LF across blocks", a + "\r\n" + b + "\n", {a + "\r\n", b + "\r\n"}},
      {"line across blocks", std::string(2000, 'x') + "\n" + b + "\r" + b,
       {std::string(2000, 'x') + "\r\n", b + "\r\n", b}},
      {"line longer than a block", c + "\n\nz", {c + "\r\n", "\r\n", "z"}},
      {"NUL inside a line", "AB\nCD" + std::string(1, '\0') + "EF\nGH\n", {"AB\r\n", "CD"}},
  };
  for (const Row& r : rows) {
    std::string path = WriteFile("blocks.txt", r.text);
    std::u16string w = plat::Utf8ToWide(path);
    PddFile f(w.c_str());
    ASSERT_TRUE(f.isOpen()) << r.name;
    PddLineReader reader{};
    reader.file = &f;
    std::vector<char> line(3 * PDD_READ_BUFFER);
    std::vector<std::string> got;
    while (reader.lgets(line.data(), static_cast<int>(line.size())) > 0) got.push_back(line.data());
    EXPECT_EQ(got, r.lines) << r.name;
    EXPECT_EQ(reader.lgets(line.data(), static_cast<int>(line.size())), 0) << r.name;
  }
}

TEST(PddLines, NulEndsTheFile) {
  const char text[] = "*PDD-OXN: 1\n*Product: \"A\"\n\0*FileVersion: \"2\"\n";
  Parsed p(WriteFile("z.pdd", std::string(text, sizeof text - 1)));
  EXPECT_EQ(p.result, 0);
  EXPECT_STREQ(p.pdd->product.text, "A");
  EXPECT_EQ(p.pdd->fileVersion.length, 0);
}

// A line longer than the line buffer keeps its beginning; its tail is not a line.
TEST(PddLines, LongLinesAreCutNotSplit) {
  std::string longProduct = "*Product: \"" + std::string(5000, 'x') + "\"\n";
  // The tail of this comment would begin at the cut with a keyword of its own.
  std::string longComment = "*% " + std::string(PDD_LINE_SIZE - 3 - 3, 'y') + "*FileVersion: \"Tail\"\n";
  Parsed p(WriteFile("long.pdd", std::string(kHeader) + longProduct + longComment + "*PlugIn: a.DLL\n" +
                                     "*Dithering: Bad\n"));
  EXPECT_EQ(p.result, 0);
  EXPECT_EQ(p.pdd->product.length, PDD_TEXT_SIZE - 1);
  EXPECT_EQ(std::string(p.pdd->product.text), std::string(PDD_TEXT_SIZE - 1, 'x'));
  EXPECT_EQ(p.pdd->fileVersion.length, 0);
  EXPECT_STREQ(p.pdd->plugIn.text, "a.DLL");
  ASSERT_EQ(p.errors.size(), 1u);
  EXPECT_EQ(p.errors[0].line, 5u);

  // The reader itself: capacity - 3 characters, then CR LF and the terminator.
  std::string path = WriteFile("r.txt", std::string(3000, 'z') + "\nnext\n");
  std::u16string w = plat::Utf8ToWide(path);
  PddFile f(w.c_str());
  PddLineReader r{};
  r.file = &f;
  char line[PDD_LINE_SIZE + 8];
  memset(line, '#', sizeof line);
  EXPECT_EQ(r.lgets(line, PDD_LINE_SIZE), PDD_LINE_SIZE - 1);
  EXPECT_EQ(line[PDD_LINE_SIZE - 1], 0);
  EXPECT_EQ(line[PDD_LINE_SIZE], '#');
  EXPECT_EQ(r.lgets(line, PDD_LINE_SIZE), 6);
  EXPECT_STREQ(line, "next\r\n");
}

TEST(PddLines, CommentsUnknownKeywordsAndMissingValues) {
  auto p = Parse(
      "*% comment: *Product: \"No\"\n"
      "plain text line\n"
      "*\n"
      "*UnknownKeyword: value\n"
      "*product: \"lower case is another keyword\"\n"
      "*Product:\n"
      "*FileVersion: \"3\"\n");
  EXPECT_EQ(p->result, 0);
  EXPECT_EQ(p->pdd->product.length, 0);
  EXPECT_STREQ(p->pdd->fileVersion.text, "3");
  ASSERT_EQ(p->errors.size(), 1u);
  EXPECT_EQ(p->errors[0].line, 7u);
}

TEST(PddLists, OptionsAreFoundByExactName) {
  auto p = Parse(
      "*PageSize Letter/Letter Paper: \"2\"\n"
      "*PageSize Letter/Other Name: \"3\"\n"
      "*PageSize letter: \"4\"\n"
      "*PageSize " + std::string(130, 'n') + ": \"5\"\n"
      "*PageSize " + std::string(119, 'n') + "different: \"6\"\n");
  ASSERT_EQ(p->pdd->papers.count, 3u);
  PddListEntry* letter = Nth(p->pdd->papers, 0);
  EXPECT_STREQ(letter->translation.text, "Letter Paper");
  EXPECT_STREQ(letter->value.text, "3");
  EXPECT_STREQ(Nth(p->pdd->papers, 1)->name.text, "letter");
  PddListEntry* longName = Nth(p->pdd->papers, 2);
  EXPECT_EQ(std::string(longName->name.text), std::string(119, 'n'));
  EXPECT_STREQ(longName->value.text, "6");
}

// Long lists are looked up through an index made once they grow; entries from before
// and after it are found, each once, and page pixels keep one record per pair.
TEST(PddLists, LongListsFindEveryEntry) {
  std::string text;
  for (int i = 0; i < 40; i++) {
    const std::string n = std::to_string(i);
    text += "*PaperDimension P" + n + ": \"612 792\"\n*Resolution " + n + "dpi: \"R\"\n";
  }
  for (int i = 0; i < 40; i++) text += "*PageSize P" + std::to_string(i) + ": \"" + std::to_string(i) + "\"\n";
  for (int i = 0; i < 40; i++) text += "*PagePixels P" + std::to_string(i) + ": " + std::to_string(39 - i) + "dpi " + std::to_string(i + 1) + " 7\n";
  auto p = Parse(text);
  ASSERT_EQ(p->pdd->papers.count, 40u);
  ASSERT_EQ(p->pdd->resolutions.count, 40u);
  for (int i = 0; i < 40; i++) {
    const std::string n = std::to_string(i);
    PddListEntry* paper = FindPaperEntry(p->pdd, ("P" + n).c_str(), nullptr);
    ASSERT_EQ(paper, Nth(p->pdd->papers, i)) << n;
    EXPECT_STREQ(paper->value.text, n.c_str());
    PddListEntry* res = FindResEntry(p->pdd, (std::to_string(39 - i) + "dpi").c_str());
    ASSERT_EQ(res, Nth(p->pdd->resolutions, 39 - i)) << n;
    PddPagePixels* rec = FindPagePixels(p->pdd, paper, res);
    ASSERT_NE(rec, nullptr) << n;
    EXPECT_EQ(rec->portraitWidth, i + 1) << n;
  }
  EXPECT_EQ(FindPaperEntry(p->pdd, "P40", nullptr), nullptr);
}

TEST(PddLists, TextHelpers) {
  struct Row {
    const char* in;
    const char* cleaned;  // null: no text
  };
  const Row rows[] = {
      {"  \"quoted\"  \r\n", "quoted"}, {"plain", "plain"}, {"\"open only", "open only"}, {"   ", nullptr},
      {"", nullptr},                    {"\"\"", ""},       {"a \"b\" c", "a \"b\" c"},
  };
  for (const Row& r : rows) {
    char buf[64];
    strcpy(buf, r.in);
    char* out = CleanupArgumentString(buf);
    if (!r.cleaned) {
      EXPECT_EQ(out, nullptr) << r.in;
    } else {
      EXPECT_STREQ(out, r.cleaned) << r.in;
    }
  }
  char blanks[] = "   ";
  EXPECT_STREQ(StripTrailingSpaces(blanks), " ");
  struct Orient {
    const char* in;
    BOOL ok;
    int orientation;
    const char* name;
  };
  const Orient orients[] = {{"A4", TRUE, 0, "A4"},          {"A4.land", TRUE, 2, "A4"},
                            {"A4.PORTRAIT", TRUE, 1, "A4"}, {"A4.landscape", TRUE, 2, "A4"},
                            {"A4.lan", FALSE, 0, "A4"},     {"A4.side", FALSE, 0, "A4"}};
  for (const Orient& o : orients) {
    char buf[32];
    strcpy(buf, o.in);
    int orientation = -1;
    EXPECT_EQ(OrientValue(buf, &orientation), o.ok) << o.in;
    if (o.ok) {
      EXPECT_EQ(orientation, o.orientation) << o.in;
    }
    EXPECT_STREQ(buf, o.name);
  }
}

TEST(PddLists, CaseInsensitiveComparisonKeepsTheSystemOrder) {
  auto sign = [](int v) { return (v > 0) - (v < 0); };
  // ASCII, characters on either side of the letters, the end of either text, and
  // Windows-1252 letters whose cases only the system's table knows.
  const char* const texts[] = {"",       "a",          "A",     "ab",      "aB",      "b",
                               "_",      "[",          "@",     "Zeta",    "zetA",    "True",
                               "TRUEX",  "\xC0gal",    "\xE0GAL", "\x8A\x9A", "\x9A\x8A", "\xFF",
                               "\x9F",   "\x7F",       "\x80",  "e\xE9",   "E\xC9"};
  for (const char* a : texts)
    for (const char* b : texts) {
      EXPECT_EQ(sign(txtcmpi(a, b)), sign(lstrcmpiA(a, b))) << '"' << a << "\" \"" << b << '"';
      for (size_t n : {size_t(0), size_t(1), size_t(2)}) {
        const std::string x = std::string(a).substr(0, std::min(n, strlen(a)));
        const std::string y = std::string(b).substr(0, std::min(n, strlen(b)));
        EXPECT_EQ(sign(txtncmpi(a, b, n)), sign(lstrcmpiA(x.c_str(), y.c_str()))) << '"' << a << "\" \"" << b << "\" " << n;
      }
    }
  EXPECT_EQ(txtcmpi(nullptr, ""), 0);
  EXPECT_LT(txtcmpi(nullptr, "a"), 0);
}

// A locale whose decimal point is a comma: an installed one, else one made with
// localedef in the test's root folder. Selected for LC_NUMERIC; empty when none can be had.
std::string SelectCommaLocale() {
  auto comma = [] { return strcmp(localeconv()->decimal_point, ",") == 0; };
  for (const char* loc : {"de_DE.UTF-8", "de_DE", "fr_FR.UTF-8"})
    if (setlocale(LC_NUMERIC, loc) && comma()) return loc;
  const std::string dir = plat::RootFolder() + "/locales";
  testsupport::WriteHostFile(dir + "/comma.src",
                             "LC_CTYPE\ncopy \"POSIX\"\nEND LC_CTYPE\n"
                             "LC_NUMERIC\ndecimal_point \"<U002C>\"\nthousands_sep \"<U002E>\"\ngrouping 3;3\n"
                             "END LC_NUMERIC\n");
  const std::string cmd =
      "localedef -c -i '" + dir + "/comma.src' -f ANSI_X3.4-1968 '" + dir + "/comma' >/dev/null 2>&1";
  if (std::system(cmd.c_str()) == -1) return "";
  setenv("LOCPATH", dir.c_str(), 1);
  const bool made = setlocale(LC_NUMERIC, "comma") && comma();
  unsetenv("LOCPATH");
  return made ? "comma" : "";
}

const struct PointRow {
  const char* text;
  LONG points;
} kPointRows[] = {{"419.5", 4195}, {"  612", 6120}, {"-1.25", -12}, {"+3", 30},       {"12abc", 120},
                  {"abc", 0},      {"", 0},         {"1e2", 1000},  {"1e300", INT32_MAX}, {"-1e300", INT32_MIN},
                  {"nan", 0},      {"0.09", 0},     {"0x10", 160},  {"-0X1.8", -15},     {"0x", 0},
                  {"0xg", 0}};

TEST(PddNumbers, PointsAndIntegers) {
  for (const PointRow& r : kPointRows) EXPECT_EQ(PddPoints(r.text), r.points) << r.text;
  EXPECT_EQ(PddAtoi(" 42x"), 42);
  EXPECT_EQ(PddAtoi("-7"), -7);
  EXPECT_EQ(PddAtoi("99999999999999"), INT32_MAX);
  EXPECT_EQ(PddAtoi("-99999999999999"), INT32_MIN);
}

// Numbers do not depend on the process locale: a comma locale reads them alike.
TEST(PddNumbers, ReadAlikeUnderACommaLocale) {
  const char* old = setlocale(LC_NUMERIC, nullptr);
  const std::string saved = old ? old : "C";
  const std::string loc = SelectCommaLocale();
  if (loc.empty()) {
    setlocale(LC_NUMERIC, saved.c_str());
    GTEST_SKIP() << "no locale with a decimal comma can be had";
  }
  for (const PointRow& r : kPointRows) EXPECT_EQ(PddPoints(r.text), r.points) << loc << ": " << r.text;
  auto p = Parse("*PaperDimension A5: \"419.5 595.3\"\n*ImageableArea A5: \"12.5 12 407.5 583.3\"\n");
  setlocale(LC_NUMERIC, saved.c_str());
  PddListEntry* a5 = FindPaperEntry(p->pdd, "A5", nullptr);
  ASSERT_NE(a5, nullptr);
  EXPECT_EQ(a5->width, 4195);
  EXPECT_EQ(a5->length, 5953);
  EXPECT_EQ(a5->portrait[0], 125);
  EXPECT_EQ(a5->portrait[2], 4075 - 125);
}

TEST(PddInclude, IncludedLinesCountAsTheirOwnFile) {
  WriteFile("sub/inc.inc", "*PDD-OXN: 1\n*FileVersion: \"from include\"\n*Dithering: Bad\n");
  WriteFile("sub/main.pdd", "*PDD-OXN: 1\n*Include: \"inc.inc\"\n*Dithering: Bad\n*Product: \"main\"\n");
  Parsed p(plat::RootFolder() + "/sub/main.pdd");
  EXPECT_EQ(p.result, 0);
  EXPECT_STREQ(p.pdd->fileVersion.text, "from include");
  EXPECT_STREQ(p.pdd->product.text, "main");
  ASSERT_EQ(p.errors.size(), 2u);
  EXPECT_NE(p.errors[0].file.find("inc.inc"), std::string::npos);
  EXPECT_EQ(p.errors[0].line, 3u);
  EXPECT_NE(p.errors[1].file.find("main.pdd"), std::string::npos);
  EXPECT_EQ(p.errors[1].line, 3u);
}

TEST(PddInclude, FailuresAreErrorFourAndTheOuterFileGoesOn) {
  struct Row {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // the first is parsed
    std::vector<int> codes;
  };
  const std::string h = kHeader;
  const Row rows[] = {
      {"missing", {{"a.pdd", h + "*Include: \"nothere.inc\"\n*Product: \"A\"\n"}}, {4}},
      {"unquoted name", {{"a.pdd", h + "*Include: b.inc\n*Product: \"A\"\n"}, {"b.inc", h + "*PlugIn: b\n"}}, {}},
      {"self", {{"a.pdd", h + "*Include: \"a.pdd\"\n*Product: \"A\"\n"}}, {4}},
      {"cycle",
       {{"a.pdd", h + "*Include: \"b.inc\"\n*Product: \"A\"\n"}, {"b.inc", h + "*Include: \"a.pdd\"\n*PlugIn: b\n"}},
       {4}},
      {"bad header", {{"a.pdd", h + "*Include: \"b.inc\"\n*Product: \"A\"\n"}, {"b.inc", "*Product: \"B\"\n"}}, {2}},
      {"empty name", {{"a.pdd", h + "*Include: \"\"\n*Product: \"A\"\n"}}, {1}},
      {"name too long", {{"a.pdd", h + "*Include: \"" + std::string(600, 'x') + "\"\n*Product: \"A\"\n"}}, {4}},
  };
  for (const Row& r : rows) {
    for (const auto& [name, text] : r.files) WriteFile(name, text);
    Parsed p(plat::RootFolder() + "/" + r.files[0].first);
    EXPECT_EQ(p.result, 0) << r.name;
    EXPECT_EQ(Codes(p.errors), r.codes) << r.name;
    EXPECT_STREQ(p.pdd->product.text, "A") << r.name;
    for (const Reported& e : p.errors)
      if (e.code == 4) {
        EXPECT_EQ(e.line, 2u) << r.name << ": reported at the include line";
      }
  }
}

// Only regular files are read, and opening one never waits: a named pipe, a device or a
// folder, named by "Include:" or given as the description, is error 4 at once (errno
// says why) and the outer file goes on.
TEST(PddInclude, OnlyRegularFilesAreOpened) {
  const std::string fifo = plat::RootFolder() + "/pipe.inc";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_directory(plat::RootFolder() + "/folder.inc");
  // Parses path while a writer waits on the pipe: should the reader wait for one, it
  // comes, the pipe reads as an empty file and the test fails instead of hanging.
  auto parse = [&](const std::string& path) {
    std::thread writer([&] {
      int fd = open(fifo.c_str(), O_WRONLY);
      if (fd >= 0) close(fd);
    });
    auto parsed = std::make_unique<Parsed>(path);
    // The writer goes once something has the pipe open for reading.
    int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    writer.join();
    close(reader);
    return parsed;
  };
  auto top = parse(fifo);
  EXPECT_EQ(top->result, 4);
  ASSERT_EQ(Codes(top->errors), std::vector<int>{4});
  EXPECT_EQ(top->errors[0].why, EINVAL);

  auto included = parse(WriteFile("a.pdd", std::string(kHeader) +
                                               "*Include: \"pipe.inc\"\n*Include: \"folder.inc\"\n"
                                               "*Include: \"/dev/null\"\n*Include: \"missing.inc\"\n"
                                               "*Include: \"a.pdd\"\n*Product: \"A\"\n"));
  const Parsed& p = *included;
  EXPECT_EQ(p.result, 0);
  EXPECT_STREQ(p.pdd->product.text, "A");
  ASSERT_EQ(Codes(p.errors), (std::vector<int>{4, 4, 4, 4, 4}));
  const int why[] = {EINVAL, EISDIR, EINVAL, ENOENT, 0};  // the last: a file already being read
  for (size_t i = 0; i < p.errors.size(); i++) {
    EXPECT_EQ(p.errors[i].line, i + 2) << i;
    EXPECT_EQ(p.errors[i].why, why[i]) << i;
  }
}

// A file already being read is known by what it is, not by the name that reached it.
TEST(PddInclude, ACycleThroughAnotherNameIsRefused) {
  const std::string top = WriteFile("b.pdd", std::string(kHeader) + "*Include: \"alias.inc\"\n*Product: \"B\"\n");
  ASSERT_EQ(symlink(top.c_str(), (plat::RootFolder() + "/alias.inc").c_str()), 0);
  Parsed p(top);
  EXPECT_EQ(p.result, 0);
  EXPECT_STREQ(p.pdd->product.text, "B");
  ASSERT_EQ(Codes(p.errors), std::vector<int>{4});
  EXPECT_EQ(p.errors[0].why, 0);
}

TEST(PddInclude, DepthIsLimited) {
  const int files = PDD_MAX_INCLUDE_DEPTH + 4;
  for (int i = 0; i < files; i++)
    WriteFile("d" + std::to_string(i) + ".inc",
              std::string(kHeader) + "*Include: \"d" + std::to_string(i + 1) + ".inc\"\n*Environment K" +
                  std::to_string(i) + ": v\n");
  WriteFile("d" + std::to_string(files) + ".inc", kHeader);
  Parsed p(plat::RootFolder() + "/d0.inc");
  EXPECT_EQ(p.result, 0);
  EXPECT_EQ(Codes(p.errors), std::vector<int>{4});
  EXPECT_EQ(p.pdd->environment.count, static_cast<DWORD>(PDD_MAX_INCLUDE_DEPTH + 1));
}

TEST(PddInclude, IncludesCanBeTurnedOff) {
  WriteFile("b.inc", std::string(kHeader) + "*Product: \"B\"\n");
  Parsed p(WriteFile("a.pdd", std::string(kHeader) + "*Include: \"b.inc\"\n"), false);
  EXPECT_EQ(Codes(p.errors), std::vector<int>{4});
  EXPECT_EQ(p.pdd->product.length, 0);
}

TEST(PddFinish, PapersTurnCornersIntoSizesUntilTheFirstIncompletePaper) {
  auto p = Parse(
      "*PaperDimension P1: \"100 200\"\n*ImageableArea P1: \"1 2 91 182\"\n"
      "*PaperDimension P2: \"100 200\"\n*ImageableArea P2.land: \"2 1 182 91\"\n"
      "*PaperDimension P3: \"100 200\"\n*ImageableArea P3.port: \"1 2 91 182\"\n"
      "*ImageableArea P3.land: \"3 4 193 94\"\n"
      "*PaperDimension P4: \"100 200\"\n*ImageableArea P4: \"0 2 91 182\"\n"
      "*PaperDimension P5: \"100 200\"\n*ImageableArea P5: \"1 2 91 182\"\n");
  // Corners at the ends of the range lie outside the paper: refused, and nothing
  // overflows on the way (the sizes are computed saturated).
  auto far = Parse("*PaperDimension F: \"100 200\"\n*ImageableArea F: \"1 -1e10 -1e10 1e10\"\n");
  PddListEntry* f = Nth(far->pdd->papers, 0);
  EXPECT_EQ(f->portrait[2], 0);
  EXPECT_EQ(f->portrait[3], 0);
  EXPECT_EQ(PddSub(INT32_MIN, 1), INT32_MIN);
  EXPECT_EQ(PddSub(INT32_MAX, -1), INT32_MAX);
  struct Row {
    int paper;
    LONG portrait[4];
    LONG landscape[4];
  };
  const Row rows[] = {
      {0, {10, 20, 900, 1800}, {10, 20, 900, 1800}},
      {1, {10, 20, 900, 1800}, {10, 20, 900, 1800}},   // landscape only: copied to portrait
      {2, {10, 20, 900, 1800}, {40, 30, 900, 1900}},   // both given
      {3, {0, 20, 910, 1820}, {0, 20, 910, 1820}},     // left 0 ends the pass here...
      {4, {10, 20, 910, 1820}, {10, 20, 910, 1820}},   // ...so the papers after it keep corners
  };
  for (const Row& r : rows) {
    PddListEntry* e = Nth(p->pdd->papers, r.paper);
    for (int i = 0; i < 4; i++) {
      EXPECT_EQ(e->portrait[i], r.portrait[i]) << "paper " << r.paper << " portrait " << i;
      EXPECT_EQ(e->landscape[i], r.landscape[i]) << "paper " << r.paper << " landscape " << i;
    }
  }
}

TEST(PddFinish, PagePixelsAreCompletedForEveryPaperAndResolution) {
  auto p = Parse(
      "*Resolution 300dpi: \"R1\"\n*Resolution 600x300dpi: \"R2\"\n"
      "*PaperDimension A: \"100 200\"\n*ImageableArea A: \"1 2 73 146\"\n"
      "*PaperDimension B: \"100 200\"\n*ImageableArea B.port: \"1 2 37 74\"\n"
      "*ImageableArea B.land: \"2 1 146 73\"\n"
      "*PagePixels A: 300dpi 11 22\n"
      "*PagePixels A.land: 600x300dpi 0 44\n"
      "*PaperDimension C: \"100 200\"\n*ImageableArea C: \"1 2 37 74\"\n"
      "*PagePixels C.land: 300dpi 0 0\n");
  struct Row {
    const char* paper;
    const char* res;
    LONG pw, ph, lw, lh;
  };
  // A: imageable 720 x 1440 in both orientations; B: portrait 360 x 720, landscape 720 x 1440;
  // C: 360 x 720 in both.
  const Row rows[] = {
      {"A", "300dpi", 11, 22, 22, 11},         // given for both orientations
      {"A", "600x300dpi", 600, 600, 600, 44},  // values of 0 are worked out, the given one stays
      {"B", "300dpi", 150, 300, 600, 300},     // added: landscape from the swapped landscape sizes
      {"B", "600x300dpi", 300, 300, 600, 600},
      {"C", "300dpi", 150, 300, 300, 150},  // landscape values of 0: the turned sheet, long side across
  };
  for (const Row& r : rows) {
    PddPagePixels* rec = FindPagePixels(p->pdd, FindPaperEntry(p->pdd, r.paper, nullptr), FindResEntry(p->pdd, r.res));
    ASSERT_NE(rec, nullptr) << r.paper << " " << r.res;
    EXPECT_EQ(rec->portraitWidth, r.pw) << r.paper << " " << r.res;
    EXPECT_EQ(rec->portraitHeight, r.ph) << r.paper << " " << r.res;
    EXPECT_EQ(rec->landscapeWidth, r.lw) << r.paper << " " << r.res;
    EXPECT_EQ(rec->landscapeHeight, r.lh) << r.paper << " " << r.res;
  }
}

// Joined names of different pairs can be equal; each pair keeps its own record.
TEST(PddFinish, PagePixelPairsDoNotCollide) {
  auto p = Parse(
      "*Resolution 200dpi: \"R1\"\n*Resolution 1200dpi: \"R2\"\n"
      "*PaperDimension Letter: \"612 792\"\n*PaperDimension Letter1: \"612 792\"\n"
      "*PagePixels Letter1: 200dpi 100 200\n*PagePixels Letter: 1200dpi 300 400\n");
  PddListEntry* letter = FindPaperEntry(p->pdd, "Letter", nullptr);
  PddListEntry* letter1 = FindPaperEntry(p->pdd, "Letter1", nullptr);
  PddPagePixels* a = FindPagePixels(p->pdd, letter1, FindResEntry(p->pdd, "200dpi"));
  PddPagePixels* b = FindPagePixels(p->pdd, letter, FindResEntry(p->pdd, "1200dpi"));
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b);
  EXPECT_EQ(a->portraitWidth, 100);
  EXPECT_EQ(b->portraitWidth, 300);
}

}  // namespace
