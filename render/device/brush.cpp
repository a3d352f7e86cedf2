/*
 * Turns a pattern bitmap into a RealizedBrush block and later sends that block to the printer when
 * a fill needs it. PDLRealizeBrush copies the rows, or lets SetMergedPatternAndColor dither a
 * two-colour pattern on a monochrome device. PatternBrushFill then goes through PCLNTWritePattern,
 * which picks two colours, encodes the rows and sends them. The calls share two numbers in the
 * device record: ctx.lastPattern names the pattern the printer holds, and nextPattern supplies
 * fresh tokens. A brush is downloaded again whenever lastPattern differs from its patternId.
 */
#include "device/brush.h"

#include <cstring>
#include <cstdlib>

#include "device/hpgl_prep.h"
#include "device/pattern.h"
#include "pdl/attrs.h"
#include "pdl/writers.h"

namespace {

constexpr DWORD kWhite = 0xFFFFFF;
constexpr LONG kMaxPalette = 256;
// Caps the stored bits at 16 MiB, so that the size fits the LONG and ULONG values it is narrowed
// to.
constexpr uint64_t kMaxBits = 0x1000000;

bool BlackOrWhite(DWORD c) { return (c & kWhite) == 0 || (c & kWhite) == kWhite; }

// Realising a brush makes the printer's pattern unknown to the brushes realised before.
void ReserveToken(PCLPDEV* pdev) {
  // No brush receives this number before the counter wraps, as the counter moves on at once. The
  // next PCLNTWritePattern therefore finds a mismatch and downloads its pattern.
  pdev->ctx.lastPattern = pdev->nextPattern;
  if (++pdev->nextPattern == 0) pdev->nextPattern = 1;
}

// A brush's own token, never 0 and never one another brush of the job holds.
WORD NewToken(PCLPDEV* pdev) {
  const WORD t = pdev->nextPattern;
  // 0 is skipped on wrap-around because a patternId of 0 marks a brush not downloaded yet.
  if (++pdev->nextPattern == 0) pdev->nextPattern = 1;
  return t;
}

// The sizes fix the layout: with 32 bytes of bits and 2 palette entries, the palette starts 36
// bytes after the header and the block ends 8 bytes later. The kind, dimensions, row length and
// format are left to the callers.
RealizedBrush* Allocate(BRUSHOBJ* bo, LONG bitsSize, LONG paletteCount) {
  const ULONG offset = sizeof(RealizedBrush) + ULONG(bitsSize) + 4;
  auto* r = static_cast<RealizedBrush*>(BRUSHOBJ_pvAllocRbrush(bo, offset + ULONG(paletteCount) * 4));
  if (!r) return nullptr;
  r->paletteCount = paletteCount;
  r->paletteOffset = LONG(offset);
  r->bitsSize = bitsSize;
  r->bitmapFlags = BMF_TOPDOWN;  // every row is stored from the top
  return r;
}

// Bits per pixel of the formats a pattern can have; 0 for run-length ones.
ULONG SourceBits(ULONG format) {
  constexpr BYTE kBits[] = {0, 1, 4, 8, 16, 24, 32};
  return format < sizeof(kBits) ? kBits[format] : 0;
}

// Reads one pixel low byte first, so the bytes 0x34 0x12 give 0x1234. It suits only pixels of 16
// bits and more.
ULONG Pixel(const BYTE* row, LONG x, ULONG bpp) {
  const BYTE* p = row + x * LONG(bpp / 8);
  switch (bpp) {
    case 16: return ULONG(p[0]) | ULONG(p[1]) << 8;
    case 24: return ULONG(p[0]) | ULONG(p[1]) << 8 | ULONG(p[2]) << 16;
    default: return ULONG(p[0]) | ULONG(p[1]) << 8 | ULONG(p[2]) << 16 | ULONG(p[3]) << 24;
  }
}

}  // namespace

