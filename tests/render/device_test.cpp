// The device record's hooks over a record built in the test: validation, escapes, surface
// hooks and the image the spooler side reads.
#include <plat/errors.h>

#include <cstring>
#include <new>

#include "config/kcfg.h"
#include "device/enable.h"
#include "device/image.h"
#include "device/job.h"
#include "device/wrappers.h"
#include "engine/engines.h"
#include "pdl/pdev_image.h"
#include "render_fixture.h"

namespace {

// Calls the device record's entry points directly over the fixture's record and surface, then
// looks at the answer, the last error, the spooled data and the fields of the record. Helpers
// without a record are checked against tables of inputs. The job tests set jobFlags by hand to put
// a record in the middle of a job before they reset, end or disable it. JobResources adds a count
// of pool blocks around those calls, which shows whether what the job held was given back.
class DeviceTest : public RenderFixture {
 protected:
  void SetUp() override {
    RenderFixture::SetUp();
    HookRecord();
  }
  // An empty input goes in as a null pointer with length 0, so the cases with {} cover both at
  // once.
  ULONG Escape(ULONG esc, std::vector<BYTE> in, ULONG cjOut = 0, void* out = nullptr) {
    return DrvEscape(&so_, esc, ULONG(in.size()), in.empty() ? nullptr : in.data(), cjOut, out);
  }
  // Copies the value in the machine's own byte order, as an application passing a pointer to a
  // DWORD would.
  static std::vector<BYTE> Dword(DWORD v) {
    std::vector<BYTE> b(4);
    memcpy(b.data(), &v, 4);
    return b;
  }
};

// The two low flag bits work independently: bit 0 takes 0xE0 out of the hooks and bit 1 takes out
// 0x08, so 3 leaves 0x4EB - 0xE8 = 0x403.
TEST(SurfaceHooks, ByOutputFlags) {
  EXPECT_EQ(SurfaceHooks(0), 0x4EBu);
  EXPECT_EQ(SurfaceHooks(2), 0x4E3u);
  EXPECT_EQ(SurfaceHooks(1), 0x40Bu);
  EXPECT_EQ(SurfaceHooks(3), 0x403u);
}

// The steps are 720 / dpi rounded up: 300 gives 2.4 and so 3, 719 is just short and still gives 2.
// A resolution of 0 answers 1 and must not reach the division.
TEST(GridStep, ByResolution) {
  const std::pair<LONG, BYTE> cases[] = {{300, 3}, {600, 2}, {720, 1}, {1200, 1}, {150, 5}, {719, 2}, {0, 1}};
  for (auto [dpi, step] : cases) EXPECT_EQ(GridStep(dpi), step) << dpi;
}

TEST(DriverTable, TwentySevenEntriesInOrder) {
  DRVENABLEDATA ded{};
  EngSetLastError(0);
  // One below the lowest version accepted here; the next call has a good version but a table size
  // too small for the structure.
  EXPECT_FALSE(DrvEnableDriver(0x1FFFF, sizeof ded, &ded));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);
  EXPECT_FALSE(DrvEnableDriver(DDI_DRIVER_VERSION_NT4, 8, &ded));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);
  ASSERT_TRUE(DrvEnableDriver(DDI_DRIVER_VERSION_NT4, sizeof ded, &ded));
  EXPECT_EQ(ded.iDriverVersion, 0x20000u);
  ASSERT_EQ(ded.c, 27u);
  // Position in the table and function index are different things: the last entry, at position 26,
  // carries index 24 and must point to DrvEscape.
  const ULONG order[] = {0, 7, 1, 2, 3, 4, 35, 34, 33, 32, 57, 58, 18, 20, 19, 23, 53, 37, 26, 27, 28, 47, 14, 15, 16, 12, 24};
  for (ULONG i = 0; i < 27; ++i) EXPECT_EQ(ded.pdrvfn[i].iFunc, order[i]) << i;
  EXPECT_EQ(ded.pdrvfn[26].pfn, reinterpret_cast<PFN>(DrvEscape));
}

