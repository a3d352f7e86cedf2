// The engine services a graphics DLL calls.
#include <plat/win32.h>
#include <plat/winddi.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/testroot.h"

namespace {

using testsupport::W;

// The result is a * b / c rounded to the nearest integer with halves away from zero, so 5 * 7 / -2
// = -17.5 gives -18. A zero divisor or an overflow gives -1, which a normal result can also be.
TEST(EngMulDiv, RoundsToNearestIn64Bits) {
  struct {
    INT a, b, c, want;
  } cases[] = {
      {10, 3, 4, 8},           // 7.5 rounds up
      {-10, 3, 4, -8},         // and away from zero below it
      {7, 1, 2, 4},            {1, 1, 3, 0},
      {100000, 100000, 1000, 10000000},  // the product needs 64 bits
      {5, 7, -2, -18},         // a negative divisor
      {1, 1, 0, -1},           // no divisor
      {INT32_MAX, 4, 1, -1},   // a result that does not fit
  };
  for (const auto& c : cases) EXPECT_EQ(EngMulDiv(c.a, c.b, c.c), c.want) << c.a << "*" << c.b << "/" << c.c;
}

// The steps build on each other: f and g carry their values from one group of checks to the next,
// so inserting or moving a call changes later expectations.
TEST(FloatObj, Arithmetic) {
  FLOATOBJ f, g;
  FLOATOBJ_SetLong(&f, 2540);
  FLOATOBJ_MulLong(&f, 600);
  FLOATOBJ_DivLong(&f, 720);
  EXPECT_EQ(FLOATOBJ_GetLong(&f), 2116);  // 2116.66 truncated
  FLOATOBJ_SetFloat(&g, 0.5f);
  // Adding and then subtracting the same 0.5 leaves f at about 2116.67 for the comparisons further
  // down.
  FLOATOBJ_Add(&f, &g);
  FLOATOBJ_Sub(&f, &g);
  // Target and operand are the same object, so this also checks squaring in place: 0.5 becomes
  // 0.25.
  FLOATOBJ_Mul(&g, &g);
  EXPECT_FLOAT_EQ(FLOATOBJ_GetFloat(&g), 0.25f);
  FLOATOBJ_Neg(&g);
  EXPECT_TRUE(FLOATOBJ_LessThanLong(&g, 0));
  EXPECT_FALSE(FLOATOBJ_GreaterThan(&g, &f));
  FLOATOBJ_SetLong(&g, 3);
  FLOATOBJ_AddLong(&g, 1);
  // 3 + 1 - 2 leaves 2, which is also the divisor for f below: 2116.67 / 2 is about 1058.33, just
  // above 1058.
  FLOATOBJ_SubLong(&g, 2);
  EXPECT_TRUE(FLOATOBJ_EqualLong(&g, 2));
  FLOATOBJ_Div(&f, &g);
  EXPECT_TRUE(FLOATOBJ_GreaterThanLong(&f, 1058));
  FLOATOBJ_SetFloat(&f, -3.75f);
  // Truncation goes toward zero; rounding down would give -4.
  EXPECT_EQ(FLOATOBJ_GetLong(&f), -3);
  FLOATOBJ_SetFloat(&f, 1e12f);
  // A value beyond the LONG range is held at the largest LONG.
  EXPECT_EQ(FLOATOBJ_GetLong(&f), INT32_MAX);
  FLOATOBJ_SetLong(&g, 7);
  FLOATOBJ_SetLong(&f, 7);
  EXPECT_TRUE(FLOATOBJ_Equal(&f, &g));
}

TEST(EngModules, MapsAFileReadOnly) {
  std::string host = testsupport::MakeFreshRoot() + "/windows/cfg.bdd";
  testsupport::WriteHostFile(host, "configuration");
  // Kept in a string object because EngLoadModule is given a writable pointer, which a literal
  // cannot supply.
  std::u16string name = u"C:\\WINDOWS\\cfg.bdd";
  HANDLE h = EngLoadModule(name.data());
  ASSERT_NE(h, 0u);
  ULONG size = 0;
  auto* view = static_cast<const char*>(EngMapModule(h, &size));
  ASSERT_NE(view, nullptr);
  // The view is raw file content, so the string is built from the reported size and not from a
  // terminator.
  EXPECT_EQ(std::string(view, size), "configuration");
  // The module and its mapped view count as one object, and freeing the module brings the count to
  // zero.
  EXPECT_EQ(PlatEngObjectsOutstanding(), 1u);
  EngFreeModule(h);
  EXPECT_EQ(EngMapModule(h, &size), nullptr);
  EXPECT_EQ(PlatEngObjectsOutstanding(), 0u);

  std::u16string missing = u"C:\\WINDOWS\\none.bdd";
  EXPECT_EQ(EngLoadModule(missing.data()), 0u);
  EXPECT_LAST_ERROR(ERROR_FILE_NOT_FOUND);
}

TEST(EngModules, FindsTheResourcesItsModuleRegistered) {
  std::string host = testsupport::MakeFreshRoot() + "/windows/drv.dll";
  testsupport::WriteHostFile(host, "x");
  std::u16string name = u"C:\\WINDOWS\\drv.dll";
  const char metrics[] = "font metrics";
  // Resources are registered under the file's path, with a type and an id; the file's own content,
  // "x", plays no part in the lookup.
  ASSERT_TRUE(PlatEngAddResource(name.c_str(), 3, 257, metrics, sizeof metrics));
  HANDLE h = EngLoadModule(name.data());
  ASSERT_NE(h, 0u);
  ULONG size = 0;
  auto* r = static_cast<const char*>(EngFindResource(h, 3, 257, &size));
  ASSERT_NE(r, nullptr);
  // The size includes the terminating zero, 13 bytes for "font metrics", which is what makes the
  // string comparison below valid.
  EXPECT_EQ(size, sizeof metrics);
  EXPECT_STREQ(r, metrics);
  EXPECT_EQ(EngFindResource(h, 4, 257, &size), nullptr);
  EXPECT_LAST_ERROR(ERROR_RESOURCE_NAME_NOT_FOUND);
  EngFreeModule(h);
  // Registration goes by name and not by handle, so it is taken back by name to keep it out of
  // other tests.
  PlatEngRemoveResources(name.c_str());
}

TEST(EngCodePages, ConvertsAndCutsAtTheBuffer) {
  char ansi[] = "Caf\xE9";
  WCHAR wide[8] = {};
  ULONG n = 0;
  // Sizes and counts are in bytes on both sides: four characters in, 8 bytes out.
  EngMultiByteToUnicodeN(wide, sizeof wide, &n, ansi, 4);
  EXPECT_EQ(n, 8u);
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(wide), 4), u"Caf\u00E9");
  // Five bytes hold two whole characters; the odd byte is left over, so 4 is reported. The
  // characters written are the same "Ca" as before, so wide still holds the full word.
  EngMultiByteToUnicodeN(wide, 5, &n, ansi, 4);  // room for two characters
  EXPECT_EQ(n, 4u);
  char back[8] = {};
  EngUnicodeToMultiByteN(back, sizeof back, &n, wide, 8);
  EXPECT_EQ(n, 4u);
  EngUnicodeToMultiByteN(back, 3, &n, wide, 8);
  EXPECT_EQ(n, 3u);
  // Only three bytes were allowed in the last call. The fourth is still there from the call
  // before, which shows that nothing, not even a terminator, was written past the limit.
  EXPECT_EQ(std::string(back, 4), "Caf\xE9");
}

