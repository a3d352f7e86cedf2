// Private profiles: lookups, listings, truncation and return counts, integers, writes
// and deletions, the file's encoding and line ends, WIN.INI.
#include <gtest/gtest.h>
#include <plat/win32.h>
#include <sys/stat.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "support/spawn.h"
#include "support/testroot.h"

namespace {

using testsupport::ReadHostFile;
using testsupport::W;
using testsupport::WriteHostFile;

const char kSample[] =
    "; driver settings\r\n"
    "top=before any section\r\n"
    "[Fonts]\r\n"
    "  Arial = Courier  \r\n"
    "Times=\"  Quoted  \"\r\n"
    "Single='x'\r\n"
    "Lone=\"\r\n"
    "; Hidden=comment\r\n"
    "Empty=\r\n"
    "\r\n"
    "[DebugFlags]\n"  // a bare LF ends a line too
    "KEEPSORT=1\n"
    "Neg=-42abc\n"
    "Plus=+7\n"
    "Word=abc\n"
    "Quoted=\"12\"\n"
    "[ Spaced ]\r\n"
    "k=v\r\n";

class Profile : public testing::Test {
 protected:
  void SetUp() override { WriteHostFile(plat::RootFolder() + "/windows/Sample.INI", kSample); }
  static std::string Host(const char* underRoot) { return plat::RootFolder() + underRoot; }
};

// A list buffer up to its closing pair of zeros (at most cch characters), '|' for each zero.
std::string Shown(const WCHAR* buf, size_t cch) {
  std::string s;
  for (size_t i = 0; i < cch; ++i) {
    s += buf[i] ? plat::WideToUtf8(std::u16string(1, buf[i])) : std::string("|");
    if (!buf[i] && i > 0 && !buf[i - 1]) break;
  }
  return s;
}

TEST_F(Profile, ValuesDefaultsAndTruncation) {
  struct Case {
    const char* section;
    const char* key;
    const char* def;  // nullptr: no default
    DWORD cch;
    const char* text;
    DWORD ret;
  };
  const Case cases[] = {
      {"Fonts", "Arial", "d", 64, "Courier", 7},
      {"FONTS", "arial", "d", 64, "Courier", 7},   // case-insensitive, blanks trimmed
      {"Fonts", "Times", "d", 64, "  Quoted  ", 10},  // one pair of quotes removed
      {"Fonts", "Single", "d", 64, "x", 1},
      {"Fonts", "Lone", "d", 64, "\"", 1},
      {"Fonts", "Empty", "d", 64, "", 0},
      {"Fonts", "; Hidden", "d", 64, "d", 1},  // comments are not keys
      {"Fonts", "top", "d", 64, "d", 1},        // before any section: in none
      {"Spaced", "K", "d", 64, "v", 1},
      {"Fonts", "Missing", "dflt \t ", 64, "dflt", 4},  // trailing blanks of the default go
      {"Fonts", "Missing", nullptr, 64, "", 0},
      {"NoSection", "Arial", "def", 64, "def", 3},
      {"Fonts", "Arial", "d", 8, "Courier", 7},  // exactly fits
      {"Fonts", "Arial", "d", 7, "Courie", 6},   // cut to cch - 1
      {"Fonts", "Arial", "d", 1, "", 0},
      {"Fonts", "Missing", "default", 3, "de", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.section << "/" << c.key << " cch " << c.cch);
    WCHAR out[72];
    std::fill(std::begin(out), std::end(out), u'#');
    std::u16string def = c.def ? W(c.def) : std::u16string();
    DWORD r = GetPrivateProfileStringW(W(c.section).c_str(), W(c.key).c_str(), c.def ? def.c_str() : nullptr, out,
                                       c.cch, W("Sample.INI").c_str());
    EXPECT_EQ(r, c.ret);
    EXPECT_EQ(plat::WideToUtf8(out), c.text);
    EXPECT_EQ(out[c.cch], u'#');  // nothing written past the buffer

    char a[72];
    std::fill(std::begin(a), std::end(a), '#');
    EXPECT_EQ(GetPrivateProfileStringA(c.section, c.key, c.def, a, c.cch, "sample.ini"), c.ret);
    EXPECT_STREQ(a, c.text);
    EXPECT_EQ(a[c.cch], '#');
  }
  WCHAR out[4] = {u'#'};
  EXPECT_EQ(GetPrivateProfileStringW(W("Fonts").c_str(), W("Arial").c_str(), u"", out, 0, u"Sample.INI"), 0u);
  EXPECT_EQ(out[0], u'#');
  EXPECT_EQ(GetPrivateProfileStringW(W("Fonts").c_str(), W("Arial").c_str(), u"", nullptr, 4, u"Sample.INI"), 0u);
}

TEST_F(Profile, ListsOfSectionsAndKeys) {
  struct Case {
    const char* section;  // nullptr: the section names
    DWORD cch;
    const char* shown;
    DWORD ret;
  };
  const Case cases[] = {
      {nullptr, 64, "Fonts|DebugFlags|Spaced||", 24},
      {"fonts", 64, "Arial|Times|Single|Lone|Empty||", 30},
      {"Spaced", 64, "k||", 2},
      {"Spaced", 4, "k||", 2},
      {"NoSection", 64, "||", 0},
      // Too small: cut, still two zeros at the end, and cch - 2.
      {"Fonts", 10, "Arial|Ti||", 8},
      {"Fonts", 8, "Arial||", 6},
      {"Fonts", 7, "Arial||", 5},  // the first item fills the buffer to its last zero
      {"Fonts", 3, "A||", 1},
      {nullptr, 2, "||", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.section ? c.section : "(sections)") << " cch " << c.cch);
    WCHAR out[72];
    std::fill(std::begin(out), std::end(out), u'#');
    std::u16string sec = c.section ? W(c.section) : std::u16string();
    DWORD r = GetPrivateProfileStringW(c.section ? sec.c_str() : nullptr, nullptr, u"ignored", out, c.cch,
                                       u"Sample.INI");
    EXPECT_EQ(r, c.ret);
    EXPECT_EQ(Shown(out, c.cch), c.shown);
    EXPECT_EQ(out[c.cch], u'#');

    char a[72];
    std::fill(std::begin(a), std::end(a), '#');
    EXPECT_EQ(GetPrivateProfileStringA(c.section, nullptr, "x", a, c.cch, "Sample.INI"), c.ret);
    std::u16string wide;
    for (size_t i = 0; i < c.cch; ++i) wide += static_cast<char16_t>(static_cast<unsigned char>(a[i]));
    EXPECT_EQ(Shown(wide.c_str(), c.cch), c.shown);
  }
}

