// quadrell print and its pipeline over an installed sample printer in a fresh root. The
// spooler side is the test double of a spooler-side library (its hooks copy each
// record's payload to the port), so these tests see what the program hands the spooler.
#include <gtest/gtest.h>
#include <plat/printjob.h>
#include <plat/win32.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "document.h"
#include "print_job.h"
#include "support/spawn.h"
#include "support/testroot.h"

namespace {

namespace fs = std::filesystem;
using Result = testsupport::ProgramResult;

Result Quadrell(const std::string& args) { return testsupport::RunQuadrell(args); }

class PrintTest : public testing::Test {
 protected:
  void SetUp() override {
    port_ = plat::RootFolder() + "/job.prn";
    std::string dir = plat::RootFolder() + "/drivers";
    fs::create_directories(dir);
    std::string samples = testsupport::BinDir() + "/../samples/";
    for (const char* f : {"quadrell-common.inc", "qlx600.DLL"})
      fs::copy_file(samples + f, dir + "/" + f, fs::copy_options::overwrite_existing);
    // The description names the spooler-side library: here the test double.
    std::string pdd = testsupport::ReadHostFile(samples + "qlx600.pdd");
    const std::string plugin = "*PlugIn: spoolside.DLL";
    ASSERT_NE(pdd.find(plugin), std::string::npos);
    pdd.replace(pdd.find(plugin), plugin.size(), "*PlugIn: testspl.dll");
    testsupport::WriteHostFile(dir + "/qlx600.pdd", pdd);
    Result r = Quadrell("install QLX '" + dir + "/qlx600.pdd' --port '" + port_ + "'");
    ASSERT_EQ(r.rc, 0) << r.err;
  }
  void TearDown() override {
    PlatFailPortWriteAt(-1);
    const std::string spool = plat::RootFolder() + "/windows/system32/spool/PRINTERS";
    EXPECT_TRUE(!fs::exists(spool) || fs::is_empty(spool));
  }
  std::string Doc(const std::string& json) {
    std::string path = plat::RootFolder() + "/doc" + std::to_string(++docs_) + ".json";
    testsupport::WriteHostFile(path, json);
    return path;
  }
  std::string port_;
  int docs_ = 0;
};

TEST_F(PrintTest, PrintsADocumentToThePortOrToTheOutputFile) {
  std::string doc = Doc(R"({"name": "Letter", "settings": {"copies": 2}, "pages": [{}, {"ops": []}]})");
  Result r = Quadrell("print QLX '" + doc + "'");
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out, "");  // no progress lines but on a terminal
  ASSERT_TRUE(fs::exists(port_));
  EXPECT_GT(fs::file_size(port_), 0u);
  // The document name reaches the spooler side (the renderer's name record, UTF-16).
  EXPECT_NE(testsupport::ReadHostFile(port_).find(std::string("L\0e\0t\0t\0e\0r\0", 12)), std::string::npos);

  std::string other = plat::RootFolder() + "/other.prn";
  r = Quadrell("print QLX '" + doc + "' -o '" + other + "' --set paper-source=Lower");
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(testsupport::ReadHostFile(other).size(), fs::file_size(port_));
}

TEST_F(PrintTest, AFailedPortFailsTheProgramAndLeavesNothing) {
  std::string doc = Doc(R"({"pages": [{}]})");
  Result r = Quadrell("print QLX '" + doc + "' -o /dev/full");
  EXPECT_EQ(r.rc, 1);
  EXPECT_NE(r.err.find("the job did not reach the port: the disk is full"), std::string::npos) << r.err;
  r = Quadrell("print QLX '" + doc + "' -o 'socket://bad host:9100'");
  EXPECT_EQ(r.rc, 1);
  EXPECT_NE(r.err.find("the port is none this spooler writes"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(port_));
}

TEST_F(PrintTest, DrawingTheDriverHandsBackPrintsAsABitmap) {
  // A pattern blit with a ROP the driver does not take as a pattern fill (DPon) comes
  // back to the engine, which draws it into a bitmap and hands that to the driver.
  std::string doc = Doc(R"({"pages": [{"ops": [{"op": "line", "from": [72, 72], "to": [144, 72]}]},
      {"ops": [{"op": "rectangle", "rect": [72, 72, 72, 72], "pen": "none", "brush": "#000000"},
               {"op": "rectangle", "rect": [72, 72, 72, 72], "pen": "none", "brush": "#000000", "mix": "notmergepen"}]}]})");
  Result r = Quadrell("print QLX '" + doc + "'");
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.err.find("not drawn"), std::string::npos) << r.err;
  EXPECT_NE(testsupport::ReadHostFile(port_).find("\x1B*b"), std::string::npos);  // raster rows
}

