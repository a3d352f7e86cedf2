// Whole jobs as a user prints them: the sample printers installed by the quadrell
// program, a document printed through the engine layer, kmrender.dll, the spool file,
// spoolside.dll and the sample plug-in to the port, and the port's bytes read back
// through the strict tokenizer.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <plat/printjob.h>
#include <plat/win32.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "document.h"
#include "print_job.h"
#include "support/pcl_tokens.h"
#include "support/testroot.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadHostFile;
using testsupport::RunQuadrell;
using Tokens = std::vector<std::string>;

const char kMono[] = "Quadrell QLX 600";
const char kColour[] = "Quadrell QCX 450";

std::string SamplesDir() { return testsupport::BinDir() + "/../samples/"; }
std::string SampleDocument(const std::string& name) {
  return ReadHostFile(testsupport::SourceDir() + "/samples/documents/" + name);
}

size_t Count(const Tokens& t, const std::string& what) { return size_t(std::count(t.begin(), t.end(), what)); }
bool Has(const Tokens& t, const std::string& what) { return Count(t, what) > 0; }
size_t Find(const Tokens& t, const std::string& what) {
  return size_t(std::find(t.begin(), t.end(), what) - t.begin());
}

// The tokens with the prefix and the final character, in order.
Tokens Matching(const Tokens& t, const std::string& prefix, char final) {
  Tokens out;
  for (const std::string& s : t)
    if (s.size() > prefix.size() && s.rfind(prefix, 0) == 0 && s.back() == final) out.push_back(s);
  return out;
}

// The job's sheet sides: the tokens up to and including each form feed.
std::vector<Tokens> Sides(const Tokens& t) {
  std::vector<Tokens> sides(1);
  for (const std::string& s : t) {
    sides.back().push_back(s);
    if (s == "FF") sides.emplace_back();
  }
  sides.pop_back();  // the document footer after the last side
  return sides;
}

// The job's PJL lines, in order.
Tokens PjlLines(const std::string& job) {
  Tokens lines;
  for (const pcltok::Token& t : pcltok::Tokenize(job).tokens)
    if (t.kind == pcltok::Kind::Pjl) lines.push_back(t.text);
  return lines;
}

class PrintedJob : public testing::Test {
 protected:
  void SetUp() override {
    for (const auto& [name, model] : {std::pair{kMono, "qlx600"}, std::pair{kColour, "qcx450"}}) {
      testsupport::ProgramResult r = RunQuadrell("install '" + std::string(name) + "' '" + SamplesDir() + model +
                                                 ".pdd' --port '" + Port(model) + "'");
      ASSERT_EQ(r.rc, 0) << r.err;
    }
  }
  void TearDown() override {
    PlatFailPortWriteAt(-1);
    EXPECT_EQ(PlatSpoolFilesOutstanding(), 0u);
    const std::string spool = plat::RootFolder() + "/windows/system32/spool/PRINTERS";
    EXPECT_TRUE(!fs::exists(spool) || fs::is_empty(spool));
  }
  static std::string Port(const std::string& model) { return plat::RootFolder() + "/" + model + ".prn"; }

  // Prints the document with the settings after its own, to output (the printer's port
  // when empty); the failure and its message.
  tools::PrintFailure Run(const char* printer, const std::string& json, const std::vector<std::string>& sets,
                          const std::string& output, std::string* error) {
    tools::Document doc;
    if (!tools::ParseDocument(json, &doc, error)) return tools::PrintFailure::Setting;
    tools::PrintRequest request;
    request.printer = printer;
    request.document = &doc;
    request.output = output;
    for (const std::string& s : sets) {
      tools::DocumentSetting setting;
      if (!tools::ParseAssignment(s, &setting, error)) return tools::PrintFailure::Setting;
      request.overrides.push_back(setting);
    }
    return tools::PrintDocument(request, error);
  }
  // The job's bytes, from a job that must succeed.
  std::string Print(const char* printer, const std::string& json, const std::vector<std::string>& sets = {}) {
    const std::string out = plat::RootFolder() + "/job" + std::to_string(++jobs_) + ".prn";
    std::string error;
    EXPECT_EQ(Run(printer, json, sets, out, &error), tools::PrintFailure::None) << error;
    return ReadHostFile(out);
  }
  // The job's tokens; a stream the tokenizer cannot read whole fails the test.
  static Tokens Read(const std::string& job) {
    Tokens t = pcltok::Texts(job);
    EXPECT_TRUE(pcltok::Tokenize(job).ok()) << (t.empty() ? "" : t.back());
    return t;
  }
  int jobs_ = 0;
};

