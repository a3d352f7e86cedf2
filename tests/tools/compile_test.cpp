// The quadrell program's dispatch and its compile subcommand, run as a user would.
#include <gtest/gtest.h>
#include <settings/cfg_store.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "support/testroot.h"

namespace {

using Result = testsupport::ProgramResult;

Result Quadrell(const std::string& args) { return testsupport::RunQuadrell(args); }

// The file goes into the current root folder, which is new for every test, so tests can reuse a
// name such as good.pdd.
std::string Write(const std::string& name, const std::string& text) {
  std::string path = plat::RootFolder() + "/" + name;
  testsupport::WriteHostFile(path, text);
  return path;
}

const char kGood[] =
    "*PDD-OXN: 1.0\n*Product: \"Tool Test\"\n*Resolution 300dpi: \"R\"\n*PageSize A4: \"26\"\n"
    "*PaperDimension A4: \"595 842\"\n*InputSlot Upper: 1\n";

// Only probes for existence, so a folder passes as well as a file.
bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A description with more papers times resolutions than the page-pixel section may hold.
std::string TooLarge() {
  // The input slot is there so that the description is not refused for lacking one. The loops
  // below then give 8193 resolutions and 8192 papers, 67,117,056 pairs, which is just above 2 to
  // the power of 26.
  std::string text = "*PDD-OXN: 1.0\n*InputSlot U\n*PagePixels P0: R0 1 1\n";
  for (int i = 0; i < 8193; i++) text += "*Resolution R" + std::to_string(i) + ": \"R\"\n";
  for (int i = 0; i < 8192; i++) text += "*PageSize P" + std::to_string(i) + ": \"1\"\n";
  return text + "*PagePixels P0: R0 1 1\n";
}

// Exit code 2 stands for a faulty command line. The tests below expect 1 when the command line is
// fine but the description or the store fails.
TEST(QuadrellProgram, HelpAndUsageErrors) {
  struct Row {
    const char* args;
    int rc;
    bool out;  // the answer on standard output, else nothing there
    const char* text;  // expected in the stream that has output
  };
  // No a.pdd or b.pdd is ever written, so the rows that name them also show that the arguments are
  // judged before a file is opened; otherwise the answer would be a missing file with code 1.
  const Row rows[] = {
      {"--help", 0, true, "compile"},
      {"", 2, false, "usage: quadrell"},
      {"frobnicate", 2, false, "unknown command 'frobnicate'"},
      {"compile --help", 0, true, "usage: quadrell compile DESCRIPTION [-o STORE]"},
      {"compile -h", 0, true, "usage: quadrell compile"},
      {"compile", 2, false, "usage: quadrell compile"},
      {"compile a.pdd -o", 2, false, "-o needs a file name"},
      {"compile a.pdd --verbose", 2, false, "unknown option '--verbose'"},
      {"compile a.pdd b.pdd", 2, false, "more than one description"},
  };
  for (const Row& r : rows) {
    Result res = Quadrell(r.args);
    EXPECT_EQ(res.rc, r.rc) << r.args;
    // Each answer belongs on one stream, and the other has to stay empty, so help text never mixes
    // with errors.
    if (r.out) {
      EXPECT_NE(res.out.find(r.text), std::string::npos) << r.args << ": " << res.out;
      EXPECT_EQ(res.err, "") << r.args;
    } else {
      EXPECT_NE(res.err.find(r.text), std::string::npos) << r.args << ": " << res.err;
      EXPECT_EQ(res.out, "") << r.args;
    }
  }
}

// Covers both places a store can go: without -o it lands beside the description with the ending
// bdd, with -o at the given path. Success is silent on both streams.
TEST(QuadrellCompile, GoodDescriptionWritesAStoreTheNextLoadTakesAsCurrent) {
  std::string pdd = Write("good.pdd", kGood);
  Result r = Quadrell("compile '" + pdd + "'");
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  std::string bdd = plat::RootFolder() + "/good.bdd";
  ASSERT_TRUE(Exists(bdd));
  // Asks the library's own check whether the store matches its description, instead of comparing
  // file times here.
  EXPECT_TRUE(CfgBinaryCurrent(pdd.c_str(), bdd.c_str()));

  std::string named = plat::RootFolder() + "/out/named.bdd";
  // The folder has to exist beforehand, since compile refuses a store path whose folder is
  // missing, as a later test expects.
  CreateDirectoryW(plat::Utf8ToWide(plat::RootFolder() + "/out").c_str(), nullptr);
  r = Quadrell("compile '" + pdd + "' -o '" + named + "'");
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_TRUE(CfgBinaryCurrent(pdd.c_str(), named.c_str()));

  // The store holds the compiled configuration.
  HGLOBAL h = GlobalAlloc(GHND, sizeof(DeviceConfig));
  // GHND memory is movable and zeroed, so it must be locked to get a pointer, and the structure
  // starts out as zeros.
  auto* cfg = static_cast<DeviceConfig*>(GlobalLock(h));
  std::u16string w = plat::Utf8ToWide(named);
  ASSERT_TRUE(ReadCfgBinary(cfg, w.c_str()));
  // The sections are memory handles of their own; they are locked before anything is read through
  // their pointers, and unlocked before the configuration is freed.
  ASSERT_TRUE(LockSectionHandles(cfg->sect, CFG_SECTION_COUNT));
  EXPECT_STREQ(static_cast<const char*>(cfg->sect[SECT_PRODUCT].pointer), "Tool Test");
  EXPECT_EQ(cfg->sect[SECT_PAPER_NAME].count, 1u);
  // The paper's Windows id comes from the print server's forms: A4 is form 9.
  WORD id = 0;
  // The size must be exactly one WORD before the copy, which also shows that the section holds a
  // single paper's id.
  ASSERT_EQ(cfg->sect[SECT_PAPER_ID].total, sizeof id);
  memcpy(&id, cfg->sect[SECT_PAPER_ID].pointer, sizeof id);
  EXPECT_EQ(id, 9);
  UnlockSectionHandles(cfg->sect, CFG_SECTION_COUNT);
  GlobalUnlock(h);
  // The test program compares outstanding global memory before and after each test, so a
  // configuration left unfreed would fail the run.
  FreeDeviceConfig(h);
}

// Each row holds a description, the fragments its error output must contain, and whether a store
// is left. Faults in single lines are reported and the rest still compiles, while a wrong header
// or a missing required part leaves no store.
TEST(QuadrellCompile, BrokenDescriptionsReportFileLineAndMessage) {
  struct Row {
    const char* name;
    std::string text;
    std::vector<std::string> lines;  // expected on standard error, each as a line
    bool store;                      // a store is still written (line errors only)
  };
  const Row rows[] = {
      {"lines.pdd",
       std::string(kGood) + "*Dithering: Sometimes\n*CustomDriverDither M: 1 1 0xZZ\n",
       {"lines.pdd:7: Error in ", " at line 7 [error 1]", "lines.pdd:8: Error parsing halftone in ", "[error 5]"},
       true},
      {"header.pdd", "*PPD-Adobe: \"4.3\"\n", {"header.pdd:1: Invalid PDD File (", "[error 2]"}, false},
      {"include.pdd",
       std::string(kGood) + "*Include: \"gone.inc\"\n",
       {"include.pdd:7: Unable to open PDD File. (No such file or directory) [error 4]"},
       true},
      {"folder.pdd",
       std::string(kGood) + "*Include: \"/\"\n",
       {"folder.pdd:7: Unable to open PDD File. (Is a directory) [error 4]"},
       true},
      {"device.pdd",
       std::string(kGood) + "*Include: \"/dev/null\"\n",
       {"device.pdd:7: Unable to open PDD File. (not a regular file) [error 4]"},
       true},
      // A description that does not compile says why.
      {"empty.pdd",
       "*PDD-OXN: 1.0\n*Product: \"Nothing\"\n",
       {"empty.pdd: does not compile: it has no resolution"},
       false},
      {"nopaper.pdd",
       "*PDD-OXN: 1.0\n*Resolution 300dpi: \"R\"\n*InputSlot U\n",
       {"nopaper.pdd: does not compile: it has no paper"},
       false},
      {"notray.pdd",
       "*PDD-OXN: 1.0\n*Resolution 300dpi: \"R\"\n*PageSize A4: \"26\"\n",
       {"notray.pdd: does not compile: it has no input slot"},
       false},
      {"large.pdd",
       TooLarge(),
       {"large.pdd: does not compile: a section of its configuration would be larger than the limit"},
       false},
  };
  // The exit code is 1 for every row, even where a store was written, so a caller cannot take the
  // file's presence as success.
  for (const Row& r : rows) {
    std::string pdd = Write(r.name, r.text);
    Result res = Quadrell("compile '" + pdd + "'");
    EXPECT_EQ(res.rc, 1) << r.name;
    EXPECT_EQ(res.out, "") << r.name;
    for (const std::string& l : r.lines) EXPECT_NE(res.err.find(l), std::string::npos) << r.name << ": " << res.err;
    // Swaps the last three letters, so lines.pdd gives lines.bdd, the default store path.
    std::string bdd = pdd.substr(0, pdd.size() - 3) + "bdd";
    EXPECT_EQ(Exists(bdd), r.store) << r.name;
  }
  Result missing = Quadrell("compile '" + plat::RootFolder() + "/missing.pdd'");
  EXPECT_EQ(missing.rc, 1);
  EXPECT_NE(missing.err.find("missing.pdd:0: Unable to open PDD File. (No such file or directory) [error 4]"),
            std::string::npos)
      << missing.err;
  EXPECT_EQ(missing.err.find("does not compile"), std::string::npos) << "the error has said why";
}

// A store that cannot be written is reported with the system's reason.
TEST(QuadrellCompile, StoreThatCannotBeWrittenSaysWhy) {
  std::string pdd = Write("good.pdd", kGood);
  // A folder in the store's place makes the write fail whatever rights the user running the test
  // has.
  CreateDirectoryW(plat::Utf8ToWide(plat::RootFolder() + "/taken.bdd").c_str(), nullptr);
  struct Row {
    std::string store;
    const char* reason;
  } rows[] = {
      {plat::RootFolder() + "/no/such/folder/x.bdd", "No such file or directory"},
      {plat::RootFolder() + "/taken.bdd", "Is a directory"},
  };
  for (const Row& r : rows) {
    Result res = Quadrell("compile '" + pdd + "' -o '" + r.store + "'");
    EXPECT_EQ(res.rc, 1) << r.store;
    EXPECT_NE(res.err.find("cannot write " + r.store + ": " + r.reason), std::string::npos) << res.err;
  }
}

// The stores go to the test's root, so the source tree is left untouched. Standard error must be
// empty too, which means that the samples may not even cause a message.
TEST(QuadrellCompile, SamplesCompile) {
  for (const char* sample : {"qlx600", "qcx450"}) {
    std::string out = plat::RootFolder() + "/" + sample + ".bdd";
    Result r = Quadrell("compile '" + testsupport::SourceDir() + "/samples/" + sample + ".pdd' -o '" + out + "'");
    EXPECT_EQ(r.rc, 0) << sample << ": " << r.err;
    EXPECT_EQ(r.err, "") << sample;
    EXPECT_TRUE(Exists(out)) << sample;
  }
}

}  // namespace
