#include "device/raster.h"

#include <plat/memory.h>

#include <random>

#include "device/layout_ctx.h"
#include "device/outline.h"
#include "device/enable.h"
#include "pdl/dither.h"
#include "render_fixture.h"
#include "support/raster_decode.h"

namespace {

using Bytes = std::vector<uint8_t>;

class RasterTest : public RenderFixture {
 protected:
  void SetUp() override {
    RenderFixture::SetUp();
    PdevLayout(&pdev_)->nupCount = -1;
  }
  void TearDown() override {
    PDL_FreeCompBuffers(&pdev_);
    SetRasterColorSelect(nullptr);
    RenderFixture::TearDown();
  }
  // A raster at (x, y) for rows of rowBytes, its header written.
  void Begin(DWORD rowBytes, LONG mode = RASTER_AT_CURSOR, LONG width = 0) {
    ASSERT_TRUE(PDL_InitCompBuffers(&pdev_, rowBytes));
    PositionRasterStart(&pdev_, 10, 20);
    if (width) WriteSrcExt(C(), width, 2);
    SetPDLRastGraphicsHdr(&pdev_, mode, nullptr);
  }
  BOOL Row(const Bytes& row, ULONG bpp = 8) {
    return PDLWriteRasterScan(&pdev_, row.data(), DWORD(row.size()), TRUE, bpp);
  }
  // Everything written since the last call, decoded raster by raster.
  std::vector<rasterdec::Raster> Decoded(size_t rowBytes, std::string* tokens = nullptr) {
    std::string data = Data();
    pcltok::Result r = pcltok::Tokenize(data);
    EXPECT_TRUE(r.ok()) << r.error;
    if (tokens) *tokens = pcltok::Joined(data);
    std::vector<rasterdec::Raster> out;
    std::string e = rasterdec::DecodeRasters(r.tokens, rowBytes, 8, &out);
    EXPECT_EQ(e, "");
    return out;
  }
};

Bytes Alternating(size_t n, uint8_t a, uint8_t b) {
  Bytes r(n);
  for (size_t i = 0; i < n; ++i) r[i] = i % 2 ? b : a;
  return r;
}

// Rows whose method is known in advance: the seed the printer holds, the row, and the
// method and byte count the writer must choose.
struct MethodCase {
  const char* name;
  Bytes seed, row;
  int method;
  size_t count;
};

Bytes WithChange(Bytes r, size_t at, uint8_t v) {
  r[at] = v;
  return r;
}

std::vector<MethodCase> MethodCases() {
  Bytes zero(300, 0), ramp(300);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = uint8_t(i * 7 + 1);
  Bytes runs(40, 9);
  runs.insert(runs.end(), 40, 3);
  return {
      // The same row costs nothing: method 3 with no data.
      {"unchanged", ramp, ramp, 3, 0},
      // Three repeat records of 128, 128 and 44 bytes.
      {"long_run", ramp, Bytes(300, 0x55), 2, 6},
      // No two neighbours equal and every byte new: nothing shorter than the row.
      {"incompressible", Alternating(300, 1, 2), ramp, 0, 300},
      {"one_byte_changed", ramp, WithChange(ramp, 5, 0), 3, 2},
      // An offset of 31 or more takes a byte of its own; from 286 on, 255s first.
      {"far_change", ramp, WithChange(ramp, 200, 0), 3, 3},
      {"farther_change", ramp, WithChange(ramp, 290, 0), 3, 4},
      // Two runs of 40: 4 bytes of PackBits beat 80 replacement bytes.
      {"runs_against_zero_seed", Bytes(80, 0), runs, 2, 4},
      // A tie goes to the delta row: 2 bytes either way.
      {"tie", Bytes(4, 0), Bytes{0, 0, 0, 7}, 3, 2},
      // A one-byte row: neither method can save anything.
      {"single_byte", Bytes{1}, Bytes{2}, 0, 1},
      // A change of 9 bytes is two records, the second at offset 0.
      {"nine_bytes_changed", zero, [] { Bytes r(300, 0); for (int i = 0; i < 9; ++i) r[100 + i] = uint8_t(i + 1); return r; }(), 3, 12},
  };
}

class MethodChoice : public RasterTest, public testing::WithParamInterface<MethodCase> {};

TEST_P(MethodChoice, SmallestMethodIsSentAndDecodesToTheRow) {
  const MethodCase& c = GetParam();
  Begin(DWORD(c.row.size()));
  // The printer's seed: the first row.
  ASSERT_TRUE(Row(c.seed));
  ASSERT_TRUE(Row(c.row));
  SetPDLRastGraphicsFooter(&pdev_);
  std::vector<rasterdec::Raster> rasters = Decoded(c.row.size());
  ASSERT_EQ(rasters.size(), 1u);
  ASSERT_EQ(rasters[0].rows.size(), 2u);
  EXPECT_EQ(rasters[0].rows[1], c.row);
  EXPECT_EQ(rasters[0].methods[1], c.method);
  // The byte count through the encoders themselves.
  std::vector<BYTE> out(c.row.size() + 8);
  DWORD d = DeltaRowComp(out.data(), c.seed.data(), c.row.data(), DWORD(c.row.size()));
  DWORD p = TIFFComp(out.data(), c.row.data(), DWORD(c.row.size()));
  EXPECT_EQ(c.method == 3 ? d : c.method == 2 ? p : DWORD(c.row.size()), c.count);
}

INSTANTIATE_TEST_SUITE_P(Rows, MethodChoice, testing::ValuesIn(MethodCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RasterTest, MethodCommandOnlyWhenItChangesAndAgainAfterEveryRasterStart) {
  Begin(4);
  Bytes row{1, 2, 3, 4};
  Row(row);
  Row(row);
  Row(row);
  SetPDLRastGraphicsFooter(&pdev_);
  SetPDLRastGraphicsHdr(&pdev_, RASTER_AT_CURSOR, nullptr);
  Row(row);
  SetPDLRastGraphicsFooter(&pdev_);
  EXPECT_EQ(Tokens(),
            "ESC*p10x20Y ESC*r1A ESC*b0m4W[4 bytes] ESC*b3m0W[0 bytes] ESC*b0W[0 bytes] ESC*rC ESC*r1A ESC*b0m4W[4 bytes] ESC*rC");
}

TEST_F(RasterTest, PackBitsRecordsOfALongRun) {
  std::vector<BYTE> out(308);
  Bytes row(300, 0x55);
  ASSERT_EQ(TIFFComp(out.data(), row.data(), 300), 6u);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 6), (Bytes{0x81, 0x55, 0x81, 0x55, 0xD5, 0x55}));
  // A run of 129 leaves one byte, which opens the literal after it.
  Bytes odd(129, 7);
  odd.push_back(8);
  odd.push_back(9);
  ASSERT_EQ(TIFFComp(out.data(), odd.data(), DWORD(odd.size())), 6u);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 6), (Bytes{0x81, 7, 2, 7, 8, 9}));
  EXPECT_EQ(TIFFComp(out.data(), odd.data(), 0), 0u);
}

