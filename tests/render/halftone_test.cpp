// The built-in threshold matrices and the renderers over them: every matrix against the
// rules it must keep, each renderer against a pixel-by-pixel reference, the screen cache
// against the row renderer, the gray patterns and a dither that could not be prepared.
#include <gtest/gtest.h>
#include <plat/memory.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "pdl/dither.h"
#include "pdl/dither_tables.h"
#include "pdl/graybrush.h"

namespace {

// Rows are appended, so a test clears the list before the call whose output it reads.
std::vector<std::string> g_rows;
// The return value matters: the write calls hand it back, so a test expects the row's byte count
// from them.
LONG CaptureRow(PDLCONTEXT*, const BYTE* row, BYTE*, LONG bytes, BOOL) {
  g_rows.emplace_back(reinterpret_cast<const char*>(row), size_t(bytes));
  return bytes;
}

// A built-in dither copied and prepared, its rows captured.
struct Prepared {
  // ASSERT macros cannot be used in a constructor, so the outcome is kept in ok and the tests
  // assert it before they render.
  explicit Prepared(LONG id) {
    EXPECT_TRUE(DRVHT_AddInternalDither(&d, DITHER_BuiltIn(id)));
    d.RowOutput = CaptureRow;
    ok = HT_SelectDither(&d);
  }
  ~Prepared() { d.Free(&d); }
  DITHER d;
  BOOL ok = FALSE;
};

// Both indexes wrap, so callers may pass a phase plus a pixel number or the row after the last.
// They must not be negative.
BYTE Threshold(const DITHER& d, LONG row, LONG column) {
  return d.matrix[(row % d.height) * d.width + column % d.width];
}

// The row as it must come out: pixel x black when its gray is below the threshold of
// cell column (phase + x) mod width.
std::string Reference(const DITHER& d, const std::vector<BYTE>& gray, LONG phase, LONG row, LONG rowBytes) {
  // The leftmost pixel is the highest bit: x = 10 sets 0x80 >> 2 = 0x20 in byte 1. Bytes past the
  // last pixel stay zero, so the renderer must clear them too. A gray equal to its threshold stays
  // white.
  std::string out(size_t(rowBytes), '\0');
  for (size_t x = 0; x < gray.size(); ++x)
    if (gray[x] < Threshold(d, row, phase + LONG(x))) out[x / 8] = char(BYTE(out[x / 8]) | (0x80 >> (x % 8)));
  return out;
}

std::string Render(DITHER& d, const std::vector<BYTE>& gray, LONG phase, LONG row, LONG rowBytes) {
  // The buffer starts as 0x55 rather than zero, so a byte the renderer fails to write shows up in
  // the comparison.
  std::string out(size_t(rowBytes), '\x55');
  EXPECT_TRUE(d.RenderRow(&d, LONG(gray.size()), phase, row, rowBytes, gray.data(),
                          reinterpret_cast<BYTE*>(out.data())));
  return out;
}

struct Expected {
  LONG id;
  LONG size;
  std::vector<BYTE> firstRow;  // the first eight repeat when only eight are given
  // These are bounds, not exact extremes. A threshold of at least 1 makes gray 0 black in each
  // cell position, and since none can exceed 255, gray 255 stays white.
  BYTE lo, hi;
};
const Expected kBuiltIns[] = {
    {0, 16, {112, 170, 158, 99, 71, 45, 51, 78, 109, 166, 155, 98, 70, 44, 49, 76}, 1, 255},
    {1, 16, {244, 216, 184, 140, 136, 180, 212, 240}, 1, 255},
    {2, 16, {129, 129, 129, 129, 129, 129, 129, 129}, 1, 255},
    {3, 16, {104, 88, 96, 120, 148, 164, 156, 132}, 1, 255},
    {4, 16, {64, 128, 96, 160, 72, 136, 104, 168}, 1, 255},
    {5, 16, {88, 112, 64, 64, 96, 112, 64, 64}, 8, 128},
    {6, 16, {3, 131, 35, 163, 11, 139, 43, 171}, 1, 255},
    {7, 8, {161, 177, 169, 129, 89, 73, 81, 113}, 1, 255},
};

TEST(BuiltInMatrices, KeepTheirFirstRowSizeAndRange) {
  for (const Expected& e : kBuiltIns) {
    SCOPED_TRACE(e.id);
    const DITHER* d = DITHER_BuiltIn(e.id);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->width, e.size);
    EXPECT_EQ(d->height, e.size);
    // With eight values given for a 16-wide matrix, column 11 is checked against entry 11 % 8 = 3.
    for (LONG x = 0; x < e.size; ++x) EXPECT_EQ(d->matrix[x], e.firstRow[size_t(x) % e.firstRow.size()]) << x;
    const auto [lo, hi] = std::minmax_element(d->matrix, d->matrix + e.size * e.size);
    EXPECT_GE(*lo, e.lo);
    EXPECT_LE(*hi, e.hi);
  }
  EXPECT_EQ(DITHER_BuiltIn(8), nullptr);
  EXPECT_EQ(DITHER_BuiltIn(-1), nullptr);
  // This compares pointers: DRVHT_Single must share the matrix of built-in 0, not hold an equal
  // copy.
  EXPECT_EQ(DRVHT_Single.matrix, DITHER_BuiltIn(0)->matrix);
}

