// Pattern and hatch brushes from realisation to the PCL user pattern the printer gets,
// read back through the strict tokenizer: headers by emulation, the monochrome merge
// with halftone cells, doubling at 600 dpi, orientation, the download cache and the
// HP-GL/2 fill that uses it.
#include <gmock/gmock.h>

#include <memory>

#include "device/brush.h"
#include "device/hpgl_path.h"
#include "device/hpgl_prep.h"
#include "device/layout_ctx.h"
#include "device/pattern.h"
#include "pdl/graybrush.h"
#include "render_fixture.h"

namespace {

using testing::HasSubstr;
using Bytes = std::vector<BYTE>;

// A 16 by 16 halftone cell whose byte i at gray level g is g + i: merges can be
// recomputed here byte by byte.
constexpr LONG kCell = 16, kCellRowBytes = 2;
BOOL Geometry(void*, LONG* w, LONG* h, LONG* rowBytes, DWORD* size) {
  *w = *h = kCell;
  *rowBytes = kCellRowBytes;
  *size = kCell * kCellRowBytes;
  return TRUE;
}
// The BYTE cast wraps values at 256. The level enters into each byte, so a cell rendered at the
// wrong gray level differs from the expected one throughout.
BOOL Render(void*, LONG level, BYTE* bits, DWORD size) {
  for (DWORD i = 0; i < size; ++i) bits[i] = BYTE(level + i);
  return TRUE;
}
// Has to stay in step with Render: byte j of a row is byte row * 2 + j of the cell, so at level
// 76, row 3, byte 1 holds 76 + 7 = 83.
BYTE CellByte(LONG level, LONG row, LONG j) { return BYTE(level + row * kCellRowBytes + j); }
void* PoolAlloc(DWORD bytes) { return EngAllocMem(0, bytes, kPoolTag); }

// Gray levels without transfer tables: the luminance weighting.
constexpr LONG kRedGray = 255 * 30 / 100, kBlueGray = 255 * 11 / 100;
// Colours carry red in the low byte. The gray levels above are truncated by integer division: red
// is 7650 / 100 = 76 and blue 2805 / 100 = 28.
constexpr ULONG kRed = 0x0000FF, kBlue = 0xFF0000, kWhite = 0xFFFFFF;

// Reference doubling of one 8-pixel row: each bit becomes two.
Bytes Doubled(BYTE b) {
  // Pixel k from the left lands on output pixels 2k and 2k + 1. For 0x81, k = 0 gives 0xC000 and k
  // = 7 gives 0x0003, so the result is 0xC0, 0x03, the high byte first because it holds the left
  // half.
  WORD out = 0;
  for (int k = 0; k < 8; ++k)
    if (b & (0x80 >> k)) out |= WORD(0xC000 >> (2 * k));
  return {BYTE(out >> 8), BYTE(out)};
}

const Bytes kDiagonal = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};

