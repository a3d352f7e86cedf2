// spoolside.dll loaded by name from the printer-driver directory, as the spooler loads
// it, and driven through its hooks: a document the renderer recorded, the record
// reader's refusals, the port-write latch, the abort, the plug-in's start of document
// and a sorted job that cannot be captured.
#include <plat/winddi.h>

#include <filesystem>
#include <string>
#include <vector>

#include "spool_fixture.h"

namespace {

using namespace spooltest;
namespace fs = std::filesystem;

class LoadedSpool : public SpoolFixture {
 protected:
  void SetUp() override {
    CopyHost(BuiltModule("spoolside.dll"), Host(kDriverDir) + "/spoolside.dll");
    module_ = LoadLibraryW((kDriverDir + u"\\spoolside.dll").c_str());
    ASSERT_NE(module_, 0u);
    StartDoc = Fn<HANDLE (*)(HANDLE, DWORD)>("DrvSplStartDoc");
    WritePrinterHook = Fn<BOOL (*)(HANDLE, LPVOID, DWORD, LPDWORD)>("DrvSplWritePrinter");
    StartPage = Fn<BOOL (*)(HANDLE)>("DrvSplStartPage");
    EndPage = Fn<BOOL (*)(HANDLE)>("DrvSplEndPage");
    EndDoc = Fn<BOOL (*)(HANDLE)>("DrvSplEndDoc");
    Abort = Fn<BOOL (*)(HANDLE)>("DrvSplAbort");
    Close = Fn<BOOL (*)(HANDLE)>("DrvSplClose");
    DeviceWrite = Fn<DWORD (*)(DriverDevmode*, const BYTE*, LONG)>("PDLDeviceWrite");
    ASSERT_TRUE(StartDoc && WritePrinterHook && StartPage && EndPage && EndDoc && Abort && Close && DeviceWrite);
  }
  void TearDown() override {
    // The library's caches go with it, so the test ends with nothing outstanding.
    if (module_) FreeLibrary(module_);
    SpoolFixture::TearDown();
  }
  template <class F>
  F Fn(const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
  }
  BOOL Send(HANDLE job, Bytes r, DWORD* written = nullptr) {
    DWORD w = 0xFFFFFFFF;
    BOOL ok = WritePrinterHook(job, r.data(), DWORD(r.size()), &w);
    if (written) *written = w;
    return ok;
  }
  // A job with its document records taken: image, devmode, name.
  HANDLE Begin(const Printer& p, const Bytes& image = Image()) {
    HANDLE job = StartDoc(p.handle, 7);
    EXPECT_NE(job, 0u);
    EXPECT_TRUE(Send(job, image));
    EXPECT_TRUE(Send(job, DevmodeRecord()));
    EXPECT_TRUE(Send(job, DocName(u"Report")));
    return job;
  }

  HMODULE module_ = 0;
  HANDLE (*StartDoc)(HANDLE, DWORD) = nullptr;
  BOOL (*WritePrinterHook)(HANDLE, LPVOID, DWORD, LPDWORD) = nullptr;
  BOOL (*StartPage)(HANDLE) = nullptr;
  BOOL (*EndPage)(HANDLE) = nullptr;
  BOOL (*EndDoc)(HANDLE) = nullptr;
  BOOL (*Abort)(HANDLE) = nullptr;
  BOOL (*Close)(HANDLE) = nullptr;
  DWORD (*DeviceWrite)(DriverDevmode*, const BYTE*, LONG) = nullptr;
};

// The records of a two-page document as the renderer writes them, split at the pages.
struct Recorded {
  std::vector<Bytes> records;
  std::vector<size_t> pageEnds;  // records[0, pageEnds[0]) the document's, then each page's
};

Recorded RecordTwoPages(const Printer& p) {
  Recorded out;
  HANDLE dc = PlatEngCreateDevice(p.name.c_str(), nullptr);
  EXPECT_NE(dc, 0u);
  if (!dc) return out;
  HANDLE printer = PlatEngDevicePrinter(dc);
  EXPECT_TRUE(PlatEngStartDoc(dc, u"Doc", 1));
  out.pageEnds.push_back(PlatEngRecordCount(printer));
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(PlatEngPage(dc, nullptr, nullptr));
    out.pageEnds.push_back(PlatEngRecordCount(printer));
  }
  EXPECT_TRUE(PlatEngEndDoc(dc, 0));
  for (DWORD i = 0; i < PlatEngRecordCount(printer); ++i) {
    DWORD n = 0;
    const BYTE* r = PlatEngRecord(printer, i, &n);
    out.records.emplace_back(r, r + n);
  }
  PlatEngDeleteDevice(dc);
  return out;
}