TEST_F(Profile, MissingFileReadsAsEmpty) {
  WCHAR out[16];
  EXPECT_EQ(GetPrivateProfileStringW(u"S", u"k", u"dd", out, 16, u"Nothing.INI"), 2u);
  EXPECT_EQ(plat::WideToUtf8(out), "dd");
  EXPECT_EQ(GetPrivateProfileStringW(nullptr, nullptr, u"dd", out, 16, u"Nothing.INI"), 0u);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 0);
  EXPECT_EQ(GetPrivateProfileIntW(u"S", u"k", -5, u"Nothing.INI"), static_cast<UINT>(-5));
  EXPECT_EQ(GetPrivateProfileSectionW(u"S", out, 16, u"C:\\NoDir\\Nothing.INI"), 0u);
  EXPECT_FALSE(std::filesystem::exists(Host("/windows/Nothing.INI")));
}

TEST_F(Profile, Integers) {
  struct Case {
    const char* key;
    INT def;
    INT expect;
  };
  const Case cases[] = {
      {"KEEPSORT", 0, 1}, {"keepsort", 9, 1}, {"Neg", 0, -42},  {"Plus", 0, 7},
      {"Word", 5, 0},     {"Quoted", 0, 12},  {"Missing", 3, 3}, {"Missing", -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(GetPrivateProfileIntW(u"DebugFlags", W(c.key).c_str(), c.def, u"Sample.INI"),
              static_cast<UINT>(c.expect));
    EXPECT_EQ(GetPrivateProfileIntA("debugflags", c.key, c.def, "SAMPLE.INI"), static_cast<UINT>(c.expect));
  }
  // An empty value counts as missing.
  EXPECT_EQ(GetPrivateProfileIntW(u"Fonts", u"Empty", 77, u"Sample.INI"), 77u);
}

TEST_F(Profile, SectionContents) {
  WCHAR out[64];
  EXPECT_EQ(GetPrivateProfileSectionW(u"DEBUGFLAGS", out, 64, u"Sample.INI"), 51u);
  EXPECT_EQ(Shown(out, 64), "KEEPSORT=1|Neg=-42abc|Plus=+7|Word=abc|Quoted=\"12\"||");
  EXPECT_EQ(GetPrivateProfileSectionW(u"DebugFlags", out, 14, u"Sample.INI"), 12u);
  EXPECT_EQ(Shown(out, 14), "KEEPSORT=1|N||");
  // The first line fills the buffer but for its final zero; the rest does not fit.
  std::fill(std::begin(out), std::end(out), u'#');
  EXPECT_EQ(GetPrivateProfileSectionW(u"DebugFlags", out, 12, u"Sample.INI"), 10u);
  EXPECT_EQ(Shown(out, 12), "KEEPSORT=1||");
  EXPECT_EQ(out[12], u'#');
  EXPECT_EQ(GetPrivateProfileSectionW(u"None", out, 64, u"Sample.INI"), 0u);
}

TEST_F(Profile, WritesCreateFileAndSectionAsAnsiWithCrLf) {
  EXPECT_TRUE(WritePrivateProfileStringW(u"SubFontCount", u"Count", u"1", u"LASER.INI"));
  EXPECT_TRUE(WritePrivateProfileStringW(u"SubFonts", u"Arial", u"Caf\u00e9 \u20ac", u"LASER.INI"));
  EXPECT_TRUE(WritePrivateProfileStringW(u"subfonts", u"Times New Roman", u"Times", u"laser.ini"));
  EXPECT_EQ(ReadHostFile(Host("/windows/LASER.INI")),
            "[SubFontCount]\r\nCount=1\r\n\r\n[SubFonts]\r\nArial=Caf\xe9 \x80\r\nTimes New Roman=Times\r\n");
  WCHAR out[32];
  EXPECT_EQ(GetPrivateProfileStringW(u"SubFonts", u"arial", u"", out, 32, u"LASER.INI"), 6u);
  EXPECT_EQ(std::u16string(out), u"Caf\u00e9 \u20ac");
  char a[32];
  EXPECT_EQ(GetPrivateProfileStringA("SubFonts", "Arial", "", a, 32, "LASER.INI"), 6u);
  EXPECT_STREQ(a, "Caf\xe9 \x80");

  // A folder in the name is used; a missing folder fails.
  EXPECT_TRUE(WritePrivateProfileStringA("S", "k", "v", "C:\\TEMP\\elsewhere.ini"));
  EXPECT_EQ(ReadHostFile(Host("/temp/elsewhere.ini")), "[S]\r\nk=v\r\n");
  EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "v", "C:\\NoDir\\x.ini"));
  EXPECT_LAST_ERROR(ERROR_PATH_NOT_FOUND);
  // Nothing but the profiles is left in the folders (the temporary files are renamed).
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(Host("/windows"))) files += e.is_regular_file();
  EXPECT_EQ(files, 2u);  // LASER.INI and Sample.INI
}

