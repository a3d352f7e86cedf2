// quadrell install, list, caps, settings and remove, run as a user would, over the
// sample printers in a fresh root.
#include <gtest/gtest.h>
#include <plat/win32.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/spooler_forms.h"
#include "support/spawn.h"
#include "support/testroot.h"
#include "tools/output_lines.h"

namespace {

namespace fs = std::filesystem;
using Result = testsupport::ProgramResult;
using tooltest::HasLine;
using tooltest::Lines;

// The arguments are one piece of shell text, not a list. The refused installs below rely on this:
// $(printf 'a\377') lets the shell make a byte that could not be written as plain UTF-8 text. A
// path or name with a blank must therefore be quoted.
Result Quadrell(const std::string& args) { return testsupport::RunQuadrell(args); }

// Nothing is escaped, so s itself must not hold a single quote: it would end the quoting early.
std::string Quote(const std::string& s) { return "'" + s + "'"; }

// The value line of a setting ("copies = 1").
std::string Setting(const std::string& out, const std::string& keyword) {
  // Matching the keyword together with " = " at the start of the line keeps "paper" from finding
  // "paper-source = Upper". The 3 is the length of " = ", so "copies = 1" gives "1".
  for (const auto& l : Lines(out))
    if (l.rfind(keyword + " = ", 0) == 0) return l.substr(keyword.size() + 3);
  return "";
}

class PrintersTest : public testing::Test {
 protected:
  // A sample description with its include and plug-in in a folder of the root.
  std::string Sample(const std::string& model, bool withPlugin = true) {
    // Each model has a folder of its own, so a plug-in copied for one model does not lie beside
    // the description of another.
    std::string dir = plat::RootFolder() + "/drivers/" + model;
    fs::create_directories(dir);
    std::string samples = testsupport::BinDir() + "/../samples/";
    // Tests call Sample again merely to get the path, as the expected output of list does. Without
    // overwrite_existing the second copy would throw, because the target exists.
    fs::copy_file(samples + model + ".pdd", dir + "/" + model + ".pdd", fs::copy_options::overwrite_existing);
    fs::copy_file(samples + "quadrell-common.inc", dir + "/quadrell-common.inc", fs::copy_options::overwrite_existing);
    // Passing false only skips the copy. It does not delete a plug-in that an earlier call put in
    // the same folder, so the first call for that model must be the one without it.
    if (withPlugin)
      fs::copy_file(samples + model + ".DLL", dir + "/" + model + ".DLL", fs::copy_options::overwrite_existing);
    return dir + "/" + model + ".pdd";
  }
  static size_t AddedForms() { return spoolertest::AddedFormNames().size(); }
};

TEST_F(PrintersTest, InstallShowAndRemoveBothSamples) {
  std::string port = plat::RootFolder() + "/qcx.prn";
  ASSERT_EQ(Quadrell("install QLX " + Quote(Sample("qlx600"))).rc, 0);
  Result colour = Quadrell("install 'QCX 450' " + Quote(Sample("qcx450")) + " --port " + Quote(port));
  ASSERT_EQ(colour.rc, 0) << colour.err;
  EXPECT_EQ(colour.out, "");

  // QCX 450 is expected first although it was installed second, so the order is not that of
  // installing. The fields are name, description path and port, with tabs between them. QLX was
  // installed without --port and gets ports/QLX.prn under the root.
  Result list = Quadrell("list");
  ASSERT_EQ(list.rc, 0);
  EXPECT_EQ(list.out, "QCX 450\t" + Sample("qcx450") + "\t" + port + "\nQLX\t" + Sample("qlx600") + "\t" +
                          plat::RootFolder() + "/ports/QLX.prn\n");

  Result caps = Quadrell("caps QLX");
  ASSERT_EQ(caps.rc, 0) << caps.err;
  for (const char* line : {"A4 \"A4\" id 9 209.9 x 297.0 mm", "Env10 \"Envelope #10\" id 20 104.7 x 241.3 mm",
                           "Lower \"Tray 2\" id 2", "1200x600dpi \"1200 x 600 dpi\" 1200 x 600 dpi",
                           "Smallest paper: 104.7 x 210.0 mm", "Largest paper: 279.4 x 431.8 mm",
                           "Copies: 1 to 999", "Duplex: yes", "Spooler-side library: spoolside.DLL",
                           "Transfer tables: white is 77 + 150 + 28"})
    EXPECT_TRUE(HasLine(caps.out, line)) << line << "\n" << caps.out;
  // The second sample covers the other outcomes: no duplex, no transfer tables, and papers and
  // trays with German names.
  Result colourCaps = Quadrell("caps 'QCX 450'");
  ASSERT_EQ(colourCaps.rc, 0) << colourCaps.err;
  for (const char* line : {"AutoSelect \"Automatisch\" id 7", "Duplex: no", "Transfer tables: none",
                           "Forms of its papers: A4 (210 x 297 mm), Brief (Letter), Letter breit"})
    EXPECT_TRUE(HasLine(colourCaps.out, line)) << line << "\n" << colourCaps.out;

  Result settings = Quadrell("settings QLX");
  ASSERT_EQ(settings.rc, 0) << settings.err;
  EXPECT_EQ(Setting(settings.out, "paper"), "Letter");
  EXPECT_EQ(Setting(settings.out, "paper-source"), "Upper");
  EXPECT_EQ(Setting(settings.out, "copies"), "1");
  EXPECT_TRUE(HasLine(settings.out, "Lower \"Tray 2\""));
  EXPECT_TRUE(HasLine(settings.out, "Upper \"Tray 1\" (default)"));
  EXPECT_EQ(Setting(Quadrell("settings 'QCX 450'").out, "colormap-all"), "Vivid");

  ASSERT_EQ(Quadrell("remove 'QCX 450'").rc, 0);
  ASSERT_EQ(Quadrell("remove QLX").rc, 0);
  EXPECT_EQ(Quadrell("list").out, "");
  // Checked only after both printers are gone, since forms may stay in use as long as one of them
  // is installed.
  EXPECT_EQ(AddedForms(), 0u);
  EXPECT_TRUE(fs::exists(Sample("qlx600")));
  Result again = Quadrell("remove QLX");
  EXPECT_EQ(again.rc, 1);
  EXPECT_NE(again.err.find("no such printer"), std::string::npos) << again.err;
}

TEST_F(PrintersTest, SettingsChangeTheStoredDefaultsOrNothing) {
  ASSERT_EQ(Quadrell("install QLX " + Quote(Sample("qlx600"))).rc, 0);
  // Several settings go in one command. "lower" is read back below as "Lower", so option names are
  // matched without regard to case and stored in the spelling of the description. The -20 shows
  // that a value may begin with a minus sign.
  Result set = Quadrell("settings QLX copies=3 paper=A4 paper-source=lower cc-lightness-text=-20");
  ASSERT_EQ(set.rc, 0) << set.err;
  EXPECT_EQ(set.out, "");
  // This complete output is the baseline that the refused changes are compared with.
  const std::string after = Quadrell("settings QLX").out;
  EXPECT_EQ(Setting(after, "copies"), "3");
  EXPECT_EQ(Setting(after, "paper"), "A4");
  EXPECT_EQ(Setting(after, "paper-source"), "Lower");
  EXPECT_EQ(Setting(after, "cc-lightness-text"), "-20");

  // Exit code 1 means that the printer or its driver refuses a value, and 2 that the command
  // itself is wrong: an unknown keyword, a missing '=' or a keyword that cannot be changed.
  struct Case {
    const char* args;
    int rc;
    const char* message;
  } refused[] = {
      {"copies=1000", 1, "copies=1000: the value is out of range (1 to 999); nothing was changed"},
      {"copies=5 pages-per-sheet=3", 1, "pages-per-sheet=3: the value is refused"},
      {"paper-source=Nowhere", 1, "names no option (options: Upper, Lower, Manual, Cassette, HighCap, Tray5)"},
      {"copies=two", 1, "is not an integer"},
      {"gamma=5000", 1, "is refused"},
      {"colours=2", 2, "unknown keyword 'colours'"},
      {"copies", 2, "is not KEYWORD=VALUE"},
      {"paper-width=100", 2, "'paper-width' cannot be changed"},
  };
  for (const Case& c : refused) {
    Result r = Quadrell(std::string("settings QLX ") + c.args);
    EXPECT_EQ(r.rc, c.rc) << c.args;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << ": " << r.err;
    // The whole output is compared, not just the refused keyword. With "copies=5
    // pages-per-sheet=3" the first change is valid by itself, yet copies must still be 3: one
    // refused value discards the complete command.
    EXPECT_EQ(Quadrell("settings QLX").out, after) << c.args;
  }
  Result unknown = Quadrell("settings Nobody copies=2");
  EXPECT_EQ(unknown.rc, 1);
  EXPECT_NE(unknown.err.find("no such printer"), std::string::npos);
}

TEST_F(PrintersTest, HelpNamesTheKeywords) {
  Result help = Quadrell("settings --help");
  ASSERT_EQ(help.rc, 0);
  // The keywords that the test above changes carry a star here, while paper-width, which settings
  // refuses to change, has none.
  for (const char* line : {"* paper paper", "* paper-source input tray", "* copies copies, 1 to 999",
                           "paper-width width of the paper, 1/720 inch", "* colormap-all colour map of all objects"})
    EXPECT_TRUE(HasLine(help.out, line)) << line;
  Result top = Quadrell("--help");
  for (const char* c : {"install", "list", "caps", "settings", "remove"})
    EXPECT_NE(top.out.find(std::string("  ") + c), std::string::npos) << c;
}

// On systems without printer data the tables are the "xfr" file beside the description,
// and caps finds them there.
TEST_F(PrintersTest, CapsReadsTheXfrFileOnOlderSystems) {
  // The destructor clears the variable even when an ASSERT leaves the test early. Otherwise later
  // tests in this process would also start quadrell as on the older system. It is set before the
  // install because install, too, depends on it.
  struct OlderSystem {
    OlderSystem() { setenv("QUADRELL_WINVER", "1.4.10", 1); }
    ~OlderSystem() { unsetenv("QUADRELL_WINVER"); }
  } windows98;
  const std::string description = Sample("qlx600");
  ASSERT_EQ(Quadrell("install QLX " + Quote(description)).rc, 0);
  // The install writes the tables under the name of the description with another extension, here
  // qlx600.xfr. The line that caps prints next is the same one expected in the test of both
  // samples.
  EXPECT_TRUE(fs::exists(fs::path(description).replace_extension("xfr")));
  EXPECT_TRUE(HasLine(Quadrell("caps QLX").out, "Transfer tables: white is 77 + 150 + 28"));
}

// A refused install leaves no printer, printer data, forms or WIN.INI entry behind.
TEST_F(PrintersTest, RefusedInstallsLeaveNothing) {
  // The two descriptions lie in different folders, so only qcx450 lacks its plug-in. The other
  // cases use the complete one and fail for their own reason.
  std::string good = Sample("qlx600"), noPlugin = Sample("qcx450", false);
  std::string longName(200, 'n');
  // A folder whose name is not UTF-8, holding the description, its plug-in and a port.
  const std::string notUtf8 = plat::RootFolder() + "/d\xff";
  // The byte 0xFF never occurs in UTF-8. The files are really there, so the refusal has to come
  // from the name of the folder and not from a missing description.
  fs::create_directory(notUtf8);
  for (const auto& f : fs::directory_iterator(fs::path(good).parent_path()))
    fs::copy_file(f.path(), notUtf8 / f.path().filename());
  // Only the incomplete command line gives 2; the refusals of a name, description or port give 1.
  // The lengths lie one past their limits: 200 characters for a name of at most 199, and 256 for a
  // file name of at most 255.
  struct Case {
    std::string args;
    int rc;
    const char* message;
  } cases[] = {
      {"install QCX " + Quote(noPlugin), 1, "plug-in"},
      {"install 'a=b' " + Quote(good), 1, "contains '='"},
      {"install '[x' " + Quote(good), 1, "begins with '['"},
      {"install ' x' " + Quote(good), 1, "blank"},
      {"install \"$(printf 'a\\tb')\" " + Quote(good), 1, "control character"},
      {"install 'a\\b' " + Quote(good), 1, "contains '\\' or ','"},
      {"install " + longName + " " + Quote(good), 1, "longer than 199 characters"},
      {"install X " + Quote(plat::RootFolder() + "/missing.pdd"), 1, "no such description file"},
      {"install X " + Quote(plat::RootFolder()), 1, "not a file (a folder, pipe or device)"},
      {"install X " + Quote(good) + " --port " + Quote(plat::RootFolder() + "/none/port.prn"), 1,
       "folder that does not exist"},
      {"install X " + Quote(good) + " --port " + Quote(plat::RootFolder()), 1, "is a folder"},
      {"install X", 2, "usage: quadrell install"},
      // Bytes that are not UTF-8 would be stored as other characters.
      {"install \"$(printf 'a\\377')\" " + Quote(good), 1, "name is not UTF-8"},
      {"install X " + Quote(notUtf8 + "/qlx600.pdd"), 1, "path is not UTF-8"},
      {"install X " + Quote(good) + " --port " + Quote(notUtf8 + "/port.prn"), 1, "is not UTF-8"},
      {"install 'Schnee \u2603' " + Quote(good), 1, "outside Windows-1252"},
      {"install X " + Quote(good) + " --port " + Quote(plat::RootFolder() + "/" + std::string(256, 'p')), 1,
       "file name longer than 255"},
  };
  for (const Case& c : cases) {
    Result r = Quadrell(c.args);
    EXPECT_EQ(r.rc, c.rc) << c.args;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << ": " << r.err;
  }
  // Checked once after the loop. The cases share one root, so what an earlier case left behind
  // would still be seen here.
  EXPECT_EQ(Quadrell("list").out, "");
  EXPECT_EQ(AddedForms(), 0u);
  WCHAR entry[64] = {};
  // The function returns the number of characters copied, and QCX is the name used by the case
  // with the missing plug-in.
  EXPECT_EQ(GetProfileStringW(u"devices", u"QCX", u"", entry, 64), 0u);
  // Letters of the profile's code page are fine, and a port of any letters.
  const std::string anyLetters = Quote(plat::RootFolder() + "/\u2603.prn");
  ASSERT_EQ(Quadrell("install 'Drucker B\u00fcro' " + Quote(good) + " --port " + anyLetters).rc, 0);
  // The name went in as UTF-8 on the command line and is looked up here as UTF-16, so this also
  // checks its conversion on the way into the profile.
  EXPECT_NE(GetProfileStringW(u"devices", u"Drucker B\u00fcro", u"", entry, 64), 0u);
  // The name taken already.
  ASSERT_EQ(Quadrell("install QLX " + Quote(good)).rc, 0);
  // "qlx" clashes with "QLX", so names are compared without regard to case. The description is not
  // the obstacle: two printers already share it.
  Result twice = Quadrell("install qlx " + Quote(good));
  EXPECT_EQ(twice.rc, 1);
  EXPECT_NE(twice.err.find("installed already"), std::string::npos) << twice.err;
}

// Two processes change different settings of one printer at the same time, round after
// round: each holds the printer's settings lock (a lock file shared through the store's
// root) from reading the stored defaults to storing them, so both changes are kept.
TEST_F(PrintersTest, ConcurrentSettingsKeepBothChanges) {
  ASSERT_EQ(Quadrell("install QLX " + Quote(Sample("qlx600"))).rc, 0);
  // RunProcesses takes each command as a list of arguments, so no shell quoting is used here.
  const std::string quadrell = testsupport::BinDir() + "/quadrell";
  // The values change with each round, so a lost change cannot hide behind an equal older value.
  // Round 3 stores copies=4 and zoom-percent=103; if the second process wrote back defaults it had
  // read too early, copies would still be 3 from round 2.
  for (int round = 1; round <= 8; ++round) {
    std::vector<int> rcs = testsupport::RunProcesses({
        {quadrell, "settings", "QLX", "copies=" + std::to_string(round + 1)},
        {quadrell, "settings", "QLX", "zoom-percent=" + std::to_string(100 + round)},
    });
    // Both must succeed: a process that finds the lock held has to wait, not give up. The
    // parentheses around the vector keep the macro from splitting its arguments at the comma.
    ASSERT_EQ(rcs, (std::vector<int>{0, 0})) << "round " << round;
    std::string out = Quadrell("settings QLX").out;
    EXPECT_EQ(Setting(out, "copies"), std::to_string(round + 1)) << "round " << round;
    EXPECT_EQ(Setting(out, "zoom-percent"), std::to_string(100 + round)) << "round " << round;
  }
}

}  // namespace