TEST_F(LoadedSpool, RunsTheRenderersTwoPageDocumentToThePort) {
  for (const char* model : {"qlx600", "qcx450"}) {
    SCOPED_TRACE(model);
    Printer p = Setup(std::string("Render ") + model, model);
    CopyHost(BuiltModule("kmrender.dll"), Host(p.folder) + "/kmrender.dll");
    Recorded rec = RecordTwoPages(p);
    ASSERT_EQ(rec.pageEnds.size(), 3u);
    HANDLE job = StartDoc(p.handle, 1);
    ASSERT_NE(job, 0u);
    for (size_t i = 0; i < rec.pageEnds[0]; ++i) EXPECT_TRUE(Send(job, rec.records[i])) << i;
    for (size_t page = 1; page < rec.pageEnds.size(); ++page) {
      // The spooler's start of page comes before the renderer's page records, its end after.
      EXPECT_TRUE(StartPage(job));
      for (size_t i = rec.pageEnds[page - 1]; i < rec.pageEnds[page]; ++i) {
        EXPECT_TRUE(Send(job, rec.records[i])) << i;
        if (i == rec.pageEnds[page - 1] + 1) {
          DWORD written = 0;
          EXPECT_TRUE(Send(job, Data("<page " + std::to_string(page) + ">"), &written));
          EXPECT_EQ(written, 8u);  // the payload, not the type byte
        }
      }
      EXPECT_TRUE(EndPage(job));
    }
    EXPECT_TRUE(EndDoc(job));
    EXPECT_TRUE(Close(job));
    const std::string port = PortBytes(p);
    // In object output the data records are not the job's: they are dropped.
    if (reinterpret_cast<const DriverDevmode*>(defaults_.data())->emulation & 0x4000) {
      EXPECT_EQ(port.find("<page"), std::string::npos);
      continue;
    }
    const size_t one = port.find("<page 1>"), two = port.find("<page 2>");
    ASSERT_NE(one, std::string::npos);
    ASSERT_NE(two, std::string::npos);
    EXPECT_LT(one, two);
  }
}

TEST_F(LoadedSpool, RefusesRecordsThatAreNotWholeAndOfThisPrinter) {
  Printer p = Setup("Refusing");
  HANDLE job = Begin(p);
  Bytes shortImage = Image();
  shortImage.pop_back();
  Bytes longImage = Image();
  longImage.push_back(0);
  Bytes unsigned2 = Image();
  Put<DWORD>(unsigned2, 1 + kImageSignature2, 0);
  struct Case {
    std::string what;
    Bytes record;
  };
  const std::vector<Case> refused = {
      {"an image one byte short", shortImage},
      {"an image one byte long", longImage},
      {"an image without its second signature", unsigned2},
      {"a devmode of another model", DevmodeRecord([](DriverDevmode* dm, Bytes&) { dm->modelName[0] = '#'; })},
      {"a devmode cut short", DevmodeRecord([](DriverDevmode*, Bytes& b) { b.pop_back(); })},
      {"a devmode claiming more than it holds",
       DevmodeRecord([](DriverDevmode* dm, Bytes&) { dm->dm.dmDriverExtra = WORD(dm->dm.dmDriverExtra + 1); })},
      {"a devmode of another driver version", DevmodeRecord([](DriverDevmode* dm, Bytes&) { dm->dm.dmDriverVersion = 0x400; })},
      {"a devmode without the private mark", DevmodeRecord([](DriverDevmode* dm, Bytes&) { dm->privateMark = 0; })},
      {"the public part alone", Record(REC_DEVMODE, defaults_.data(), sizeof(DEVMODEW))},
  };
  for (const Case& c : refused) {
    EXPECT_FALSE(Send(job, c.record)) << c.what;
  }
  EXPECT_FALSE(WritePrinterHook(job, nullptr, 5, nullptr));
  // After the refusals the job goes on with the devmode it had.
  EXPECT_TRUE(Send(job, Image()));
  EXPECT_TRUE(StartPage(job));
  DWORD written = 0;
  EXPECT_TRUE(Send(job, Data("three", 3), &written));  // an unknown type is data
  EXPECT_EQ(written, 5u);
  EXPECT_TRUE(Send(job, Data("text", REC_TEXT)));
  EXPECT_TRUE(EndPage(job));
  EXPECT_TRUE(EndDoc(job));
  EXPECT_TRUE(Close(job));
  EXPECT_NE(PortBytes(p).find("threetext"), std::string::npos);
}