// Dots in one whole cell at a gray level, through the row renderer.
LONG DotsInCell(DITHER& d, BYTE level) {
  // One gray per column covers the cell exactly once. The widths are 8 and 16, so width / 8 is a
  // whole number of bytes.
  std::vector<BYTE> gray(size_t(d.width), level);
  LONG dots = 0;
  for (LONG r = 0; r < d.height; ++r)
    for (char c : Render(d, gray, 0, r, d.width / 8)) dots += __builtin_popcount(BYTE(c));
  return dots;
}

TEST(BuiltInMatrices, DotCountNeverFallsAsGrayDarkens) {
  for (const Expected& e : kBuiltIns) {
    SCOPED_TRACE(e.id);
    Prepared p(e.id);
    ASSERT_TRUE(p.ok);
    LONG previous = -1;
    // Going from white to black, each step can only add thresholds above the gray, so the count
    // may stay or rise. Starting at -1 lets the first count, 0, pass.
    for (int g = 255; g >= 0; --g) {
      const LONG dots = DotsInCell(p.d, BYTE(g));
      EXPECT_GE(dots, previous) << "gray " << g;
      previous = dots;
    }
    EXPECT_EQ(DotsInCell(p.d, 255), 0);
    EXPECT_EQ(DotsInCell(p.d, 0), e.size * e.size);
  }
}

// Share of neighbouring cell pairs (right and below, wrapping) that differ when about
// half the cell is black: high for dispersed screens, low for clustered dots.
double Transitions(const DITHER& d) {
  std::vector<BYTE> v(d.matrix, d.matrix + d.width * d.height);
  // The median is taken as the gray, and positions above it count as black. nth_element reorders
  // its input, so it works on a copy of the matrix.
  std::nth_element(v.begin(), v.begin() + LONG(v.size() / 2), v.end());
  const BYTE g = v[v.size() / 2];
  LONG changes = 0;
  for (LONG r = 0; r < d.height; ++r)
    for (LONG c = 0; c < d.width; ++c) {
      const bool b = Threshold(d, r, c) > g;
      // Each position adds its right and lower pair, hence the division by 2 * width * height. A
      // checkerboard would give 1.0, and a matrix of one value gives 0 because nothing exceeds its
      // median.
      changes += b != (Threshold(d, r, c + 1) > g);
      changes += b != (Threshold(d, r + 1, c) > g);
    }
  return double(changes) / double(2 * d.width * d.height);
}

std::set<BYTE> Levels(const DITHER& d) { return std::set<BYTE>(d.matrix, d.matrix + d.width * d.height); }

TEST(BuiltInMatrices, HaveTheCharacterOfTheirNames) {
  for (LONG fine : {0, 4}) EXPECT_GT(Transitions(*DITHER_BuiltIn(fine)), 0.8) << fine;
  for (LONG clustered : {1, 3, 6, 7}) EXPECT_LT(Transitions(*DITHER_BuiltIn(clustered)), 0.4) << clustered;
  EXPECT_EQ(Levels(*DITHER_BuiltIn(2)), std::set<BYTE>{129});
  EXPECT_LE(Levels(*DITHER_BuiltIn(5)).size(), 4u);
  // An 8 by 8 matrix has 64 positions, so 64 levels mean that no threshold is used twice.
  EXPECT_EQ(Levels(*DITHER_BuiltIn(7)).size(), 64u);
  // High contrast: more of its thresholds in the middle half of the range than an even
  // spread would put there.
  const DITHER* hc = DITHER_BuiltIn(1);
  // The range 64 to 192 holds 129 values, so 256 evenly spread thresholds would put about 129
  // there. The test asks for more than 150.
  const auto mid = std::count_if(hc->matrix, hc->matrix + 256, [](BYTE t) { return t >= 64 && t <= 192; });
  EXPECT_GT(mid, 150);
}

