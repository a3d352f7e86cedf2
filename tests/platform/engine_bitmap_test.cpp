// Engine bitmaps, colour translation and the bit-block transfers between them.
#include <plat/errors.h>
#include <plat/system.h>
#include <plat/winddi.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The test's own idea of DIB packing, independent of the engine's.
ULONG RefRead(const SURFOBJ* so, LONG x, LONG y) {
  // pvScan0 is the top row and lDelta is signed, so one formula serves both orientations. In a
  // bottom-up bitmap of three 16-byte rows, pvScan0 is pvBits + 32 and lDelta is -16, so y = 2
  // lands on pvBits itself.
  const BYTE* row = static_cast<const BYTE*>(so->pvScan0) + y * so->lDelta;
  switch (so->iBitmapFormat) {
    // The leftmost pixel sits in the highest bit: x = 9 reads byte 1 with mask 0x40.
    case BMF_1BPP: return (row[x / 8] & (0x80 >> (x % 8))) ? 1 : 0;
    // Two pixels share a byte, the even column in the high half.
    case BMF_4BPP: return x % 2 ? row[x / 2] & 15 : row[x / 2] >> 4;
    case BMF_8BPP: return row[x];
    case BMF_16BPP: return row[2 * x] + 256u * row[2 * x + 1];
    case BMF_24BPP: return row[3 * x] + 256u * row[3 * x + 1] + 65536u * row[3 * x + 2];
    default: {
      ULONG v;
      memcpy(&v, row + 4 * x, 4);
      return v;
    }
  }
}

// The inverse of RefRead. The value must already fit the format: at 4 bits an odd column ORs v in
// unmasked, so anything above 15 would spill into its neighbour. At 1 bit any nonzero value sets
// the pixel. The memcpy cases store the low bytes of v and so rely on little-endian order.
void RefWrite(SURFOBJ* so, LONG x, LONG y, ULONG v) {
  BYTE* row = static_cast<BYTE*>(so->pvScan0) + y * so->lDelta;
  switch (so->iBitmapFormat) {
    case BMF_1BPP:
      if (v) row[x / 8] |= BYTE(0x80 >> (x % 8));
      else row[x / 8] &= BYTE(~(0x80 >> (x % 8)));
      break;
    case BMF_4BPP: row[x / 2] = x % 2 ? BYTE((row[x / 2] & 0xF0) | v) : BYTE((row[x / 2] & 15) | v << 4); break;
    case BMF_8BPP: row[x] = BYTE(v); break;
    case BMF_16BPP: memcpy(row + 2 * x, &v, 2); break;
    case BMF_24BPP: memcpy(row + 3 * x, &v, 3); break;
    default: memcpy(row + 4 * x, &v, 4);
  }
}

// A bitmap that is deleted with the test.
struct Bitmap {
  HBITMAP h = 0;
  SURFOBJ* so = nullptr;
  // The surface stays locked for the object's whole life, which keeps so usable by RefRead and
  // RefWrite. If creation fails, both members keep their empty values and the destructor does
  // nothing.
  Bitmap(LONG cx, LONG cy, ULONG format, bool topDown = true) {
    h = EngCreateBitmap(SIZEL{cx, cy}, 0, format, topDown ? BMF_TOPDOWN : 0, nullptr);
    if (h) so = EngLockSurface(h);
  }
  // The unlock has to come first, because EngDeleteSurface refuses a bitmap that is still locked.
  ~Bitmap() {
    if (so) EngUnlockSurface(so);
    if (h) EngDeleteSurface(h);
  }
  // Indexed [y][x] from the top row down whatever the memory order, so one expected grid serves
  // both orientations.
  std::vector<std::vector<ULONG>> Pixels() const {
    std::vector<std::vector<ULONG>> out(size_t(so->sizlBitmap.cy));
    for (LONG y = 0; y < so->sizlBitmap.cy; ++y)
      for (LONG x = 0; x < so->sizlBitmap.cx; ++x) out[size_t(y)].push_back(RefRead(so, x, y));
    return out;
  }
};

using Grid = std::vector<std::vector<ULONG>>;

// A table translation object of the caller's own.
XLATEOBJ Table(std::vector<ULONG>& table) {
  // The result borrows the vector's storage. The vector must outlive it and must not grow while it
  // is in use, or pulXlate would dangle.
  XLATEOBJ x{};
  x.flXlate = XO_TABLE;
  x.cEntries = ULONG(table.size());
  x.pulXlate = table.data();
  return x;
}

