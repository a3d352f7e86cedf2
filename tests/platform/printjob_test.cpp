// Print jobs: records and page events spooled while a job is open, the despooler running
// them through a spooler-side library's hooks (a test double that copies each record's
// payload to the port), and the port kinds, with what is left when any part fails.
#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <plat/printjob.h>
#include <plat/win32.h>
#include <plat/winddi.h>

#include <string>
#include <thread>
#include <vector>

#include "support/spawn.h"
#include "support/testroot.h"

namespace {

using testsupport::W;

constexpr const char* kPrinter = "Job Test";

class PrintJob : public testing::Test {
 protected:
  void SetUp() override {
    port_ = plat::RootFolder() + "/port.prn";
    // The test double lies in the build's binary folder, the driver's folder here.
    driver_ = W((testsupport::BinDir() + "/testengdrv.dll").c_str());
    std::u16string wport = W(port_.c_str());
    PlatPrinterSpec spec{u"Job Test", u"Job Test Driver", driver_.c_str(), u"C:\\DRV\\TEST.PDD", u"C:\\DRV\\UI.DLL",
                         wport.c_str()};
    ASSERT_TRUE(PlatAddPrinter(&spec));
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Job Test"), &h_, nullptr));
    SetSplDriver(u"testspl.dll");
    spl_ = LoadLibraryW(W((testsupport::BinDir() + "/testspl.dll").c_str()).c_str());
    ASSERT_NE(spl_, 0u);
    log_ = reinterpret_cast<const char* (*)()>(reinterpret_cast<void (*)()>(GetProcAddress(spl_, "TestSplLog")));
    failCall_ = reinterpret_cast<void (*)(long)>(reinterpret_cast<void (*)()>(GetProcAddress(spl_, "TestSplFailCall")));
    ASSERT_TRUE(log_ && failCall_);
    log_();
  }
  void TearDown() override {
    failCall_(-1);
    PlatFailPortWriteAt(-1);
    ClosePrinter(h_);
    FreeLibrary(spl_);
    EXPECT_EQ(PlatSpoolFilesOutstanding(), 0u);
    EXPECT_EQ(SpoolFolderEntries(), std::vector<std::string>{});
  }

  void SetSplDriver(const std::u16string& name) {
    ASSERT_EQ(SetPrinterDataW(h_, const_cast<LPWSTR>(u"SPLUserModePrinterDriver"), REG_SZ,
                              reinterpret_cast<BYTE*>(const_cast<char16_t*>(name.c_str())),
                              DWORD((name.size() + 1) * 2)),
              0u);
  }
  static std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> out;
    if (DIR* d = opendir(folder.c_str())) {
      while (dirent* e = readdir(d))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") out.push_back(e->d_name);
      closedir(d);
    }
    return out;
  }
  static std::vector<std::string> SpoolFolderEntries() {
    return Entries(plat::RootFolder() + "/windows/system32/spool/PRINTERS");
  }
  // Temporaries of the port file left beside it.
  static int Temporaries() {
    int n = 0;
    for (const std::string& e : Entries(plat::RootFolder())) n += e.rfind("port.prn.", 0) == 0;
    return n;
  }
  static bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
  }

  DWORD Start(const char16_t* output = nullptr) {
    std::u16string doc = u"Doc";
    DOC_INFO_1W info{doc.data(), const_cast<LPWSTR>(output), nullptr};
    return StartDocPrinterW(h_, 1, reinterpret_cast<LPBYTE>(&info));
  }
  bool Record(const std::string& r) {
    DWORD n = 0;
    return EngWritePrinter(h_, const_cast<char*>(r.data()), DWORD(r.size()), &n) && n == r.size();
  }
  // A document as the renderer writes one: its opening records, then per page a data
  // record between the page events.
  void SpoolDocument(int pages) {
    ASSERT_TRUE(Record("\x01" "image"));
    ASSERT_TRUE(Record("\x02" "devmode"));
    for (int p = 1; p <= pages; ++p) {
      ASSERT_TRUE(StartPagePrinter(h_));
      ASSERT_TRUE(Record("\x04" "page" + std::to_string(p) + ";"));
      ASSERT_TRUE(EndPagePrinter(h_));
    }
  }
  std::string Log() { return log_(); }

  std::string port_;
  std::u16string driver_;
  HANDLE h_ = 0;
  HMODULE spl_ = 0;
  const char* (*log_)() = nullptr;
  void (*failCall_)(long) = nullptr;
};