// Rows of every shape: random bytes, runs, small edits of the previous row, repeats.
Bytes RandomRow(std::mt19937& g, const Bytes& previous) {
  std::uniform_int_distribution<int> kind(0, 4), byte(0, 255);
  size_t length = previous.size();
  Bytes r(length);
  switch (kind(g)) {
    case 0:
      for (auto& b : r) b = uint8_t(byte(g));
      break;
    case 1: {  // runs of random lengths, some of them pairs
      size_t i = 0;
      while (i < length) {
        size_t n = std::uniform_int_distribution<size_t>(1, 300)(g);
        uint8_t v = uint8_t(byte(g) & 3);
        for (size_t k = 0; k < n && i < length; ++k) r[i++] = v;
      }
      break;
    }
    case 2: {  // the previous row with a few edits, near and far apart
      r = previous;
      int edits = std::uniform_int_distribution<int>(0, 12)(g);
      for (int e = 0; e < edits && length; ++e) {
        size_t at = std::uniform_int_distribution<size_t>(0, length - 1)(g);
        size_t n = std::uniform_int_distribution<size_t>(1, 20)(g);
        for (size_t k = 0; k < n && at + k < length; ++k) r[at + k] = uint8_t(byte(g));
      }
      break;
    }
    case 3: r = previous; break;
    default:
      for (size_t i = 0; i < length; ++i) r[i] = uint8_t(byte(g) < 200 ? 0 : byte(g));
  }
  return r;
}