// The mono sample's two-page letter, whole: job header with the plug-in's line, the
// document set-up, a page header for each page (the second without the page select,
// duplex mode and tray, which did not change), a form feed after each page, the footer.
TEST_F(PrintedJob, TwoPageSimplexJobByteForByte) {
  const std::string job = Print(kMono, SampleDocument("letter.json"));
  const std::string golden = ReadHostFile(testsupport::SourceDir() + "/tests/data/jobs/qlx600-letter.prn");
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(Read(job), Read(golden));
  EXPECT_TRUE(job == golden) << "the tokens agree, the bytes of a data block do not";
}

// The colour sample's job and document header: its emulation's name, no grayscale
// render mode (its objects are in colour), the colour set-up with the ten palettes and
// the pen set-up of the HP-GL/2 defaults.
TEST_F(PrintedJob, ColourSampleHeader) {
  const std::string job = Print(kColour, SampleDocument("letter.json"));
  const Tokens t = Read(job);
  const Tokens header(t.begin(), t.begin() + std::min(t.size(), Find(t, "ESC&l1X") + 1));
  Tokens want = {"UEL",
                 "@PJL",
                 "@PJL COMMENT Quadrelle PCL5C Driver Version 2.2.0784 on NT",
                 "@PJL COMMENT for Quadrell QCX 450 at 600 by 600 DPI",
                 "@PJL COMMENT PDD Version: 2.0.1",
                 "@PJL COMMENT Driver Release: 041902",
                 "@PJL COMMENT App Vers: <Unknown App> 0.0 ",
                 "@PJL COMMENT Job Name: Letter to the workshop",
                 "@PJL SET ORIENTATION=PORTRAIT",
                 "@PJL SET RESOLUTION=600",
                 "@PJL SET JOBATTR=\"ACCOUNT=100\"",
                 "@PJL ENTER LANGUAGE=PCL",
                 "ESCE",
                 "ESC%0A",
                 "ESC*v6W[6 bytes]",
                 "ESC&u600D",
                 "ESC*t600R",
                 "ESC*t7J",
                 "ESC*c1F"};
  for (int id = 0; id < 10; ++id) {
    want.push_back("ESC&p" + std::to_string(id) + "I");
    want.push_back("ESC&p6C");
  }
  for (const char* s : {"ESC%0B", "WU0", "LT0,10,1;", "LT", "PW0", "TR0", "CF2", "PC0,0,0,0", "SP0", "LA1,1",
                        "LA2,2", "LA3,10", "LO21", "DT\\x03,1", "PP1", "ESC%0A", "ESC&l1X"})
    want.push_back(s);
  EXPECT_EQ(header, want);
  // The colour identification block: CID short form, 24 bits.
  for (const pcltok::Token& tok : pcltok::Tokenize(job).tokens)
    if (tok.text == "ESC*v6W[6 bytes]") {
      EXPECT_EQ(tok.data, std::string("\x00\x03\x00\x08\x08\x08", 6));
    }
}

// 2-up on duplex sheets: pages 1 and 2 share the front, 3 and 4 the back, page 5 begins
// the next sheet's front. Only a sheet's front selects paper and duplex; the back side
// mirrors the second cell's offset.
TEST_F(PrintedJob, TwoUpDuplexPagesOneToFive) {
  const Tokens t = Read(Print(kMono, R"({"pages": [{}, {}, {}, {}, {}]})",
                              {"paper=A4", "pages-per-sheet=2", "duplex=2"}));
  const std::vector<Tokens> sides = Sides(t);
  ASSERT_EQ(sides.size(), 3u) << testing::PrintToString(t);
  const size_t cells[] = {2, 2, 1};
  for (size_t i = 0; i < sides.size(); ++i) {
    SCOPED_TRACE(i);
    // One side header each; one registration and HP-GL/2 set-up per page.
    EXPECT_EQ(Count(sides[i], "ESC&a0P"), 1u);
    EXPECT_EQ(Count(sides[i], "ESC&l0U"), cells[i]);
    EXPECT_EQ(Count(sides[i], "FF"), 1u);
  }
  EXPECT_TRUE(Has(sides[0], "ESC&l26a1o6d1E"));  // A4 landscape cells on a portrait sheet
  EXPECT_TRUE(Has(sides[0], "ESC&l2S"));
  for (const Tokens* s : {&sides[1], &sides[2]}) {
    EXPECT_FALSE(Has(*s, "ESC&l26a1o6d1E"));
    EXPECT_EQ(Count(*s, "ESC&l2S"), 0u);
  }
  // The second cell lies below the first; on the back (long-edge binding) above it.
  const Tokens front = Matching(sides[0], "ESC&l", 'Z'), back = Matching(sides[1], "ESC&l", 'Z');
  ASSERT_EQ(front.size(), 2u);
  EXPECT_EQ(front[0], "ESC&l0Z");
  ASSERT_EQ(front[1].rfind("ESC&l-", 0), 0u) << front[1];
  EXPECT_EQ(back, (Tokens{"ESC&l0Z", "ESC&l" + front[1].substr(6)}));
  EXPECT_EQ(Matching(sides[2], "ESC&l", 'Z'), Tokens{"ESC&l0Z"});
}