BOOL PDLRealizeBrush(BRUSHOBJ* bo, SURFOBJ*, SURFOBJ* pattern, SURFOBJ*, XLATEOBJ* xlate, ULONG hatch,
                     PCLPDEV* pdev) {
  if (!bo || !pattern || !pattern->pvScan0 || !pdev) return FALSE;
  const LONG w = pattern->sizlBitmap.cx, h = pattern->sizlBitmap.cy;
  const ULONG bpp = SourceBits(pattern->iBitmapFormat);
  if (w <= 0 || h <= 0 || !bpp) return FALSE;  // run-length sources: the engine draws them
  // A pattern brush has no hatch index; its kind stays clear of the solid kind 6.
  const DWORD kind = kFirstPatternKind + (hatch < HS_DDI_MAX ? hatch : HS_DDI_MAX);
  const bool table = xlate && (xlate->flXlate & XO_TABLE) && xlate->pulXlate;
  const LONG entries = table ? LONG(xlate->cEntries < ULONG(kMaxPalette) ? xlate->cEntries : kMaxPalette) : 0;

  // A monochrome device can show colours other than black and white only by dithering them. If the
  // merge is refused, for instance because the pattern is not 8 by 8, the plain copy below is used
  // instead.
  if (bpp == 1 && !IsColorDevice(&pdev->ctx) && entries == 2 &&
      !(BlackOrWhite(xlate->pulXlate[0]) && BlackOrWhite(xlate->pulXlate[1]))) {
    RealizedBrush* merged = nullptr;
    if (SetMergedPatternAndColor(pdev, &merged, pattern, xlate->pulXlate[1], xlate->pulXlate[0], xlate, bo)) {
      merged->kind = kind;
      return TRUE;
    }
  }

  const uint64_t srcRow = (uint64_t(w) * bpp + 7) / 8;
  // lDelta is negative for a bottom-up bitmap, so its magnitude is compared; a stride shorter than
  // one row would make rows overlap.
  if (uint64_t(std::llabs(int64_t(pattern->lDelta))) < srcRow) return FALSE;
  const bool convert = bpp > 8;
  const uint64_t rowBits = uint64_t(w) * (convert ? 24 : bpp);
  // Stored rows are rounded up to 32 bits: 10 pixels at 24 bits are 240 bits, which become 8 units
  // or 32 bytes.
  const uint64_t stored = (rowBits + 31) / 32 * 4;
  if (stored * uint64_t(h) > kMaxBits) return FALSE;
  RealizedBrush* r = Allocate(bo, LONG(stored * uint64_t(h)), entries);
  if (!r) return FALSE;
  ReserveToken(pdev);
  r->kind = kind;
  r->width = w;
  r->height = h;
  r->rowBytes = LONG(stored);
  r->format = convert ? BMF_24BPP : LONG(pattern->iBitmapFormat);
  if (entries) memcpy(reinterpret_cast<BYTE*>(r) + r->paletteOffset, xlate->pulXlate, size_t(entries) * 4);
  const BYTE* src = static_cast<const BYTE*>(pattern->pvScan0);
  BYTE* dst = RealizedBits(r);
  // pvScan0 addresses the top row whatever the sign of lDelta, so adding lDelta walks the rows
  // from the top, as the BMF_TOPDOWN flag set by Allocate requires.
  for (LONG y = 0; y < h; ++y, src += pattern->lDelta, dst += stored) {
    if (!convert) {
      memcpy(dst, src, size_t(srcRow));
      continue;
    }
    // Deeper pixels become the translated colour's red, green and blue bytes.
    for (LONG x = 0; x < w; ++x) {
      const ULONG c = XLATEOBJ_iXlate(xlate, Pixel(src, x, bpp));
      dst[3 * x] = BYTE(c);
      dst[3 * x + 1] = BYTE(c >> 8);
      dst[3 * x + 2] = BYTE(c >> 16);
    }
  }
  return TRUE;
}

