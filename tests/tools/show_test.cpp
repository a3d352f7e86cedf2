// quadrell show, run as a user would, over the sample descriptions and their stores.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "support/testroot.h"
#include "tools/output_lines.h"

namespace {

using Result = testsupport::ProgramResult;
using tooltest::HasLine;
using tooltest::Lines;

Result Quadrell(const std::string& args) { return testsupport::RunQuadrell(args); }

// The path comes back already in single quotes, ready to be joined into the shell text. Callers
// must not quote it again.
std::string Sample(const char* file) { return "'" + testsupport::BinDir() + "/../samples/" + file + "'"; }

TEST(QuadrellShow, SampleDescriptions) {
  // The lines are a selection, not the complete output. Sizes are in 1/720 inch beside the
  // millimetres: 6120 / 720 is 8.5 inches, or 215.9 mm. The printable area leaves the margins:
  // Letter has 6120 - 5880 = 240, which is 120 on each side. The custom paper has unequal margins,
  // 100 on the left and 140 on the right, so exchanging width and height would be noticed.
  struct {
    const char* file;
    std::vector<std::string> lines;
  } cases[] = {
      {"qlx600.pdd",
       {"Model: Quadrell QLX 600", "Description version: 1.4.2", "Spooler-side library: spoolside.DLL", "Papers:",
        "0 Letter \"Letter\" id 1 select 2 215.9 x 279.4 mm 6120 x 7920 printable 5880 x 7680 at 120,120 default",
        "2 A4 \"A4\" id 9 select 26 209.9 x 297.0 mm 5950 x 8420 printable 5710 x 8180 at 120,120",
        "6 Oversize \"Oversize Sheet\" id 3 select 6 279.4 x 431.8 mm 7920 x 12240 printable 7560 x 11880 at 180,180 "
        "(custom)",
        // The custom paper: width first in its size as in its printable size.
        "7 Custom \"Custom Size\" id 256 select 0 215.9 x 279.4 mm 6120 x 7920 printable 5880 x 7640 at 100,120 "
        "(custom)",
        "Input trays:", "1 Lower \"Tray 2\" id 2 select 4", "5 Tray5 \"Tray 5\" id 257 select 22", "Output bins:",
        "1 Rear \"Face Up\" select 2 reverse stacking staple from the top",
        "2 Stapler \"Stapler Bin\" select 3 normal stacking staple from the bottom", "Resolutions:",
        "0 600dpi \"600 dpi\" 600 x 600 dpi default", "2 1200x600dpi \"1200 x 600 dpi\" 1200 x 600 dpi",
        "Media types:", "2 Transparency \"Transparency\"",
        "Driver dithers:", "2 Bayer4 \"Ordered 4 x 4\" default", "Printer dithers:", "none", "key OXNINSERT",
        "page type 13 E9"}},
      {"qcx450.pdd",
       {"Model: Quadrell QCX 450", "Description version: 2.0.1", "Spooler-side library: spoolside.DLL",
        "0 A4 \"A4 (210 x 297 mm)\" id 9 select 26 209.9 x 297.0 mm 5950 x 8420 printable 5670 x 8140 at 140,140 "
        "default",
        "0 AutoSelect \"Automatisch\" id 7 select 7 default",
        "0 Top \"Oben\" select 1 normal stacking staple from the top", "0 600dpi \"600 dpi\" 600 x 600 dpi default",
        "1 300dpi \"Entwurf\" 300 x 300 dpi", "1 Glossy \"Hochglanz\" default", "1 Photo \"Fotoraster\" default"}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.file);
    Result r = Quadrell("show " + Sample(c.file));
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // Split once, then searched for each wanted line. A failure prints the wanted line with the
    // complete output.
    auto lines = Lines(r.out);
    for (const auto& want : c.lines) EXPECT_TRUE(HasLine(lines, want)) << want << "\n" << r.out;
  }
}

TEST(QuadrellShow, StoreShowsWhatItsDescriptionShows) {
  std::string store = plat::RootFolder() + "/qlx600.bdd";
  // The store is compiled from the same description that is shown directly below, so the two
  // outputs have one source.
  Result compiled = Quadrell("compile " + Sample("qlx600.pdd") + " -o '" + store + "'");
  ASSERT_EQ(compiled.rc, 0) << compiled.err;
  Result fromStore = Quadrell("show '" + store + "'");
  Result fromDescription = Quadrell("show " + Sample("qlx600.pdd"));
  ASSERT_EQ(fromStore.rc, 0) << fromStore.err;
  // Comparing the complete text catches a value that gets lost or altered on its way through the
  // store, including those the selected lines above do not name.
  EXPECT_EQ(fromStore.out, fromDescription.out);
}

// The errors of a description compiled to be shown reach the user as compile prints them.
TEST(QuadrellShow, DescriptionErrorsArePrintedAsCompilePrintsThem) {
  const std::string pdd = plat::RootFolder() + "/errors.pdd";
  testsupport::WriteHostFile(pdd,
                             "*PDD-OXN: 1.0\n*Product: \"Errors\"\n*Resolution 300dpi: \"R\"\n*PageSize A4: \"26\"\n"
                             "*PaperDimension A4: \"595 842\"\n*InputSlot Upper: 1\n*Dithering: Sometimes\n"
                             "*Include: \"gone.inc\"\n*CustomDriverDither M: 2 2 1\n*FileVersion: \"1\"\n");
  Result shown = Quadrell("show '" + pdd + "'");
  Result compiled = Quadrell("compile '" + pdd + "' -o '" + plat::RootFolder() + "/errors.bdd'");
  EXPECT_EQ(shown.rc, 0) << shown.err;
  EXPECT_NE(shown.out.find("Model: Errors"), std::string::npos);
  EXPECT_NE(shown.out.find("Description version: 1"), std::string::npos);
  // Both commands get the same path, so even the file names within the messages must agree.
  EXPECT_EQ(shown.err, compiled.err);
  for (const char* line :
       {"errors.pdd:7: Error in ", "errors.pdd:8: Unable to open PDD File.", "errors.pdd:9: Error parsing"})
    EXPECT_NE(shown.err.find(line), std::string::npos) << line << "\n" << shown.err;

  // One that does not compile prints its errors and why.
  const std::string bad = plat::RootFolder() + "/bad.pdd";
  testsupport::WriteHostFile(bad, "*PDD-OXN: 1.0\n*Product: \"Bad\"\n*Dithering: Sometimes\n");
  Result failed = Quadrell("show '" + bad + "'");
  EXPECT_EQ(failed.rc, 1);
  EXPECT_EQ(failed.out, "");
  EXPECT_NE(failed.err.find("bad.pdd:3: Error in "), std::string::npos) << failed.err;
  EXPECT_NE(failed.err.find("bad.pdd: cannot be compiled: it has no resolution"), std::string::npos) << failed.err;
}

TEST(QuadrellShow, UsageAndFailures) {
  // Only *Product is left out. The resolution, paper and input slot are present, so the failure
  // has to be about the product.
  std::string noProduct = plat::RootFolder() + "/noproduct.pdd";
  testsupport::WriteHostFile(noProduct,
                             "*PDD-OXN: 1.0\n*Resolution 300dpi: \"R\"\n*PageSize A4: \"26\"\n"
                             "*PaperDimension A4: \"595 842\"\n*InputSlot Upper: 1\n");
  // The .bdd extension makes show read this as a store, so the content is what gets refused.
  std::string junk = plat::RootFolder() + "/junk.bdd";
  testsupport::WriteHostFile(junk, "not a store");
  // Exit code 2 stands for a wrong command line and 1 for a file that cannot be shown. The missing
  // .pdd and .bdd files fail with different messages although neither has any content, so the name
  // decides how a file is treated. The .pdd appears twice because one run prints two messages; the
  // first has line number 0, as no line was ever read.
  struct {
    std::string args;
    int rc;
    const char* text;  // in standard output for rc 0, else in standard error
  } cases[] = {
      {"show --help", 0, "usage: quadrell show DESCRIPTION|STORE"},
      {"show", 2, "usage: quadrell show"},
      {"show a.pdd b.pdd", 2, "only one file"},
      {"show --frob", 2, "unknown option '--frob'"},
      {"show '" + plat::RootFolder() + "/missing.pdd'", 1,
       "missing.pdd:0: Unable to open PDD File. (No such file or directory)"},
      {"show '" + plat::RootFolder() + "/missing.pdd'", 1, "missing.pdd: cannot be compiled"},
      {"show '" + plat::RootFolder() + "/missing.bdd'", 1, "missing.bdd: cannot be read: No such file or directory"},
      {"show '" + junk + "'", 1, "junk.bdd: cannot be read: not a compiled configuration store"},
      {"show '" + noProduct + "'", 1, "names no product"},
  };
  for (auto& c : cases) {
    Result r = Quadrell(c.args);
    EXPECT_EQ(r.rc, c.rc) << c.args;
    // Requested help belongs in standard output, while the usage text after a mistake goes to
    // standard error, so the exit code selects the stream to search.
    const std::string& where = c.rc == 0 ? r.out : r.err;
    EXPECT_NE(where.find(c.text), std::string::npos) << c.args << ": " << where;
    if (c.rc != 0) {
      EXPECT_EQ(r.out, "") << c.args;
    }
  }
}

}  // namespace