TEST_F(PrintJob, RunsTheRecordsThroughTheHooksInTheSpoolersOrder) {
  DWORD id = Start();
  ASSERT_NE(id, 0u);
  EXPECT_TRUE(PlatPrinterInJob(h_));
  SpoolDocument(2);
  EXPECT_EQ(testsupport::ReadHostFile(port_), "");  // nothing reaches the port before the end
  ASSERT_TRUE(EndDocPrinter(h_));
  EXPECT_FALSE(PlatPrinterInJob(h_));
  EXPECT_EQ(Log(), "StartDoc(" + std::to_string(id) +
                       ") W1 W2 StartPage W4 EndPage StartPage W4 EndPage EndDoc Close");
  EXPECT_EQ(testsupport::ReadHostFile(port_), "imagedevmodepage1;page2;");
  EXPECT_EQ(Temporaries(), 0);
  // The next job replaces the file whole.
  ASSERT_NE(Start(), 0u);
  SpoolDocument(1);
  ASSERT_TRUE(EndDocPrinter(h_));
  EXPECT_EQ(testsupport::ReadHostFile(port_), "imagedevmodepage1;");
}

TEST_F(PrintJob, TheEngineAddsPageEventsAroundTheDriversPageRecords) {
  HANDLE dc = PlatEngCreateDevice(u"Job Test", nullptr);
  ASSERT_NE(dc, 0u);
  HANDLE printer = PlatEngDevicePrinter(dc);
  std::u16string doc = u"Doc";
  DOC_INFO_1W info{doc.data(), nullptr, nullptr};
  DWORD id = StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&info));
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(PlatEngStartDoc(dc, doc.c_str(), id));
  ASSERT_TRUE(PlatEngPage(dc, nullptr, nullptr));
  // The job's records read back from its spool file.
  ASSERT_EQ(PlatEngRecordCount(printer), 3u);
  DWORD n = 0;
  const BYTE* r = PlatEngRecord(printer, 1, &n);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r), n), "page");
  EXPECT_EQ(PlatEngRecord(printer, 3, &n), nullptr);
  ASSERT_TRUE(PlatEngPage(dc, nullptr, nullptr));
  ASSERT_TRUE(PlatEngEndDoc(dc, 0));
  ASSERT_TRUE(EndDocPrinter(printer));
  // The test driver's records begin with "d", "p", "s": their first byte is the type.
  EXPECT_EQ(Log(), "StartDoc(" + std::to_string(id) +
                       ") W100 StartPage W112 W115 EndPage StartPage W112 W115 EndPage EndDoc Close");
  EXPECT_EQ(testsupport::ReadHostFile(port_), "ocageentageent");
  PlatEngDeleteDevice(dc);
}

// The k-th write to the port fails: nothing is written after it, the hooks end with an
// abort, the job fails, and the port holds what it held before (or nothing).
TEST_F(PrintJob, APortFailureAtWriteKLeavesThePortAsItWas) {
  for (bool previous : {false, true}) {
    for (LONG k : {1, 2, 3, 5}) {
      SCOPED_TRACE(testing::Message() << "k=" << k << " previous=" << previous);
      unlink(port_.c_str());
      if (previous) testsupport::WriteHostFile(port_, "the last job");
      ASSERT_NE(Start(), 0u);
      SpoolDocument(3);
      PlatFailPortWriteAt(k);
      EXPECT_FALSE(EndDocPrinter(h_));
      EXPECT_LAST_ERROR(ERROR_WRITE_FAULT);
      std::string log = Log();
      EXPECT_NE(log.find("(port failed)"), std::string::npos);
      // The despooler stops at the record whose write failed.
      EXPECT_EQ(log.substr(log.find("(port failed)")), "(port failed) Abort Close");
      if (previous)
        EXPECT_EQ(testsupport::ReadHostFile(port_), "the last job");
      else
        EXPECT_FALSE(Exists(port_));
      EXPECT_EQ(Temporaries(), 0);
    }
  }
}

struct HookFailure {
  long call;
  const char* log;
};

