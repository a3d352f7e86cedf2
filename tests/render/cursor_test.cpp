// Cursor moves with their cache, and the base-64 numbers of the encoded polyline.
#include <gtest/gtest.h>

#include <functional>

#include "device/cursor.h"
#include "pdl/context.h"
#include "pdl/writers.h"
#include "render_fixture.h"

namespace {

// Checks the bytes and cached state that the cursor and polyline code leaves in the fixture's
// shared record. The number tests read the output buffer directly and set its fill by hand, while
// the plot and move tests compare decoded tokens. The move table is one continuous run: each row
// starts from the position and valid bits left by the rows before it.
class Cursor : public RenderFixture {};

// The value is doubled, with 1 added for a negative, then cut into 6-bit digits, lowest first.
// Digits start at 0x3F and the last one at 0xBF: 100 gives 200 = 8 + 3 x 64, so 0x47 0xC2.
// INT32_MIN needs 33 bits here.
TEST_F(Cursor, Base64Numbers) {
  struct {
    LONG value;
    std::string bytes;
  } cases[] = {
      {0, "\xBF"},        {1, "\xC1"},          {-1, "\xC2"},
      {31, "\xFD"},       {32, "\x3F\xC0"},     {63, "\x7D\xC0"},  // 2 x 63 = 126 = 62 + 64
      {64, "\x3F\xC1"},   {100, "\x47\xC2"},
      {1 << 27, std::string("\x3F\x3F\x3F\x3F\xCF", 5)},
      {-(1 << 27), std::string("\x40\x3F\x3F\x3F\xCF", 5)},
      {INT32_MAX, std::string("\x7D\x7E\x7E\x7E\x7E\xC2", 6)},
      {INT32_MIN, std::string("\x40\x3F\x3F\x3F\x3F\xC3", 6)},
  };
  for (const auto& c : cases) {
    pdev_.outFill = 0;
    DWORD n = DevWriteBase64(&pdev_, c.value);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(pdev_.outBuf), pdev_.outFill), c.bytes) << c.value;
    EXPECT_EQ(n, c.bytes.size());
  }
}

TEST_F(Cursor, Base64FlushesANearlyFullBuffer) {
  // Leaves six of the 2048 bytes free, the length of the longest number above.
  pdev_.outFill = 2042;
  DevWriteBase64(&pdev_, 0);
  EXPECT_EQ(pdev_.outFill, 2043);
  EXPECT_EQ(PlatEngRecordCount(pdev_.printer), 0u);
  DevWriteBase64(&pdev_, 0);  // 2043 held: flushed first
  EXPECT_EQ(pdev_.outFill, 1);
  ASSERT_EQ(PlatEngRecordCount(pdev_.printer), 1u);
}

TEST_F(Cursor, PlotAbsoluteReadsBack) {
  HPGLPlotAbs(&pdev_, 0, 0, TRUE);
  HPGLPlotAbs(&pdev_, 100, -1, FALSE);
  WriteBytes(C(), ";", 1);
  EXPECT_EQ(Tokens(), "ESC%0B PE<=0,0; PE<=100,-1;");
}

// Relative moves update the cache too: from 10,20 the steps -4, -8, +3 and 2,-2 end at 8,13.
TEST_F(Cursor, MovesAreCachedAndShortest) {
  struct Move {
    const char* what;
    std::function<void()> move;
    const char* tokens;
  } moves[] = {
      {"x clamps", [&] { xmoveto(&pdev_, -5); }, "ESC*p0X"},
      {"x cached", [&] { xmoveto(&pdev_, 0); }, ""},
      {"y negative is relative", [&] { ymoveto(&pdev_, -5); }, "ESC*p-5Y"},
      {"xy", [&] { xymoveto(&pdev_, 10, 20); }, "ESC*p10x20Y"},
      {"xy cached", [&] { xymoveto(&pdev_, 10, 20); }, ""},
      {"rel x 0", [&] { EXPECT_EQ(RelXMove(&pdev_, 0), 0); }, ""},
      {"rel x back", [&] { EXPECT_EQ(RelXMove(&pdev_, -4), 1); }, "ESC*p-4X"},
      {"to the cached x", [&] { xmoveto(&pdev_, 6); }, ""},
      {"rel y up", [&] { RelYMove(&pdev_, -8); }, "ESC*p-8Y"},
      {"to the cached y", [&] { ymoveto(&pdev_, 12); }, ""},
      {"rel y down", [&] { RelYMove(&pdev_, 3); }, "ESC*p+3Y"},
      {"both", [&] { RelXYMove(&pdev_, 2, -2); }, "ESC*p+2X ESC*p-2Y"},
      {"cached after both", [&] { xymoveto(&pdev_, 8, 13); }, ""},
      {"raster start forgets",
       [&] {
         pdev_.ctx.validBits &= ~(VALID_CURSORX | VALID_CURSORY);
         xymoveto(&pdev_, 8, 13);
       },
       "ESC*p8x13Y"},
  };
  for (const Move& m : moves) {
    m.move();
    EXPECT_EQ(Tokens(), m.tokens) << m.what;
  }
  // The product keeps its low 32 bits: 605032704.
  EXPECT_EQ(lmul(70000, 70000), static_cast<LONG>(4900000000u & 0xFFFFFFFFu));
}

}  // namespace