TEST(Renderers, WhiteRowsAreClearAndBlackRowsSetForEveryBuiltIn) {
  for (const Expected& e : kBuiltIns) {
    SCOPED_TRACE(e.id);
    Prepared p(e.id);
    ASSERT_TRUE(p.ok);
    const LONG pixels = 37, rowBytes = 6;  // a partial last byte and a spare one
    // Running through twice the cell's height makes the row index wrap. row % 5 varies the phase
    // as well, from 0 to 4.
    for (LONG row = 0; row < 2 * e.size; ++row) {
      EXPECT_EQ(Render(p.d, std::vector<BYTE>(pixels, 255), row % 5, row, rowBytes), std::string(6, '\0'));
      // 37 pixels are four full bytes and five bits, 0xF8. The sixth byte lies past the row and
      // must be cleared.
      EXPECT_EQ(Render(p.d, std::vector<BYTE>(pixels, 0), row % 5, row, rowBytes),
                std::string("\xFF\xFF\xFF\xFF\xF8\x00", 6));
    }
  }
}

TEST(Renderers, NoneIsOneThreshold) {
  Prepared p(2);
  ASSERT_TRUE(p.ok);
  // All thresholds are 129, so phase 3 and row 7 change nothing. 128 is black and 129 white, and
  // the row alternates from black: 10101010, or 0xAA.
  EXPECT_EQ(Render(p.d, {128, 129, 128, 129, 0, 255, 128, 129}, 3, 7, 1), "\xAA");
}

TEST(Renderers, MatchThePixelReferenceForAnyPhaseRowAndLength) {
  // The fixed seed repeats the same grays and rows in each run, so a failure can be reproduced.
  std::mt19937 rng(7);
  for (const Expected& e : kBuiltIns) {
    SCOPED_TRACE(e.id);
    Prepared p(e.id);
    ASSERT_TRUE(p.ok);
    // The lengths include an empty row, whole bytes and partial ones, and 100 pixels run through
    // the cell several times.
    for (LONG pixels : {0, 1, 7, 8, 13, 16, 21, 100}) {
      std::vector<BYTE> gray(static_cast<size_t>(pixels));
      for (BYTE& g : gray) g = BYTE(rng());
      for (LONG phase = 0; phase < e.size; ++phase) {
        // Rows up to 39 go past the height of either cell size. rowBytes has one byte more than
        // needed: 13 pixels take 2 and get 3.
        const LONG row = LONG(rng() % 40), rowBytes = (pixels + 7) / 8 + 1;
        EXPECT_EQ(Render(p.d, gray, phase, row, rowBytes), Reference(p.d, gray, phase, row, rowBytes))
            << pixels << " pixels, phase " << phase;
      }
    }
  }
}

TEST(Renderers, ThirteenPixelsOfAnEightCellFillTwoBytes) {
  Prepared p(7);
  ASSERT_TRUE(p.ok);
  const std::string out = Render(p.d, std::vector<BYTE>(13, 0), 0, 0, 2);
  EXPECT_EQ(out, std::string("\xFF\xF8", 2));
}

TEST(Renderers, APhaseRotatesTheCell) {
  Prepared p(7);
  ASSERT_TRUE(p.ok);
  const std::vector<BYTE> gray(8, 120);
  const BYTE at0 = BYTE(Render(p.d, gray, 0, 2, 1)[0]);
  const BYTE at3 = BYTE(Render(p.d, gray, 3, 2, 1)[0]);
  // Pixel x reads column x + 3, so the row turns left by three bits: 10110000 would become
  // 10000101. The cast to BYTE drops the bits shifted out at the top, and the right shift brings
  // them back at the bottom.
  EXPECT_EQ(at3, BYTE((at0 << 3) | (at0 >> 5)));
  // An all-white or all-black byte looks the same after any rotation, so the comparison above
  // would prove nothing.
  EXPECT_NE(at0, 0);
  EXPECT_NE(at0, 0xFF);
}