// Cell a is built from the gray of setColor and b from the gray of clearColor; each is merged with
// the pattern, and the two are then combined in a. Both are temporary and destroyed before the
// return; only the brush block outlives the call.
BOOL SetMergedPatternAndColor(PCLPDEV* pdev, RealizedBrush** out, SURFOBJ* pattern, DWORD setColor, DWORD clearColor,
                              XLATEOBJ*, BRUSHOBJ* bo) {
  if (!pdev || !out || !pattern || !bo || pattern->iBitmapFormat != BMF_1BPP || pattern->sizlBitmap.cx != 8 ||
      pattern->sizlBitmap.cy != 8)
    return FALSE;
  GrayBrush* a = CreateGrayBrush(&pdev->ctx, ColorGray(&pdev->ctx, setColor));
  if (!a) return FALSE;
  MergeBits(pdev, a, pattern, TRUE, FALSE);
  if ((clearColor & kWhite) != kWhite) {
    GrayBrush* b = CreateGrayBrush(&pdev->ctx, ColorGray(&pdev->ctx, clearColor));
    if (b) MergeBits(pdev, b, pattern, FALSE, FALSE);
    const bool combined = b && CombineBrushes(pdev, a, b);
    DestroyGrayBrush(b);
    if (!combined) {
      DestroyGrayBrush(a);
      return FALSE;
    }
  }
  const GrayBrushBitmap& cell = *a->bitmap;
  const LONG rowBytes = (cell.width + 7) / 8;
  // A cell without usable dimensions and a failed allocation both leave r null, so they share the
  // cleanup at the end.
  RealizedBrush* r = cell.width > 0 && cell.height > 0 && cell.rowBytes >= rowBytes
                         ? Allocate(bo, cell.height * rowBytes, 2)
                         : nullptr;
  if (r) {
    ReserveToken(pdev);
    r->width = cell.width;
    r->height = cell.height;
    r->rowBytes = rowBytes;
    r->format = BMF_1BPP;
    for (LONG y = 0; y < cell.height; ++y)
      memcpy(RealizedBits(r) + y * rowBytes, cell.bits + y * cell.rowBytes, size_t(rowBytes));
    DWORD* pal = reinterpret_cast<DWORD*>(reinterpret_cast<BYTE*>(r) + r->paletteOffset);
    // The grays are already expressed as dots, so the palette is plain white for 0 bits and black
    // for 1 bits.
    pal[0] = kWhite;
    pal[1] = 0;
    *out = r;
  }
  DestroyGrayBrush(a);
  return r != nullptr;
}

namespace {

// The two colours of a brush (0x00BBGGRR); FALSE for a format that is not downloaded.
struct Colors {
  DWORD fore = 0, back = kWhite;
  LONG foreIndex = 1, backIndex = 0;
};

// An index outside the palette, or a brush without one, reads as black.
DWORD Entry(const RealizedBrush* b, LONG i) { return i >= 0 && i < b->paletteCount ? RealizedPalette(b)[i] : 0; }

DWORD Rgb(const BYTE* p) { return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16; }

class Rows {
 public:
  explicit Rows(RealizedBrush* b) : b_(b) {}
  const BYTE* operator[](LONG i) const {
    const LONG row = (b_->bitmapFlags & BMF_TOPDOWN) ? i : b_->height - 1 - i;
    return RealizedBits(b_) + ptrdiff_t(row) * b_->rowBytes;
  }