// The k-th hook call fails: the job fails, the library's job is aborted (unless it was
// never made, or it was the end that failed) and always closed, and the port is as it was.
TEST_F(PrintJob, AFailedHookFailsTheJob) {
  const HookFailure cases[] = {
      {1, "StartDoc(N) (fails)"},
      {2, "StartDoc(N) W1 (fails) Abort Close"},
      {4, "StartDoc(N) W1 W2 StartPage (fails) Abort Close"},
      {6, "StartDoc(N) W1 W2 StartPage W4 EndPage (fails) Abort Close"},
      {7, "StartDoc(N) W1 W2 StartPage W4 EndPage EndDoc (fails) Close"},
  };
  for (const HookFailure& c : cases) {
    SCOPED_TRACE(c.call);
    testsupport::WriteHostFile(port_, "before");
    DWORD id = Start();
    ASSERT_NE(id, 0u);
    SpoolDocument(1);
    failCall_(c.call);
    EXPECT_FALSE(EndDocPrinter(h_));
    EXPECT_LAST_ERROR(ERROR_PRINT_CANCELLED);
    std::string want = c.log;
    want.replace(want.find('N'), 1, std::to_string(id));
    EXPECT_EQ(Log(), want);
    EXPECT_EQ(testsupport::ReadHostFile(port_), "before");
  }
}

// A damaged spool file is a failed job, not a read past its end.
TEST_F(PrintJob, ADamagedSpoolFileFailsTheJob) {
  const std::string tails[] = {
      std::string("\x09\0\0\0\0", 5),         // an unknown entry
      std::string("\x01\xff\xff\0\0" "ab", 7),  // a record longer than the file
      std::string("\x02\x01\0\0\0" "x", 6),     // a page event with a payload
      std::string("\x01\0\0", 3),             // a cut entry header
  };
  for (const std::string& tail : tails) {
    ASSERT_NE(Start(), 0u);
    SpoolDocument(1);
    ASSERT_EQ(PlatEngRecordCount(h_), 3u);
    DWORD n = 0;
    ASSERT_NE(PlatEngRecord(h_, 0, &n), nullptr);  // reading one back writes out what is buffered
    std::vector<std::string> files = SpoolFolderEntries();
    ASSERT_EQ(files.size(), 1u);
    int fd = open((plat::RootFolder() + "/windows/system32/spool/PRINTERS/" + files[0]).c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, tail.data(), tail.size()), ssize_t(tail.size()));
    close(fd);
    EXPECT_FALSE(EndDocPrinter(h_));
    EXPECT_LAST_ERROR(ERROR_INVALID_DATA);
    std::string log = Log();
    EXPECT_EQ(log.substr(log.size() - 11), "Abort Close");
    EXPECT_FALSE(Exists(port_));
  }
}

TEST_F(PrintJob, ACharacterDeviceIsWrittenDirectly) {
  ASSERT_NE(Start(u"/dev/null"), 0u);
  SpoolDocument(2);
  EXPECT_TRUE(EndDocPrinter(h_));
  EXPECT_FALSE(Exists(port_));  // the printer's own port is not this job's
}

TEST_F(PrintJob, TheOutputFileOverridesThePort) {
  const std::string other = plat::RootFolder() + "/other.prn";
  testsupport::WriteHostFile(port_, "untouched");
  ASSERT_NE(Start(W(other.c_str()).c_str()), 0u);
  SpoolDocument(1);
  ASSERT_TRUE(EndDocPrinter(h_));
  EXPECT_EQ(testsupport::ReadHostFile(other), "imagedevmodepage1;");
  EXPECT_EQ(testsupport::ReadHostFile(port_), "untouched");
  // A drive path maps onto the root.
  ASSERT_NE(Start(u"C:\\drive.prn"), 0u);
  SpoolDocument(1);
  ASSERT_TRUE(EndDocPrinter(h_));
  EXPECT_EQ(testsupport::ReadHostFile(plat::RootFolder() + "/drive.prn"), "imagedevmodepage1;");
}