TEST(Renderers, RefuseBuffersTooSmallAndUnpreparedDithers) {
  Prepared p(0);
  ASSERT_TRUE(p.ok);
  std::vector<BYTE> gray(17, 0);
  BYTE out[3] = {0x11, 0x22, 0x33};
  // 17 pixels need 3 bytes and only 2 are offered. The refusal must come before any output, so out
  // keeps its 0x11.
  EXPECT_FALSE(p.d.RenderRow(&p.d, 17, 0, 0, 2, gray.data(), out));
  EXPECT_EQ(out[0], 0x11);
  // raw is never selected. Three bytes are enough for its 8 pixels, so only the missing
  // preparation can cause the refusals. The failure values differ by call: FALSE, -1 and 0.
  DITHER raw;
  ASSERT_TRUE(DRVHT_AddInternalDither(&raw, DITHER_BuiltIn(0)));
  EXPECT_FALSE(raw.RenderRow(&raw, 8, 0, 0, 3, gray.data(), out));
  EXPECT_EQ(raw.WriteGrayRow(&raw, nullptr, 8, 0, 0, 3, gray.data(), out, nullptr), -1);
  EXPECT_EQ(out[0], 0x11);
  BYTE pattern[32];
  EXPECT_EQ(raw.GrayPattern(&raw, 10, pattern), 0);
}

TEST(Renderers, WriteGrayRowSendsTheRenderedRow) {
  Prepared p(3);
  ASSERT_TRUE(p.ok);
  g_rows.clear();
  std::vector<BYTE> gray(20, 100);
  std::vector<BYTE> out(4);
  // 20 pixels fill 3 bytes, but the full rowBytes of 4 is sent, with the spare byte clear. The
  // result is what CaptureRow returned.
  EXPECT_EQ(p.d.WriteGrayRow(&p.d, nullptr, 20, 5, 9, 4, gray.data(), out.data(), nullptr), 4);
  ASSERT_EQ(g_rows.size(), 1u);
  EXPECT_EQ(g_rows[0], Reference(p.d, gray, 5, 9, 4));
  // Without a RowOutput there is nowhere to send the row, which is reported as -1.
  p.d.RowOutput = nullptr;
  EXPECT_EQ(p.d.WriteGrayRow(&p.d, nullptr, 20, 5, 9, 4, gray.data(), out.data(), nullptr), -1);
}

// The run renderer, through the screen cache, gives the row renderer's row for every
// level, cell row and phase, and for rows of mixed runs.
TEST(ScreenCache, EqualsTheRowRendererForEveryLevel) {
  for (const Expected& e : kBuiltIns) {
    SCOPED_TRACE(e.id);
    Prepared p(e.id);
    ASSERT_TRUE(p.ok);
    const LONG pixels = 45, rowBytes = 6;
    std::vector<BYTE> out(static_cast<size_t>(rowBytes));
    for (int g = 0; g < 256; ++g) {
      const LONG length = pixels;
      const BYTE value = BYTE(g);
      // HT_RUNS holds pointers to the lengths and values, so both must outlive the call. Here one
      // run covers the whole row.
      const HT_RUNS runs{&length, &value, 1};
      const std::vector<BYTE> gray(size_t(pixels), value);
      for (LONG row = 0; row < e.size; ++row) {
        // Deriving the phase from level and row saves another loop. For a 16-wide cell, the 256
        // levels bring each row through each phase 16 times.
        const LONG phase = (g + row) % e.size;
        g_rows.clear();
        // The gray row is passed as null, because this renderer must work from the runs alone.
        ASSERT_EQ(p.d.WriteRunRender(&p.d, nullptr, pixels, phase, row, rowBytes, nullptr, out.data(), nullptr, &runs),
                  rowBytes);
        ASSERT_EQ(g_rows.size(), 1u);
        ASSERT_EQ(g_rows[0], Render(p.d, gray, phase, row, rowBytes)) << "gray " << g << " row " << row;
      }
    }
  }
}

TEST(ScreenCache, MixedRunsMatchTheExpandedRow) {
  std::mt19937 rng(11);
  for (const Expected& e : kBuiltIns) {
    SCOPED_TRACE(e.id);
    Prepared p(e.id);
    ASSERT_TRUE(p.ok);
    for (int trial = 0; trial < 50; ++trial) {
      std::vector<LONG> lengths;
      std::vector<BYTE> values, gray;
      while (gray.size() < 150) {
        lengths.push_back(LONG(1 + rng() % 20));
        values.push_back(BYTE(rng()));
        gray.insert(gray.end(), size_t(lengths.back()), values.back());
      }
      // Up to nine pixels are taken off, which can also drop short runs at the end entirely. The
      // run list still describes the full length, so the renderer must stop at pixels and not at
      // the end of the list.
      const LONG pixels = LONG(gray.size()) - LONG(rng() % 10);  // the last run cut short
      gray.resize(size_t(pixels));
      const HT_RUNS runs{lengths.data(), values.data(), LONG(lengths.size())};
      const LONG rowBytes = (pixels + 7) / 8, phase = LONG(rng() % e.size), row = LONG(rng() % 64);
      std::vector<BYTE> out(static_cast<size_t>(rowBytes));
      g_rows.clear();
      ASSERT_EQ(p.d.WriteRunRender(&p.d, nullptr, pixels, phase, row, rowBytes, nullptr, out.data(), nullptr, &runs),
                rowBytes);
      EXPECT_EQ(g_rows.at(0), Reference(p.d, gray, phase, row, rowBytes));
    }
  }
}

