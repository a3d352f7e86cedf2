// The spool-record sink: buffer splits, typed records, and the abort latch.
#include <gtest/gtest.h>

#include "render_fixture.h"

namespace {

// Checks DevWrite, the sink through which driver output reaches the spool as records led by a type
// byte. Plain bytes gather in a 2048-byte buffer and leave as data records when it fills or is
// flushed, while typed requests write a record of their own. A failed write sets JOBFLAG_ABORT,
// which holds across calls, so a test that goes on after a failure clears jobFlags by hand.
class Spool : public RenderFixture {};

struct Split {
  DWORD fill, length;
  std::vector<DWORD> records;  // payload sizes written
  DWORD fillAfter;
};

// Bytes top up the buffer first; what is left passes through as one record if it is 2048 or more,
// else it stays buffered. With 2000 held and 2100 added, 48 bytes complete the first record and
// the other 2052 go out directly; with 2095 added, the other 2047 wait.
TEST_F(Spool, SplitsWritesAtTheBuffer) {
  const Split cases[] = {
      {0, 100, {}, 100},
      {0, 2047, {}, 2047},
      {0, 2048, {2048}, 0},             // exactly full: written, fill 0
      {100, 1948, {2048}, 0},
      {0, 2100, {2048}, 52},
      {0, 10000, {2048, 7952}, 0},      // the remainder passes through
      {100, 10000, {2048, 8052}, 0},
      {2000, 2100, {2048, 2052}, 0},
      {2000, 2095, {2048}, 2047},
  };
  for (const Split& s : cases) {
    PlatEngClearRecords(pdev_.printer);
    // The case before may leave bytes behind, as {0, 100} leaves 100; they would count toward this
    // one's first record.
    pdev_.outFill = 0;
    std::string lead(s.fill, 'a');
    if (s.fill) {
      ASSERT_TRUE(DevWrite(C(), lead.data(), s.fill));
    }
    std::string bytes(s.length, 'b');
    ASSERT_TRUE(DevWrite(C(), bytes.data(), static_cast<LONG>(s.length)));
    std::vector<DWORD> sizes;
    for (const std::string& r : Records()) {
      EXPECT_EQ(r[0], SPOOLREC_DATA);
      sizes.push_back(static_cast<DWORD>(r.size() - 1));
    }
    EXPECT_EQ(sizes, s.records) << s.fill << " + " << s.length;
    EXPECT_EQ(pdev_.outFill, s.fillAfter) << s.fill << " + " << s.length;
  }
}

TEST_F(Spool, FlushWritesOnlyABufferThatHoldsData) {
  EXPECT_TRUE(DevWrite(C(), nullptr, DEVWRITE_FLUSH));
  EXPECT_TRUE(Records().empty());
  DevWrite(C(), "abc", 3);
  DevWrite(C(), nullptr, DEVWRITE_FLUSH);
  // The literal is split because \x04 followed directly by abc would be read as one longer hex
  // escape.
  EXPECT_EQ(Records(), std::vector<std::string>{std::string("\x04") + "abc"});
  EXPECT_EQ(pdev_.outFill, 0);
}

TEST_F(Spool, TypedRecords) {
  std::u16string name = u"Report";
  pdev_.docName = name.data();
  EXPECT_TRUE(DevWrite(C(), nullptr, DEVWRITE_DOCNAME));
  EXPECT_TRUE(DevWrite(C(), nullptr, DEVWRITE_DEVMODE));
  EXPECT_TRUE(DevWrite(C(), "StartPage", DEVWRITE_STARTPAGE));
  EXPECT_TRUE(DevWrite(C(), "EndPage", DEVWRITE_ENDPAGE));
  EXPECT_TRUE(DevWrite(C(), "note", DEVWRITE_TEXT));
  pdev_.docName = nullptr;
  auto r = Records();
  ASSERT_EQ(r.size(), 5u);
  EXPECT_EQ(r[0].size(), 13u);  // the type byte and six UTF-16 characters
  EXPECT_EQ(r[0][0], SPOOLREC_DOCNAME);
  EXPECT_EQ(r[1].size(), 1 + sizeof(DriverDevmode));
  EXPECT_EQ(r[1][0], SPOOLREC_DEVMODE);
  EXPECT_EQ(r[2], std::string("\x20") + "StartPage");
  EXPECT_EQ(r[3], std::string("\x40") + "EndPage");
  EXPECT_EQ(r[4], std::string("\x10") + "note");
}

BOOL FakeImage(const PCLPDEV*, BYTE* out, DWORD size) {
  out[0] = 0x58;
  out[size - 1] = 0x50;
  return TRUE;
}

TEST_F(Spool, TheDeviceRecordImageIsItsFullSize) {
  // Without its image writer the record cannot be written: that fails and latches.
  EXPECT_FALSE(DevWrite(C(), nullptr, DEVWRITE_PDEV));
  EXPECT_TRUE(pdev_.jobFlags & JOBFLAG_ABORT);
  // The latch would fail the next call too, even with an image writer in place.
  pdev_.jobFlags = 0;
  pdev_.imageWriter = FakeImage;
  EXPECT_TRUE(DevWrite(C(), nullptr, DEVWRITE_PDEV));
  auto r = Records();
  ASSERT_EQ(r.size(), 1u);
  // The type byte and 11952 bytes of image.
  EXPECT_EQ(r[0].size(), 11953u);
  EXPECT_EQ(r[0][0], SPOOLREC_PDEV);
}

// The k-th EngWritePrinter fails: from then on every write but a zero-length one fails
// and nothing more is written.
TEST_F(Spool, LatchesAfterTheKthFailedWrite) {
  for (LONG k : {1, 2, 3, 5}) {
    PlatEngClearRecords(pdev_.printer);
    pdev_.jobFlags = 0;
    pdev_.outFill = 0;
    PlatEngFailWriteAt(k);
    // Blocks of 3000 reach each k within six writes. The first two make one record each and leave
    // 952, then 1904 bytes; the third completes a record with 144 bytes and passes 2856 through,
    // making records 3 and 4; the fourth makes record 5.
    std::string block(3000, 'x');
    int okWrites = 0;
    for (int i = 0; i < 6; ++i) {
      if (DevWrite(C(), block.data(), static_cast<LONG>(block.size()))) ++okWrites;
      else break;
    }
    EXPECT_TRUE(pdev_.jobFlags & JOBFLAG_ABORT) << k;
    DWORD before = PlatEngRecordCount(pdev_.printer);
    EXPECT_EQ(before, static_cast<DWORD>(k - 1)) << k;
    EXPECT_TRUE(DevWrite(C(), block.data(), 0));
    EXPECT_FALSE(DevWrite(C(), "a", 1));
    EXPECT_FALSE(DevWrite(C(), nullptr, DEVWRITE_FLUSH));
    EXPECT_FALSE(DevWrite(C(), nullptr, DEVWRITE_DEVMODE));
    EXPECT_EQ(PlatEngRecordCount(pdev_.printer), before) << k;
    PlatEngFailWriteAt(-1);
  }
}

TEST_F(Spool, AFailedTypedRecordLatches) {
  PlatEngFailWriteAt(1);
  EXPECT_FALSE(DevWrite(C(), nullptr, DEVWRITE_DEVMODE));
  EXPECT_TRUE(pdev_.jobFlags & JOBFLAG_ABORT);
  EXPECT_FALSE(DevWrite(C(), "a", 1));
}

TEST_F(Spool, OutOfMemoryFailsTheRecord) {
  DevWrite(C(), "abc", 3);
  // No pool block can be had from here on, so the flush cannot build its record.
  PlatPoolFailAfter(0);
  EXPECT_FALSE(DevWrite(C(), nullptr, DEVWRITE_FLUSH));
  PlatPoolFailAfter(-1);
  EXPECT_TRUE(Records().empty());
}

}  // namespace