// A page asking another tray in the middle of a 4-up side: the sheet ends there (its
// other cells blank: nothing drawn, one form feed) and the page begins a new sheet that
// selects the other tray.
TEST_F(PrintedJob, TrayChangeMidFourUpSideEjectsTheSheet) {
  const Tokens t = Read(Print(kMono, R"({"settings": {"pages-per-sheet": 4}, "pages": [{},
      {"settings": {"paper-source": "Lower"}}, {"settings": {"paper-source": "Lower"}}]})"));
  const std::vector<Tokens> sides = Sides(t);
  ASSERT_EQ(sides.size(), 2u) << testing::PrintToString(t);
  EXPECT_EQ(Matching(sides[0], "ESC&l", 'U'), Tokens{"ESC&l0U"});  // one cell, at the origin
  EXPECT_TRUE(Has(sides[0], "ESC&l1H"));
  EXPECT_FALSE(Has(sides[0], "ESC&l4H"));
  EXPECT_TRUE(Has(sides[1], "ESC&l4H"));
  EXPECT_EQ(Count(sides[1], "ESC&a0P"), 1u);
  // The new sheet starts at its first cell: pages 2 and 3 take cells 0 and 1.
  EXPECT_EQ(Matching(sides[1], "ESC&l", 'U').size(), 2u);
}

// The page select's line spacing and top margin as a job writes them, for papers whose
// printable area begins at the table's top margins (1/720 inch).
TEST_F(PrintedJob, TopMarginTableInARealJob) {
  struct Case {
    int top;  // points
    const char* select;
  } cases[] = {{0, "ESC&l2a0o6d0E"}, {12, "ESC&l2a0o6d1E"}, {15, "ESC&l2a0o4d1E"}, {18, "ESC&l2a0o4d1E"},
               {20, "ESC&l2a0o48d14E"}};
  const std::string pdd = ReadHostFile(SamplesDir() + "qlx600.pdd");
  const std::string area = "*ImageableArea Letter: \"12 12 600 780\"";
  ASSERT_NE(pdd.find(area), std::string::npos);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.top);
    // A description of its own (and the plug-in beside it under the same name).
    const std::string stem = "margin" + std::to_string(c.top);
    const std::string dir = plat::RootFolder() + "/drivers/" + stem;
    fs::create_directories(dir);
    std::string text = pdd;
    text.replace(text.find(area), area.size(),
                 "*ImageableArea Letter: \"12 " + std::to_string(c.top) + " 600 780\"");
    testsupport::WriteHostFile(dir + "/" + stem + ".pdd", text);
    fs::copy_file(SamplesDir() + "quadrell-common.inc", dir + "/quadrell-common.inc");
    fs::copy_file(SamplesDir() + "qlx600.DLL", dir + "/" + stem + ".DLL");
    testsupport::ProgramResult r = RunQuadrell("install '" + stem + "' '" + dir + "/" + stem + ".pdd' --port '" +
                                               dir + "/port.prn'");
    ASSERT_EQ(r.rc, 0) << r.err;
    const Tokens t = Read(Print(stem.c_str(), SampleDocument("letter.json")));
    EXPECT_EQ(Matching(t, "ESC&l2a", 'E'), Tokens{c.select});
  }
}

// dmDuplex to the PCL duplex mode: 1 simplex (0), 2 long edge (PCL's 1 is short: 2),
// 3 short edge (1); written once, on the first side.
TEST_F(PrintedJob, DuplexModeInARealJob) {
  for (auto [duplex, command] : {std::pair{1, "ESC&l0S"}, std::pair{2, "ESC&l2S"}, std::pair{3, "ESC&l1S"}}) {
    SCOPED_TRACE(duplex);
    const Tokens t = Read(Print(kMono, R"({"pages": [{}, {}, {}]})", {"duplex=" + std::to_string(duplex)}));
    EXPECT_EQ(Matching(t, "ESC&l", 'S'), Tokens{command});
  }
}