TEST(GrayPatterns, AreOneCellOfTheLevelAtPhaseZero) {
  for (const Expected& e : kBuiltIns) {
    SCOPED_TRACE(e.id);
    Prepared p(e.id);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.d.patternRowBytes, 2);
    // The stride is two bytes for both widths, so a pattern takes 32 bytes for a 16-row cell and
    // 16 for an 8-row one.
    EXPECT_EQ(p.d.patternBytes, 2 * e.size);
    for (int g : {0, 1, 77, 128, 200, 255}) {
      std::vector<BYTE> cell(static_cast<size_t>(p.d.patternBytes));
      ASSERT_EQ(p.d.GrayPattern(&p.d, WORD(g), cell.data()), 1);
      // Rows are two bytes: a 16-pixel row, or an 8-pixel cell row twice.
      const std::vector<BYTE> gray(16, BYTE(g));
      for (LONG r = 0; r < e.size; ++r) {
        const std::string row = Reference(p.d, gray, 0, r, 2);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&cell[size_t(r) * 2]), 2), row) << g << " row " << r;
      }
    }
  }
}

// The gray brush of an 8-pixel cell gets two-byte rows, each holding its cell row.
TEST(GrayPatterns, EightPixelCellsKeepTheirStrideInTheGrayBrush) {
  DITHERLIST list;
  Prepared p(7);
  ASSERT_TRUE(p.ok);
  list.count = 1;
  // The gray brush code is never handed the dither directly; it has to reach it through the list
  // set in ctx.
  list.dithers = &p.d;
  list.current = 0;
  list.currentDither = &p.d;
  // The captureless lambdas convert to plain function pointers. Memory from new BYTE[n] must go
  // back through delete[] on a BYTE pointer, hence the cast. memory is a local, so it is
  // uninstalled before the test ends.
  const GrayBrushMemory memory{[](DWORD n) { return static_cast<void*>(new BYTE[n]); },
                               [](void* b) { delete[] static_cast<BYTE*>(b); }};
  SetGrayBrushMemory(&memory);
  SetGrayCellSource(DitherCellSource());
  PDLCONTEXT ctx;
  ctx.ditherList = &list;
  GrayBrush* brush = CreateGrayBrush(&ctx, 90);
  ASSERT_NE(brush, nullptr);
  EXPECT_EQ(brush->bitmap->width, 8);
  EXPECT_EQ(brush->bitmap->rowBytes, 2);
  for (LONG r = 0; r < 8; ++r) {
    const std::string row = Reference(p.d, std::vector<BYTE>(8, 90), 0, r, 1);
    EXPECT_EQ(brush->bitmap->bits[r * 2], BYTE(row[0])) << r;
    // The second byte repeats the first: the 8-pixel cell row is written twice to fill the
    // two-byte stride.
    EXPECT_EQ(brush->bitmap->bits[r * 2 + 1], BYTE(row[0])) << r;
  }
  EXPECT_TRUE(DestroyGrayBrush(brush));
  SetGrayCellSource(nullptr);
  SetGrayBrushMemory(nullptr);
}

// A dither whose tables cannot be made stays unprepared with nothing held, and can be
// prepared later.
TEST(Preparation, FailsWholeWhenMemoryRunsOutAndCanBeTriedAgain) {
  // The failure is set after 0, 1 and 2 allocations, so the later rounds fail with some memory
  // already obtained.
  for (LONG failAfter : {0, 1, 2}) {
    DITHER d;
    ASSERT_TRUE(DRVHT_AddInternalDither(&d, DITHER_BuiltIn(0)));
    PlatGlobalFailAfter(failAfter);
    EXPECT_FALSE(HT_SelectDither(&d)) << failAfter;
    PlatGlobalFailAfter(-1);
    EXPECT_FALSE(d.flags & DITHER_PREPARED);
    // The pointers must be null again after a failure, since the same DITHER is selected once more
    // below and then freed.
    EXPECT_EQ(d.screenCache, nullptr);
    EXPECT_EQ(d.doubled, nullptr);
    EXPECT_EQ(d.rows, nullptr);
    EXPECT_TRUE(HT_SelectDither(&d));
    d.Free(&d);
  }
}

}  // namespace