class Brushes : public RenderFixture {
 protected:
  void SetUp() override {
    RenderFixture::SetUp();
    PdevLayout(&pdev_)->nupCount = -1;
    dm_.emulation = 1;
    dm_.dm.dmPrintQuality = 300;
    // Realize is a plain callback that receives no fixture pointer, so it finds the device through
    // this static, which must be set before a brush is realised.
    current = &pdev_;
    // Both tables are static so that the addresses handed to the setters stay valid after SetUp
    // returns.
    static const GrayBrushMemory memory{PoolAlloc, EngFreeMem};
    static const GrayCellSource source{Geometry, Render};
    SetGrayBrushMemory(&memory);
    SetGrayCellSource(&source);
    // The leak check in TearDown compares with this count, not with zero, so objects that existed
    // before the test do not upset it.
    objects_ = PlatEngDrawObjectsOutstanding();
  }
  // The order matters: brushes go before the surfaces they were made from, a surface is unlocked
  // before it is deleted, and the objects are counted once both are gone. The pool is checked
  // last, when the base fixture has also been torn down.
  void TearDown() override {
    for (BRUSHOBJ* b : brushes_) PlatEngDeleteBrush(b);
    for (auto& [h, so] : surfaces_) {
      EngUnlockSurface(so);
      EngDeleteSurface(h);
    }
    EXPECT_EQ(PlatEngDrawObjectsOutstanding(), objects_);
    SetGrayCellSource(nullptr);
    SetGrayBrushMemory(nullptr);
    RenderFixture::TearDown();
    EXPECT_EQ(PlatPoolOutstandingTag(kPoolTag), 0u);
  }
  static BOOL Realize(BRUSHOBJ* bo, SURFOBJ* t, SURFOBJ* p, SURFOBJ* m, XLATEOBJ* x, ULONG h) {
    return PDLRealizeSolidBrush(bo, t, p, m, x, h, current);
  }
  // A pattern brush of the given rows (listed top first) and translation table.
  BRUSHOBJ* Pattern(LONG w, LONG h, ULONG format, bool topDown, const Bytes& rows, std::vector<ULONG> palette) {
    HSURF hs = reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{w, h}, 0, format, topDown ? BMF_TOPDOWN : 0, nullptr));
    SURFOBJ* so = EngLockSurface(hs);
    surfaces_.push_back({hs, so});
    // The row length follows from the data: 24 bytes for a 4 by 2 pattern of 24-bit pixels make 12
    // a row. So h must not be zero, and rows must hold the same number of bytes for each line.
    const size_t row = rows.size() / size_t(h);
    // pvScan0 is the top scan line and lDelta is negative in a bottom-up bitmap, so this one loop
    // stores the rows top first in both layouts. Stepping by lDelta skips the padding that a
    // surface row may have after the copied bytes.
    for (LONG y = 0; y < h; ++y)
      memcpy(static_cast<BYTE*>(so->pvScan0) + y * so->lDelta, rows.data() + size_t(y) * row, row);
    XLATEOBJ* x = nullptr;
    if (!palette.empty()) {
      // The XLATEOBJ holds a raw pointer into the table, so the fixture keeps both alive until the
      // test ends. An empty palette leaves x null, as the 24-bit and 32-bit patterns use it.
      tables_.push_back(std::make_unique<std::vector<ULONG>>(std::move(palette)));
      xlates_.push_back(std::make_unique<XLATEOBJ>());
      x = xlates_.back().get();
      x->flXlate = XO_TABLE;
      x->cEntries = ULONG(tables_.back()->size());
      x->pulXlate = tables_.back()->data();
    }
    BRUSHOBJ* bo = PlatEngCreatePatternBrush(so, x, &so_, Realize);
    brushes_.push_back(bo);
    return bo;
  }
  BRUSHOBJ* Hatch(ULONG hatch, ULONG color) {
    BRUSHOBJ* bo = PlatEngCreateBrush(0, hatch, color, &so_, Realize);
    brushes_.push_back(bo);
    return bo;
  }
  // The first call for a brush runs Realize, so emulation and resolution have to be set before it.
  // The result is null when realisation fails.
  RealizedBrush* R(BRUSHOBJ* bo) { return static_cast<RealizedBrush*>(BRUSHOBJ_pvGetRbrush(bo)); }
  // Downloads the brush; the pattern downloads written, as header text and data.
  struct Download {
    std::string text;
    std::string data;
  };
  // A failed realisation is reported and gives an empty list, so callers assert the list's size
  // before they index it. Pass FALSE for expect when the pattern write should be refused; what was
  // written is still tokenized.
  std::vector<Download> Use(BRUSHOBJ* bo, BOOL expect = TRUE) {
    RealizedBrush* r = R(bo);
    EXPECT_NE(r, nullptr);
    if (!r) return {};
    EXPECT_EQ(PCLNTWritePattern(&pdev_, r, &fore_, &back_), expect);
    return Downloads(Data());
  }
  std::vector<Download> Downloads(const std::string& bytes) {
    // Output arrives in pieces, and a piece starts in the language in which the previous one
    // ended. mode_ carries that from call to call, and is brought up to date from the device only
    // after this piece has been tokenized.
    const pcltok::Result res = pcltok::Tokenize(bytes, mode_);
    EXPECT_TRUE(res.ok()) << res.error;
    mode_ = pdev_.ctx.outputMode == OUTPUT_HPGL ? pcltok::Mode::Hpgl : pcltok::Mode::Pcl;
    std::vector<Download> out;
    for (const pcltok::Token& t : res.tokens)
      if (t.text.rfind("ESC*c1g", 0) == 0) out.push_back({t.text, t.data});
    return out;
  }
  static std::string Header(BYTE format, BYTE encoding, WORD h, WORD w) {
    // The braces build the string byte by byte, so zero bytes survive where a C string would end.
    // Sizes go high byte first: Header(0, 1, 8, 8) is 00 00 01 00 00 08 00 08.
    return std::string{char(format), 0, char(encoding), 0, char(h >> 8), char(h), char(w >> 8), char(w)};
  }
  static std::string Str(const Bytes& b) { return std::string(b.begin(), b.end()); }

  static inline PCLPDEV* current = nullptr;
  DWORD objects_ = 0;
  DWORD fore_ = 0, back_ = 0;
  pcltok::Mode mode_ = pcltok::Mode::Pcl;
  std::vector<BRUSHOBJ*> brushes_;
  std::vector<std::pair<HSURF, SURFOBJ*>> surfaces_;
  std::vector<std::unique_ptr<XLATEOBJ>> xlates_;
  std::vector<std::unique_ptr<std::vector<ULONG>>> tables_;
};