TEST(EngCreateBitmap, EveryFormatInBothOrientations) {
  const struct {
    ULONG format, bpp;
  } formats[] = {{BMF_1BPP, 1}, {BMF_4BPP, 4}, {BMF_8BPP, 8}, {BMF_16BPP, 16}, {BMF_24BPP, 24}, {BMF_32BPP, 32}};
  for (const auto& f : formats) {
    for (bool topDown : {true, false}) {
      Bitmap b(13, 3, f.format, topDown);
      ASSERT_NE(b.so, nullptr) << f.bpp;
      // Rows are padded to whole 32-bit words. 13 pixels at 24 bits are 312 bits, and (312 + 31) /
      // 32 * 4 gives 40 bytes; at 1 bit the same sum gives 4.
      const LONG stride = LONG((13 * f.bpp + 31) / 32 * 4);
      EXPECT_EQ(b.so->lDelta, topDown ? stride : -stride) << f.bpp;
      EXPECT_EQ(b.so->cjBits, ULONG(3 * stride));
      EXPECT_EQ(b.so->iType, STYPE_BITMAP);
      EXPECT_EQ(b.so->fjBitmap, topDown ? BMF_TOPDOWN : 0);
      // The top row: first in memory top-down, last bottom-up.
      EXPECT_EQ(b.so->pvScan0, static_cast<BYTE*>(b.so->pvBits) + (topDown ? 0 : 2 * stride));
      // A source of indices 0..38 copied through a table lands packed as a DIB.
      Bitmap src(13, 3, BMF_8BPP);
      for (LONG y = 0; y < 3; ++y)
        for (LONG x = 0; x < 13; ++x) RefWrite(src.so, x, y, ULONG(13 * y + x));
      // 32 bits needs its own case, since shifting a 32-bit 1 by 32 is undefined.
      const ULONG mask = f.bpp == 32 ? 0xFFFFFFFFu : (1u << f.bpp) - 1;
      std::vector<ULONG> table;
      // The multiplier is odd, so its products stay distinct in the low bits: from 8 bits up all
      // 39 entries differ and a misplaced pixel shows. At 1 bit the entries just alternate 0 and
      // 1.
      for (ULONG i = 0; i < 39; ++i) table.push_back((i * 0x9E3779B1u) & mask);
      XLATEOBJ x = Table(table);
      RECTL r{0, 0, 13, 3};
      POINTL p{0, 0};
      ASSERT_TRUE(EngCopyBits(b.so, src.so, nullptr, &x, &r, &p));
      // Source pixel i holds index i, so the expected value there is table[i]. Index 14, for
      // example, belongs in row 1, column 1.
      Grid want(3);
      for (ULONG i = 0; i < 39; ++i) want[i / 13].push_back(table[i]);
      EXPECT_EQ(b.Pixels(), want) << f.bpp << (topDown ? " top-down" : " bottom-up");
    }
  }
}

TEST(EngCreateBitmap, CallersRowsSizesAndLocks) {
  // Four rows of 6 bytes, wider than the 4 bytes that three 8-bit pixels would be padded to, so
  // the caller's row width has to be honoured. With flags 0 the bitmap is bottom-up, which puts
  // the top row last, at offset 3 * 6 = 18.
  std::vector<BYTE> rows(4 * 6, 0);
  HBITMAP h = EngCreateBitmap(SIZEL{3, 4}, 6, BMF_8BPP, 0, rows.data());
  ASSERT_NE(h, 0u);
  SURFOBJ* so = EngLockSurface(h);
  ASSERT_NE(so, nullptr);
  EXPECT_EQ(so->pvBits, rows.data());
  EXPECT_EQ(so->pvScan0, rows.data() + 18);
  EXPECT_EQ(so->lDelta, -6);
  // A locked bitmap stays.
  EXPECT_FALSE(EngDeleteSurface(h));
  EngUnlockSurface(so);
  EXPECT_TRUE(EngDeleteSurface(h));
  EXPECT_EQ(EngLockSurface(h), nullptr);

  // In order: no width, a negative height, 9 pixels in a 1-byte row, a run-length format, no
  // format, a size of 2^34 bytes that overflows 32 bits, and a negative row width.
  const struct {
    SIZEL size;
    LONG width;
    ULONG format;
  } bad[] = {{{0, 1}, 0, BMF_8BPP}, {{1, -1}, 0, BMF_8BPP}, {{9, 1}, 1, BMF_8BPP}, {{1, 1}, 0, BMF_8RLE},
             {{1, 1}, 0, 0}, {{0x10000, 0x10000}, 0, BMF_32BPP}, {{1, 1}, -4, BMF_8BPP}};
  for (const auto& b : bad) {
    // Cleared each time so that an error left by the previous case cannot pass for this one's.
    SetLastError(0);
    EXPECT_EQ(EngCreateBitmap(b.size, b.width, b.format, 0, nullptr), 0u) << b.size.cx << "x" << b.size.cy;
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  }
  // This compares with zero and not with a count taken at the start, so it also fails if an
  // earlier test in the same process left an object behind.
  EXPECT_EQ(PlatEngObjectsOutstanding(), 0u);
}