TEST_F(LoadedSpool, AnEmptyRecordIsRefusedNotReadAtByteZero) {
  Printer p = Setup("Empty");
  HANDLE job = Begin(p);
  BYTE one = REC_DATA;
  DWORD written = 9;
  EXPECT_FALSE(WritePrinterHook(job, &one, 0, &written));
  EXPECT_EQ(written, 0u);
  EXPECT_TRUE(Close(job));
}

TEST_F(LoadedSpool, NullAndForeignJobHandles) {
  Printer p = Setup("Handles");
  BYTE data[2] = {REC_DATA, 'x'};
  DWORD written = 0;
  // A null job: the hooks that page through do nothing; the end and the abort fail.
  EXPECT_TRUE(WritePrinterHook(0, data, 2, &written));
  EXPECT_TRUE(StartPage(0));
  EXPECT_TRUE(EndPage(0));
  EXPECT_FALSE(EndDoc(0));
  EXPECT_FALSE(Abort(0));
  // A value that is no job of this library is never followed.
  HANDLE job = Begin(p);
  for (HANDLE bogus : {HANDLE(job + 1), HANDLE(0x12345678), p.handle}) {
    EXPECT_FALSE(WritePrinterHook(bogus, data, 2, &written));
    EXPECT_FALSE(StartPage(bogus));
    EXPECT_FALSE(EndPage(bogus));
    EXPECT_FALSE(EndDoc(bogus));
    EXPECT_FALSE(Abort(bogus));
    EXPECT_FALSE(Close(bogus));
  }
  EXPECT_TRUE(Close(job));
  EXPECT_FALSE(Close(job));  // closed: no longer a job
  EXPECT_EQ(StartDoc(0, 1), 0u);
  EXPECT_EQ(StartDoc(HANDLE(0x10000ABC), 1), 0u);
}

TEST_F(LoadedSpool, APortFailureLatchesForTheRestOfTheJob) {
  Printer p = Setup("Latch");
  HANDLE job = Begin(p);
  // The port cannot be opened while a folder stands in its place: the job header fails.
  fs::create_directories(PortFile(p));
  ASSERT_TRUE(StartPage(job));
  DWORD written = 0;
  EXPECT_TRUE(Send(job, Data("lost"), &written));  // dropped, and the spooler goes on
  EXPECT_EQ(written, 5u);                          // the whole record
  fs::remove(PortFile(p));
  // A new image from the renderer (its own job flags clear) does not clear the latch.
  EXPECT_TRUE(Send(job, Image(0x1, 1)));
  EXPECT_TRUE(Send(job, DevmodeRecord()));
  EXPECT_TRUE(Send(job, Data("after"), &written));
  EXPECT_EQ(written, 6u);
  EXPECT_TRUE(EndPage(job));
  EXPECT_FALSE(EndDoc(job));  // the job failed
  EXPECT_TRUE(Close(job));
  EXPECT_FALSE(fs::exists(PortFile(p)));
}

TEST_F(LoadedSpool, OnceAbortedNoHookWrites) {
  Printer p = Setup("Aborted");
  HANDLE job = Begin(p);
  ASSERT_TRUE(StartPage(job));
  ASSERT_TRUE(Send(job, Data("before")));
  EXPECT_TRUE(Abort(job));
  EXPECT_TRUE(Abort(job));  // once is enough
  EXPECT_FALSE(Send(job, Data("after")));
  EXPECT_FALSE(Send(job, Image()));
  EXPECT_FALSE(EndPage(job));
  EXPECT_FALSE(StartPage(job));
  EXPECT_FALSE(EndDoc(job));
  EXPECT_TRUE(Close(job));
  const std::string port = PortBytes(p);
  ASSERT_GE(port.size(), 6u);
  EXPECT_EQ(port.substr(port.size() - 6), "before");  // the framing before it, nothing after
}

TEST_F(LoadedSpool, ThePrinterInTheImageIsNotThePort) {
  Printer other = Setup("Other");
  Printer p = Setup("Mine");
  HANDLE job = Begin(p, Image(0x1, 0, other.handle));
  ASSERT_TRUE(StartPage(job));
  EXPECT_TRUE(Send(job, Data("mine")));
  EXPECT_TRUE(EndPage(job));
  EXPECT_TRUE(EndDoc(job));
  EXPECT_TRUE(Close(job));
  EXPECT_NE(PortBytes(p).find("mine"), std::string::npos);
  EXPECT_FALSE(fs::exists(PortFile(other)));
}