class EngPrinter : public testing::Test {
 protected:
  void SetUp() override {
    PlatPrinterSpec spec{u"P", u"Drv", u"C:\\DRV\\K.DLL", u"C:\\DRV\\P.PDD", u"C:\\DRV\\U.DLL", u"C:\\port.prn"};
    ASSERT_TRUE(PlatAddPrinter(&spec));
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"P"), &h_, nullptr));
  }
  // Disarms a pending write failure and drops the records so that neither reaches the next test.
  // The records are looked up by handle, so they go before ClosePrinter.
  void TearDown() override {
    PlatEngFailWriteAt(-1);
    PlatEngClearRecords(h_);
    ClosePrinter(h_);
  }
  HANDLE h_ = 0;
};

TEST_F(EngPrinter, PrinterDataWithASizeQuery) {
  std::u16string name = u"WritePDLComment";
  BYTE one = 1;
  ASSERT_EQ(EngSetPrinterData(h_, name.data(), REG_BINARY, &one, 1), 0u);
  DWORD type = 0, needed = 0;
  // A missing buffer is a size query: the function returns an error code, not a BOOL, and puts the
  // needed size in the last argument.
  EXPECT_EQ(EngGetPrinterData(h_, name.data(), &type, nullptr, 0, &needed), static_cast<DWORD>(ERROR_MORE_DATA));
  EXPECT_EQ(needed, 1u);
  BYTE got = 0;
  EXPECT_EQ(EngGetPrinterData(h_, name.data(), &type, &got, 1, &needed), 0u);
  EXPECT_EQ(got, 1);
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  std::u16string missing = u"XFerArrays";
  // The needed-size pointer may be null as well.
  EXPECT_EQ(EngGetPrinterData(h_, missing.data(), &type, nullptr, 0, nullptr), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(EngPrinter, GetPrinterAnswersLevelTwoOnly) {
  DWORD needed = 0;
  // The first call fails on purpose and yields the size; the second gets a buffer of just that
  // size.
  EXPECT_FALSE(EngGetPrinter(h_, 2, nullptr, 0, &needed));
  std::vector<BYTE> buf(needed);
  ASSERT_TRUE(EngGetPrinter(h_, 2, buf.data(), needed, &needed));
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(reinterpret_cast<PRINTER_INFO_2W*>(buf.data())->pPrinterName)), u"P");
  // The buffer is valid here, so the refusal is due to the level alone.
  EXPECT_FALSE(EngGetPrinter(h_, 5, buf.data(), needed, &needed));
  EXPECT_LAST_ERROR(ERROR_INVALID_LEVEL);
}