TEST_F(RasterTest, TenThousandRandomRowsDecodeToWhatWasSent) {
  std::mt19937 g(20240615);
  std::vector<Bytes> sent;
  const int kRasters = 100, kRows = 100;
  for (int k = 0; k < kRasters; ++k) {
    size_t length = std::uniform_int_distribution<size_t>(1, 700)(g);
    Begin(DWORD(length));
    Bytes row(length, 0);
    std::vector<Bytes> rows;
    for (int i = 0; i < kRows; ++i) {
      row = RandomRow(g, row);
      ASSERT_TRUE(Row(row));
      rows.push_back(row);
    }
    SetPDLRastGraphicsFooter(&pdev_);
    std::vector<rasterdec::Raster> rasters = Decoded(length);
    ASSERT_EQ(rasters.size(), 1u);
    ASSERT_EQ(rasters[0].rows.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) ASSERT_EQ(rasters[0].rows[i], rows[i]) << "raster " << k << " row " << i;
  }
}

TEST_F(RasterTest, EncodersStayWithinTheirBuffersAndOnlyProduceShorterRows) {
  std::mt19937 g(7);
  for (int i = 0; i < 2000; ++i) {
    size_t length = std::uniform_int_distribution<size_t>(0, 300)(g);
    Bytes seed = RandomRow(g, Bytes(length, 0)), row = RandomRow(g, seed);
    // Exactly length + 8 bytes: the sanitizer build sees any write past them.
    std::vector<BYTE> out(length + 8);
    DWORD p = TIFFComp(out.data(), row.data(), DWORD(length));
    if (length > 1) {
      EXPECT_LE(p, length);
    }
    DWORD d = DeltaRowComp(out.data(), seed.data(), row.data(), DWORD(length));
    EXPECT_TRUE(d == 0 || d == length || d + 2 <= length) << d << " of " << length;
  }
}

TEST_F(RasterTest, ARowOverOneTransferIsSentInStripsOfWholePixels) {
  const size_t length = 3 * 15000;  // 15000 pixels of 24 bits
  Begin(DWORD(length), RASTER_AT_CURSOR, 15000);
  std::mt19937 g(3);
  Bytes row(length);
  for (auto& b : row) b = uint8_t(g());
  ASSERT_TRUE(Row(row, 24));
  ASSERT_TRUE(Row(row, 24));
  SetPDLRastGraphicsFooter(&pdev_);
  std::string data = Data();
  pcltok::Result r = pcltok::Tokenize(data);
  ASSERT_TRUE(r.ok()) << r.error;
  // Every strip is a raster of its own, announced with its width; rows are stitched
  // back from the strips by their positions.
  std::vector<std::string> positions;
  for (const pcltok::Token& t : r.tokens) {
    if (t.text.rfind("ESC*p", 0) == 0) positions.push_back(t.text);
    EXPECT_LE(t.data.size(), kPclMaxTransfer);
  }
  const size_t strip = kPclMaxTransfer - kPclMaxTransfer % 3;
  std::vector<rasterdec::Raster> rasters;
  ASSERT_EQ(rasterdec::DecodeRasters(r.tokens, 0, 24, &rasters), "");
  // The raster the caller opened is closed empty; then two strips per row.
  ASSERT_EQ(rasters.size(), 5u);
  EXPECT_TRUE(rasters[0].rows.empty());
  EXPECT_EQ(positions, (std::vector<std::string>{"ESC*p10x20Y", "ESC*p10x20Y", "ESC*p" + std::to_string(10 + strip / 3) + "x20Y",
                                                 "ESC*p10x21Y", "ESC*p" + std::to_string(10 + strip / 3) + "x21Y"}));
  for (int k = 0; k < 2; ++k) {
    Bytes joined = rasters[1 + 2 * k].rows.at(0);
    const Bytes& second = rasters[2 + 2 * k].rows.at(0);
    EXPECT_EQ(rasters[1 + 2 * k].width, LONG(strip / 3));
    joined.insert(joined.end(), second.begin(), second.end());
    EXPECT_EQ(joined, row);
  }
}

TEST_F(RasterTest, ARowOverOneTransferUnderPrinterScalingIsRefusedWithoutOutput) {
  const size_t length = 40000;
  Begin(DWORD(length), RASTER_PRINTER_SCALED);
  Data();
  Bytes row(length);
  for (size_t i = 0; i < length; ++i) row[i] = uint8_t(i * 13 + i / 7);
  EXPECT_FALSE(Row(row));
  // The scan writer alone cannot split: no method fits, nothing is written.
  EXPECT_FALSE(PDLWriteCompressedScan(&pdev_, row.data(), pdev_.raster.seed, DWORD(length), FALSE));
  EXPECT_EQ(Data(), "");
}