// A port that is a symbolic link: the file it names gets the job, whether or not that
// file exists yet, and the link stays a link.
TEST_F(PrintJob, APortThatIsALinkWritesTheFileItNames) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> links;  // link, what it holds
    const char* file;                                         // the file the job reaches
  };
  const Case cases[] = {
      {"a link to a file", {{"link.prn", "file.prn"}}, "file.prn"},
      {"a link to a file not made yet", {{"link.prn", "new.prn"}}, "new.prn"},
      {"a chain of links", {{"link.prn", "mid.prn"}, {"mid.prn", "sub/end.prn"}}, "sub/end.prn"},
      {"an absolute link", {{"link.prn", plat::RootFolder() + "/sub/abs.prn"}}, "sub/abs.prn"},
  };
  const std::string root = plat::RootFolder();
  mkdir((root + "/sub").c_str(), 0755);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::WriteHostFile(root + "/file.prn", "before");
    for (const auto& [link, target] : c.links) ASSERT_EQ(symlink(target.c_str(), (root + "/" + link).c_str()), 0);
    const std::string port = root + "/link.prn";
    ASSERT_NE(Start(W(port.c_str()).c_str()), 0u);
    SpoolDocument(1);
    ASSERT_TRUE(EndDocPrinter(h_));
    EXPECT_EQ(testsupport::ReadHostFile(root + "/" + c.file), "imagedevmodepage1;");
    for (const auto& [link, target] : c.links) {
      struct stat st;
      ASSERT_EQ(lstat((root + "/" + link).c_str(), &st), 0);
      EXPECT_TRUE(S_ISLNK(st.st_mode)) << link;
      unlink((root + "/" + link).c_str());
    }
    unlink((root + "/" + c.file).c_str());
  }
  // A link to a folder that does not exist is a port whose folder is missing.
  ASSERT_EQ(symlink("nowhere/x.prn", (root + "/link.prn").c_str()), 0);
  ASSERT_NE(Start(W((root + "/link.prn").c_str()).c_str()), 0u);
  SpoolDocument(1);
  EXPECT_FALSE(EndDocPrinter(h_));
  EXPECT_LAST_ERROR(ERROR_PATH_NOT_FOUND);
  unlink((root + "/link.prn").c_str());
}

// A TCP socket bound to a free loopback port.
int BoundLoopback(int* port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  *port = ntohs(a.sin_port);
  return fd;
}