// Every hook refuses a record whose second signature was overwritten.
TEST_F(DeviceTest, OverwrittenSecondSignatureIsRefusedEverywhere) {
  // The first signature stays valid, so a hook that looked at the start of the record alone would
  // accept it.
  pdev_.signature2 = 0x12345678;
  auto dh = reinterpret_cast<DHPDEV>(&pdev_);
  // The hook runs while the argument is evaluated, so the error seen here is the one it left.
  // Clearing it afterwards makes the next hook set its own.
  auto check = [&](const char* name, bool refused) {
    EXPECT_TRUE(refused) << name;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << name;
    EngSetLastError(0);
  };
  EngSetLastError(0);
  check("DrvStartDoc", !DrvStartDoc(&so_, nullptr, 1));
  check("DrvStartPage", !DrvStartPage(&so_));
  check("DrvSendPage", !DrvSendPage(&so_));
  check("DrvEndDoc", !DrvEndDoc(&so_, 0));
  POINTL pt{};
  check("DrvStartBanding", !DrvStartBanding(&so_, &pt));
  check("DrvNextBand", !DrvNextBand(&so_, &pt));
  check("DrvEnableSurface", DrvEnableSurface(dh) == 0);
  check("DrvResetPDEV", !DrvResetPDEV(dh, dh));
  check("DrvCopyBits", !DrvCopyBits(&so_, nullptr, nullptr, nullptr, nullptr, nullptr));
  check("DrvBitBlt", !DrvBitBlt(&so_, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, 0));
  check("DrvStretchBlt", !DrvStretchBlt(&so_, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                        nullptr, nullptr, 0));
  check("DrvStrokePath", !DrvStrokePath(&so_, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0));
  check("DrvFillPath", !DrvFillPath(&so_, nullptr, nullptr, nullptr, nullptr, 0, 0));
  check("DrvStrokeAndFillPath", !DrvStrokeAndFillPath(&so_, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                      nullptr, 0, 0));
  check("DrvRealizeBrush", !DrvRealizeBrush(nullptr, &so_, nullptr, nullptr, nullptr, 0));
  check("DrvTextOut", !DrvTextOut(&so_, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0));
  check("DrvQueryFont", DrvQueryFont(dh, 0, 1, nullptr) == nullptr);
  check("DrvQueryFontTree", DrvQueryFontTree(dh, 0, 1, 0, nullptr) == nullptr);
  // Refusal takes the form of each hook's own failure value: FALSE, a zero handle, a null pointer
  // or, here, FD_ERROR.
  check("DrvQueryFontData", DrvQueryFontData(dh, nullptr, 0, 0, nullptr, nullptr, 0) == LONG(FD_ERROR));
  check("DrvQueryAdvanceWidths", !DrvQueryAdvanceWidths(dh, nullptr, 0, nullptr, nullptr, 0));
  check("DrvFontManagement", DrvFontManagement(&so_, nullptr, 0, 0, nullptr, 0, nullptr) == 0);
  check("DrvEscape", Escape(SETCOPYCOUNT, Dword(2)) == 0);
  // A refused call must not have reached the spooler either.
  EXPECT_TRUE(Records().empty());
}

// The count is held to 1 through 999 and the value stored is the one reported. 0xFFFFFFFF becomes
// 999, not 1, so it is compared as unsigned. An output too small for the answer doesn't stop the
// count from being stored, but an input that is too short does.
TEST_F(DeviceTest, SetCopyCount) {
  struct Case {
    std::vector<BYTE> in;
    ULONG cjOut;
    ULONG result;
    SHORT stored;
    DWORD reported;  // 0xEEEEEEEE: the output is left alone
  };
  const Case cases[] = {
      {Dword(0), 4, 1, 1, 1},
      {Dword(5000), 4, 1, 999, 999},
      {Dword(0xFFFFFFFF), 8, 1, 999, 999},
      {Dword(7), 3, 1, 7, 0xEEEEEEEE},       // output too small: not written
      {Dword(7), 0, 1, 7, 0xEEEEEEEE},
      {{1, 0, 0}, 4, ULONG(-1), 3, 0xEEEEEEEE},  // input shorter than a count
      {{}, 4, ULONG(-1), 3, 0xEEEEEEEE},
  };
  for (const Case& c : cases) {
    // Starts from 3 again, so a refused input shows as an unchanged 3.
    dm_.dm.dmCopies = 3;
    // The second word is a guard: even with 8 bytes offered, 4 are written.
    DWORD out[2] = {0xEEEEEEEE, 0xEEEEEEEE};
    EXPECT_EQ(Escape(SETCOPYCOUNT, c.in, c.cjOut, c.cjOut ? out : nullptr), c.result);
    EXPECT_EQ(dm_.dm.dmCopies, c.stored);
    EXPECT_EQ(out[0], c.reported);
    EXPECT_EQ(out[1], 0xEEEEEEEEu);
  }
  // A null output of a claimed size is not written either.
  EXPECT_EQ(Escape(SETCOPYCOUNT, Dword(9), 4, nullptr), 1u);
}