TEST_F(Brushes, BlackHatchOnWhiteIsSentAsItsBitsByEmulation) {
  struct Case {
    WORD emulation;
    std::string text, header;
  } cases[] = {
      {1, "ESC*c1g16W[16 bytes]", Header(0, 1, 8, 8)},
      {2, "ESC*c1g20W[20 bytes]", Header(20, 1, 8, 8) + std::string{0x01, 0x2C, 0x01, 0x2C}},  // 300 dpi twice
      {1 | kEmulationObjects, "ESC*c1g16W[16 bytes]", Header(0, 1, 8, 8)},
  };
  // A new brush is made for each case because the header is checked under the emulation in force
  // when that brush is realised and sent. The lengths are 8 header bytes plus 8 rows, and 4 more
  // where the resolution is included.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.emulation);
    dm_.emulation = c.emulation;
    BRUSHOBJ* bo = Hatch(HS_FDIAGONAL, 0);
    const auto d = Use(bo);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].text, c.text);
    EXPECT_EQ(d[0].data, c.header + Str(kDiagonal));
    EXPECT_EQ(R(bo)->kind, kFirstPatternKind + HS_FDIAGONAL);
    EXPECT_EQ(fore_, 0u);
    EXPECT_EQ(back_, kWhite);
  }
}

TEST_F(Brushes, ColouredTwoColourPatternsAreMergedWithTheirHalftoneCells) {
  struct Case {
    const char* name;
    ULONG set, clear;
    LONG dpi;
  } cases[] = {
      {"red on white", kRed, kWhite, 300},
      {"red on blue", kRed, kBlue, 300},
      {"red on white, doubled", kRed, kWhite, 600},
      {"red on blue, doubled", kRed, kBlue, 1200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dm_.dm.dmPrintQuality = c.dpi;
    const bool doubled = c.dpi >= 600;
    // Palette entry 0 colours the clear bits and entry 1 the set bits, hence the order clear, set.
    BRUSHOBJ* bo = Pattern(8, 8, BMF_1BPP, true, kDiagonal, {c.clear, c.set});
    std::string want = Header(0, 1, kCell, kCell);
    for (LONG y = 0; y < kCell; ++y)
      for (LONG j = 0; j < kCellRowBytes; ++j) {
        // The pattern byte over this cell byte: tiled at its own size, or doubled.
        const BYTE p = doubled ? Doubled(kDiagonal[y / 2])[j] : kDiagonal[y % 8];
        // Set pixels take the dots of the red cell, clear ones those of the blue cell; white has
        // no dots and adds nothing. Undoubled row 1, byte 0: p is 0x40 and the red byte 76 + 2 =
        // 0x4E, giving 0x40. On blue, 28 + 2 = 0x1E masked with 0xBF adds 0x1E, making 0x5E.
        BYTE b = CellByte(kRedGray, y, j) & p;
        if (c.clear != kWhite) b |= CellByte(kBlueGray, y, j) & BYTE(~p);
        want += char(b);
      }
    const auto d = Use(bo);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].text, "ESC*c1g40W[40 bytes]");
    EXPECT_EQ(d[0].data, want);
    EXPECT_EQ(R(bo)->format, BMF_1BPP);
    EXPECT_EQ(fore_, 0u);  // black on white from here
    EXPECT_EQ(back_, kWhite);
  }
}