TEST(Xlate, TablesTrivialAndThroughPalettes) {
  ULONG colors[3] = {0x0000FF, 0x00FF00, 0xFFFFFF};  // red, green, white as 0x00BBGGRR
  HPALETTE indexed = EngCreatePalette(PAL_INDEXED, 3, colors, 0, 0, 0);
  HPALETTE rgb = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
  HPALETTE bgr = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
  HPALETTE f565 = EngCreatePalette(PAL_BITFIELDS, 0, nullptr, 0xF800, 0x07E0, 0x001F);

  // An indexed source has few possible values, so the translation is a table with one entry per
  // palette colour. Entry 0, red as 0x0000FF, becomes 0xFF0000 in the other byte order.
  XLATEOBJ* toBgr = PlatEngCreateXlate(indexed, bgr);
  ASSERT_NE(toBgr, nullptr);
  EXPECT_EQ(toBgr->flXlate, ULONG(XO_TABLE));
  EXPECT_EQ(toBgr->cEntries, 3u);
  EXPECT_EQ(XLATEOBJ_iXlate(toBgr, 0), 0xFF0000u);
  EXPECT_EQ(XLATEOBJ_iXlate(toBgr, 1), 0x00FF00u);
  EXPECT_EQ(XLATEOBJ_iXlate(toBgr, 3), 0u);  // not in the table

  XLATEOBJ* same = PlatEngCreateXlate(rgb, rgb);
  EXPECT_EQ(same->flXlate, ULONG(XO_TRIVIAL));
  EXPECT_EQ(XLATEOBJ_iXlate(same, 0x123456), 0x123456u);
  // A null translation object passes the value through unchanged.
  EXPECT_EQ(XLATEOBJ_iXlate(nullptr, 7), 7u);

  XLATEOBJ* swap = PlatEngCreateXlate(rgb, bgr);
  EXPECT_EQ(XLATEOBJ_iXlate(swap, 0x00332211), 0x00112233u);
  XLATEOBJ* to565 = PlatEngCreateXlate(rgb, f565);
  // Red's top five bits move to the top of the 16-bit pixel: 0xFF becomes 0xF800.
  EXPECT_EQ(XLATEOBJ_iXlate(to565, 0x0000FF), 0xF800u);
  EXPECT_EQ(XLATEOBJ_iXlate(to565, 0xFFFFFF), 0xFFFFu);
  XLATEOBJ* from565 = PlatEngCreateXlate(f565, rgb);
  // Full green in six bits must widen to 0xFF; a plain shift by two would stop at 0xFC.
  EXPECT_EQ(XLATEOBJ_iXlate(from565, 0x07E0), 0x00FF00u);
  // Direct colours into an indexed palette: the nearest entry.
  XLATEOBJ* nearest = PlatEngCreateXlate(rgb, indexed);
  // 0x0010E0 is red 0xE0 with a little green, so red at index 0 is closest. The near-white on the
  // next line goes to index 2.
  EXPECT_EQ(XLATEOBJ_iXlate(nearest, 0x0010E0), 0u);
  EXPECT_EQ(XLATEOBJ_iXlate(nearest, 0xE0F0F0), 2u);

  EXPECT_EQ(PlatEngCreateXlate(rgb, 0x12345678), nullptr);
  for (XLATEOBJ* x : {toBgr, same, swap, to565, from565, nearest}) PlatEngDeleteXlate(x);
  for (HPALETTE p : {indexed, rgb, bgr, f565}) EngDeletePalette(p);
  EXPECT_EQ(PlatEngObjectsOutstanding(), 0u);
}