// For the copy count the answer is the largest count accepted, not just 1. A short or null input
// answers 0 here, unlike the -1 of SETCOPYCOUNT, and so does an escape that is not supported.
TEST_F(DeviceTest, QueryEscSupport) {
  EXPECT_EQ(Escape(QUERYESCSUPPORT, Dword(17)), 999u);
  EXPECT_EQ(Escape(QUERYESCSUPPORT, Dword(19)), 1u);
  EXPECT_EQ(Escape(QUERYESCSUPPORT, Dword(8)), 1u);
  EXPECT_EQ(Escape(QUERYESCSUPPORT, Dword(4096)), 0u);
  EXPECT_EQ(Escape(QUERYESCSUPPORT, {17, 0, 0}), 0u);
  EXPECT_EQ(DrvEscape(nullptr, QUERYESCSUPPORT, 4, nullptr, 0, nullptr), 0u);
  EXPECT_EQ(Escape(4096, Dword(0)), 0u);
}

// The input starts with a 16-bit count, low byte first, and the data follows. {3, 0, 'a', 'b',
// 'c'} spools three bytes and answers 3. A count larger than what follows is refused whole, with
// nothing spooled.
TEST_F(DeviceTest, PassThrough) {
  struct Case {
    std::vector<BYTE> in;
    ULONG result;
    std::string data;
  };
  const Case cases[] = {
      {{3, 0, 'a', 'b', 'c'}, 3, "abc"},
      {{2, 0, 0x1B, 'E', 'x'}, 2, "\x1B" "E"},   // bytes beyond the count stay out
      {{0, 0}, 0, ""},
      {{4, 0, 'a', 'b', 'c'}, ULONG(-1), ""},    // fewer bytes than the count
      {{1}, ULONG(-1), ""},
      {{}, ULONG(-1), ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Escape(PASSTHROUGH, c.in), c.result);
    // Each case expects just its own bytes, so Data() has to leave nothing behind for the next
    // one.
    EXPECT_EQ(Data(), c.data);
  }
  // A null input is refused even though the claimed length would cover the count.
  EXPECT_EQ(DrvEscape(&so_, PASSTHROUGH, 2, nullptr, 0, nullptr), ULONG(-1));
  // After a failed spool write the count is answered and nothing is written.
  pdev_.jobFlags |= JOBFLAG_ABORT;
  EXPECT_EQ(Escape(PASSTHROUGH, {2, 0, 'x', 'y'}), 2u);
  EXPECT_TRUE(Records().empty());
}