TEST_F(LoadedSpool, PDLDeviceWriteNeedsADevmodeAJobClaimed) {
  Printer p = Setup("Device write");
  HANDLE job = Begin(p);
  ASSERT_TRUE(StartPage(job));
  DriverDevmode dm = *reinterpret_cast<const DriverDevmode*>(defaults_.data());
  const BYTE bytes[] = {'p', 'l', 'u', 'g'};
  EXPECT_EQ(DeviceWrite(nullptr, bytes, 4), 0u);
  EXPECT_EQ(DeviceWrite(&dm, bytes, 0), 0u);
  EXPECT_EQ(DeviceWrite(&dm, nullptr, 4), 0u);
  for (DWORD slot : {DWORD(0), DWORD(0x12345), DWORD(0xFFFF), DWORD(0x80000001)}) {
    dm.backSlot = slot;
    EXPECT_EQ(DeviceWrite(&dm, bytes, 4), 0u) << slot;
  }
  EXPECT_TRUE(EndPage(job));
  EXPECT_TRUE(EndDoc(job));
  EXPECT_TRUE(Close(job));
  EXPECT_EQ(PortBytes(p).find("plug"), std::string::npos);
}

TEST_F(LoadedSpool, ThePluginsStartOfDocumentDecidesTheJob) {
  Printer p = Setup("Plugged", "qlx600", BuiltModule("testplug_new.dll"));
  Plugin plugin(p.plugin);
  ASSERT_NE(plugin.module(), 0u);
  {
    // Accepted: started at the first page, ended at the end of the document.
    HANDLE job = Begin(p);
    EXPECT_TRUE(StartPage(job));
    EXPECT_TRUE(EndPage(job));
    EXPECT_TRUE(StartPage(job));
    EXPECT_TRUE(EndPage(job));
    EXPECT_EQ(plugin.Count("OEM_StartDoc"), 1);
    EXPECT_TRUE(EndDoc(job));
    EXPECT_EQ(plugin.Count("OEM_EndDoc"), 1);
    EXPECT_NE(plugin.Session("OEM_EndDoc"), 0u);  // the session carried across the devmode copies
    EXPECT_TRUE(Close(job));
    EXPECT_EQ(plugin.Count("OEM_AbortDoc"), 0);
  }
  {
    // Refused: the first page fails and the job is aborted; nothing reaches the port.
    fs::remove(PortFile(p));
    plugin.SetResult("OEM_StartDoc", 0);
    HANDLE job = Begin(p);
    EXPECT_FALSE(StartPage(job));
    EXPECT_EQ(plugin.Count("OEM_AbortDoc"), 1);
    EXPECT_FALSE(Send(job, Data("data")));
    EXPECT_FALSE(EndDoc(job));
    EXPECT_TRUE(Close(job));
    EXPECT_EQ(plugin.Count("OEM_AbortDoc"), 1);
    EXPECT_FALSE(fs::exists(PortFile(p)));
  }
  {
    // Closed without its end: the plug-in's document ends as aborted.
    plugin.SetResult("OEM_StartDoc", 1);
    HANDLE job = Begin(p);
    EXPECT_TRUE(StartPage(job));
    EXPECT_TRUE(Close(job));
    EXPECT_EQ(plugin.Count("OEM_AbortDoc"), 2);
  }
}

TEST_F(LoadedSpool, ASortedJobThatCannotBeCapturedFails) {
  Printer p = Setup("Sorted");
  Bytes image = Image();
  Put<LONG>(image, 1 + kImageLayout + kLayoutSortFlags, 0x0801);  // booklet, reversed
  HANDLE job = Begin(p, image);
  EXPECT_FALSE(StartPage(job));
  EXPECT_FALSE(Send(job, Data("page")));
  EXPECT_FALSE(EndDoc(job));
  EXPECT_TRUE(Close(job));
  EXPECT_FALSE(fs::exists(PortFile(p)));
}

TEST_F(LoadedSpool, EveryFailedAllocationOfTheStartLeavesNothing) {
  Printer p = Setup("Allocations");
  for (LONG n = 0; n < 12; ++n) {
    SCOPED_TRACE(n);
    const SIZE_T before = PlatGlobalOutstanding();
    PlatGlobalFailAfter(n);
    HANDLE job = StartDoc(p.handle, 1);
    PlatGlobalFailAfter(-1);
    if (job) {
      EXPECT_TRUE(Close(job));
    }
    EXPECT_EQ(PlatGlobalOutstanding(), before);
  }
}

}  // namespace