TEST_F(Brushes, WithoutAHalftoneCellTheMergeFallsBackToThePlainBits) {
  // The same red on white pattern gives a 16 by 16 merged cell when a source is set; here the
  // header keeps the pattern's own 8 by 8 size.
  SetGrayCellSource(nullptr);
  BRUSHOBJ* bo = Pattern(8, 8, BMF_1BPP, true, kDiagonal, {kWhite, kRed});
  const auto d = Use(bo);
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].data, Header(0, 1, 8, 8) + Str(kDiagonal));
}

TEST_F(Brushes, BottomUpSourcesPrintTheRightWayUp) {
  // The rows differ from top to bottom, so a flipped pattern would show up with 0xFF as its last
  // row.
  const Bytes rows = {0xFF, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80};  // an upper-left corner, top first
  // Plain bits.
  BRUSHOBJ* plain = Pattern(8, 8, BMF_1BPP, false, rows, {kWhite, 0});
  auto d = Use(plain);
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].data, Header(0, 1, 8, 8) + Str(rows));
  // Merged with the cell of red.
  BRUSHOBJ* merged = Pattern(8, 8, BMF_1BPP, false, rows, {kWhite, kRed});
  d = Use(merged);
  ASSERT_EQ(d.size(), 1u);
  // The merged bits are kept top-down although the source surface was bottom-up, so they need no
  // second flip when they are sent.
  EXPECT_TRUE(R(merged)->bitmapFlags & BMF_TOPDOWN);
  std::string want = Header(0, 1, kCell, kCell);
  for (LONG y = 0; y < kCell; ++y)
    for (LONG j = 0; j < kCellRowBytes; ++j) want += char(CellByte(kRedGray, y, j) & rows[y % 8]);
  EXPECT_EQ(d[0].data, want);
}

TEST_F(Brushes, BlackOnWhitePaletteIsInvertedSoThatBlackPixelsAreSet) {
  // Here index 0 is black, so the clear bits are the ones to print. The data is therefore
  // complemented: the first row 0x80 goes out as 0x7F.
  BRUSHOBJ* bo = Pattern(8, 8, BMF_1BPP, true, kDiagonal, {0, kWhite});
  const auto d = Use(bo);
  ASSERT_EQ(d.size(), 1u);
  std::string want = Header(0, 1, 8, 8);
  for (BYTE b : kDiagonal) want += char(~b);
  EXPECT_EQ(d[0].data, want);
}

TEST_F(Brushes, ABrushIsDownloadedOnceWhileItStaysCurrent) {
  BRUSHOBJ* a = Hatch(HS_CROSS, 0);
  BRUSHOBJ* b = Hatch(HS_VERTICAL, 0);
  EXPECT_EQ(Use(a).size(), 1u);
  EXPECT_EQ(Use(a).size(), 0u);
  EXPECT_EQ(Use(b).size(), 1u);
  // Only the last pattern sent counts as current: using b displaced a, so a has to be downloaded
  // again.
  EXPECT_EQ(Use(a).size(), 1u);
  EXPECT_NE(R(a)->patternId, R(b)->patternId);
  // Two brushes realised before either is used keep their own tokens.
  BRUSHOBJ* c = Hatch(HS_HORIZONTAL, 0);
  BRUSHOBJ* e = Hatch(HS_BDIAGONAL, 0);
  ASSERT_NE(R(c), nullptr);
  ASSERT_NE(R(e), nullptr);
  EXPECT_EQ(Use(c).size(), 1u);
  EXPECT_EQ(Use(e).size(), 1u);
  EXPECT_EQ(Use(c).size(), 1u);
  // A job-state reset forgets what the printer holds.
  pdev_.ctx.lastPattern = 0;
  // c was the last brush used, so without the reset above this call would download nothing.
  EXPECT_EQ(Use(c).size(), 1u);
}