TEST_F(Profile, ReplaceAndDeleteKeepTheRest) {
  EXPECT_TRUE(WritePrivateProfileStringW(u"fonts", u"ARIAL", u"Helvetica", u"Sample.INI"));
  EXPECT_TRUE(WritePrivateProfileStringW(u"Fonts", u"New", u"n", u"Sample.INI"));
  EXPECT_TRUE(WritePrivateProfileStringW(u"Fonts", u"single", nullptr, u"Sample.INI"));   // delete a key
  EXPECT_TRUE(WritePrivateProfileStringW(u"debugflags", nullptr, nullptr, u"Sample.INI"));  // delete a section
  EXPECT_TRUE(WritePrivateProfileStringW(u"Fonts", u"NotThere", nullptr, u"Sample.INI"));
  EXPECT_TRUE(WritePrivateProfileStringW(u"NotThere", nullptr, nullptr, u"Sample.INI"));
  EXPECT_EQ(ReadHostFile(Host("/windows/Sample.INI")),
            "; driver settings\r\n"
            "top=before any section\r\n"
            "[Fonts]\r\n"
            "Arial=Helvetica\r\n"
            "Times=\"  Quoted  \"\r\n"
            "Lone=\"\r\n"
            "; Hidden=comment\r\n"
            "Empty=\r\n"
            "New=n\r\n"
            "\r\n"
            "[ Spaced ]\r\n"
            "k=v\r\n");
  WCHAR out[64];
  EXPECT_EQ(GetPrivateProfileStringW(u"Fonts", nullptr, u"", out, 64, u"Sample.INI"), 27u);
  EXPECT_EQ(Shown(out, 64), "Arial|Times|Lone|Empty|New||");

  // Deleting from a file that does not exist does not create it.
  EXPECT_TRUE(WritePrivateProfileStringW(u"S", nullptr, nullptr, u"Absent.INI"));
  EXPECT_TRUE(WritePrivateProfileStringW(u"S", u"k", nullptr, u"Absent.INI"));
  EXPECT_FALSE(std::filesystem::exists(Host("/windows/Absent.INI")));
}