 private:
  RealizedBrush* b_;
};

// For 8 and 24 bpp the background is the top left pixel and the foreground the first pixel that
// differs from it, row by row: indexes 5 5 9 2 give 5 and 9. A pattern of one colour ends with
// both equal.
bool FindColors(RealizedBrush* b, Colors* c) {
  const Rows rows(b);
  const LONG w = b->width, h = b->height;
  switch (b->format) {
    case BMF_1BPP:
      c->fore = Entry(b, 1);
      c->back = Entry(b, 0);
      return true;
    case BMF_8BPP:
      c->backIndex = c->foreIndex = rows[0][0];
      for (LONG y = 0; y < h && c->foreIndex == c->backIndex; ++y)
        for (LONG x = 0; x < w; ++x)
          if (rows[y][x] != c->backIndex) {
            c->foreIndex = rows[y][x];
            break;
          }
      c->back = Entry(b, c->backIndex);
      c->fore = Entry(b, c->foreIndex);
      return true;
    case BMF_24BPP:
      c->back = c->fore = Rgb(rows[0]);
      for (LONG y = 0; y < h && c->fore == c->back; ++y)
        for (LONG x = 0; x < w; ++x)
          if (Rgb(rows[y] + 3 * x) != c->back) {
            c->fore = Rgb(rows[y] + 3 * x);
            break;
          }
      return true;
    default:
      return false;
  }
}

// PCL takes the high byte first: 600 becomes 0x02 0x58.
void PutWord(BYTE* p, LONG v) {
  p[0] = BYTE(v >> 8);
  p[1] = BYTE(v);
}

// One row of the pattern in the announced encoding.
void EncodeRow(const PCLPDEV* pdev, RealizedBrush* b, const Colors& c, const BYTE* src, bool bytePerPixel, BYTE* out) {
  const LONG w = b->width, r = (w + 7) / 8;
  const bool mono = !IsColorDevice(&pdev->ctx);
  if (b->format == BMF_1BPP) {
    const bool invert = mono && ColorGray(&pdev->ctx, c.back) < ColorGray(&pdev->ctx, c.fore);
    for (LONG j = 0; j < r; ++j) out[j] = invert ? BYTE(~src[j]) : src[j];
    // Inverting also sets the padding bits past the last pixel. For a width of 10 the mask is
    // 0xC0, which keeps the two real pixels of the last byte.
    if (invert && w % 8) out[r - 1] &= BYTE(0xFF << (8 - w % 8));
    return;
  }
  if (bytePerPixel) {
    // Every pixel gives a byte: 0 for the background, 1 for any other colour.
    for (LONG x = 0; x < w; ++x) out[x] = Rgb(src + 3 * x) != c.back;
    return;
  }
  // Set bits for the marked colour: the darker of the two on a monochrome device.
  const bool backMarked = mono && ColorGray(&pdev->ctx, c.back) < ColorGray(&pdev->ctx, c.fore);
  memset(out, 0, size_t(r));
  for (LONG x = 0; x < w; ++x) {
    bool set;
    // With more than two colours the formats differ: a third 8-bpp index matches neither colour
    // and stays clear, while a 24-bpp pixel counts as foreground unless it equals the background.
    if (b->format == BMF_8BPP) {
      set = src[x] == (backMarked ? c.backIndex : c.foreIndex);
    } else {
      const bool isBack = Rgb(src + 3 * x) == c.back;
      set = backMarked ? isBack : !isBack;
    }
    if (set) out[x / 8] |= BYTE(0x80 >> (x % 8));
  }
}

BOOL SendPattern(PCLPDEV* pdev, RealizedBrush* b, const Colors& c) {
  PDLCONTEXT* ctx = &pdev->ctx;
  const LONG w = b->width, h = b->height, r = (w + 7) / 8;
  const bool bytePerPixel = b->format == BMF_24BPP && IsColorDevice(ctx);
  const DWORD emulation = ctx->devmode ? ctx->devmode->emulation & ~kEmulationObjects : 0;
  const LONG xres = XResolution(ctx);
  BYTE format = 1;
  if (emulation == 1) {
    format = 0;
  } else if (emulation == 2) {
    format = 20;
  } else if (emulation != 0x8001 && xres % 300 != 0) {
    format = 21;
  }
  // Formats 20 and 21 carry the resolution as 4 extra bytes, which the count includes: a 16 by 16
  // pattern at one bit per pixel takes 32 + 8 + 4 = 44 bytes.
  const bool extra = format == 20 || format == 21;
  const LONG rowOut = bytePerPixel ? w : r;
  const uint64_t count = uint64_t(h) * uint64_t(rowOut) + 8 + (extra ? 4 : 0);
  if (count > kPclMaxTransfer) return FALSE;  // one PCL transfer carries the whole pattern
  BYTE header[8] = {format, 0, BYTE(bytePerPixel ? 8 : 1), 0};
  PutWord(header + 4, h);
  PutWord(header + 6, w);
  BYTE res[4];
  PutWord(res, xres);
  PutWord(res + 2, xres);
  // The row buffer is obtained before EnterPCL, so running out of memory here leaves no half-sent
  // pattern.
  BYTE* row = static_cast<BYTE*>(EngAllocMem(0, ULONG(rowOut), kPoolTag));
  if (!row) return FALSE;
  EnterPCL(ctx);
  BOOL ok = WritePattern1Data(ctx, DWORD(count), header, res, extra);
  const Rows rows(b);
  for (LONG y = 0; ok && y < h; ++y) {
    EncodeRow(pdev, b, c, rows[y], bytePerPixel, row);
    ok = WriteBytes(ctx, row, DWORD(rowOut));
  }
  EngFreeMem(row);
  return ok;
}

}  // namespace