// The reference scaler: the source pixel under each target pixel's centre.
Grid RefStretch(const Grid& src, LONG w, LONG h, bool mirrorX, bool mirrorY) {
  // The source needs at least one row, because its width is taken from the first.
  const LONG sw = LONG(src[0].size()), sh = LONG(src.size());
  Grid out(size_t(h), std::vector<ULONG>(size_t(w), 0));
  for (LONG j = 0; j < h; ++j)
    for (LONG i = 0; i < w; ++i) {
      // Going from 3 to 7 columns, i = 4 gives 4.5 * 3 / 7 = 1.93, which truncates to column 1. A
      // centre exactly on a boundary takes the later pixel: from 4 to 6, i = 1 gives 1.0 and so
      // column 1. The last centre stays below the source size, so the index is in range.
      double cx = (i + 0.5) * sw / w, cy = (j + 0.5) * sh / h;
      // Mirroring moves only the output position. The source pixel is chosen first, so boundary
      // ties fall the same way as in an unmirrored stretch.
      out[size_t(mirrorY ? h - 1 - j : j)][size_t(mirrorX ? w - 1 - i : i)] = src[size_t(cy)][size_t(cx)];
    }
  return out;
}

// Sizes of the source and target rectangles, and how the target is flipped. bottomUpSource changes
// only the source's memory order, never the expected picture. The name becomes part of the test's
// name, so it must be unique and made of letters, digits and underscores.
struct StretchCase {
  const char* name;
  LONG sw, sh, w, h;
  bool mirrorX, mirrorY;
  bool bottomUpSource;
};

class Stretch : public testing::TestWithParam<StretchCase> {};