// The offsets the spooler side reads, as fixed numbers.
TEST_F(DeviceTest, ImageOffsetsTheSpoolerSideReads) {
  // The eight values land in consecutive 4-byte slots from offset 28, so the last one is at 28 + 7
  // x 4 = 56.
  pdev_.paper = {5953, 8419, 5713, 8179, 120, 120, 4960, 7015};
  pdev_.jobFlags = 0x5;
  pdev_.pageCount = 7;
  pdev_.ctx.commentLevel = 2;
  pdev_.ctx.pageFlags = 0x3;
  pdev_.ctx.outputMode = OUTPUT_HPGL;
  pdev_.ctx.validBits = 0x9D9A;
  pdev_.ctx.penColor[0] = 0x112233;
  pdev_.ctx.pen = 2;
  pdev_.ctx.lastPattern = 77;
  pdev_.ctx.lineCap = 1;
  pdev_.ctx.lineJoin = 2;
  pdev_.ctx.miterLimit = 10;
  pdev_.ccObjType = 9;
  pdev_.reservedWord = 0xFFFF;
  // Multiplying by 7 gives a sequence that repeats after 256 bytes, so a layout copied a few bytes
  // off fails the comparison.
  for (DWORD i = 0; i < kLayoutSize; ++i) pdev_.layout[i] = BYTE(i * 7);
  pdev_.outBuf[0] = 0xAB;
  pdev_.outBuf[kOutputBufferSize - 1] = 0xCD;
  BYTE xfer[3][256];
  for (int i = 0; i < 3; ++i) pdev_.ctx.xfer[i] = xfer[i];
  std::vector<BYTE> image(11952);
  // One byte short of the full image is refused; the writer does not cut the image off.
  EXPECT_FALSE(WritePdevImage(&pdev_, image.data(), 11951));
  ASSERT_TRUE(WritePdevImage(&pdev_, image.data(), DWORD(image.size())));
  auto u32 = [&](size_t off) {
    DWORD v;
    memcpy(&v, &image[off], 4);
    return v;
  };
  // Puts the word together low byte first, which fixes the byte order of the image as well as its
  // offsets.
  auto u16 = [&](size_t off) { return WORD(image[off] | image[off + 1] << 8); };
  EXPECT_EQ(u32(0), 0x50434C58u);
  EXPECT_EQ(u32(9824), 0x50434C58u);
  // Pointers mean nothing to the reader of the image, so this slot holds 0 though the record has a
  // devmode.
  EXPECT_EQ(u32(4), 0u);  // the devmode pointer slot
  EXPECT_EQ(u32(12), DWORD(pdev_.printer));
  EXPECT_EQ(u32(28), 5953u);
  EXPECT_EQ(u32(56), 7015u);
  for (size_t off = 160; off < 180; off += 4) EXPECT_EQ(u32(off), 0u);
  EXPECT_EQ(u32(220), 5u);
  EXPECT_EQ(u32(228), 7u);
  EXPECT_EQ(image[236], 2);
  EXPECT_EQ(u16(280), 0);
  EXPECT_EQ(u16(282), 0xFFFF);
  // The three transfer tables appear as the flag 1, not as their addresses.
  for (size_t off : {7840, 7844, 7848}) EXPECT_EQ(u32(off), 1u);
  for (size_t off : {7852, 7856, 7912, 7916}) EXPECT_EQ(u32(off), 0u);
  for (size_t off : {7907, 7908, 7909, 7920}) EXPECT_EQ(image[off], 0);
  EXPECT_EQ(image[7921], 3);
  EXPECT_EQ(image[7928], 1);
  EXPECT_EQ(u32(7932), 0x9D9Au);
  EXPECT_EQ(u32(7940), 0x112233u);
  EXPECT_EQ(u16(7960), 2);
  EXPECT_EQ(image[8004], 1);
  EXPECT_EQ(image[8005], 2);
  EXPECT_EQ(image[8006], 10);
  EXPECT_EQ(image[8016], 9);
  EXPECT_EQ(u16(8048), 77);
  // The literal 592 is deliberate: a change of kLayoutSize must not quietly move the fields behind
  // the layout.
  EXPECT_EQ(memcmp(&image[8056], pdev_.layout, 592), 0);
  // The output buffer closes the image: 9904 + 2048 = 11952, so its last byte is the image's last
  // byte.
  EXPECT_EQ(image[9904], 0xAB);
  EXPECT_EQ(image[11951], 0xCD);
  // The reader the spooler side uses agrees, and refuses a short or unsigned image.
  pdevimage::PdevImageReader r(image.data(), DWORD(image.size()));
  ASSERT_TRUE(r.Valid());
  EXPECT_EQ(r.JobFlags(), 5u);
  EXPECT_EQ(r.Paper(1), 8419);
  EXPECT_TRUE(r.HasXferTables());
  EXPECT_EQ(r.Pen(), 2);
  EXPECT_EQ(r.Layout(), &image[8056]);
  EXPECT_FALSE(pdevimage::PdevImageReader(image.data(), 11951).Valid());
  // One missing table is enough for the reader to report none. The reader looks into the same
  // image buffer, so it sees the rewritten contents without being made again.
  pdev_.ctx.xfer[1] = nullptr;
  ASSERT_TRUE(WritePdevImage(&pdev_, image.data(), DWORD(image.size())));
  EXPECT_FALSE(r.HasXferTables());
  // Flips one bit inside the second signature, which starts at 9824.
  image[9825] ^= 1;
  EXPECT_FALSE(r.Valid());
  // The tables are local arrays and the record outlives this function, so it must not keep their
  // addresses.
  for (int i = 0; i < 3; ++i) pdev_.ctx.xfer[i] = nullptr;
}

