// Inside the spooler side's job: the port writer's short writes and failures, the devmode
// copy's run-time slots, the long printer name, the document name, and the job context
// the settings API reads through the devmode's back slot.
#include <settings/ddi.h>
#include <settings/jobctx.h>

#include <string>
#include <vector>

#include "spool.h"
#include "spool_fixture.h"

namespace {

using namespace spooltest;

// A port that takes at most `chunk` bytes a call and fails at call `failAt` (1-based).
struct FakePort {
  // Static, because the port writer is a plain function pointer with no context argument. The
  // state therefore outlives a test and has to be reset.
  static inline std::string bytes;
  // All bits set means no limit on a call.
  static inline DWORD chunk = 0xFFFFFFFF;
  static inline int calls = 0, failAt = 0;
  static BOOL Write(HANDLE, LPVOID buf, DWORD n, LPDWORD written) {
    *written = 0;
    // Counted before the comparison, so the first call is number 1 and a failAt of 0 never
    // matches.
    if (++calls == failAt) return FALSE;
    // A chunk of 0 still returns TRUE with nothing written, which is the case of a port that stops
    // without an error.
    const DWORD take = n < chunk ? n : chunk;
    bytes.append(static_cast<const char*>(buf), take);
    *written = take;
    return TRUE;
  }
  // Also called in mid-test, to drop what the framing wrote and to count calls from the next
  // record.
  static void Reset() {
    bytes.clear();
    chunk = 0xFFFFFFFF;
    calls = failAt = 0;
  }
};

// Calls the hooks directly instead of through a loaded library, so that tests can look into the
// job's context. The fake port stands in for the real one, and the previous writer is kept to be
// put back afterwards.
class InsideJob : public SpoolFixture {
 protected:
  void SetUp() override {
    FakePort::Reset();
    old_ = UMPD_SetPortWriter(FakePort::Write);
    UMPD_RegisterJobContextReader();
  }
  void TearDown() override {
    UMPD_SetPortWriter(old_);
    UMPD_UnregisterJobContextReader();
    SpoolFixture::TearDown();
  }
  static BOOL Send(HANDLE job, Bytes r, DWORD* written = nullptr) {
    DWORD w = 0;
    BOOL ok = DrvSplWritePrinter(job, r.data(), DWORD(r.size()), &w);
    if (written) *written = w;
    return ok;
  }
  // Sends the image and the devmode but no document name, and stops before the first page, so a
  // test can still change the job before the document starts.
  HANDLE Begin(const Printer& p) {
    HANDLE job = DrvSplStartDoc(p.handle, 3);
    EXPECT_NE(job, 0u);
    EXPECT_TRUE(Send(job, Image()));
    EXPECT_TRUE(Send(job, DevmodeRecord()));
    return job;
  }
  // Null when the handle is no job. The pointer belongs to the job and must not be used after
  // DrvSplClose.
  static _UMPDDATA* Context(HANDLE job) { return UMPD_JobOf(job) ? UMPD_JobOf(job)->data : nullptr; }
  PFN_PortWrite old_ = nullptr;
};

TEST_F(InsideJob, AShortWriteIsFollowedByTheRest) {
  Printer p = Setup("Short");
  HANDLE job = Begin(p);
  ASSERT_TRUE(DrvSplStartPage(job));
  FakePort::Reset();  // the framing is written; the data record follows
  FakePort::chunk = 3;
  DWORD written = 0;
  EXPECT_TRUE(Send(job, Data("0123456789"), &written));
  EXPECT_EQ(written, 10u);
  EXPECT_EQ(FakePort::bytes, "0123456789");
  // Ten bytes at three a call go out as 3 + 3 + 3 + 1.
  EXPECT_EQ(FakePort::calls, 4);
  EXPECT_TRUE(DrvSplEndPage(job));
  EXPECT_TRUE(DrvSplEndDoc(job));
  EXPECT_TRUE(DrvSplClose(job));
}

TEST_F(InsideJob, NothingAfterTheFirstFailedWrite) {
  Printer p = Setup("Fail at k");
  // Moves the failure through the records. With k = 3, "ab" takes calls 1 and 2, "cd" fails on its
  // first byte, and "ef" must not reach the port at all.
  for (int k = 1; k <= 4; ++k) {
    SCOPED_TRACE(k);
    HANDLE job = Begin(p);
    ASSERT_TRUE(DrvSplStartPage(job));
    FakePort::Reset();  // counted from the first data record
    FakePort::failAt = k;
    FakePort::chunk = 1;  // each record takes two calls
    for (const char* s : {"ab", "cd", "ef"}) {
      DWORD written = 0;
      EXPECT_TRUE(Send(job, Data(s), &written));
      // The payload when written, the whole record when the port failed.
      EXPECT_EQ(written, FakePort::calls >= k ? 3u : 2u);
      // A new image does not clear the latch.
      EXPECT_TRUE(Send(job, Image(0x1, 1)));
    }
    const int callsAtEnd = FakePort::calls;
    EXPECT_EQ(callsAtEnd, k);  // no call after the failing one
    // At one byte a call, the k - 1 calls before the failure leave exactly k - 1 bytes.
    EXPECT_EQ(FakePort::bytes, std::string("abcdef").substr(0, size_t(k - 1)));
    EXPECT_TRUE(DrvSplEndPage(job));
    // The hooks before this one report success even after the failure; the end of the document is
    // where the lost output shows.
    EXPECT_FALSE(DrvSplEndDoc(job));
    EXPECT_TRUE(DrvSplClose(job));
  }
}

TEST_F(InsideJob, ThePortStoppingWithoutAnErrorLatchesToo) {
  Printer p = Setup("Zero");
  HANDLE job = Begin(p);
  ASSERT_TRUE(DrvSplStartPage(job));
  FakePort::Reset();
  // The port now reports success with zero bytes taken. A writer that merely retried the rest
  // would never finish.
  FakePort::chunk = 0;
  EXPECT_TRUE(Send(job, Data("x")));
  // The port works again, so only the latch can keep "y" from it.
  FakePort::chunk = 0xFFFFFFFF;
  EXPECT_TRUE(Send(job, Data("y")));
  EXPECT_EQ(FakePort::bytes, "");
  EXPECT_FALSE(DrvSplEndDoc(job));
  EXPECT_TRUE(DrvSplClose(job));
}

TEST_F(InsideJob, TheDevmodeCopyCarriesThisProcesssSlotsOnly) {
  Printer p = Setup("Slots");
  HANDLE job = DrvSplStartDoc(p.handle, 3);
  ASSERT_TRUE(Send(job, Image()));
  ASSERT_TRUE(Send(job, DocName(u"First")));
  ASSERT_TRUE(Send(job, DocName(u"Second")));  // the first name is freed (the test main checks)
  // The renderer's slots: handles and references of its own process.
  ASSERT_TRUE(Send(job, DevmodeRecord([](DriverDevmode* dm, Bytes&) {
    // None of these values may survive the copy: each is replaced by this job's own or cleared,
    // since a handle of another process means nothing here.
    dm->hPrinter = 0x10000F00;
    dm->backSlot = 0x7FFF;
    dm->hCfg = 0x1234;
    dm->hLongName = 0x4321;
    dm->hJobName = 0x5555;
    dm->oemSession = 77;
    dm->hKeptTable = 0x6666;
    dm->custDataSlot = 999;
  })));
  _UMPDDATA* d = Context(job);
  ASSERT_NE(d, nullptr);
  const DriverDevmode* dm = d->ctx.devmode;
  ASSERT_NE(dm, nullptr);
  EXPECT_EQ(dm->hPrinter, p.handle);
  EXPECT_EQ(dm->backSlot, 0u);  // claimed only once the document has started
  EXPECT_EQ(dm->hCfg, 0u);
  EXPECT_EQ(dm->hLongName, 0u);  // a short printer name
  // The devmode shares the job's name block instead of holding a second one, so it must follow
  // when a later name record replaces the first.
  EXPECT_EQ(dm->hJobName, UMPD_JobOf(job)->docName);
  EXPECT_EQ(dm->oemSession, 0u);
  EXPECT_EQ(dm->hKeptTable, 0u);
  EXPECT_EQ(dm->custDataSlot, 484u);  // the sample plug-in's custom data follows
  auto* name = static_cast<const WCHAR*>(GlobalLock(dm->hJobName));
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(std::u16string(name), u"Second");
  GlobalUnlock(dm->hJobName);
  // Once the document has started the devmode names the job's context.
  ASSERT_TRUE(DrvSplStartPage(job));
  // Starting the first page starts the document, which claims the slot. The devmode and the
  // context then carry the same number, and the lookup leads back to this context.
  EXPECT_EQ(d->ctx.devmode->backSlot, d->backSlot);
  EXPECT_EQ(UMPD_DevOfSlot(d->backSlot), d);
  EXPECT_NE(d->ctx.devmode->hCfg, 0u);
  ASSERT_TRUE(DrvSplEndPage(job));
  ASSERT_TRUE(DrvSplEndDoc(job));
  // Taken before the close, because the context goes with the job. Afterwards the number must lead
  // nowhere.
  const DWORD slot = d->backSlot;
  ASSERT_TRUE(DrvSplClose(job));
  EXPECT_EQ(UMPD_DevOfSlot(slot), nullptr);
}

TEST_F(InsideJob, AnOddDocumentNameIsCutToWholeCharacters) {
  Printer p = Setup("Odd");
  HANDLE job = Begin(p);
  Bytes r = DocName(u"AB");
  r.push_back('C');  // half a character
  ASSERT_TRUE(Send(job, r));
  auto* name = static_cast<const WCHAR*>(GlobalLock(UMPD_JobOf(job)->docName));
  EXPECT_EQ(std::u16string(name), u"AB");
  GlobalUnlock(UMPD_JobOf(job)->docName);
  // An empty name still gets a block that can be locked and read as an empty string.
  ASSERT_TRUE(Send(job, DocName(u"")));
  name = static_cast<const WCHAR*>(GlobalLock(UMPD_JobOf(job)->docName));
  EXPECT_EQ(std::u16string(name), u"");
  GlobalUnlock(UMPD_JobOf(job)->docName);
  EXPECT_TRUE(DrvSplClose(job));
}

// The public devmode's device name has room for 32 characters with the terminator, so 31 still fit
// and 32 is the first length that needs a block of its own.
TEST_F(InsideJob, TheLongPrinterNameFrom32Characters) {
  struct Case {
    size_t length;
    bool kept;
  };
  for (Case c : {Case{31, false}, Case{32, true}, Case{60, true}}) {
    SCOPED_TRACE(c.length);
    Printer p = Setup(std::string(c.length, char('a' + c.length % 26)));
    DriverDevmode dm = *reinterpret_cast<const DriverDevmode*>(defaults_.data());
    // A stale handle, which the call must overwrite even when the name is short, or the
    // 31-character case would seem to have a block.
    dm.hLongName = 0x7777;
    ASSERT_TRUE(UMPD_AttachLongPrinterName(p.handle, &dm));
    EXPECT_EQ(dm.hLongName != 0, c.kept);
    if (dm.hLongName) {
      auto* text = static_cast<const WCHAR*>(GlobalLock(dm.hLongName));
      EXPECT_EQ(std::u16string(text), p.name);
      GlobalUnlock(dm.hLongName);
      // The block belongs to the caller once attached; this devmode is a local copy, so nothing
      // else would free it.
      GlobalFree(dm.hLongName);
    }
  }
  DriverDevmode dm{};
  EXPECT_FALSE(UMPD_AttachLongPrinterName(0, &dm));
}

TEST_F(InsideJob, TheCustomDataSlotFollowsTheDevmodesOwnSize) {
  Printer p = Setup("Custom", "qlx600", BuiltModule("testplug_new.dll"));
  Plugin plugin(p.plugin);
  // Makes sure that the plug-in added bytes after the driver's own part; without them there would
  // be no custom data to point at.
  ASSERT_GT(defaults_.size(), size_t(DM_PRIVATE_MARK));
  HANDLE job = Begin(p);
  ASSERT_TRUE(DrvSplStartPage(job));
  EXPECT_EQ(Context(job)->ctx.devmode->custDataSlot, DWORD(DM_PRIVATE_MARK));
  EXPECT_NE(DM_CustomData(Context(job)->ctx.devmode), nullptr);
  ASSERT_TRUE(DrvSplEndPage(job));
  ASSERT_TRUE(DrvSplEndDoc(job));
  ASSERT_TRUE(DrvSplClose(job));
}

TEST_F(InsideJob, TheSettingsApiReadsTheRunningJob) {
  Printer p = Setup("Context");
  HANDLE job = Begin(p);
  // The second image replaces the first and brings page 4, the number the settings API has to
  // report below.
  ASSERT_TRUE(Send(job, Image(0x1, 4)));
  ASSERT_TRUE(Send(job, DevmodeRecord()));
  ASSERT_TRUE(DrvSplStartPage(job));
  _UMPDDATA* d = Context(job);
  DriverDevmode* dm = d->ctx.devmode;
  DDIJobContextView view{};
  ASSERT_TRUE(DDIReadJobContext(dm->backSlot, &view));
  EXPECT_EQ(view.currentPage, 4);
  EXPECT_EQ(view.subPageState, -1);
  EXPECT_EQ(DDIGetCurrentPage(dm), 4);
  // The neighbouring number belongs to no job, so the reader must refuse it and not fall back to
  // the running one.
  EXPECT_FALSE(DDIReadJobContext(dm->backSlot + 1, &view));
  ASSERT_TRUE(DrvSplEndPage(job));
  ASSERT_TRUE(DrvSplEndDoc(job));
  // Read while the devmode still exists; closing the job ends its life.
  const DWORD slot = dm->backSlot;
  ASSERT_TRUE(DrvSplClose(job));
  EXPECT_FALSE(DDIReadJobContext(slot, &view));  // gone with its job
}

TEST_F(InsideJob, AMonochromeJobReadsItsTransferTablesOnce) {
  Printer p = Setup("Transfer");
  HANDLE job = DrvSplStartDoc(p.handle, 3);
  Bytes image = Image();
  // The added 1 steps over the record's type byte, which stands before the image.
  for (DWORD off : {7840u, 7844u, 7848u}) Put<DWORD>(image, 1 + off, 1);
  ASSERT_TRUE(Send(job, image));
  // The tables are there as soon as the image is taken, before a devmode arrives. The same address
  // after a second image and after the start of the page shows that they were kept.
  BYTE* red = Context(job)->ctx.xfer[0];
  ASSERT_NE(red, nullptr);
  ASSERT_TRUE(Send(job, image));
  EXPECT_EQ(Context(job)->ctx.xfer[0], red);
  ASSERT_TRUE(Send(job, DevmodeRecord()));
  ASSERT_TRUE(DrvSplStartPage(job));
  EXPECT_EQ(Context(job)->ctx.xfer[0], red);
  ASSERT_TRUE(DrvSplEndPage(job));
  ASSERT_TRUE(DrvSplEndDoc(job));
  ASSERT_TRUE(DrvSplClose(job));
}

}  // namespace