// A document name with a line feed, an escape or a quote names the job on one PJL line
// that holds none of them; a long one is cut to 99 characters.
TEST_F(PrintedJob, JobNameOnOnePjlLine) {
  const std::string longName(150, 'n');
  struct Case {
    std::string json;  // the name as JSON text
    std::string line;
  } cases[] = {
      {R"("First\nSecond")", "@PJL COMMENT Job Name: First Second"},
      {R"("\r\n@PJL SET COPIES=99")", "@PJL COMMENT Job Name:   @PJL SET COPIES=99"},
      {R"("Esc\u001bE here")", "@PJL COMMENT Job Name: Esc E here"},
      {R"("say \"hi\"")", "@PJL COMMENT Job Name: say  hi "},
      {"\"" + longName + "\"", "@PJL COMMENT Job Name: " + longName.substr(0, 99)},
  };
  const size_t plain = PjlLines(Print(kMono, R"({"name": "Plain", "pages": [{}]})")).size();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const std::string job = Print(kMono, R"({"name": )" + c.json + R"(, "pages": [{}]})");
    Read(job);  // a control byte in a PJL line fails the tokenizer
    const Tokens lines = PjlLines(job);
    EXPECT_EQ(lines.size(), plain);
    EXPECT_EQ(Count(lines, c.line), 1u) << testing::PrintToString(lines);
    EXPECT_EQ(Count(lines, "@PJL SET COPIES=99"), 0u);
  }
}

// The identification comments and the resolution line: the resolution written is the
// vertical one, also for a resolution of two values.
TEST_F(PrintedJob, IdentificationAndResolutionLines) {
  struct Case {
    const char* printer;
    const char* resolution;
    const char* emulation;
    const char* driverName;
    const char* resolutionLine;
  } cases[] = {
      {kMono, "600dpi", "PCL5e", "for Quadrell QLX 600 at 600 by 600 DPI", "@PJL SET RESOLUTION=600"},
      {kMono, "300dpi", "PCL5e", "for Quadrell QLX 600 at 300 by 300 DPI", "@PJL SET RESOLUTION=300"},
      {kMono, "1200x600dpi", "PCL5e", "for Quadrell QLX 600 at 600 by 600 DPI", "@PJL SET RESOLUTION=600"},
      {kColour, nullptr, "PCL5C", "for Quadrell QCX 450 at 600 by 600 DPI", "@PJL SET RESOLUTION=600"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.driverName);
    std::vector<std::string> sets;
    if (c.resolution) sets.push_back(std::string("resolution=") + c.resolution);
    const Tokens lines = PjlLines(Print(c.printer, R"({"name": "R", "pages": [{}]})", sets));
    ASSERT_GE(lines.size(), 11u) << testing::PrintToString(lines);
    EXPECT_EQ(lines[0], "@PJL");
    EXPECT_EQ(lines[1], std::string("@PJL COMMENT Quadrelle ") + c.emulation + " Driver Version 2.2.0784 on NT");
    EXPECT_EQ(lines[2], std::string("@PJL COMMENT ") + c.driverName);
    EXPECT_EQ(lines[4], "@PJL COMMENT Driver Release: 041902");
    // The driver's own last line, then the plug-in's, then the language.
    const size_t res = Find(lines, c.resolutionLine);
    ASSERT_LT(res + 2, lines.size()) << testing::PrintToString(lines);
    EXPECT_EQ(lines[res + 1], "@PJL SET JOBATTR=\"ACCOUNT=100\"");
    EXPECT_EQ(lines[res + 2], "@PJL ENTER LANGUAGE=PCL");
  }
}

// The plug-in's account lives in the devmode's custom data: the printer's stored
// defaults carry it into the job, and custom data that is not the plug-in's is set
// back to its defaults when the devmode is read.
TEST_F(PrintedJob, PluginAccountFromTheDevmodeReachesTheJobHeader) {
  constexpr size_t kAccount = 484 + 6;  // after the tag and the version
  auto store = [](BYTE tag0, WORD account) {
    std::u16string name = plat::Utf8ToWide(kMono);
    HANDLE printer = 0;
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer, nullptr));
    DWORD needed = 0;
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    ASSERT_TRUE(GetPrinterW(printer, 2, info.data(), needed, &needed));
    auto* pi = reinterpret_cast<PRINTER_INFO_2W*>(info.data());
    ASSERT_NE(pi->pDevMode, nullptr);
    ASSERT_EQ(DWORD(pi->pDevMode->dmSize) + pi->pDevMode->dmDriverExtra, 492u);
    std::vector<BYTE> dm(reinterpret_cast<BYTE*>(pi->pDevMode), reinterpret_cast<BYTE*>(pi->pDevMode) + 492);
    dm[484] = tag0;
    memcpy(&dm[kAccount], &account, sizeof account);
    pi->pDevMode = reinterpret_cast<DEVMODEW*>(dm.data());
    EXPECT_TRUE(SetPrinterW(printer, 2, info.data(), 0));
    ClosePrinter(printer);
  };
  const std::string doc = R"({"pages": [{}]})";
  EXPECT_EQ(Count(PjlLines(Print(kMono, doc)), "@PJL SET JOBATTR=\"ACCOUNT=100\""), 1u);
  store('Q', 4242);
  EXPECT_EQ(Count(PjlLines(Print(kMono, doc)), "@PJL SET JOBATTR=\"ACCOUNT=4242\""), 1u);
  store('X', 4242);  // another plug-in's data
  EXPECT_EQ(Count(PjlLines(Print(kMono, doc)), "@PJL SET JOBATTR=\"ACCOUNT=100\""), 1u);
}