// The replacement of a record inside a job takes its state, the abort included.
TEST_F(DeviceTest, ResetCarriesTheJobAndItsAbort) {
  PCLPDEV fresh;
  fresh.signature1 = fresh.signature2 = kPdevSignature;
  fresh.ctx.devmode = &dm_;
  const WCHAR name[] = u"Doc";
  // A local array, not a pool block. The replacement must therefore hold a copy of its own, which
  // is freed below, and this pointer is cleared before the fixture is torn down.
  pdev_.docName = const_cast<WCHAR*>(name);
  pdev_.jobFlags = JOBFLAG_STARTED | JOBFLAG_INPAGE | JOBFLAG_ABORT;
  pdev_.pageCount = 4;
  pdev_.ctx.pageFlags = PAGE_BEGUN;
  pdev_.layout[0] = 0x5A;
  ASSERT_TRUE(DrvResetPDEV(reinterpret_cast<DHPDEV>(&pdev_), reinterpret_cast<DHPDEV>(&fresh)));
  // The flags are carried as they are, with the reset mark added.
  EXPECT_EQ(fresh.jobFlags, JOBFLAG_STARTED | JOBFLAG_INPAGE | JOBFLAG_ABORT | JOBFLAG_RESET);
  EXPECT_EQ(fresh.pageCount, 4u);
  EXPECT_EQ(fresh.ctx.pageFlags, PAGE_BEGUN);
  EXPECT_EQ(fresh.layout[0], 0x5A);
  ASSERT_NE(fresh.docName, nullptr);
  EXPECT_NE(fresh.docName, name);
  EXPECT_EQ(std::u16string(fresh.docName), u"Doc");
  EngFreeMem(fresh.docName);
  pdev_.docName = nullptr;
  // The aborted replacement writes nothing more.
  SURFOBJ so{};
  so.dhpdev = reinterpret_cast<DHPDEV>(&fresh);
  EXPECT_FALSE(DrvStartPage(&so));
  EXPECT_TRUE(Records().empty());
  // Outside a job nothing is carried.
  PCLPDEV other;
  other.signature1 = other.signature2 = kPdevSignature;
  // An abort without JOBFLAG_STARTED does not count as a job, so neither the abort nor the reset
  // mark reaches the new record.
  pdev_.jobFlags = JOBFLAG_ABORT;
  ASSERT_TRUE(DrvResetPDEV(reinterpret_cast<DHPDEV>(&pdev_), reinterpret_cast<DHPDEV>(&other)));
  EXPECT_EQ(other.jobFlags, 0u);
}

// A surface the engine will not associate with the device is deleted, and no surface is
// reported.
TEST_F(DeviceTest, SurfaceThatCannotBeAssociatedIsDeleted) {
  dm_.dm.dmPrintQuality = dm_.dm.dmYResolution = 600;
  pdev_.paper = {5953, 8419, 5713, 8179, 120, 120, 4960, 7015};
  pdev_.hdev = 0;  // no device of the engine's
  // Counted before the call, so an equal count afterwards shows that a surface made on the way was
  // deleted again.
  const DWORD before = PlatEngObjectsOutstanding();
  EXPECT_EQ(DrvEnableSurface(reinterpret_cast<DHPDEV>(&pdev_)), 0u);
  EXPECT_EQ(pdev_.hsurf, 0u);
  EXPECT_EQ(PlatEngObjectsOutstanding(), before);
}