TEST_P(Stretch, PixelsAreTheOnesUnderEachCentre) {
  const StretchCase& c = GetParam();
  // Two spare columns on the left and one spare row on top put the source rectangle at (2, 1), so
  // ignoring its origin gives wrong pixels.
  Bitmap src(c.sw + 2, c.sh + 1, BMF_8BPP, !c.bottomUpSource);
  Grid in(size_t(c.sh));
  for (LONG y = 0; y < c.sh; ++y)
    for (LONG x = 0; x < c.sw; ++x) {
      // Values start at 1, so a pixel fetched from the zero margin cannot match, and they are
      // unique while the source is at most 16 wide.
      in[size_t(y)].push_back(ULONG(16 * y + x + 1));
      RefWrite(src.so, x + 2, y + 1, ULONG(16 * y + x + 1));
    }
  Bitmap dst(c.w + 1, c.h, BMF_8BPP);
  RECTL target{1, 0, 1 + c.w, c.h};
  // A flip is requested by handing over the target rectangle with its edges exchanged.
  if (c.mirrorX) std::swap(target.left, target.right);
  if (c.mirrorY) std::swap(target.top, target.bottom);
  RECTL source{2, 1, 2 + c.sw, 1 + c.sh};
  ASSERT_TRUE(EngStretchBlt(dst.so, src.so, nullptr, nullptr, nullptr, nullptr, nullptr, &target, &source, nullptr,
                            COLORONCOLOR));
  Grid want = RefStretch(in, c.w, c.h, c.mirrorX, c.mirrorY);
  Grid got = dst.Pixels();
  for (auto& row : got) row.erase(row.begin());  // column 0 is outside the target
  EXPECT_EQ(got, want);
  for (LONG y = 0; y < c.h; ++y) EXPECT_EQ(RefRead(dst.so, 0, y), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, Stretch,
                         testing::Values(StretchCase{"one_to_one", 5, 3, 5, 3, false, false, false},
                                         StretchCase{"enlarge", 3, 2, 7, 5, false, false, false},
                                         StretchCase{"reduce", 7, 5, 3, 2, false, false, true},
                                         StretchCase{"mixed", 3, 6, 8, 4, false, false, false},
                                         StretchCase{"mirrored_x", 4, 3, 6, 3, true, false, false},
                                         StretchCase{"mirrored_y_bottom_up", 4, 3, 4, 5, false, true, true},
                                         StretchCase{"both", 5, 4, 3, 7, true, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EngBitBlt, RopsOverSourceAndTargetAndMasks) {
  Bitmap src(4, 1, BMF_8BPP), dst(4, 1, BMF_8BPP), mask(4, 1, BMF_1BPP);
  for (LONG x = 0; x < 4; ++x) {
    // The sources are 0xF0 to 0xF3 over a target of 0x3C, so the first xor is 0xF0 ^ 0x3C = 0xCC.
    RefWrite(src.so, x, 0, 0xF0 | ULONG(x));
    RefWrite(dst.so, x, 0, 0x3C);
  }
  RefWrite(mask.so, 1, 0, 1);
  RefWrite(mask.so, 2, 0, 1);
  RECTL r{0, 0, 4, 1};
  POINTL p{0, 0};
  // The low byte of the code applies where the mask is set and the high byte where it is clear.
  // Here both are 0x66, so no mask is needed.
  ASSERT_TRUE(EngBitBlt(dst.so, src.so, nullptr, nullptr, nullptr, &r, &p, nullptr, nullptr, nullptr, 0x6666));
  EXPECT_EQ(dst.Pixels(), (Grid{{0xCC, 0xCD, 0xCE, 0xCF}}));  // source xor target
  ASSERT_TRUE(EngBitBlt(dst.so, nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, nullptr, nullptr, 0x5555));
  EXPECT_EQ(dst.Pixels(), (Grid{{0x33, 0x32, 0x31, 0x30}}));  // target inverted
  // Where the mask is set the source is copied; elsewhere the target stays.
  ASSERT_TRUE(EngBitBlt(dst.so, src.so, mask.so, nullptr, nullptr, &r, &p, &p, nullptr, nullptr, 0xAACC));
  EXPECT_EQ(dst.Pixels(), (Grid{{0x33, 0xF1, 0xF2, 0x30}}));
  // Inside one bitmap, overlapping: the source is read before anything is written.
  RECTL shifted{1, 0, 4, 1};
  // Writing left to right without a copy would smear the first pixel into 0x33 four times.
  ASSERT_TRUE(EngCopyBits(dst.so, dst.so, nullptr, nullptr, &shifted, &p));
  EXPECT_EQ(dst.Pixels(), (Grid{{0x33, 0x33, 0xF1, 0xF2}}));
  // 1-bit targets keep only their bit.
  Bitmap mono(4, 1, BMF_1BPP);
  ASSERT_TRUE(EngCopyBits(mono.so, src.so, nullptr, nullptr, &r, &p));
  // The sources 0xF0 to 0xF3 keep only their lowest bit: 0, 1, 0, 1.
  EXPECT_EQ(mono.Pixels(), (Grid{{0, 1, 0, 1}}));
}

// A solid brush painted through each kind of clip: only the clip's pixels change.
TEST(EngBitBlt, SolidBrushThroughTheClip) {
  BRUSHOBJ* brush = PlatEngCreateBrush(0x42, HS_NONE, 0, nullptr, nullptr);
  ASSERT_NE(brush, nullptr);
  // Right and bottom edges are excluded, so the first rectangle covers just columns 1 and 2 of row
  // 1.
  const RECTL one[] = {{1, 1, 3, 2}}, two[] = {{0, 0, 1, 1}, {2, 2, 4, 3}};
  struct {
    const char* name;
    CLIPOBJ* clip;
    Grid want;
  } cases[] = {
      {"trivial", PlatEngCreateClip(nullptr, 0, nullptr), Grid(3, std::vector<ULONG>(4, 0x42))},
      {"rect", PlatEngCreateClip(one, 1, nullptr), Grid{{0, 0, 0, 0}, {0, 0x42, 0x42, 0}, {0, 0, 0, 0}}},
      {"complex", PlatEngCreateClip(two, 2, nullptr), Grid{{0x42, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0x42, 0x42}}},
  };
  for (auto& c : cases) {
    // A fresh bitmap for each clip, so every pixel outside the clip must still be 0.
    Bitmap dst(4, 3, BMF_8BPP);
    RECTL r{0, 0, 4, 3};
    ASSERT_NE(c.clip, nullptr) << c.name;
    // 0xF0F0 copies the brush alone, which is why neither a source nor a source point is given.
    EXPECT_TRUE(EngBitBlt(dst.so, nullptr, nullptr, c.clip, nullptr, &r, nullptr, nullptr, brush, nullptr, 0xF0F0))
        << c.name;
    EXPECT_EQ(dst.Pixels(), c.want) << c.name;
    PlatEngDeleteClip(c.clip);
  }
  PlatEngDeleteBrush(brush);
}

TEST(EngBitBlt, RefusesWhatItCannotDraw) {
  Bitmap src(4, 4, BMF_8BPP), dst(4, 4, BMF_8BPP);
  RECTL r{0, 0, 4, 4};
  // The 4-wide target starting at source column 1 would need columns 1 to 4, but the last one is
  // 3.
  POINTL inside{0, 0}, outside{1, 0};
  struct {
    const char* name;
    SURFOBJ* src;
    POINTL* at;
    ROP4 rop;
    DWORD error;
  } cases[] = {
      {"source_past_its_edge", src.so, &outside, 0xCCCC, ERROR_INVALID_PARAMETER},
      {"no_source", nullptr, &inside, 0xCCCC, ERROR_INVALID_PARAMETER},
      {"no_source_point", src.so, nullptr, 0xCCCC, ERROR_INVALID_PARAMETER},
      {"pattern_without_brush", nullptr, nullptr, 0xF0F0, ERROR_NOT_SUPPORTED},
      {"mask_rop_without_mask", src.so, &inside, 0xAACC, ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_FALSE(EngBitBlt(dst.so, c.src, nullptr, nullptr, nullptr, &r, c.at, nullptr, nullptr, nullptr, c.rop))
        << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name;
  }
  // A run-length source goes back to the caller.
  SURFOBJ rle = *src.so;
  // Only the copied description is changed, so src.so still describes its real pixels when Bitmap
  // unlocks it.
  rle.iBitmapFormat = BMF_8RLE;
  EXPECT_FALSE(EngCopyBits(dst.so, &rle, nullptr, nullptr, &r, &inside));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_SUPPORTED));
  // A target rectangle partly outside the target is cut to it.
  RECTL wide{-2, -2, 6, 6};
  POINTL far{0, 0};
  // The uncut rectangle is 8 x 8, exactly the size of this source, so only the target's edges make
  // it too large.
  Bitmap big(8, 8, BMF_8BPP);
  EXPECT_TRUE(EngCopyBits(dst.so, big.so, nullptr, nullptr, &wide, &far));
}

TEST(EngStretchBlt, HalftoneAveragesDirectColour) {
  // A checker of black and white reduced by 4 in each direction is an even gray.
  Bitmap src(8, 8, BMF_32BPP), dst(2, 2, BMF_24BPP);
  // Each 4 x 4 block holds 8 black and 8 white pixels, a mean of 127.5 per channel, hence 128 with
  // a tolerance of 8.
  for (LONG y = 0; y < 8; ++y)
    for (LONG x = 0; x < 8; ++x) RefWrite(src.so, x, y, (x + y) % 2 ? 0xFFFFFF : 0);
  RECTL target{0, 0, 2, 2}, source{0, 0, 8, 8};
  ASSERT_TRUE(EngStretchBlt(dst.so, src.so, nullptr, nullptr, nullptr, nullptr, nullptr, &target, &source, nullptr,
                            HALFTONE));
  for (const auto& row : dst.Pixels())
    for (ULONG v : row)
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(int(v >> (8 * k) & 0xFF), 128, 8) << std::hex << v;
  // The same reduction picking pixels gives black or white.
  ASSERT_TRUE(EngStretchBlt(dst.so, src.so, nullptr, nullptr, nullptr, nullptr, nullptr, &target, &source, nullptr,
                            COLORONCOLOR));
  for (const auto& row : dst.Pixels())
    for (ULONG v : row) EXPECT_TRUE(v == 0 || v == 0xFFFFFF) << std::hex << v;
  SetLastError(0);
  // 9 is neither of the two modes used above, and it must be refused with an error, not treated as
  // one of them.
  EXPECT_FALSE(EngStretchBlt(dst.so, src.so, nullptr, nullptr, nullptr, nullptr, nullptr, &target, &source, nullptr, 9));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

}  // namespace