TEST_F(RasterTest, RowsLongerThanTheBuffersAreRefused) {
  Begin(8);
  Bytes row(9, 1);
  EXPECT_FALSE(Row(row));
  PDL_FreeCompBuffers(&pdev_);
  EXPECT_FALSE(Row(Bytes(4, 1)));
}

TEST_F(RasterTest, NupRasterEndSwitchesThroughHpglAndRotatedPositionsSwap) {
  LAYOUT* l = PdevLayout(&pdev_);
  l->nupCount = 2;
  l->rotated = 0;
  PositionRasterStart(&pdev_, -5, 30);
  SetPDLRastGraphicsHdr(&pdev_, RASTER_AT_CURSOR, nullptr);
  SetPDLRastGraphicsFooter(&pdev_);
  EXPECT_EQ(Tokens(), "ESC*p0x30Y ESC*r1A ESC*rC ESC%0B ESC%0A");
  EXPECT_EQ(pdev_.ctx.validBits & (VALID_CURSORX | VALID_CURSORY), 0u);
}

class PaletteTest : public RasterTest {
 protected:
  static BOOL Select(PCLPDEV* pdev, BYTE type) {
    types_.push_back(type);
    pdev->ccObjType = type;
    return TRUE;
  }
  void SetUp() override {
    RasterTest::SetUp();
    types_.clear();
    static const RasterColorSelect select{Select};
    SetRasterColorSelect(&select);
    dm_.emulation = kEmulationColor | 1;
  }
  static std::vector<BYTE> types_;
};
std::vector<BYTE> PaletteTest::types_;

TEST_F(PaletteTest, IndexedPaletteIsSentOncePerDocumentAndOnlyChangedEntriesAgain) {
  ULONG colors[16];
  for (ULONG i = 0; i < 16; ++i) colors[i] = i * 0x010101;
  ASSERT_TRUE(SetRasterPalette(&pdev_, 4, colors, 16));
  std::string first = Tokens();
  EXPECT_NE(first.find("ESC*v0a0b0c0I"), std::string::npos);
  EXPECT_NE(first.find("ESC*v15a15b15c15I"), std::string::npos);
  ASSERT_TRUE(SetRasterPalette(&pdev_, 4, colors, 16));
  EXPECT_EQ(Tokens(), "");
  colors[5] = 0x00030201;
  ASSERT_TRUE(SetRasterPalette(&pdev_, 4, colors, 16));
  EXPECT_EQ(Tokens(), "ESC*v1a2b3c5I");
  EXPECT_EQ(types_, (std::vector<BYTE>{4, 4, 4}));
}

TEST_F(PaletteTest, MoreEntriesThanLastTimeAreSentAndACountOfZeroMeansAll) {
  ULONG colors[256] = {};
  SetRasterPalette(&pdev_, 8, colors, 2);
  EXPECT_EQ(Tokens(), "ESC*v0a0b0c0I ESC*v0a0b0c1I");
  SetRasterPalette(&pdev_, 8, colors, 3);
  EXPECT_EQ(Tokens(), "ESC*v0a0b0c2I");
  SetRasterPalette(&pdev_, 8, colors, 0);
  EXPECT_EQ(pcltok::Texts(Data()).size(), 253u);
  EXPECT_EQ(LoadPaletteCache(&pdev_).sent8, 256);
  EXPECT_EQ(LoadPaletteCache(&pdev_).valid, kPalette8Valid);
}

TEST_F(PaletteTest, ObjectTypePerDepthAndNoDownloadsForDirectOrMonochrome) {
  ULONG colors[2] = {0, 0xFFFFFF};
  for (ULONG bpp : {1u, 24u, 32u, 16u}) EXPECT_TRUE(SetRasterPalette(&pdev_, bpp, colors, 2));
  EXPECT_EQ(types_, (std::vector<BYTE>{3, 2, 2}));
  dm_.emulation = 1;
  SetRasterPalette(&pdev_, 8, colors, 2);
  EXPECT_EQ(Tokens(), "");
  // Other depths leave the cache as it is.
  DownloadPaletteColors(&pdev_, 24, colors, 2);
  EXPECT_EQ(LoadPaletteCache(&pdev_).valid, 0);
}

TEST_F(PaletteTest, WithoutTheObjectTypeNothingIsDownloaded) {
  static const RasterColorSelect refuse{[](PCLPDEV*, BYTE) -> BOOL { return FALSE; }};
  SetRasterColorSelect(&refuse);
  ULONG colors[16] = {};
  EXPECT_FALSE(SetRasterPalette(&pdev_, 4, colors, 16));
  SetRasterColorSelect(nullptr);
  EXPECT_FALSE(SetRasterPalette(&pdev_, 8, colors, 16));
  EXPECT_EQ(Tokens(), "");
}