TEST_F(Brushes, ColourPatternsByResolution) {
  dm_.emulation = 0x8002;  // colour PCL 5e
  // 24-bit pixels (blue, green, red bytes) of a 4 by 2 pattern: two colours and a third.
  const Bytes rows = {1, 2, 3, 9, 9, 9, 9, 9, 9, 1, 2, 3,  //
                      9, 9, 9, 1, 2, 3, 7, 7, 7, 1, 2, 3};
  struct Case {
    LONG dpi;
    std::string text, header;
  } cases[] = {
      {600, "ESC*c1g16W[16 bytes]", Header(1, 8, 2, 4)},
      {400, "ESC*c1g20W[20 bytes]", Header(21, 8, 2, 4) + std::string{0x01, char(0x90), 0x01, char(0x90)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dpi);
    dm_.dm.dmPrintQuality = c.dpi;
    BRUSHOBJ* bo = Pattern(4, 2, BMF_24BPP, true, rows, {});
    const auto d = Use(bo);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].text, c.text);
    // One byte a pixel, the third colour included.
    EXPECT_EQ(d[0].data, (c.header + std::string{0, 1, 1, 0, 1, 0, 1, 0}));
    // The first pixel's bytes 1, 2, 3, packed low byte first, become the background and index 0;
    // the 9s become the foreground and index 1. The 7s match neither and are sent as 1 too, which
    // makes the second row 1, 0, 1, 0.
    EXPECT_EQ(back_, 0x030201u);
    EXPECT_EQ(fore_, 0x090909u);
  }
}

TEST_F(Brushes, DeepPatternsOnMonochromeMatchTheirHeader) {
  // 24-bit on PCL 5: one bit a pixel, set where the darker of the two colours is.
  const Bytes rows = {0xFF, 0xFF, 0xFF, 0, 0, 0, 0xFF, 0xFF, 0xFF};
  BRUSHOBJ* deep = Pattern(3, 1, BMF_24BPP, true, rows, {});
  auto d = Use(deep);
  ASSERT_EQ(d.size(), 1u);
  // The pixels are white, black, white, so only the middle one is marked: 0x40.
  EXPECT_EQ(d[0].data, Header(0, 1, 1, 3) + std::string{0x40});
  // 8-bit on PCL 5: the darker index is marked.
  BRUSHOBJ* indexed = Pattern(4, 1, BMF_8BPP, true, {2, 2, 5, 2}, {0, 0, kWhite, 0, 0, 0});
  d = Use(indexed);
  ASSERT_EQ(d.size(), 1u);
  // Index 5 is black and index 2 white in the palette, so the third pixel is the marked one: 0x20.
  EXPECT_EQ(d[0].data, Header(0, 1, 1, 4) + std::string{0x20});
  // 32-bit pixels are translated into red, green and blue.
  BRUSHOBJ* wide = Pattern(2, 1, BMF_32BPP, true, {0x11, 0x22, 0x33, 0, 0x44, 0x55, 0x66, 0}, {});
  RealizedBrush* r = R(wide);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->format, BMF_24BPP);
  // The fourth byte of each 32-bit pixel is dropped, leaving two pixels in 6 bytes.
  EXPECT_EQ(Bytes(RealizedBits(r), RealizedBits(r) + 6), (Bytes{0x11, 0x22, 0x33, 0x44, 0x55, 0x66}));
}

TEST_F(Brushes, FourBitPatternsAreRealisedButNeverSent) {
  BRUSHOBJ* bo = Pattern(8, 1, BMF_4BPP, true, {0x12, 0x34, 0x56, 0x78}, {0, kWhite});
  EXPECT_TRUE(Use(bo, FALSE).empty());
  EXPECT_EQ(Data(), "");
  EXPECT_FALSE(PatternBrushFill(&pdev_, bo, R(bo)));
  EXPECT_FALSE(PCLNTWritePattern(&pdev_, nullptr, &fore_, &back_));
}

TEST_F(Brushes, PatternsTooBigForOneTransferAreHandedBack) {
  dm_.emulation = 0x8001;
  const LONG w = 200, h = 200;  // 40,000 bytes at one a pixel
  Bytes rows(size_t(w * 3 * h), 0);
  // One pixel differs from the rest so that the pattern has two colours.
  rows[0] = 1;
  BRUSHOBJ* bo = Pattern(w, h, BMF_24BPP, true, rows, {});
  EXPECT_TRUE(Use(bo, FALSE).empty());
  // A refused pattern must not be recorded as held by the printer, or a later use would skip its
  // download.
  EXPECT_EQ(pdev_.ctx.lastPattern, 0);
}