// A character device the test reads as the port: a pseudo-terminal in raw mode, drained
// while the job runs.
class TerminalPort {
 public:
  TerminalPort() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    path_ = ptsname(master_);
    slave_ = open(path_.c_str(), O_RDWR | O_NOCTTY);
    termios raw{};
    if (slave_ < 0 || tcgetattr(slave_, &raw) != 0) return;
    cfmakeraw(&raw);
    tcsetattr(slave_, TCSANOW, &raw);
    reader_ = std::thread([this] {
      for (;;) {
        pollfd p{master_, POLLIN, 0};
        const bool last = stop_;
        if (poll(&p, 1, 20) > 0 && (p.revents & POLLIN)) {
          char buf[4096];
          ssize_t n = read(master_, buf, sizeof buf);
          if (n > 0) {
            got_.append(buf, size_t(n));
            continue;
          }
        }
        if (last) return;
      }
    });
  }
  ~TerminalPort() {
    Stop();
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }
  const std::string& path() const { return path_; }
  // Everything the port received.
  std::string Stop() {
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    return got_;
  }

 private:
  int master_ = -1, slave_ = -1;
  std::string path_, got_;
  std::atomic<bool> stop_{false};
  std::thread reader_;
};

// The port fails at its k-th write: the job fails with the reason, nothing reaches the
// port after the failure (a device received exactly what came before it; a file port
// keeps its previous job), and no spool file stays.
TEST_F(PrintedJob, PortFailureAtWriteK) {
  const std::string doc = SampleDocument("letter.json");
  std::string error;
  ASSERT_EQ(Run(kMono, doc, {}, "", &error), tools::PrintFailure::None) << error;
  const std::string previous = ReadHostFile(Port("qlx600"));
  ASSERT_FALSE(previous.empty());
  size_t lastLength = 0;
  for (LONG k : {1, 2, 3, 9, 12, 20, 40}) {
    SCOPED_TRACE(k);
    PlatFailPortWriteAt(k);
    EXPECT_EQ(Run(kMono, doc, {}, "", &error), tools::PrintFailure::Job);
    EXPECT_EQ(error, "the job did not reach the port: writing to the port failed");
    EXPECT_EQ(ReadHostFile(Port("qlx600")), previous);
    EXPECT_EQ(PlatSpoolFilesOutstanding(), 0u);
    // Nothing but the previous job in the port's folder (no temporary left).
    for (const auto& e : fs::directory_iterator(plat::RootFolder())) {
      const std::string f = e.path().filename().string();
      EXPECT_TRUE(f == "qlx600.prn" || !f.starts_with("qlx600")) << f;
    }

    TerminalPort device;
    ASSERT_FALSE(device.path().empty());
    PlatFailPortWriteAt(k);
    EXPECT_EQ(Run(kMono, doc, {}, device.path(), &error), tools::PrintFailure::Job);
    const std::string got = device.Stop();
    EXPECT_EQ(previous.compare(0, got.size(), got), 0) << "not the job's beginning";
    EXPECT_LT(got.size(), previous.size());
    if (k == 1) {
      EXPECT_EQ(got, "");
    } else {
      EXPECT_GT(got.size(), lastLength);  // each later failure lets more through
    }
    lastLength = got.size();
  }
  // The program: a non-zero exit and the reason; the printer's port keeps its job.
  testsupport::ProgramResult r = RunQuadrell("print '" + std::string(kMono) + "' '" + testsupport::SourceDir() +
                                             "/samples/documents/letter.json' -o /dev/full");
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(r.err, "quadrell print: Quadrell QLX 600: the job did not reach the port: the disk is full\n");
  EXPECT_EQ(ReadHostFile(Port("qlx600")), previous);
}

}  // namespace