BOOL PCLNTWritePattern(PCLPDEV* pdev, RealizedBrush* b, DWORD* foreground, DWORD* background) {
  if (!pdev || !b || !foreground || !background || b->width <= 0 || b->height <= 0) return FALSE;
  const LONG need = b->format == BMF_24BPP ? 3 * b->width : b->format == BMF_8BPP ? b->width : (b->width + 7) / 8;
  if (b->rowBytes < need || int64_t(b->rowBytes) * b->height > b->bitsSize) return FALSE;
  Colors c;
  if (!FindColors(b, &c)) return FALSE;
  PDLCONTEXT* ctx = &pdev->ctx;
  // The test for 0 is needed because a brush never downloaded also has patternId 0 and would
  // otherwise seem to match.
  if (ctx->lastPattern == 0 || ctx->lastPattern != b->patternId) {
    if (!b->patternId) b->patternId = NewToken(pdev);
    ctx->lastPattern = b->patternId;
    if (!SendPattern(pdev, b, c)) {
      ctx->lastPattern = 0;  // what the printer holds is unknown
      return FALSE;
    }
    ctx->validBits &= ~VALID_FILLTYPE;  // the fill must name the new pattern again
  }
  *foreground = c.fore;
  *background = c.back;
  if (IsColorDevice(ctx)) {
    SelectObjectType(pdev, kObjTypeGraphics);
    SetHPGLPenColor(ctx, 1, LONG(c.fore), 1);
    SetHPGLPenColor(ctx, 0, LONG(c.back), 1);
  } else {
    ctx->validBits &= ~VALID_PENCOLOR;
    SetHPGLPen(ctx, (c.fore & kWhite) == kWhite && (c.back & kWhite) == kWhite ? 0 : 1);
  }
  return TRUE;
}

BOOL PatternBrushFill(PCLPDEV* pdev, BRUSHOBJ*, void* realized) {
  auto* b = static_cast<RealizedBrush*>(realized);
  // A kind below 7 marks a realisation that is not a pattern, so no other field may be read before
  // this test.
  if (!pdev || !b || b->kind < kFirstPatternKind) return FALSE;
  DWORD fore = 0, back = 0;
  if (!PCLNTWritePattern(pdev, b, &fore, &back)) return FALSE;
  // HP-GL/2 is entered after the download because SendPattern switches to PCL when it writes.
  EnterHPGL(&pdev->ctx);
  SetHPGLFillType(&pdev->ctx, 22, 1);
  pdev->ctx.validBits &= ~(VALID_FORECOLOR | (IsColorDevice(&pdev->ctx) ? 0u : DWORD(VALID_PENCOLOR)));
  return TRUE;
}