TEST_F(Profile, RefusesTextsThatWouldBreakTheFile) {
  struct Case {
    const char16_t* section;
    const char16_t* key;
    const char16_t* value;
  };
  const Case cases[] = {
      {nullptr, u"k", u"v"},         {u"S", u"k", u"two\r\nlines"}, {u"S", u"k=x", u"v"},
      {u"S", u"[k]", u"v"},          {u"S", u";k", u"v"},           {u"A]B", u"k", u"v"},
      {u"", u"k", u"v"},             {u"S", u"", u"v"},             {u"S\n", u"k", u"v"},
  };
  std::string before = ReadHostFile(Host("/windows/Sample.INI"));
  for (const Case& c : cases) {
    EXPECT_FALSE(WritePrivateProfileStringW(c.section, c.key, c.value, u"Sample.INI"));
    EXPECT_LAST_ERROR(ERROR_INVALID_PARAMETER);
  }
  EXPECT_EQ(ReadHostFile(Host("/windows/Sample.INI")), before);

  // A read-only profile is not replaced.
  ASSERT_EQ(chmod(Host("/windows/Sample.INI").c_str(), 0444), 0);
  EXPECT_FALSE(WritePrivateProfileStringW(u"Fonts", u"Arial", u"Other", u"Sample.INI"));
  EXPECT_LAST_ERROR(ERROR_ACCESS_DENIED);
  EXPECT_EQ(ReadHostFile(Host("/windows/Sample.INI")), before);
}

// Writers in separate processes, each adding keys of its own to one profile at the
// same time: none loses another's keys.
TEST_F(Profile, WritersInSeveralProcessesKeepEveryKey) {
  constexpr int kProcesses = 4, kKeys = 100;
  testsupport::ProcessGroup group;
  for (int p = 0; p < kProcesses; ++p) {
    std::string prefix = "p" + std::to_string(p) + "k";
    ASSERT_TRUE(group.Start(testsupport::HelperPath("profile_writer"), {"Shared.INI", "Keys", prefix,
                                                                        std::to_string(kKeys)}));
  }
  for (int status : group.Wait()) EXPECT_EQ(status, 0);

  std::vector<WCHAR> out(64 * 1024);
  GetPrivateProfileSectionW(u"Keys", out.data(), static_cast<DWORD>(out.size()), u"Shared.INI");
  std::set<std::string> keys;
  for (const WCHAR* p = out.data(); *p; p += std::char_traits<char16_t>::length(p) + 1)
    keys.insert(plat::WideToUtf8(p));
  EXPECT_EQ(keys.size(), static_cast<size_t>(kProcesses * kKeys));
  EXPECT_TRUE(keys.count("p3k99=99"));
  // Neither lock files nor temporaries are left.
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(Host("/windows"))) files += e.is_regular_file();
  EXPECT_EQ(files, 2u);  // Shared.INI and Sample.INI
}