// Under the GDI emulation every drawing hook but the brush's succeeds and writes nothing;
// without back ends a hook answers FALSE.
TEST_F(DeviceTest, DrawingHooksGoThroughTheDevicesTable) {
  EXPECT_FALSE(DrvFillPath(&so_, nullptr, nullptr, nullptr, nullptr, 0, 0));  // no table yet
  // Set before DRVENG_Enable, which fills the table according to the emulation.
  dm_.emulation = 8;
  ASSERT_TRUE(DRVENG_Enable(&pdev_));
  // The text hook wants a string and a font that are not null. The record just lends its address;
  // nothing may read it as either type.
  STROBJ* str = reinterpret_cast<STROBJ*>(&pdev_);
  FONTOBJ* font = reinterpret_cast<FONTOBJ*>(&pdev_);
  EXPECT_TRUE(DrvCopyBits(&so_, nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_TRUE(DrvBitBlt(&so_, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0));
  EXPECT_TRUE(DrvStretchBlt(&so_, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0));
  EXPECT_TRUE(DrvStrokePath(&so_, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0));
  EXPECT_TRUE(DrvFillPath(&so_, nullptr, nullptr, nullptr, nullptr, 0, 0));
  EXPECT_TRUE(DrvStrokeAndFillPath(&so_, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0));
  EXPECT_TRUE(DrvTextOut(&so_, str, font, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0));
  // Cleared first, so the error checked below comes from the null string.
  EngSetLastError(0);
  EXPECT_FALSE(DrvTextOut(&so_, nullptr, font, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(DrvRealizeBrush(nullptr, &so_, nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(Data(), "");
  DRVENG_Disable(&pdev_);
  EXPECT_EQ(DrvGetGlyphMode(nullptr, nullptr), ULONG(FO_GLYPHBITS));
}

// Stand-ins for the raster and halftone code's makers: each holds one pool block.
BOOL MakeStretchers(PCLPDEV* p) { return (p->stretcher = EngAllocMem(FL_ZERO_MEMORY, 16, kPoolTag)) != nullptr; }
// Frees the block but leaves the field set, as does the dither one below. HoldsNone passes after
// the job's end only when the calling code clears the fields itself.
void FreeStretchersBlock(PCLPDEV* p) { EngFreeMem(p->stretcher); }
BOOL MakeDithers(PCLPDEV* p) { return (p->ctx.ditherList = EngAllocMem(FL_ZERO_MEMORY, 16, kPoolTag)) != nullptr; }
void DeleteDithersBlock(PCLPDEV* p) { EngFreeMem(p->ctx.ditherList); }

// The job's stretcher table, dither list and transfer tables are freed however the
// job ends: DrvEndDoc after a failed start, a record let go of without DrvEndDoc, and a
// record replaced inside a job (the replacement takes them over).
class JobResources : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    const JobResourceMakers makers{MakeStretchers, FreeStretchersBlock, MakeDithers, DeleteDithersBlock};
    SetJobResourceMakers(&makers);
    // Taken after the base set-up, so the fixture's own blocks are part of the baseline.
    base_ = PlatPoolOutstandingTag(kPoolTag);
  }
  void TearDown() override {
    SetJobResourceMakers(nullptr);
    DeviceTest::TearDown();
  }
  // A record of the pool, as the engine's would be, without a devmode of its own.
  static PCLPDEV* NewRecord() {
    // DrvDisablePDEV frees the record itself, so it has to be a pool block with the driver's tag;
    // the fixture's member would not do.
    auto* p = new (EngAllocMem(FL_ZERO_MEMORY, sizeof(PCLPDEV), kPoolTag)) PCLPDEV;
    p->signature1 = p->signature2 = kPdevSignature;
    return p;
  }
  // Gives a record one of each resource. A failed ASSERT leaves this helper, not the test that
  // called it.
  static void Hold(PCLPDEV* p) {
    ASSERT_TRUE(MakeStretchers(p));
    ASSERT_TRUE(MakeDithers(p));
    ASSERT_TRUE(km::AllocXfers(&p->ctx.xfer[0], &p->ctx.xfer[1], &p->ctx.xfer[2]));
  }
  static bool HoldsNone(const PCLPDEV* p) {
    return !p->stretcher && !p->ctx.ditherList && !p->ctx.xfer[0] && !p->ctx.xfer[1] && !p->ctx.xfer[2];
  }
  SIZE_T base_ = 0;
};

TEST_F(JobResources, EndDocAfterAFailedStartFreesThem) {
  Hold(&pdev_);
  // The state a failed start leaves: started and aborted together. The abort stops output but must
  // not stop the clean-up.
  pdev_.jobFlags = JOBFLAG_STARTED | JOBFLAG_ABORT;
  DrvEndDoc(&so_, ED_ABORTDOC);
  EXPECT_TRUE(HoldsNone(&pdev_));
  EXPECT_EQ(PlatPoolOutstandingTag(kPoolTag), base_);
}

TEST_F(JobResources, DisableWithoutEndDocFreesThem) {
  PCLPDEV* p = NewRecord();
  Hold(p);
  p->jobFlags = JOBFLAG_STARTED | JOBFLAG_INPAGE;
  // The record is gone after this call, so the pool count is the one thing left to check.
  DrvDisablePDEV(reinterpret_cast<DHPDEV>(p));
  EXPECT_EQ(PlatPoolOutstandingTag(kPoolTag), base_);
}

TEST_F(JobResources, ResetHandsThemToTheReplacement) {
  PCLPDEV* old = NewRecord();
  PCLPDEV* fresh = NewRecord();
  Hold(old);
  Hold(fresh);  // what the replacement held itself is freed, not leaked
  old->jobFlags = JOBFLAG_STARTED;
  void* stretcher = old->stretcher;
  void* dithers = old->ctx.ditherList;
  ASSERT_TRUE(DrvResetPDEV(reinterpret_cast<DHPDEV>(old), reinterpret_cast<DHPDEV>(fresh)));
  EXPECT_EQ(fresh->stretcher, stretcher);
  EXPECT_EQ(fresh->ctx.ditherList, dithers);
  // The old record must have let go of both, or disabling it next would free what the replacement
  // now uses.
  EXPECT_FALSE(old->stretcher || old->ctx.ditherList);
  DrvDisablePDEV(reinterpret_cast<DHPDEV>(old));
  DrvDisablePDEV(reinterpret_cast<DHPDEV>(fresh));
  EXPECT_EQ(PlatPoolOutstandingTag(kPoolTag), base_);
}

// A dot counts when it comes after the last backslash: D.X\P1 has no extension and gets one added,
// while a.b.pdd loses just .pdd. The capacity includes the terminator: the result C:\D\P1.xfr has
// 11 characters, so 12 fits and 11 is refused.
TEST(XferName, ExtensionAfterTheLastDot) {
  struct Case {
    const char* in;
    DWORD cap;
    const char* out;  // null: refused
  };
  const Case cases[] = {
      {"C:\\D\\P1.PDD", 64, "C:\\D\\P1.xfr"},
      {"C:\\D\\P1.DATA", 64, "C:\\D\\P1.xfr"},
      {"C:\\D\\P1", 64, "C:\\D\\P1.xfr"},
      {"C:\\D.X\\P1", 64, "C:\\D.X\\P1.xfr"},
      {"C:\\D\\a.b.pdd", 64, "C:\\D\\a.b.xfr"},
      {"C:\\D\\P1.PDD", 12, "C:\\D\\P1.xfr"},
      {"C:\\D\\P1.PDD", 11, nullptr},
  };
  for (const Case& c : cases) {
    char out[64];
    // Filled with a letter so that a missing terminator shows up in the string comparison.
    memset(out, 'z', sizeof out);
    EXPECT_EQ(km::MakeXferTableName(c.in, out, c.cap), c.out != nullptr) << c.in;
    if (c.out) {
      EXPECT_STREQ(out, c.out);
    }
  }
}

}  // namespace
