#include "device/stretch.h"

#include <random>

#include "device/layout_ctx.h"
#include "device/raster.h"
#include "render_fixture.h"
#include "support/raster_decode.h"

namespace {

using Bytes = std::vector<uint8_t>;

// An engine bitmap filled with seeded random pixels.
struct Bitmap {
  HBITMAP hbm = 0;
  SURFOBJ* so = nullptr;
  Bitmap(LONG w, LONG h, ULONG format, bool topDown, unsigned seed) {
    hbm = EngCreateBitmap(SIZEL{w, h}, 0, format, topDown ? BMF_TOPDOWN : 0, nullptr);
    so = EngLockSurface(reinterpret_cast<HSURF>(hbm));
    std::mt19937 rng(seed);
    const LONG bytes = so->lDelta < 0 ? -so->lDelta : so->lDelta;
    for (LONG y = 0; y < h; ++y)
      for (LONG i = 0; i < bytes; ++i) Row(y)[i] = BYTE(rng());
  }
  ~Bitmap() {
    EngUnlockSurface(so);
    EngDeleteSurface(reinterpret_cast<HSURF>(hbm));
  }
  BYTE* Row(LONG y) const { return static_cast<BYTE*>(so->pvScan0) + ptrdiff_t(y) * so->lDelta; }
};

// The reference: destination pixel i of an extent d over a source extent s, as thousandths
// of the larger over the smaller, never past the source.
LONG RefIndex(LONG i, LONG s, LONG d, bool mirror) {
  LONG v = s < d ? LONG(int64_t(i) * 1000 / (int64_t(d) * 1000 / s)) : LONG(int64_t(i) * (int64_t(s) * 1000 / d) / 1000);
  v = std::min(v, s - 1);
  return mirror ? s - 1 - v : v;
}

// One output row the way the printer must receive it, from source pixels in the row.
Bytes RefRow(const Bitmap& b, int bpp, LONG row, LONG sx, LONG sw, LONG dw, bool mirror, LONG from, LONG to) {
  const BYTE* s = b.Row(row);
  const int outBpp = bpp == 32 ? 24 : bpp;
  Bytes out(size_t((to - from) * outBpp + 7) / 8, 0);
  for (LONG i = from; i < to; ++i) {
    const LONG x = sx + RefIndex(i, sw, dw, mirror), o = i - from;
    switch (bpp) {
      case 1: if ((s[x / 8] >> (7 - x % 8)) & 1) out[o / 8] |= BYTE(0x80 >> (o % 8)); break;
      case 4: out[o / 2] |= BYTE(((x % 2 ? s[x / 2] & 15 : s[x / 2] >> 4)) << (o % 2 ? 0 : 4)); break;
      case 8: out[o] = s[x]; break;
      default:
        for (int k = 0; k < 3; ++k) out[size_t(o) * 3 + k] = s[size_t(x) * (bpp / 8) + k];
    }
  }
  return out;
}

ULONG FormatOf(int bpp) {
  return bpp == 1 ? BMF_1BPP : bpp == 4 ? BMF_4BPP : bpp == 8 ? BMF_8BPP : bpp == 24 ? BMF_24BPP : BMF_32BPP;
}

class StretchTest : public RenderFixture {
 protected:
  void SetUp() override {
    RenderFixture::SetUp();
    PdevLayout(&pdev_)->nupCount = -1;
    dm_.dm.dmYResolution = 600;
    Emulation(0x8001);
  }
  void TearDown() override {
    PDL_FreeCompBuffers(&pdev_);
    if (pdev_.rasterWork) EngFreeMem(pdev_.rasterWork);
    pdev_.rasterWork = nullptr;
    if (clip_) PlatEngDeleteClip(clip_);
    RenderFixture::TearDown();
  }
  void Emulation(WORD e) {
    dm_.emulation = e;
    ASSERT_TRUE(DIBFUNC_MakeTable(&pdev_));
  }
  std::vector<rasterdec::Raster> Decoded(unsigned bpp) {
    std::string data = Data();
    pcltok::Result r = pcltok::Tokenize(data);
    EXPECT_TRUE(r.ok()) << r.error;
    std::vector<rasterdec::Raster> out;
    EXPECT_EQ(rasterdec::DecodeRasters(r.tokens, 0, bpp, &out), "");
    return out;
  }
  CLIPOBJ* clip_ = nullptr;
};

enum class Kind { OneToOne, Enlarge, Reduce, Inverted, Mixed };
struct StretchCase {
  int bpp;
  Kind kind;
  bool topDown;
};

class StretcherRows : public StretchTest, public testing::WithParamInterface<StretchCase> {};

// Every source format and scale: the rows equal the reference scaler's. Enlarging goes
// under a clip of two side-by-side rectangles so that the driver scales (and the right one
// starts with an x offset); the x phase is an odd source x.
TEST_P(StretcherRows, RowsEqualTheReferenceScaler) {
  const StretchCase c = GetParam();
  const LONG srcW = 23, srcH = 9, sx = 3, sy = 1, sw = 13, sh = 5;
  Bitmap b(srcW, srcH, FormatOf(c.bpp), c.topDown, unsigned(c.bpp * 10 + int(c.kind)));
  LONG dw = sw, dh = sh;
  if (c.kind == Kind::Enlarge) dw = 31, dh = 12;
  if (c.kind == Kind::Reduce) dw = 5, dh = 3;
  if (c.kind == Kind::Mixed) dw = 29, dh = 3;
  const bool mirror = c.kind == Kind::Inverted;
  RECTL dst{40, 50, 40 + dw, 50 + dh};
  if (mirror) dst = RECTL{40 + dw, 50 + dh, 40, 50};
  RECTL src{sx, sy, sx + sw, sy + sh};
  const LONG split = 7;
  if (c.kind == Kind::Enlarge) {
    const RECTL parts[2] = {{40, 50, 40 + split, 50 + dh}, {40 + split, 50, 40 + dw, 50 + dh}};
    clip_ = PlatEngCreateClip(parts, 2, nullptr);
    ASSERT_EQ(clip_->iDComplexity, DC_COMPLEX);
  }
  ASSERT_TRUE(PDLStretchBlt(&so_, b.so, nullptr, clip_, nullptr, nullptr, nullptr, &dst, &src, nullptr, COLORONCOLOR,
                            &pdev_));
  const unsigned outBpp = c.bpp == 32 ? 24 : unsigned(c.bpp);
  auto rasters = Decoded(outBpp);
  std::vector<std::pair<LONG, LONG>> spans{{0, dw}};
  if (c.kind == Kind::Enlarge) spans = {{0, split}, {split, dw}};
  ASSERT_EQ(rasters.size(), spans.size());
  for (size_t k = 0; k < spans.size(); ++k) {
    EXPECT_EQ(rasters[k].startMode, RASTER_AT_CURSOR);
    ASSERT_EQ(rasters[k].rows.size(), size_t(dh));
    for (LONG i = 0; i < dh; ++i)
      EXPECT_EQ(rasters[k].rows[i],
                RefRow(b, c.bpp, sy + RefIndex(i, sh, dh, mirror), sx, sw, dw, mirror, spans[k].first, spans[k].second))
          << "raster " << k << " row " << i;
  }
}

std::vector<StretchCase> Cases() {
  std::vector<StretchCase> v;
  for (int bpp : {1, 4, 8, 24, 32})
    for (Kind k : {Kind::OneToOne, Kind::Enlarge, Kind::Reduce, Kind::Inverted, Kind::Mixed})
      for (bool td : {false, true}) v.push_back({bpp, k, td});
  return v;
}
std::string CaseName(const testing::TestParamInfo<StretchCase>& i) {
  static const char* kinds[] = {"Same", "Enlarge", "Reduce", "Inverted", "Mixed"};
  return std::to_string(i.param.bpp) + "bpp" + kinds[int(i.param.kind)] + (i.param.topDown ? "TopDown" : "BottomUp");
}
INSTANTIATE_TEST_SUITE_P(Formats, StretcherRows, testing::ValuesIn(Cases()), CaseName);

// A colour image enlarged on both axes, not complex-clipped, is sent at source size for
// the printer to scale.
TEST_F(StretchTest, EnlargedOnBothAxesThePrinterScalesTheSourceRows) {
  Bitmap b(10, 4, BMF_8BPP, true, 7);
  RECTL dst{0, 0, 30, 12}, src{2, 1, 9, 4};
  ASSERT_TRUE(PDLStretchBlt(&so_, b.so, nullptr, nullptr, nullptr, nullptr, nullptr, &dst, &src, nullptr, 0, &pdev_));
  auto rasters = Decoded(8);
  ASSERT_EQ(rasters.size(), 1u);
  EXPECT_EQ(rasters[0].startMode, RASTER_PRINTER_SCALED);
  ASSERT_EQ(rasters[0].rows.size(), 3u);
  for (LONG i = 0; i < 3; ++i) EXPECT_EQ(rasters[0].rows[i], Bytes(b.Row(1 + i) + 2, b.Row(1 + i) + 9));
}

// A clip rectangle beside the image draws nothing; one cutting it starts the rows at its
// edge, the source column under that edge first.
TEST_F(StretchTest, ClipIntersectionUsesTheOffsetAsItIsAndSkipsTheEmpty) {
  Bitmap b(16, 2, BMF_8BPP, true, 3);
  RECTL dst{100, 10, 116, 12};
  POINTL sp{0, 0};
  const RECTL away{0, 0, 50, 50};
  clip_ = PlatEngCreateClip(&away, 1, nullptr);
  ASSERT_TRUE(PDLBitBlt(&so_, b.so, nullptr, clip_, nullptr, &dst, &sp, nullptr, nullptr, nullptr, 0xCCCC, &pdev_));
  EXPECT_TRUE(Decoded(8).empty());
  PlatEngDeleteClip(clip_);
  const RECTL cut{105, 0, 200, 50};
  clip_ = PlatEngCreateClip(&cut, 1, nullptr);
  ASSERT_TRUE(PDLBitBlt(&so_, b.so, nullptr, clip_, nullptr, &dst, &sp, nullptr, nullptr, nullptr, 0xCCCC, &pdev_));
  auto rasters = Decoded(8);
  ASSERT_EQ(rasters.size(), 1u);
  ASSERT_EQ(rasters[0].rows.size(), 2u);
  EXPECT_EQ(rasters[0].rows[0], Bytes(b.Row(0) + 5, b.Row(0) + 16));
}

// Enlarging a source of at least 1000 columns truncates the scale; no column past the
// source is read (the sanitizer build checks the read, the row its value).
TEST_F(StretchTest, EnlargingAWideSourceNeverReadsPastItsLastColumn) {
  Bitmap b(1999, 1, BMF_8BPP, true, 5);
  RECTL dst{0, 0, 2000, 1}, src{0, 0, 1999, 1};
  const RECTL parts[2] = {{0, 0, 1000, 1}, {1000, 0, 2000, 1}};
  clip_ = PlatEngCreateClip(parts, 2, nullptr);
  ASSERT_TRUE(PDLStretchBlt(&so_, b.so, nullptr, clip_, nullptr, nullptr, nullptr, &dst, &src, nullptr, 0, &pdev_));
  auto rasters = Decoded(8);
  ASSERT_EQ(rasters.size(), 2u);
  EXPECT_EQ(rasters[1].rows[0].back(), b.Row(0)[1998]);
}

// 1-bpp rows on a monochrome PCL 5 device: what each value prints comes from both
// palette entries.
struct PolarityCase {
  ULONG zero, one;
  int expect;  // 0 as is, 1 inverted, 2 all white, 3 all black
};
class Polarity : public StretchTest, public testing::WithParamInterface<PolarityCase> {};
TEST_P(Polarity, BothEntriesDecideWhatPrints) {
  Emulation(1);
  Bitmap b(21, 3, BMF_1BPP, false, 11);
  ULONG table[2] = {GetParam().zero, GetParam().one};
  XLATEOBJ x{};
  x.flXlate = XO_TABLE;
  x.cEntries = 2;
  x.pulXlate = table;
  for (LONG srcX : {0, 1}) {  // the whole-byte copy and the picking stretcher
    RECTL dst{0, 0, 21 - srcX, 3};
    POINTL sp{srcX, 0};
    ASSERT_TRUE(PDLCopyBits(&so_, b.so, nullptr, &x, &dst, &sp, &pdev_));
    auto rasters = Decoded(1);
    ASSERT_EQ(rasters.size(), 1u);
    for (LONG i = 0; i < 3; ++i) {
      Bytes want = RefRow(b, 1, i, srcX, 21 - srcX, 21 - srcX, false, 0, 21 - srcX);
      const BYTE last = BYTE(0xFF << (8 - (21 - srcX) % 8));
      for (size_t k = 0; k < want.size(); ++k) {
        const BYTE m = k + 1 == want.size() && (21 - srcX) % 8 ? last : 0xFF;
        switch (GetParam().expect) {
          case 1: want[k] = BYTE(~want[k] & m); break;
          case 2: want[k] = 0; break;
          case 3: want[k] = m; break;
        }
      }
      EXPECT_EQ(rasters[0].rows[i], want) << "source x " << srcX << " row " << i;
    }
  }
}
INSTANTIATE_TEST_SUITE_P(Palettes, Polarity,
                         testing::Values(PolarityCase{0x000000, 0xFFFFFF, 1}, PolarityCase{0xFFFFFF, 0x000000, 0},
                                         PolarityCase{0xFFFFFF, 0xFFFFFF, 2}, PolarityCase{0x000000, 0x000000, 3}));

// Sources no stretcher takes are drawn by the engine, never reported drawn unsent.
TEST_F(StretchTest, SixteenBitSourcesGoToTheEngine) {
  Bitmap src(4, 2, BMF_16BPP, true, 1);
  Bitmap target(8, 8, BMF_24BPP, true, 2);
  memset(target.Row(0), 0, size_t(target.so->lDelta) * 8);
  RECTL dst{0, 0, 4, 2};
  POINTL sp{0, 0};
  EXPECT_TRUE(PDLBitBlt(target.so, src.so, nullptr, nullptr, nullptr, &dst, &sp, nullptr, nullptr, nullptr, 0xCCCC,
                        &pdev_));
  EXPECT_EQ(Data().find("\x1b*r"), std::string::npos);
  bool drawn = false;
  for (LONG y = 0; y < 2; ++y)
    for (LONG i = 0; i < 12; ++i) drawn |= target.Row(y)[i] != 0;
  EXPECT_TRUE(drawn);
}

TEST_F(StretchTest, TablesPerEmulation) {
  const std::pair<WORD, const StretchTable*> cases[] = {
      {1, &MonoPDLStretchers}, {2, &MonoPDLStretchers}, {8, &MonoPDLStretchers}, {4, &MonoPDLStretchers},
      {0x4001, &MonoPDLStretchers}, {0x8004, &ColorPDLStretchers}, {0xC008, &ColorPDLStretchers}};
  for (auto [e, t] : cases) {
    Emulation(e);
    EXPECT_EQ(pdev_.stretcher, t) << e;
  }
  dm_.dmFlags = 0x200;
  Emulation(4);
  EXPECT_EQ(pdev_.stretcher, &GrayPDLStretchers);
  dm_.emulation = 0x8010;
  EXPECT_FALSE(DIBFUNC_MakeTable(&pdev_));
}

}  // namespace