TEST_F(Brushes, DoublingMakesEveryPixelTwoByTwo) {
  struct Case {
    LONG w, h;
    Bytes in;  // rows of (w + 7) / 8 bytes
    BOOL invert;
    Bytes out;
  } cases[] = {
      {8, 1, {0x81}, FALSE, {0xC0, 0x03, 0xC0, 0x03}},
      {3, 2, {0xA0, 0x40}, FALSE, {0xCC, 0xCC, 0x30, 0x30}},
      {3, 1, {0xA0}, TRUE, {0x30, 0x30}},  // only the 6 pixels, complemented
      {8, 1, {0x81}, TRUE, {0x3F, 0xFC, 0x3F, 0xFC}},
  };
  // DoublePattern updates width, height and stride in place, so each case passes copies. For 3
  // pixels, 0xA0 is 101, doubled to 110011 or 0xCC; inverted it is 001100 or 0x30, with the two
  // padding bits left clear. The caller owns the returned buffer.
  for (const Case& c : cases) {
    LONG w = c.w, h = c.h, stride = (c.w + 7) / 8;
    BYTE* d = DoublePattern(&pdev_, c.in.data(), &w, &h, &stride, c.invert);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(w, 2 * c.w);
    EXPECT_EQ(h, 2 * c.h);
    EXPECT_EQ(Bytes(d, d + stride * h), c.out);
    EngFreeMem(d);
  }
  LONG w = 0, h = 1, stride = 1;
  EXPECT_EQ(DoublePattern(&pdev_, kDiagonal.data(), &w, &h, &stride, FALSE), nullptr);
}

TEST_F(Brushes, CombiningNeedsTwoCellsOfOneSize) {
  GrayBrush* a = CreateGrayBrush(C(), 0x0F);
  GrayBrush* b = CreateGrayBrush(C(), 0xF0);
  ASSERT_TRUE(a && b);
  // The second cell is ORed into the first: 0x0F with 0xF0 gives 0xFF in the first byte of a.
  EXPECT_EQ(CombineBrushes(&pdev_, a, b), 1);
  EXPECT_EQ(a->bitmap->bits[0], 0xFF);
  b->bitmap->width = 8;
  EXPECT_EQ(CombineBrushes(&pdev_, a, b), 0);
  EXPECT_EQ(CombineBrushes(&pdev_, a, nullptr), 0);
  DestroyGrayBrush(a);
  DestroyGrayBrush(b);
}

POINTFIX F(LONG x, LONG y) { return {LTOFX(x), LTOFX(y)}; }

TEST_F(Brushes, HatchFillsPrintInHpgl) {
  PATHOBJ* tri = PlatEngCreatePath();
  PlatEngPathMoveTo(tri, F(0, 0));
  PlatEngPathLineTo(tri, F(10, 0));
  PlatEngPathLineTo(tri, F(5, 5));
  PlatEngPathCloseFigure(tri);
  BRUSHOBJ* hatch = Hatch(HS_DIAGCROSS, 0);
  const MIX copy = MAKE_MIX(R2_COPYPEN, R2_COPYPEN);
  ASSERT_TRUE(PDLFillPath(&so_, tri, nullptr, hatch, nullptr, copy, FP_ALTERNATEMODE, &pdev_));
  std::string first = Data();
  const auto d = Downloads(first);
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].data, Header(0, 1, 8, 8) + Str({0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81}));
  const std::string t = pcltok::Joined(first);
  EXPECT_THAT(t, testing::ContainsRegex("ESC\\*c1g16W\\[16 bytes\\] .*SP1 .*FT22,1 .*FP"));
  // The second fill reuses the pattern and the fill type.
  ASSERT_TRUE(PDLFillPath(&so_, tri, nullptr, hatch, nullptr, copy, FP_ALTERNATEMODE, &pdev_));
  // The first fill left the device in HP-GL/2, so this piece has to be tokenized from that mode.
  const std::string second = Data();
  EXPECT_TRUE(Downloads(second).empty());
  EXPECT_THAT(pcltok::Joined(second, pcltok::Mode::Hpgl), HasSubstr("FP"));
  // Handing fills to nobody refuses them again.
  SetPatternBrushFill(nullptr);
  EXPECT_FALSE(PDLFillPath(&so_, tri, nullptr, hatch, nullptr, copy, FP_ALTERNATEMODE, &pdev_));
  // The fill handler is global, so it is put back for the tests that follow.
  SetPatternBrushFill(PatternBrushFill);
  EngDeletePath(tri);
}

}  // namespace