TEST_F(RasterTest, TransparencyIsWrittenOnlyWhenItChangesAndAfterLeavingHpgl) {
  memset(pdev_.ctx.logicalOp, 255, 4);
  pdev_.ctx.outputMode = OUTPUT_HPGL;
  SetPDLTransparency(C(), 1, 1);
  SetPDLTransparency(C(), 1, 1);
  SetPDLTransparency(C(), 0, 1);
  EXPECT_EQ(Tokens(), "ESC%0A ESC*v1N ESC*v1O ESC*v0N");
}

// ---- 8-bit run-length sources ----

class RleTest : public testing::Test {
 protected:
  // A bottom-up RLE8 bitmap of the given width and height over exactly these codes.
  void Source(LONG width, LONG height, Bytes codes) {
    codes_ = std::move(codes);
    so_ = SURFOBJ{};
    so_.sizlBitmap = {width, height};
    so_.pvBits = codes_.empty() ? nullptr : codes_.data();
    so_.cjBits = ULONG(codes_.size());
    so_.iBitmapFormat = 8;  // BMF_8RLE
  }
  // Every line top to bottom, decoded into zeroed buffers of the width.
  std::vector<Bytes> Lines() {
    std::vector<Bytes> out;
    RLEReader* r = StartRLEAccess(&so_);
    EXPECT_NE(r, nullptr);
    if (!r) return out;
    for (LONG y = 0; y < so_.sizlBitmap.cy; ++y) {
      Bytes line(size_t(so_.sizlBitmap.cx), 0);
      GetRLEScanLine8(&so_, r, line.data(), so_.sizlBitmap.cx, y);
      out.push_back(line);
    }
    EndRLEAccess(r);
    return out;
  }
  Bytes codes_;
  SURFOBJ so_{};
};

TEST_F(RleTest, RunsLiteralsAndLineEnds) {
  // Bottom line: run of 3 x 7, literal 1 2 3 (padded); top line: run of 6 x 9.
  Source(6, 2, {3, 7, 0, 3, 1, 2, 3, 0, 0, 0, 6, 9, 0, 1});
  EXPECT_EQ(Lines(), (std::vector<Bytes>{{9, 9, 9, 9, 9, 9}, {7, 7, 7, 1, 2, 3}}));
}

TEST_F(RleTest, DeltaAcrossLinesLeavesTheSkippedPixelsZero) {
  // Bottom line: 2 pixels, then a delta of dx 1, dy 1, which skips 5 pixels: the rest of
  // the line and 3 of the next; then 3 pixels. Then end of bitmap: the top line is empty.
  Source(4, 3, {2, 5, 0, 2, 1, 1, 3, 6, 0, 1});
  EXPECT_EQ(Lines(), (std::vector<Bytes>{{0, 0, 0, 0}, {0, 0, 0, 6}, {5, 5, 0, 0}}));
}

TEST_F(RleTest, RunsAndLiteralsAreCutAtTheWidth) {
  // A run of 10 on a line of 4, then a literal of 5 with its pad byte on the next line.
  Source(4, 2, {10, 1, 0, 5, 1, 2, 3, 4, 5, 0});
  EXPECT_EQ(Lines(), (std::vector<Bytes>{{1, 2, 3, 4}, {1, 1, 1, 1}}));
}

TEST_F(RleTest, CodesEndingEarlyAreNotReadPastTheirByteCount) {
  // A literal that announces 200 bytes in a bitmap of 6, and a lone count byte.
  Source(8, 3, {2, 4, 0, 200, 1, 2});
  EXPECT_EQ(Lines(), (std::vector<Bytes>{{0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}, {4, 4, 1, 2, 0, 0, 0, 0}}));
  Source(3, 2, {3});
  EXPECT_EQ(Lines(), (std::vector<Bytes>{{0, 0, 0}, {0, 0, 0}}));
  // A delta of 255 lines in a bitmap of 2 lines.
  Source(2, 2, {0, 2, 255, 255, 1, 1});
  EXPECT_EQ(Lines(), (std::vector<Bytes>{{0, 0}, {0, 0}}));
}