// A loopback listener stands for a printer's raw port. One that drops the job resets
// the connection once it has read the job's end, in place of closing it.
class Listener {
 public:
  explicit Listener(bool dropsTheJob = false) {
    fd_ = BoundLoopback(&port_);
    listen(fd_, 1);
    thread_ = std::thread([this, dropsTheJob] {
      int c = accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      char buf[4096];
      ssize_t n;
      while ((n = read(c, buf, sizeof buf)) > 0) got_.append(buf, size_t(n));
      reset_ = n < 0;
      if (dropsTheJob) {
        linger reset{1, 0};
        setsockopt(c, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
      }
      close(c);
    });
  }
  ~Listener() {
    shutdown(fd_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    close(fd_);
  }
  std::u16string Name() const { return W(("socket://127.0.0.1:" + std::to_string(port_)).c_str()); }
  // What arrived, once the connection ended; whether it ended by a reset.
  std::string Received(bool* reset) {
    thread_.join();
    *reset = reset_;
    return got_;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::string got_;
  bool reset_ = false;
};

TEST_F(PrintJob, ARawTcpPortGetsTheJobAndAFailedJobResetsIt) {
  {
    Listener printer;
    std::u16string name = printer.Name();
    ASSERT_NE(Start(name.c_str()), 0u);
    SpoolDocument(2);
    ASSERT_TRUE(EndDocPrinter(h_));
    bool reset = true;
    EXPECT_EQ(printer.Received(&reset), "imagedevmodepage1;page2;");
    EXPECT_FALSE(reset);
  }
  {
    Listener printer;
    std::u16string name = printer.Name();
    ASSERT_NE(Start(name.c_str()), 0u);
    SpoolDocument(2);
    PlatFailPortWriteAt(3);
    EXPECT_FALSE(EndDocPrinter(h_));
    bool reset = false;
    EXPECT_EQ(printer.Received(&reset), "imagedevmode");
    EXPECT_TRUE(reset);
  }
}

// Every byte sent is no proof the device took the job: the connection's end tells.
TEST_F(PrintJob, ARawTcpPortThatResetsAtTheEndFailsTheJob) {
  Listener printer(true);
  std::u16string name = printer.Name();
  ASSERT_NE(Start(name.c_str()), 0u);
  SpoolDocument(2);
  EXPECT_FALSE(EndDocPrinter(h_));
  EXPECT_LAST_ERROR(ERROR_NETNAME_DELETED);
  bool reset = true;
  EXPECT_EQ(printer.Received(&reset), "imagedevmodepage1;page2;");
}

TEST_F(PrintJob, AnUnreachablePortFailsBeforeAnyHook) {
  int port = 0;
  close(BoundLoopback(&port));  // nothing listens there now
  std::u16string name = W(("socket://127.0.0.1:" + std::to_string(port)).c_str());
  ASSERT_NE(Start(name.c_str()), 0u);
  SpoolDocument(1);
  EXPECT_FALSE(EndDocPrinter(h_));
  EXPECT_LAST_ERROR(ERROR_CONNECTION_REFUSED);
  EXPECT_EQ(Log(), "");
}

// Port names are outside input: only the three kinds are taken, as what they are.
TEST_F(PrintJob, PortNamesOfNoKnownKindAreRefused) {
  const std::string folder = plat::RootFolder() + "/afolder";
  mkdir(folder.c_str(), 0755);
  const std::string fifo = plat::RootFolder() + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  struct Case {
    std::string name;
    DWORD error;
  };
  const Case cases[] = {
      {"relative.prn", ERROR_UNKNOWN_PORT},
      {"LPT1:", ERROR_UNKNOWN_PORT},
      {"FILE:", ERROR_UNKNOWN_PORT},
      {"|lpr -P office", ERROR_UNKNOWN_PORT},
      {"lpr://host/queue", ERROR_UNKNOWN_PORT},
      {"socket://host", ERROR_UNKNOWN_PORT},
      {"socket://:9100", ERROR_UNKNOWN_PORT},
      {"socket://host:0", ERROR_UNKNOWN_PORT},
      {"socket://host:65536", ERROR_UNKNOWN_PORT},
      {"socket://host:9100/queue", ERROR_UNKNOWN_PORT},
      {"socket://ho st:9100", ERROR_UNKNOWN_PORT},
      {"socket://$(reboot):9100", ERROR_UNKNOWN_PORT},
      {plat::RootFolder() + "/a\nb.prn", ERROR_UNKNOWN_PORT},
      {fifo, ERROR_UNKNOWN_PORT},
      {folder, ERROR_ACCESS_DENIED},
      {plat::RootFolder() + "/no/such/folder/x.prn", ERROR_PATH_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::u16string name = W(c.name.c_str());
    ASSERT_NE(Start(name.c_str()), 0u);
    SpoolDocument(1);
    EXPECT_FALSE(EndDocPrinter(h_));
    EXPECT_LAST_ERROR(c.error);
    EXPECT_EQ(Log(), "");
  }
  EXPECT_EQ(Entries(folder), std::vector<std::string>{});
}

// The library is a file name in the driver's folder; a path there is refused.
TEST_F(PrintJob, TheSpoolerSideLibraryMustBeAFileOfTheDriversFolder) {
  struct Case {
    std::u16string value;
    DWORD error;
  };
  const std::u16string absolute = W((testsupport::BinDir() + "/testspl.dll").c_str());
  const Case cases[] = {
      {u"", ERROR_INVALID_DATA},
      {u"../bin/testspl.dll", ERROR_INVALID_DATA},
      {absolute, ERROR_INVALID_DATA},
      {u"C:testspl.dll", ERROR_INVALID_DATA},
      {u"..", ERROR_INVALID_DATA},
      {u"missing.dll", ERROR_MOD_NOT_FOUND},
      {u"testmod.dll", ERROR_PROC_NOT_FOUND},  // a library without the hooks
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::WideToUtf8(c.value));
    SetSplDriver(c.value);
    ASSERT_NE(Start(), 0u);
    SpoolDocument(1);
    EXPECT_FALSE(EndDocPrinter(h_));
    EXPECT_LAST_ERROR(c.error);
    EXPECT_FALSE(Exists(port_));
  }
  ASSERT_EQ(DeletePrinterDataW(h_, const_cast<LPWSTR>(u"SPLUserModePrinterDriver")), 0u);
  ASSERT_NE(Start(), 0u);
  EXPECT_FALSE(EndDocPrinter(h_));
  EXPECT_LAST_ERROR(ERROR_UNKNOWN_PRINTER_DRIVER);
  EXPECT_EQ(Log(), "");
}

TEST_F(PrintJob, JobCallsOutOfTurn) {
  EXPECT_FALSE(StartPagePrinter(h_));
  EXPECT_LAST_ERROR(ERROR_SPL_NO_STARTDOC);
  EXPECT_FALSE(EndDocPrinter(h_));
  EXPECT_LAST_ERROR(ERROR_SPL_NO_STARTDOC);
  EXPECT_FALSE(AbortPrinter(h_));
  std::u16string doc = u"Doc", emf = u"NT EMF 1.008";
  DOC_INFO_1W info{doc.data(), nullptr, emf.data()};
  EXPECT_EQ(StartDocPrinterW(h_, 1, reinterpret_cast<LPBYTE>(&info)), 0u);
  EXPECT_LAST_ERROR(ERROR_INVALID_DATATYPE);
  EXPECT_EQ(StartDocPrinterW(h_, 2, reinterpret_cast<LPBYTE>(&info)), 0u);
  EXPECT_LAST_ERROR(ERROR_INVALID_LEVEL);
  EXPECT_EQ(StartDocPrinterW(0x12345678, 1, reinterpret_cast<LPBYTE>(&info)), 0u);

  ASSERT_NE(Start(), 0u);
  EXPECT_EQ(Start(), 0u);
  EXPECT_LAST_ERROR(ERROR_BUSY);
  EXPECT_FALSE(EndPagePrinter(h_));
  EXPECT_LAST_ERROR(ERROR_INVALID_PARAMETER);
  ASSERT_TRUE(StartPagePrinter(h_));
  EXPECT_FALSE(StartPagePrinter(h_));
  // An empty write spools no record.
  DWORD n = 9;
  EXPECT_TRUE(EngWritePrinter(h_, nullptr, 0, &n));
  EXPECT_EQ(PlatEngRecordCount(h_), 0u);
  // A page left open ends with the document.
  ASSERT_TRUE(Record("\x04" "x"));
  ASSERT_TRUE(EndDocPrinter(h_));
  EXPECT_NE(Log().find("StartPage W4 EndPage EndDoc"), std::string::npos);

  // An aborted job, and one whose handle is closed, leave nothing.
  ASSERT_NE(Start(), 0u);
  SpoolDocument(1);
  EXPECT_TRUE(AbortPrinter(h_));
  EXPECT_EQ(SpoolFolderEntries(), std::vector<std::string>{});
  HANDLE other = 0;
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Job Test"), &other, nullptr));
  std::u16string d2 = u"D2";
  DOC_INFO_1W i2{d2.data(), nullptr, nullptr};
  ASSERT_NE(StartDocPrinterW(other, 1, reinterpret_cast<LPBYTE>(&i2)), 0u);
  ClosePrinter(other);
  EXPECT_EQ(Log(), "");
  unlink(port_.c_str());
}

// A spool file whose process died is removed when the next job starts.
TEST_F(PrintJob, SpoolFilesOfDeadProcessesAreRemoved) {
  pid_t child = fork();
  if (child == 0) _exit(0);
  ASSERT_GT(child, 0);
  waitpid(child, nullptr, 0);
  const std::string folder = plat::RootFolder() + "/windows/system32/spool/PRINTERS";
  mkdir(folder.c_str(), 0755);
  const std::string stale = folder + "/Q" + std::to_string(child) + "-3.SPL";
  const std::string mine = folder + "/Q" + std::to_string(getpid()) + "-999999.SPL";
  testsupport::WriteHostFile(stale, "old");
  testsupport::WriteHostFile(mine, "live");
  ASSERT_NE(Start(), 0u);
  EXPECT_FALSE(Exists(stale));
  EXPECT_TRUE(Exists(mine));
  unlink(mine.c_str());
  EXPECT_TRUE(AbortPrinter(h_));
}

}  // namespace

// A job process killed while it sends to a raw port: the device sees the connection
// reset, not closed as at the end of a whole job, and the next job clears the spool
// file the killed one left.
TEST_F(PrintJob, AJobKilledWhileSendingResetsTheRawPort) {
  int port = 0;
  int fd = BoundLoopback(&port);
  ASSERT_EQ(listen(fd, 1), 0);
  // More than the connection's buffers hold, so the sender waits for the device.
  pid_t child = testsupport::SpawnProcess({testsupport::HelperPath("job_writer"), kPrinter,
                                           "socket://127.0.0.1:" + std::to_string(port), "32"});
  ASSERT_GT(child, 0);
  // The child connects once its records are spooled, unless it failed before.
  pollfd p{fd, POLLIN, 0};
  while (poll(&p, 1, 100) == 0) ASSERT_EQ(waitpid(child, nullptr, WNOHANG), 0) << "the job ended early";
  int c = accept(fd, nullptr, nullptr);
  ASSERT_GE(c, 0);
  char buf[65536];
  ssize_t n = read(c, buf, sizeof buf);
  EXPECT_GT(n, 0);
  kill(child, SIGKILL);
  testsupport::WaitProcess(child);
  size_t got = 0;
  while ((n = read(c, buf, sizeof buf)) > 0) got += size_t(n);
  EXPECT_LT(n, 0) << "closed as a whole job after " << got << " more bytes";
  close(c);
  close(fd);
  ASSERT_NE(Start(), 0u);
  EXPECT_EQ(SpoolFolderEntries().size(), 1u);  // this job's own
  EXPECT_TRUE(AbortPrinter(h_));
}