// A profile that exists but cannot be read whole is not replaced by the one key
// written: the write fails and the file stays as it was.
TEST_F(Profile, WriteLeavesAProfileThatCannotBeReadWhole) {
  const std::string host = Host("/windows/Sample.INI");
  struct Case {
    const char* name;
    std::function<void()> spoil, mend;
    DWORD error;
  };
  const Case cases[] = {
      {"over the size limit",
       [&] { std::filesystem::resize_file(host, (16u << 20) + 1); },
       [&] { std::filesystem::resize_file(host, sizeof kSample - 1); }, ERROR_INVALID_DATA},
      // The disk fails after the first 100 bytes.
      {"read error part way", [] { PlatSetReadFault(100); }, [] { PlatSetReadFault(-1); }, ERROR_READ_FAULT},
      // Write access only; the mode counts even for a user who could read anything.
      {"no read access", [&] { ASSERT_EQ(chmod(host.c_str(), 0222), 0); },
       [&] { ASSERT_EQ(chmod(host.c_str(), 0644), 0); }, ERROR_ACCESS_DENIED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.spoil();
    const auto size = std::filesystem::file_size(host);
    const auto when = std::filesystem::last_write_time(host);
    EXPECT_FALSE(WritePrivateProfileStringW(u"Fonts", u"Arial", u"Other", u"Sample.INI"));
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(std::filesystem::file_size(host), size);
    EXPECT_EQ(std::filesystem::last_write_time(host), when);
    c.mend();
    EXPECT_EQ(ReadHostFile(host), kSample);
  }
}

// A write renames the new file into place durably (the file before the rename, the
// folder after it) unless durable writes are off; a temporary left by a process that
// is gone is removed by the next writer, one of a running process is left alone.
TEST_F(Profile, WritesAreDurableAndCleanUpAfterACrash) {
  // Above the largest pid Linux hands out: that process is certainly gone.
  const std::string stale = Host("/windows/Sample.INI.~4194305-2"), running = Host("/windows/SAMPLE.ini.~1-5");
  const std::string other = Host("/windows/Other.INI.~4194305-2");  // another profile's
  for (const std::string& f : {stale, running, other}) WriteHostFile(f, "[Half\r\n");
  for (BOOL durable : {TRUE, FALSE}) {
    SCOPED_TRACE(durable ? "durable" : "not durable");
    PlatSetDurableWrites(durable);
    const ULONG syncs = PlatDurableSyncs();
    EXPECT_TRUE(WritePrivateProfileStringW(u"Fonts", u"Arial", durable ? u"One" : u"Two", u"Sample.INI"));
    EXPECT_EQ(PlatDurableSyncs() - syncs, durable ? 2u : 0u);
  }
  PlatSetDurableWrites(TRUE);
  WCHAR out[8];
  EXPECT_EQ(GetPrivateProfileStringW(u"Fonts", u"Arial", u"", out, 8, u"Sample.INI"), 3u);
  EXPECT_FALSE(std::filesystem::exists(stale));
  EXPECT_TRUE(std::filesystem::exists(running));
  EXPECT_TRUE(std::filesystem::exists(other));
}

// A write that would make the profile larger than any profile that can be read fails
// and leaves it, instead of leaving a file whose every key reads as missing.
TEST_F(Profile, WriteThatWouldOutgrowTheSizeLimitLeavesTheProfile) {
  const std::string host = Host("/windows/Sample.INI");
  // "[Big]", "v=" and the value with their line ends are 5 bytes under the limit: alone
  // they fit, with the sample's lines they do not.
  const std::u16string huge((16u << 20) - 16, u'x');
  EXPECT_FALSE(WritePrivateProfileStringW(u"Big", u"v", huge.c_str(), u"Sample.INI"));
  EXPECT_LAST_ERROR(ERROR_INVALID_DATA);
  EXPECT_TRUE(ReadHostFile(host) == kSample);  // not compared by EXPECT_EQ: it would print 16 MiB
  EXPECT_TRUE(WritePrivateProfileStringW(u"Fonts", u"Arial", u"Other", u"Sample.INI"));
  WCHAR out[8];
  EXPECT_EQ(GetPrivateProfileStringW(u"Fonts", u"Arial", u"", out, 8, u"Sample.INI"), 5u);

  EXPECT_TRUE(WritePrivateProfileStringW(u"Big", u"v", huge.c_str(), u"Alone.INI"));
  EXPECT_EQ(GetPrivateProfileStringW(u"Big", u"v", u"", out, 8, u"Alone.INI"), 7u);
  EXPECT_FALSE(WritePrivateProfileStringW(u"Big", u"w", u"more than five", u"Alone.INI"));
  EXPECT_LAST_ERROR(ERROR_INVALID_DATA);
  EXPECT_EQ(GetPrivateProfileStringW(u"Big", u"v", u"", out, 8, u"Alone.INI"), 7u);
}

// A profile reached through a symbolic link is changed where the link points: the link
// stays, and a writer through the link and one through the file's own name lock each
// other out.
TEST_F(Profile, WritesThroughASymbolicLinkChangeItsTarget) {
  const std::string target = Host("/temp/Shared.INI"), link = Host("/windows/Link.INI");
  std::filesystem::create_directories(Host("/temp"));
  WriteHostFile(target, "[S]\r\nk=v\r\n");
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  EXPECT_TRUE(WritePrivateProfileStringW(u"S", u"k2", u"v2", u"Link.INI"));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadHostFile(target), "[S]\r\nk=v\r\nk2=v2\r\n");

  testsupport::ProcessGroup group;
  ASSERT_TRUE(group.Start(testsupport::HelperPath("profile_writer"), {"Link.INI", "Keys", "l", "50"}));
  ASSERT_TRUE(group.Start(testsupport::HelperPath("profile_writer"), {"C:\\TEMP\\Shared.INI", "Keys", "t", "50"}));
  for (int status : group.Wait()) EXPECT_EQ(status, 0);
  std::vector<WCHAR> out(4096);
  GetPrivateProfileStringW(u"Keys", nullptr, u"", out.data(), 4096, u"C:\\TEMP\\Shared.INI");
  size_t keys = 0;
  for (const WCHAR* p = out.data(); *p; p += std::char_traits<char16_t>::length(p) + 1) ++keys;
  EXPECT_EQ(keys, 100u);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
}

TEST_F(Profile, WinIni) {
  EXPECT_TRUE(WriteProfileStringW(u"devices", u"Laser", u"WINSPOOL,LPT1:"));
  EXPECT_TRUE(WriteProfileStringW(u"windows", u"Count", u"12"));
  EXPECT_EQ(ReadHostFile(Host("/windows/WIN.INI")),
            "[devices]\r\nLaser=WINSPOOL,LPT1:\r\n\r\n[windows]\r\nCount=12\r\n");
  WCHAR out[32];
  EXPECT_EQ(GetProfileStringW(u"Devices", u"laser", u"", out, 32), 14u);
  EXPECT_EQ(plat::WideToUtf8(out), "WINSPOOL,LPT1:");
  EXPECT_EQ(GetProfileIntW(u"windows", u"count", 0), 12u);
  EXPECT_EQ(GetPrivateProfileIntW(u"windows", u"count", 0, u"win.ini"), 12u);
}

}  // namespace