TEST_F(RleTest, MissingArgumentsAndLinesOutsideTheBitmap) {
  Source(2, 2, {2, 1, 2, 2});
  EXPECT_EQ(StartRLEAccess(nullptr), nullptr);
  EXPECT_EQ(GetRLEOffsets8(&so_, nullptr), 0);
  RLEReader* r = StartRLEAccess(&so_);
  ASSERT_NE(r, nullptr);
  Bytes line(2);
  EXPECT_EQ(GetRLEScanLine8(&so_, r, line.data(), 2, 2), 0);
  EXPECT_EQ(GetRLEScanLine8(&so_, r, nullptr, 2, 0), 0);
  EXPECT_EQ(GetRLEScanLine8(&so_, r, line.data(), 2, 0), 2);
  EXPECT_EQ(line, (Bytes{2, 2}));
  EndRLEAccess(r);
  Source(2, 2, {});
  EXPECT_EQ(StartRLEAccess(&so_), nullptr);
}

TEST(RasterUnits, PixelsAndMillimetres) {
  EXPECT_EQ(PCLRealToPixel(720, 600, 720), 600);
  EXPECT_EQ(PCLRealToPixel(721, 600, 720), 600);
  EXPECT_EQ(PCLRealToPixel(5, 1, 0), 0);
  EXPECT_EQ(PCLRealToMicron(720, 720), 25);  // one inch: 25.4 mm
  EXPECT_EQ(PCLRealToMicron(8419, 720), 297);  // A4 height
  EXPECT_EQ(PCLRealToMicron(1, 0), 0);
}

}  // namespace

namespace {

// The test decoder must refuse what a printer would misread, or the round trips above
// would prove nothing.
struct BadRow {
  const char* name;
  int method;
  std::string data;
  size_t rowBytes;
};

class DecoderRefuses : public testing::TestWithParam<BadRow> {};

TEST_P(DecoderRefuses, MalformedOrOverlongRows) {
  const BadRow& b = GetParam();
  std::vector<uint8_t> seed(b.rowBytes, 0);
  EXPECT_NE(rasterdec::DecodeRow(b.method, b.data, seed), "");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DecoderRefuses,
    testing::Values(BadRow{"uncompressed_overlong", 0, "abcde", 4}, BadRow{"literal_cut_off", 2, "\x03" "ab", 8},
                    BadRow{"repeat_without_byte", 2, "\xFE", 8}, BadRow{"literal_past_row", 2, "\x04" "abcde", 4},
                    BadRow{"repeat_past_row", 2, "\xFB" "a", 4}, BadRow{"replacement_past_row", 3, "\x23" "ab", 4},
                    BadRow{"offset_bytes_cut_off", 3, "\x1F\xFF", 400}, BadRow{"replacement_cut_off", 3, "\x40" "a", 8},
                    BadRow{"unknown_method", 5, "", 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Decoder, EmptyTransfersAndZeroFill) {
  std::vector<uint8_t> seed{1, 2, 3};
  EXPECT_EQ(rasterdec::DecodeRow(3, "", seed), "");
  EXPECT_EQ(seed, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(rasterdec::DecodeRow(2, std::string("\xFF" "\x09", 2), seed), "");
  EXPECT_EQ(seed, (std::vector<uint8_t>{9, 9, 0}));
  EXPECT_EQ(rasterdec::DecodeRow(0, "", seed), "");
  EXPECT_EQ(seed, (std::vector<uint8_t>{0, 0, 0}));
}

}  // namespace

namespace {

// The graphics DLL gives the halftone code's dithers its compressed row output.
TEST_F(RasterTest, DithersOfTheDeviceSendTheirRowsCompressed) {
  DRVENABLEDATA ded{};
  ASSERT_TRUE(DrvEnableDriver(DDI_DRIVER_VERSION_NT4, sizeof ded, &ded));
  DITHER d{};
  ASSERT_TRUE(DRVHT_AddInternalDither(&d, DITHER_BuiltIn(0)));
  ASSERT_NE(d.RowOutput, nullptr);
  Begin(8);
  const Bytes row{0xFF, 0xFF, 0xFF, 0xFF, 0x81, 0x00, 0x00, 0x18};
  EXPECT_EQ(d.RowOutput(C(), row.data(), pdev_.raster.seed, LONG(row.size()), FALSE), LONG(row.size()));
  SetPDLRastGraphicsFooter(&pdev_);
  std::vector<rasterdec::Raster> rasters = Decoded(row.size());
  ASSERT_EQ(rasters.size(), 1u);
  ASSERT_EQ(rasters[0].rows.size(), 1u);
  EXPECT_EQ(rasters[0].rows[0], row);
  SetHalftoneRowOutput(nullptr);
}

}  // namespace