// The pipeline in this process, so the port can be made to fail at its k-th write.
TEST_F(PrintTest, APortFailureAtWriteKLeavesThePreviousJob) {
  tools::Document doc;
  std::string error;
  ASSERT_TRUE(tools::ParseDocument(R"({"name": "Five", "pages": [{}, {}, {}, {}, {}]})", &doc, &error)) << error;
  tools::PrintRequest request;
  request.printer = "QLX";
  request.document = &doc;
  size_t pages = 0;
  request.pageDone = [&](size_t page, size_t) { pages = page; };
  ASSERT_EQ(tools::PrintDocument(request, &error), tools::PrintFailure::None) << error;
  EXPECT_EQ(pages, 5u);
  const std::string previous = testsupport::ReadHostFile(port_);
  for (LONG k : {1, 2, 4, 8}) {
    SCOPED_TRACE(k);
    PlatFailPortWriteAt(k);
    EXPECT_EQ(tools::PrintDocument(request, &error), tools::PrintFailure::Job);
    EXPECT_EQ(error, "the job did not reach the port: writing to the port failed");
    EXPECT_EQ(testsupport::ReadHostFile(port_), previous);
    EXPECT_EQ(PlatSpoolFilesOutstanding(), 0u);
  }
}

// The spool file cannot grow (a file size limit stands for a full disk): the job stops
// at the page that could not be spooled, says so, and leaves nothing.
TEST_F(PrintTest, AJobThatCannotBeSpooledSaysSo) {
  std::string pages;
  for (int i = 0; i < 400; ++i) pages += i ? ", {}" : "{}";
  const std::string doc = Doc("{\"pages\": [" + pages + "]}");
  const std::string err = plat::RootFolder() + "/spool-err.txt";
  const std::string cmd = "trap '' XFSZ; ulimit -f 4096; exec '" + testsupport::BinDir() + "/quadrell' print QLX '" + doc +
                          "' 2>'" + err + "'";
  const int status = system(cmd.c_str());
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1);
  const std::string message = testsupport::ReadHostFile(err);
  EXPECT_NE(message.find(": the job cannot be spooled (writing its spool file failed)"), std::string::npos) << message;
  EXPECT_FALSE(fs::exists(port_));
}

TEST_F(PrintTest, MalformedDocumentsAndArgumentsAreRefused) {
  struct Case {
    const char* json;
    const char* message;
  };
  const Case cases[] = {
      {R"({"pages": [{}]} x)", "not a JSON document: "},
      {R"([{}])", "the document must be a JSON object, not array"},
      {R"({"pages": [{}], "title": "x"})", "/title: unknown key"},
      {R"({"name": 5, "pages": [{}]})", "/name: must be a string, not number"},
      {R"({"pages": []})", "the document has no pages"},
      {R"({"name": "x"})", "the document has no pages"},
      {R"({"pages": {}})", "/pages: must be an array of pages, not object"},
      {R"({"pages": [{}, 3]})", "/pages/1: a page must be an object, not number"},
      {R"({"pages": [{"ops": {}}]})", "/pages/0/ops: must be an array of operations, not object"},
      {R"({"pages": [{"op": []}]})", "/pages/0/op: unknown key"},
      {R"({"settings": {"colour": 1}, "pages": [{}]})", "/settings/colour: unknown keyword 'colour'"},
      {R"({"settings": {"paper-width": 1}, "pages": [{}]})", "'paper-width' cannot be changed"},
      {R"({"settings": {"copies": true}, "pages": [{}]})", "must be a string or an integer, not boolean"},
      {R"({"pages": [{"settings": {"copies": 1.5}}]})", "/pages/0/settings/copies: the value of 'copies'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    Result r = Quadrell("print QLX '" + Doc(c.json) + "'");
    EXPECT_EQ(r.rc, 2);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  std::string good = Doc(R"({"pages": [{}]})");
  EXPECT_EQ(Quadrell("print QLX").rc, 2);
  EXPECT_EQ(Quadrell("print QLX '" + good + "' --set nosuch=1").rc, 2);
  EXPECT_EQ(Quadrell("print QLX '" + good + "' -o").rc, 2);
  EXPECT_EQ(Quadrell("print QLX '" + plat::RootFolder() + "/missing.json'").rc, 2);
  // Values the driver refuses, and a printer that is not there: the job is not started.
  Result r = Quadrell("print QLX '" + good + "' --set paper-source=Nowhere");
  EXPECT_EQ(r.rc, 1);
  EXPECT_NE(r.err.find("paper-source=Nowhere: the value names no option"), std::string::npos) << r.err;
  r = Quadrell("print QLX '" + Doc(R"({"pages": [{}, {"settings": {"copies": 0}}]})") + "'");
  EXPECT_EQ(r.rc, 1);
  EXPECT_NE(r.err.find("page 2: copies=0: the value is out of range"), std::string::npos) << r.err;
  EXPECT_EQ(Quadrell("print Nobody '" + good + "'").rc, 1);
  EXPECT_FALSE(fs::exists(port_));
  EXPECT_EQ(Quadrell("print --help").rc, 0);
}

}  // namespace