// Arms a failure at write k and then makes four writes. The failed one must leave no record, and
// the others must go through unchanged.
TEST_F(EngPrinter, EachWriteIsOneRecordAndTheKthFails) {
  for (LONG k : {1, 2, 3}) {
    PlatEngClearRecords(h_);
    PlatEngFailWriteAt(k);
    int failed = 0;
    for (int i = 0; i < 4; ++i) {
      char b[3] = {'r', static_cast<char>('0' + i), 0};
      // Starts at a value no write returns, so the 0 checked below must have been stored by the
      // failing call.
      DWORD n = 99;
      // Even writes send 2 bytes and odd ones 3, including the zero byte, so record sizes must
      // follow the given length and not the string's end.
      if (!EngWritePrinter(h_, b, 2 + (i & 1), &n)) {
        EXPECT_EQ(n, 0u);
        EXPECT_EQ(i + 1, k);
        ++failed;
      }
    }
    EXPECT_EQ(failed, 1);  // one-shot
    ASSERT_EQ(PlatEngRecordCount(h_), 3u);
    DWORD size = 0;
    const BYTE* first = PlatEngRecord(h_, 0, &size);
    // With k = 1 the write of "r0" is the one lost, so the first record is the 3-byte "r1" with
    // its zero. For k = 2 or 3 it stays "r0".
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(first), size), k == 1 ? std::string("r1\0", 3) : "r0");
    EXPECT_EQ(PlatEngRecord(h_, 3, &size), nullptr);
  }
}

TEST(EngPool, TheNthAllocationFails) {
  // The counter runs on across tests, so the test compares the difference and not the total.
  ULONG before = PlatPoolAllocations();
  // Two allocations succeed and the one after them fails, so c is the null one.
  PlatPoolFailAfter(2);
  void* a = EngAllocMem(FL_ZERO_MEMORY, 16, 0x70637044);
  void* b = EngAllocMem(0, 16, 0x70637044);
  void* c = EngAllocMem(0, 16, 0x70637044);
  void* d = EngAllocMem(FL_ZERO_MEMORY, 16, 0x70637044);
  EXPECT_NE(a, nullptr);
  EXPECT_NE(b, nullptr);
  EXPECT_EQ(c, nullptr);
  EXPECT_LAST_ERROR(ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_NE(d, nullptr);  // one-shot
  // The failed attempt counts as an allocation too, while the outstanding count below covers just
  // a, b and d.
  EXPECT_EQ(PlatPoolAllocations() - before, 4u);
  EXPECT_EQ(PlatPoolOutstandingTag(0x70637044), 3u);
  // The last of the 16 bytes is checked to show that the whole block was zeroed.
  EXPECT_EQ(static_cast<BYTE*>(d)[15], 0);
  EngFreeMem(a);
  EngFreeMem(b);
  EngFreeMem(d);
}

TEST(EngSurfaces, PalettesAndDeviceSurfaces) {
  HPALETTE pal = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
  EXPECT_NE(pal, 0u);
  // An indexed palette of two entries is refused when no colours are passed.
  EXPECT_EQ(EngCreatePalette(PAL_INDEXED, 2, nullptr, 0, 0, 0), 0u);
  EXPECT_EQ(EngCreatePalette(0x40, 0, nullptr, 0, 0, 0), 0u);
  HSURF s = EngCreateDeviceSurface(nullptr, SIZEL{4960, 7014}, BMF_24BPP);
  ASSERT_NE(s, 0u);
  // Palettes and surfaces must not share a handle value, or one could be taken for the other.
  EXPECT_NE(s, pal);
  EXPECT_EQ(EngCreateDeviceSurface(nullptr, SIZEL{0, 10}, BMF_24BPP), 0u);
  // Without a device there is nothing to associate with.
  EXPECT_FALSE(EngAssociateSurface(s, 0x12345678, HOOK_BITBLT));
  EXPECT_TRUE(EngMarkBandingSurface(s));
  EXPECT_TRUE(PlatEngSurfaceBanding(s));
  EXPECT_TRUE(EngDeleteSurface(s));
  // A deleted handle is refused by later calls and the object count is not lowered twice; the
  // final check expects exactly zero.
  EXPECT_FALSE(EngDeleteSurface(s));
  EXPECT_FALSE(EngMarkBandingSurface(s));
  EXPECT_TRUE(EngDeletePalette(pal));
  EXPECT_FALSE(EngDeletePalette(pal));
  EXPECT_EQ(PlatEngObjectsOutstanding(), 0u);
}

}  // namespace
