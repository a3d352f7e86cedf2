/*
 * Draws source bitmaps as PCL rasters with scaling, clipping and halftoning. DIBFUNC_MakeTable
 * first selects the device's stretcher table; OutputRaster then fills a STRETCHINFO for each clip
 * rectangle, writes position, extents and header, and runs the function GetStretcher picks. That
 * function hands a row builder to RunFrame, which builds a row when the source row changes and
 * sends one per destination row, either compressed or through the current dither. Source positions
 * come from Map, so a scale must stay paired with its direction. The work record and pdev->raster
 * are shared, so rasters cannot overlap.
 */
#include "device/stretch.h"

#include <algorithm>
#include <cstring>

#include "device/layout_ctx.h"
#include "device/outline.h"
#include "device/raster.h"
#include "pdl/attrs.h"
#include "pdl/writers.h"
#include "pdl/dither.h"

namespace {

constexpr DWORD kMonoDitherFlag = 0x200;
constexpr DWORD kEmulationMask = ~DWORD(kEmulationObjects);

bool Monochrome(const PCLPDEV* p) { return !IsColorDevice(&p->ctx); }
// The kEmulationObjects bit is removed, so the comparisons with plain values below hold whether or
// not it is set.
DWORD Emulation(const PCLPDEV* p) { return p->ctx.devmode->emulation & kEmulationMask; }

struct RasterWork {
  STRETCHINFO info;
};

void* Alloc(size_t bytes) { return EngAllocMem(FL_ZERO_MEMORY, ULONG(bytes), kPoolTag); }
void Release(void* p) {
  if (p) EngFreeMem(p);
}

// The buffers of one stretcher run, freed when it ends.
struct ScanBuffers {
  BYTE* row = nullptr;      // one output row
  BYTE* gray = nullptr;     // one gray byte per destination pixel
  BYTE* dither = nullptr;   // the 1-bit halftone row
  BYTE* line = nullptr;     // a decoded run-length line
  LONG* xmap = nullptr;
  LONG* runs = nullptr;     // run lengths of a gray row
  BYTE* runValues = nullptr;
  BYTE grayPalette[256] = {};
  ~ScanBuffers() {
    for (void* p : {static_cast<void*>(row), static_cast<void*>(gray), static_cast<void*>(dither),
                    static_cast<void*>(line), static_cast<void*>(xmap), static_cast<void*>(runs),
                    static_cast<void*>(runValues)})
      Release(p);
  }
};

// A nonzero dir means scale is source pixels per 1000 destination pixels, zero the reverse.
// Shrinking 300 to 100 gives dir 1 and 3000, so pixel 10 maps to 30; enlarging 100 to 300 gives
// dir 0 and 3000, so pixel 299 maps to 99. With dir 0 the scale must not be 0.
LONG Map(LONG v, SHORT dir, LONG scale) {
  const int64_t r = dir ? int64_t(v) * scale / 1000 : int64_t(v) * 1000 / scale;
  return LONG(r);
}

BYTE Gray(const PCLPDEV* p, BYTE r, BYTE g, BYTE b) {
  const BYTE* const* x = p->ctx.xfer;
  // The transfer tables count only when all three are present; their sum is capped at 255.
  // Otherwise the weights are 30, 59 and 11 percent, so full green gives 150.
  if (x[0] && x[1] && x[2]) return BYTE(std::min(255, x[0][r] + x[1][g] + x[2][b]));
  return BYTE((r * 30 + g * 59 + b * 11) / 100);
}
BYTE GrayOf(const PCLPDEV* p, ULONG color) {
  return Gray(p, BYTE(color), BYTE(color >> 8), BYTE(color >> 16));
}

struct Frame {
  PCLPDEV* pdev;
  STRETCHINFO* info;
  const SURFOBJ* so;
  LONG stride;
  ScanBuffers buf;
};

// Source column of destination pixel i, within the source surface.
LONG SourceColumn(const STRETCHINFO* s, LONG i) {
  LONG c = Map(i + s->xOffset, s->xDir, s->xScale);
  // Mirroring uses the full source width, not the clipped one, so that pieces cut by different
  // rectangles still reflect about the same axis.
  if (s->mirrorX) c = LONG(s->fullSrcW) - 1 - c;
  c += s->srcX;
  // Enlarging 1500 columns to 1501 truncates the scale to 1000, so the last pixel maps to column
  // 1500 and is brought back to 1499.
  const LONG last = std::min<LONG>(s->source->sizlBitmap.cx, s->srcX + LONG(s->fullSrcW)) - 1;
  // Truncated scales would otherwise step past the last column when enlarging.
  return std::clamp<LONG>(c, std::max<LONG>(s->srcX, 0), std::max<LONG>(last, 0));
}

LONG SourceRow(const STRETCHINFO* s, LONG i) {
  LONG r = Map(i + s->yOffset, s->yDir, s->yScale);
  if (s->mirrorY) r = LONG(s->fullSrcH) - 1 - r;
  r += s->srcY;
  return std::clamp<LONG>(r, 0, std::max<LONG>(s->source->sizlBitmap.cy - 1, 0));
}

// The row's bytes in memory, or null past the surface.
const BYTE* MemoryRow(const Frame& f, LONG row) {
  const LONG h = f.so->sizlBitmap.cy;
  if (row < 0 || row >= h || !f.so->pvBits) return nullptr;
  // Bottom-up bitmaps store the last row first, so row 0 of 100 is read from memory row 99.
  const LONG mem = (f.info->bitmapFlags & BMF_TOPDOWN) ? row : h - row - 1;
  return static_cast<const BYTE*>(f.so->pvBits) + size_t(mem) * size_t(f.stride);
}

DITHER* CurrentDither(PCLPDEV* p) { return DRVHT_Current(p->ctx.ditherList); }

// How a built row leaves: compressed as it is, halftoned from gray bytes, or halftoned with the
// run lengths of the gray row as well.
enum class Out { Raster, Dither, DitherRuns };

// Buffers for the run: output row bytes (0: none), gray row, dither row, x map.
BOOL Prep(Frame& f, DWORD rowBytes, BOOL gray, BOOL dither, const ULONG* table) {
  const ULONG w = f.info->dstW;
  ScanBuffers& b = f.buf;
  // The compression buffers must match what is sent, which for a dither is the packed 1-bit row:
  // 20 pixels take 3 bytes.
  const DWORD compBytes = dither ? (w + 7) / 8 : rowBytes;
  if (!PDL_InitCompBuffers(f.pdev, compBytes)) return FALSE;
  if (rowBytes && !(b.row = static_cast<BYTE*>(Alloc(rowBytes + 4)))) return FALSE;
  if (gray && !(b.gray = static_cast<BYTE*>(Alloc(w + 4)))) return FALSE;
  if (dither) {
    if (!(b.dither = static_cast<BYTE*>(Alloc((w + 7) / 8 + 4)))) return FALSE;
    // In the worst case no two neighbours are equal and each pixel is a run; the extra entry
    // serves the single run reported for an empty row.
    if (!(b.runs = static_cast<LONG*>(Alloc((w + 1) * sizeof(LONG))))) return FALSE;
    if (!(b.runValues = static_cast<BYTE*>(Alloc(w + 1)))) return FALSE;
  }
  if (!(b.xmap = static_cast<LONG*>(Alloc(size_t(w) * sizeof(LONG) + 4)))) return FALSE;
  // Columns are mapped once per run, since the mapping is the same for each row.
  for (ULONG i = 0; i < w; ++i) b.xmap[i] = SourceColumn(f.info, LONG(i));
  if (Monochrome(f.pdev)) {
    const ULONG entries = table && f.info->xlate ? std::min<ULONG>(256, f.info->xlate->cEntries) : 0;
    // Without a table the indices are gray levels of the depth.
    const ULONG bpp = f.so->iBitmapFormat == BMF_1BPP ? 1 : f.so->iBitmapFormat == BMF_4BPP ? 4 : 8;
    // The step spreads the indices over 0 to 255: a 4-bit index of 15 gives 15 x 17 = 255.
    const ULONG step = bpp == 1 ? 255 : bpp == 4 ? 17 : 1;
    for (ULONG i = 0; i < 256; ++i)
      b.grayPalette[i] = i < entries ? GrayOf(f.pdev, table[i]) : BYTE(std::min<ULONG>(255, i * step));
  }
  f.pdev->raster.method = RASTER_UNKNOWN;
  return TRUE;
}

// Gray bytes 5 5 9 give lengths 2, 1 and values 5, 9. An empty row yields one run of length 0, so
// the count is at least 1.
LONG CountRunsInto(const BYTE* gray, LONG width, LONG* lengths, BYTE* values) {
  LONG n = 0;
  for (LONG i = 0; i < width;) {
    LONG j = i + 1;
    while (j < width && gray[j] == gray[i]) ++j;
    lengths[n] = j - i;
    values[n++] = gray[i];
    i = j;
  }
  if (n == 0) {
    lengths[0] = 0;
    values[0] = 255;
    n = 1;
  }
  return n;
}

// Sends the gray row through the current dither.
BOOL SendGray(Frame& f, LONG i, BOOL runs) {
  DITHER* d = CurrentDither(f.pdev);
  if (!d || d->width <= 0) return FALSE;
  const LONG w = LONG(f.info->dstW), rowBytes = (w + 7) / 8;
  // The row and phase come from the position on the page, not in the image, so that the halftone
  // pattern lines up across neighbouring rectangles.
  const LONG y = f.info->dstY + i, phase = f.info->dstX % d->width;
  LONG r;
  if (runs && d->WriteRunRender) {
    HT_RUNS hr{f.buf.runs, f.buf.runValues, CountRunsInto(f.buf.gray, w, f.buf.runs, f.buf.runValues)};
    r = d->WriteRunRender(d, &f.pdev->ctx, w, phase, y, rowBytes, f.buf.gray, f.buf.dither, f.pdev->raster.seed, &hr);
  } else {
    if (!d->WriteGrayRow) return FALSE;
    r = d->WriteGrayRow(d, &f.pdev->ctx, w, phase, y, rowBytes, f.buf.gray, f.buf.dither, f.pdev->raster.seed);
  }
  return r >= 0;
}

// Builds a row from the source row (null past the surface) into the frame's buffers.
typedef void (*BuildRow)(Frame& f, const BYTE* src, const ULONG* table);

// The common walk: rows are built only when the source row changes, one is sent per
// destination row.
LONG Walk(Frame& f, BuildRow build, const ULONG* table, Out out, DWORD rowBytes, ULONG bpp) {
  LONG previous = -1;
  BOOL changed = TRUE;
  for (ULONG i = 0; i < f.info->dstH; ++i) {
    const LONG row = SourceRow(f.info, LONG(i));
    if (row != previous || i == 0) {
      build(f, MemoryRow(f, row), table);
      previous = row;
      changed = TRUE;
    }
    BOOL ok = out == Out::Raster ? PDLWriteRasterScan(f.pdev, f.buf.row, rowBytes, changed, bpp)
                                 : SendGray(f, LONG(i), out == Out::DitherRuns);
    // Gives the rows sent before the failure, or -1 when the first one failed.
    if (!ok) return LONG(i) ? LONG(i) : -1;
    changed = FALSE;
  }
  return LONG(f.info->dstH);
}

// Whether the source is a run-length one, and its lines when it is.
bool IsRle8(const SURFOBJ* so) { return so->iBitmapFormat == BMF_8RLE; }

// Bits of 1-bpp rows: what each source value prints as (both palette entries count).
struct BitPolarity {
  BYTE zero, one;  // 0xFF where the value prints black
};
BitPolarity Polarity(const PCLPDEV* p, const XLATEOBJ* x) {
  const DWORD e = Emulation(p);
  const bool mono = (e == 1 || e == 2 || e == 4) && !(p->ctx.devmode->dmFlags & kMonoDitherFlag);
  // Without a two-entry palette, or off monochrome output, bits pass unchanged. With entries black
  // and white the masks become FF and 00, which inverts the row, as a set bit prints black.
  if (!mono || !x || !(x->flXlate & XO_TABLE) || !x->pulXlate || x->cEntries < 2) return {0x00, 0xFF};
  auto black = [](ULONG c) { return (c & 0xFFFFFF) == 0; };
  return {BYTE(black(x->pulXlate[0]) ? 0xFF : 0), BYTE(black(x->pulXlate[1]) ? 0xFF : 0)};
}

LONG RunFrame(PCLPDEV* pdev, STRETCHINFO* info, const ULONG* table, DWORD rowBytes, BOOL gray, BOOL dither,
              BuildRow build, Out out, ULONG bpp) {
  // The stride is made positive because MemoryRow counts from pvBits and does the flipping itself.
  Frame f{pdev, info, info->source, info->source->lDelta < 0 ? -info->source->lDelta : info->source->lDelta, {}};
  if (!Prep(f, rowBytes, gray, dither, table)) return -1;
  // Run-length sources have no fixed stride, so their lines are decoded into a buffer that the
  // builders read like an 8-bit row.
  if (IsRle8(info->source)) {
    RLEReader* reader = StartRLEAccess(info->source);
    if (!reader || !(f.buf.line = static_cast<BYTE*>(Alloc(size_t(info->source->sizlBitmap.cx) + 4)))) {
      EndRLEAccess(reader);
      return -1;
    }
    LONG previous = -1;
    LONG done = 0;
    for (ULONG i = 0; i < info->dstH; ++i) {
      const LONG row = SourceRow(info, LONG(i));
      BOOL changed = FALSE;
      if (row != previous) {
        // The decoder writes only the pixels its codes cover, so the previous line would show
        // through the gaps.
        memset(f.buf.line, 0, size_t(info->source->sizlBitmap.cx));
        // Run-length bitmaps are bottom-up unless they say otherwise.
        const LONG line = (info->bitmapFlags & BMF_TOPDOWN) ? row : info->source->sizlBitmap.cy - row - 1;
        GetRLEScanLine8(info->source, reader, f.buf.line, info->source->sizlBitmap.cx, line);
        build(f, f.buf.line, table);
        previous = row;
        changed = TRUE;
      }
      BOOL ok = out == Out::Raster ? PDLWriteRasterScan(pdev, f.buf.row, rowBytes, changed, bpp)
                                   : SendGray(f, LONG(i), out == Out::DitherRuns);
      if (!ok) break;
      ++done;
    }
    EndRLEAccess(reader);
    return done ? done : -1;
  }
  return Walk(f, build, table, out, rowBytes, bpp);
}

// Source pixel readers.
inline BYTE Bit(const BYTE* s, LONG x) { return (s[x >> 3] >> (7 - (x & 7))) & 1; }
inline BYTE Nibble(const BYTE* s, LONG x) { return (x & 1) ? s[x >> 1] & 0xF : s[x >> 1] >> 4; }
inline bool Trivial(const XLATEOBJ* x) { return !x || (x->flXlate & XO_TRIVIAL); }

void BuildBits(Frame& f, const BYTE* s, const ULONG*) {
  const BitPolarity pol = Polarity(f.pdev, f.info->xlate);
  const LONG w = LONG(f.info->dstW), bytes = (w + 7) / 8;
  // Cleared first because pixels are only ORed in; a null source row therefore stays blank.
  memset(f.buf.row, 0, size_t(bytes));
  if (!s) return;
  for (LONG i = 0; i < w; ++i) {
    const BYTE v = Bit(s, f.buf.xmap[i]) ? pol.one : pol.zero;
    if (v) f.buf.row[i >> 3] |= BYTE(0x80 >> (i & 7));
  }
}
// The copy: whole bytes from the row's start (the source starts at column 0, 1:1).
void CopyBits1(Frame& f, const BYTE* s, const ULONG*) {
  const BitPolarity pol = Polarity(f.pdev, f.info->xlate);
  const LONG bytes = LONG(f.info->dstW + 7) / 8;
  for (LONG i = 0; i < bytes; ++i) {
    const BYTE b = s ? s[i] : 0;
    f.buf.row[i] = BYTE((b & pol.one) | (~b & pol.zero));
  }
  // Clears the bits past the last pixel: for 20 pixels the last byte keeps its top 4 bits, mask
  // F0.
  if (f.info->dstW & 7) f.buf.row[bytes - 1] &= BYTE(0xFF << (8 - (f.info->dstW & 7)));
}
void BuildGray1(Frame& f, const BYTE* s, const ULONG*) {
  for (ULONG i = 0; i < f.info->dstW; ++i) f.buf.gray[i] = f.buf.grayPalette[s && Bit(s, f.buf.xmap[i]) ? 1 : 0];
}
void BuildGray4(Frame& f, const BYTE* s, const ULONG*) {
  for (ULONG i = 0; i < f.info->dstW; ++i) f.buf.gray[i] = f.buf.grayPalette[s ? Nibble(s, f.buf.xmap[i]) : 0];
}
void BuildGray8(Frame& f, const BYTE* s, const ULONG*) {
  for (ULONG i = 0; i < f.info->dstW; ++i) f.buf.gray[i] = f.buf.grayPalette[s ? s[f.buf.xmap[i]] : 0];
}
template <int kBytes, bool kAlwaysBgr>
void BuildGrayRgb(Frame& f, const BYTE* s, const ULONG*) {
  // Red is the first byte only with no or a trivial translation; otherwise, and for kAlwaysBgr,
  // the bytes are read as blue, green, red.
  const bool rFirst = !kAlwaysBgr && Trivial(f.info->xlate);
  for (ULONG i = 0; i < f.info->dstW; ++i) {
    if (!s) {
      f.buf.gray[i] = Gray(f.pdev, 0, 0, 0);
      continue;
    }
    const BYTE* p = s + size_t(f.buf.xmap[i]) * kBytes;
    f.buf.gray[i] = rFirst ? Gray(f.pdev, p[0], p[1], p[2]) : Gray(f.pdev, p[2], p[1], p[0]);
  }
}
void BuildIndex4(Frame& f, const BYTE* s, const ULONG*) {
  const ULONG w = f.info->dstW;
  memset(f.buf.row, 0, (w + 1) / 2);
  if (!s) return;
  for (ULONG i = 0; i < w; ++i) f.buf.row[i >> 1] |= BYTE(Nibble(s, f.buf.xmap[i]) << ((i & 1) ? 0 : 4));
}
void BuildIndex8(Frame& f, const BYTE* s, const ULONG*) {
  for (ULONG i = 0; i < f.info->dstW; ++i) f.buf.row[i] = s ? s[f.buf.xmap[i]] : 0;
}
void BuildGrayBytes(Frame& f, const BYTE* s, const ULONG* t) {
  BuildGrayRgb<3, false>(f, s, t);
  // The gray row is built first and then copied to the output row, so the caller must have both
  // allocated.
  memcpy(f.buf.row, f.buf.gray, f.info->dstW);
}
template <int kBytes>
void BuildRgb(Frame& f, const BYTE* s, const ULONG*) {
  const bool inOrder = Trivial(f.info->xlate);
  for (ULONG i = 0; i < f.info->dstW; ++i) {
    // Three bytes are written per pixel whatever kBytes is, which is why 32-bit sources are sent
    // as 24-bit rows.
    BYTE* o = f.buf.row + size_t(i) * 3;
    if (!s) {
      o[0] = o[1] = o[2] = 0;
      continue;
    }
    const BYTE* p = s + size_t(f.buf.xmap[i]) * kBytes;
    o[0] = inOrder ? p[0] : p[2];
    o[1] = p[1];
    o[2] = inOrder ? p[2] : p[0];
  }
}

bool RleKindMatches(const STRETCHINFO* info, LONG kind) { return IsRle8(info->source) == (kind == 1); }

LONG BitSet1(PCLPDEV* p, STRETCHINFO* s, const ULONG* t) {
  if (!RleKindMatches(s, 0)) return -1;
  return RunFrame(p, s, t, (s->dstW + 7) / 8, FALSE, FALSE, CopyBits1, Out::Raster, 1);
}
LONG BitStretch1(PCLPDEV* p, STRETCHINFO* s, const ULONG* t) {
  if (!RleKindMatches(s, 0)) return -1;
  return RunFrame(p, s, t, (s->dstW + 7) / 8, FALSE, FALSE, BuildBits, Out::Raster, 1);
}
LONG DitherStretch1(PCLPDEV* p, STRETCHINFO* s, const ULONG* t) {
  if (!RleKindMatches(s, 0)) return -1;
  return RunFrame(p, s, t, 0, TRUE, TRUE, BuildGray1, Out::DitherRuns, 1);
}
LONG ColorStretch4(PCLPDEV* p, STRETCHINFO* s, const ULONG* t) {
  if (!RleKindMatches(s, 0)) return -1;
  return RunFrame(p, s, t, (s->dstW + 1) / 2, FALSE, FALSE, BuildIndex4, Out::Raster, 4);
}
// Leaves out the run-length check because the color table lists it for both kinds of 8-bit source.
LONG ColorStretch8(PCLPDEV* p, STRETCHINFO* s, const ULONG* t) {
  return RunFrame(p, s, t, s->dstW, FALSE, FALSE, BuildIndex8, Out::Raster, 8);
}
LONG ColorStretch24(PCLPDEV* p, STRETCHINFO* s, const ULONG* t) {
  if (!RleKindMatches(s, 0)) return -1;
  return RunFrame(p, s, t, s->dstW * 3, FALSE, FALSE, BuildRgb<3>, Out::Raster, 24);
}
LONG ColorStretch32(PCLPDEV* p, STRETCHINFO* s, const ULONG* t) {
  if (!RleKindMatches(s, 0)) return -1;
  return RunFrame(p, s, t, s->dstW * 3, FALSE, FALSE, BuildRgb<4>, Out::Raster, 24);
}
LONG MonoStretch4(PCLPDEV* p, STRETCHINFO* s, const ULONG* t) {
  if (!RleKindMatches(s, 0)) return -1;
  return RunFrame(p, s, t, 0, TRUE, TRUE, BuildGray4, Out::Dither, 4);
}
LONG MonoStretch8(PCLPDEV* p, STRETCHINFO* s, const ULONG* t) {
  return RunFrame(p, s, t, 0, TRUE, TRUE, BuildGray8, Out::Dither, 8);
}
LONG MonoStretchRLE8(PCLPDEV* p, STRETCHINFO* s, const ULONG* t) {
  if (!RleKindMatches(s, 1)) return -1;
  return RunFrame(p, s, t, 0, TRUE, TRUE, BuildGray8, Out::Dither, 8);
}
LONG MonoStretch24(PCLPDEV* p, STRETCHINFO* s, const ULONG* t) {
  if (!RleKindMatches(s, 0)) return -1;
  return RunFrame(p, s, t, 0, TRUE, TRUE, BuildGrayRgb<3, false>, Out::Dither, 24);
}
LONG MonoStretch32(PCLPDEV* p, STRETCHINFO* s, const ULONG* t) {
  if (!RleKindMatches(s, 0)) return -1;
  return RunFrame(p, s, t, 0, TRUE, TRUE, BuildGrayRgb<4, true>, Out::Dither, 32);
}
LONG GrayStretch24(PCLPDEV* p, STRETCHINFO* s, const ULONG* t) {
  if (!RleKindMatches(s, 0)) return -1;
  return RunFrame(p, s, t, s->dstW, TRUE, FALSE, BuildGrayBytes, Out::Raster, 8);
}

const PDLStretcher kMono[] = {
    {1, 0, 1, BitStretch1, BitSet1, nullptr},       {1, 0, 0, DitherStretch1, nullptr, nullptr},
    {4, 0, 0, MonoStretch4, nullptr, nullptr},      {8, 0, 0, MonoStretch8, nullptr, nullptr},
    {8, 1, 0, MonoStretchRLE8, nullptr, nullptr},   {24, 0, 0, MonoStretch24, nullptr, nullptr},
    {32, 0, 0, MonoStretch32, nullptr, nullptr},
};
// Run-length sources have no entry here and are refused with this table. 24-bit sources go out as
// gray bytes, 32-bit ones through the dither.
const PDLStretcher kGray[] = {
    {1, 0, 1, BitStretch1, BitSet1, nullptr},  {1, 0, 0, BitStretch1, BitSet1, nullptr},
    {4, 0, 0, ColorStretch4, nullptr, nullptr}, {8, 0, 0, ColorStretch8, nullptr, nullptr},
    {24, 0, 0, GrayStretch24, nullptr, nullptr}, {32, 0, 0, MonoStretch32, nullptr, nullptr},
};
const PDLStretcher kColor[] = {
    {1, 0, 1, BitStretch1, BitSet1, nullptr},   {1, 0, 0, BitStretch1, BitSet1, nullptr},
    {4, 0, 0, ColorStretch4, nullptr, nullptr},  {8, 0, 0, ColorStretch8, nullptr, nullptr},
    {8, 1, 0, ColorStretch8, nullptr, nullptr},  {24, 0, 0, ColorStretch24, nullptr, nullptr},
    {32, 0, 0, ColorStretch32, nullptr, nullptr},
};

// Both arrays are indexed by the BMF_ format. 16-bit and 4-bit run-length sources have values that
// no stretcher table lists, so they are refused.
constexpr LONG kBmfDepth[9] = {0, 1, 4, 8, 16, 24, 32, 4, 8};
constexpr LONG kBmfComp[9] = {0, 0, 0, 0, 0, 0, 0, 2, 1};

}  // namespace

// The counts must equal the array lengths, since GetStretcher relies on them as its loop bound.
const StretchTable MonoPDLStretchers{7, kMono};
const StretchTable GrayPDLStretchers{6, kGray};
const StretchTable ColorPDLStretchers{7, kColor};


// The larger extent is divided by the smaller, so the scale is at least 1000: 100 to 250 gives
// 2500 with xDir 0. A zero extent leaves xDir untouched.
LONG SetScaleX(STRETCHINFO* info, ULONG source, ULONG destination) {
  if (!source || !destination) return 1000;
  info->xDir = source < destination ? 0 : 1;
  return LONG(info->xDir ? uint64_t(source) * 1000 / destination : uint64_t(destination) * 1000 / source);
}
LONG SetScaleY(STRETCHINFO* info, ULONG source, ULONG destination) {
  if (!source || !destination) return 1000;
  info->yDir = source < destination ? 0 : 1;
  return LONG(info->yDir ? uint64_t(source) * 1000 / destination : uint64_t(destination) * 1000 / source);
}

// The block is allocated once and reused, so each call wipes the STRETCHINFO an earlier call
// returned.
STRETCHINFO* InitStretchInfo(PCLPDEV* pdev) {
  if (!pdev->rasterWork) pdev->rasterWork = Alloc(sizeof(RasterWork));
  if (!pdev->rasterWork) return nullptr;
  auto* w = static_cast<RasterWork*>(pdev->rasterWork);
  w->info = STRETCHINFO{};
  return &w->info;
}

BOOL IsBlackAndWhite(const XLATEOBJ* x) {
  if (!x || !(x->flXlate & XO_TABLE) || !x->pulXlate) return TRUE;
  if (x->cEntries < 2) return FALSE;
  for (int i = 0; i < 2; ++i) {
    const ULONG c = x->pulXlate[i] & 0xFFFFFF;
    if (c != 0 && c != 0xFFFFFF) return FALSE;
  }
  return TRUE;
}

LONG GetStretcher(PCLPDEV* pdev, const STRETCHINFO* info, PFN_STRETCH* out) {
  *out = nullptr;
  const auto* table = static_cast<const StretchTable*>(pdev->stretcher);
  const ULONG format = info->source ? info->source->iBitmapFormat : 0;
  if (!table || format >= 9) return 0;
  const LONG bpp = kBmfDepth[format], kind = kBmfComp[format];
  const LONG bw = bpp == 1 ? (IsBlackAndWhite(info->xlate) ? 1 : 0) : 0;
  for (DWORD i = 0; i < table->count; ++i) {
    const PDLStretcher& e = table->entries[i];
    if (e.bitsPerPixel != bpp || e.rleKind != kind || (bpp == 1 && e.blackWhite != bw)) continue;
    // The byte copy ignores the column map, so sizes must match and the row must start at column 0
    // without offset or mirroring.
    const bool exact = info->dstW == info->srcW && info->srcH == info->dstH && info->adjSrcX == 0 &&
                       info->xOffset == 0 && !info->mirrorX;
    PFN_STRETCH f = info->xScale < 300 && e.wide ? e.wide : (!exact || !e.copy) ? e.stretch : e.copy;
    *out = f;
    return 1;
  }
  return 0;
}

// Other emulation values leave no table, and GetStretcher then refuses each source.
BOOL DIBFUNC_MakeTable(PCLPDEV* pdev) {
  const DWORD e = Emulation(pdev);
  const StretchTable* t = nullptr;
  if (e == 1 || e == 2 || e == 8)
    t = &MonoPDLStretchers;
  else if (e == 4)
    t = (pdev->ctx.devmode->dmFlags & kMonoDitherFlag) ? &GrayPDLStretchers : &MonoPDLStretchers;
  else if (e == 0x8001 || e == 0x8002 || e == 0x8004 || e == 0x8008)
    t = &ColorPDLStretchers;
  pdev->stretcher = const_cast<StretchTable*>(t);
  return t != nullptr;
}
// The tables are static: only the record's reference goes.
void DIBFUNC_ReleaseTable(PCLPDEV* pdev) { pdev->stretcher = nullptr; }

namespace {

struct Scales {
  LONG x = 1000, y = 1000;
  SHORT xDir = 1, yDir = 1;
};
Scales ScalesOf(ULONG sw, ULONG sh, ULONG dw, ULONG dh) {
  STRETCHINFO t{};
  // SetScaleX and SetScaleY leave the direction alone for a zero extent, so it needs a start
  // value.
  t.xDir = t.yDir = 1;
  Scales s;
  s.x = SetScaleX(&t, sw, dw);
  s.y = SetScaleY(&t, sh, dh);
  s.xDir = t.xDir;
  s.yDir = t.yDir;
  return s;
}

// The clipped span of one axis: [max(lo, pos), min(hi, pos + extent)); FALSE when empty.
bool ClipSpan(LONG lo, LONG hi, LONG* pos, ULONG* extent) {
  // Reversed bounds are accepted, and the end is 64-bit so that position plus extent cannot wrap.
  // Position 10 and extent 100 against 50 to 80 give 50 and 30; an empty result changes nothing.
  const LONG a = std::max(*pos, std::min(lo, hi));
  const int64_t b = std::min<int64_t>(int64_t(*pos) + *extent, std::max(lo, hi));
  if (b <= a) return false;
  *pos = a;
  *extent = ULONG(b - a);
  return true;
}

}  // namespace

// Returns 0 without a usable source or palette, 1 when there is nothing to draw,
// OUTPUT_UNSUPPORTED when no stretcher fits, and otherwise the result of the last rectangle drawn.
// The caller's info supplies source, translation and mirroring; its geometry is overwritten.
LONG OutputRaster(PCLPDEV* pdev, CLIPOBJ* clip, BRUSHOBJ* brush, LONG srcX, LONG srcY, LONG dstX, LONG dstY,
                  ULONG srcW, ULONG srcH, ULONG dstW, ULONG dstH, STRETCHINFO* info, BOOL clampToSource,
                  BOOL unscaled) {
  PDLCONTEXT* c = &pdev->ctx;
  XLATEOBJ* x = info->xlate;
  SURFOBJ* so = info->source;
  if (!so) return 0;
  if (x && (x->flXlate & XO_TABLE) && !x->pulXlate) return 0;
  const ULONG* table = x && (x->flXlate & XO_TABLE) ? x->pulXlate : nullptr;
  if (clampToSource) {
    srcW = ULONG(std::clamp<int64_t>(int64_t(so->sizlBitmap.cx) - srcX, 0, srcW));
    srcH = ULONG(std::clamp<int64_t>(int64_t(so->sizlBitmap.cy) - srcY, 0, srcH));
  }
  if (!srcW || !srcH || !dstW || !dstH || srcX < 0 || srcY < 0) return 1;  // nothing to draw
  {
    // A source no stretcher takes is refused before anything is written.
    STRETCHINFO probe = *info;
    // The match depends on format and palette, not on size, so a 1 x 1 probe is enough.
    probe.srcW = probe.dstW = 1;
    probe.srcH = probe.dstH = 1;
    PFN_STRETCH f;
    if (!GetStretcher(pdev, &probe, &f)) return OUTPUT_UNSUPPORTED;
  }
  SetPDLTransparency(c, 1, 1);
  // 0xFFFFFFFF marks a brush without a solid color, for which a mid gray stands in.
  if (brush) SetPDLForeColor(c, brush->iSolidColor == 0xFFFFFFFF ? 0x7F7F7F : LONG(brush->iSolidColor));
  const ULONG format = so->iBitmapFormat < 9 ? so->iBitmapFormat : 0;
  const ULONG bpp = ULONG(kBmfDepth[format]);
  SetRasterPalette(pdev, bpp, table, table ? x->cEntries : 0);
  const bool color = IsColorDevice(c);
  // SetRasterPalette downloads only 4-bit and 8-bit palettes, so the two entries are written here.
  if (color && bpp == 1) {
    if (!brush) SetPDLForeColor(c, 0);
    if (table && x->cEntries >= 2)
      for (LONG i = 0; i < 2; ++i)
        WriteColorIndexPal(c, BYTE(table[i]), BYTE(table[i] >> 8), BYTE(table[i] >> 16), i);
  }
  const Scales base = unscaled ? Scales{} : ScalesOf(srcW, srcH, dstW, dstH);
  LayoutContext lc = PdevLayoutContext(pdev);
  const bool nup = NupOn(pdev);
  const LONG rotation = PdevLayout(pdev)->rotated;
  Scales nupScales;
  // The scales come from the whole image, so pieces of it agree. Source extents are taken one
  // short, which makes the last pixel map slightly early: 100 columns onto 50 give 1980 instead of
  // 2000, and pixel 49 maps to 97.
  if (nup)
    nupScales = ScalesOf(std::max<ULONG>(1, srcW - 1), std::max<ULONG>(1, srcH - 1),
                         ULONG(std::max<LONG>(1, CalScaledWd(&lc, dstX, LONG(dstW)))),
                         ULONG(std::max<LONG>(1, CalScaledHt(&lc, dstY, LONG(dstH)))));
  const bool complex = clip && clip->iDComplexity == DC_COMPLEX;
  const STRETCHINFO keep = *info;
  LONG result = 1;

  auto pass = [&](const RECTL* r) -> LONG {
    STRETCHINFO& s = *info;
    // The previous rectangle has changed info in place, so each pass starts from the saved copy.
    s = keep;
    s.srcX = s.adjSrcX = srcX;
    s.srcY = srcY;
    s.srcW = s.fullSrcW = srcW;
    s.srcH = s.fullSrcH = srcH;
    s.dstX = dstX;
    s.dstY = dstY;
    s.dstW = dstW;
    s.dstH = dstH;
    s.xOffset = s.yOffset = 0;
    s.xScale = base.x;
    s.yScale = base.y;
    s.xDir = base.xDir;
    s.yDir = base.yDir;
    LONG movedSrcY = srcY;
    if (r) {
      // Returning the earlier result matters: 0 or less would end the enumeration below.
      if (!ClipSpan(r->left, r->right, &s.dstX, &s.dstW) || !ClipSpan(r->top, r->bottom, &s.dstY, &s.dstH))
        return result;  // nothing of the image in this rectangle
      // Offsets count destination pixels from the image's own corner. An image at 100 clipped at
      // 140 has offset 40, and at double size adjSrcX moves by 20.
      s.xOffset = s.dstX - dstX;
      s.yOffset = s.dstY - dstY;
      s.adjSrcX += Map(s.xOffset, s.xDir, s.xScale);
      movedSrcY += Map(s.yOffset, s.yDir, s.yScale);
      s.srcW = ULONG(std::max<LONG>(1, Map(LONG(s.dstW), s.xDir, s.xScale)));
      s.srcH = ULONG(std::max<LONG>(1, Map(LONG(s.dstH), s.yDir, s.yScale)));
    }
    if (nup) {
      // The extents must be scaled while dstX and dstY are still unscaled, as they are computed
      // from both; the positions follow.
      s.dstW = ULONG(std::max<LONG>(1, CalScaledWd(&lc, s.dstX, LONG(s.dstW))));
      s.dstH = ULONG(std::max<LONG>(1, CalScaledHt(&lc, s.dstY, LONG(s.dstH))));
      s.dstX = ScaleNupPosX(&lc, s.dstX, rotation);
      s.dstY = ScaleNupPosY(&lc, s.dstY, rotation);
      s.xScale = nupScales.x;
      s.yScale = nupScales.y;
      s.xDir = nupScales.xDir;
      s.yDir = nupScales.yDir;
      if (r) {
        s.xOffset = ScaleNupWd(&lc, s.xOffset);
        s.yOffset = ScaleNupHt(&lc, s.yOffset);
      }
    }
    PositionRasterStart(pdev, s.dstX, s.dstY);
    // The printer scales only an image it enlarges on both axes (a mixed scale would be
    // cropped) and only when the rows need no mirroring or per-rectangle cutting.
    const bool printerScales = color && !complex && !s.mirrorX && !s.mirrorY && s.srcW <= s.dstW &&
                               s.srcH <= s.dstH && uint64_t(s.srcW) * s.srcH < uint64_t(s.dstW) * s.dstH &&
                               XResolution(c) > 0 && c->devmode->dm.dmYResolution > 0;
    LONG mode = RASTER_AT_CURSOR;
    if (printerScales) {
      WriteSrcExt(c, LONG(s.srcW), LONG(s.srcH));
      // Tenths of a decipoint, 7200 to the inch: 300 pixels at 600 per inch give 3600, written as
      // 360 and 0. The product needs 64 bits.
      const LONG w = LONG(int64_t(s.dstW) * 7200 / XResolution(c));
      const LONG h = LONG(int64_t(s.dstH) * 7200 / c->devmode->dm.dmYResolution);
      WriteDstExt(c, w / 10, w % 10, h / 10, h % 10);
      mode = RASTER_PRINTER_SCALED;
    } else {
      WriteSrcExt(c, LONG(s.dstW), LONG(s.dstH));
    }
    SetPDLRastGraphicsHdr(pdev, mode, &s);
    if (printerScales) {
      // The printer now does the enlarging, so the stretcher must send the source rows 1:1,
      // starting at the clipped corner. This waits until the destination extents have been
      // written.
      s.dstW = s.fullSrcW = s.srcW;
      s.dstH = s.fullSrcH = s.srcH;
      s.srcX = s.adjSrcX;
      s.srcY = movedSrcY;
      s.xOffset = s.yOffset = 0;
      s.xScale = s.yScale = 1000;
      s.xDir = s.yDir = 1;
    }
    pdev->raster.method = RASTER_UNKNOWN;
    PFN_STRETCH f = nullptr;
    // Looked up again because the geometry is now final: a 1-bit image scaled by the printer may
    // take the byte copy.
    GetStretcher(pdev, &s, &f);
    const LONG rows = f ? f(pdev, &s, table) : 0;
    // The raw field is read here, since Emulation() masks out this bit.
    if (!(c->devmode->emulation & kEmulationObjects)) SetPDLRastGraphicsFooter(pdev);
    SetNupPrintDirection(&lc, 0, FALSE);
    return rows;
  };

  if (!clip || clip->iDComplexity == DC_TRIVIAL) return pass(nullptr);
  if (clip->iDComplexity == DC_RECT) return pass(&clip->rclBounds);
  CLIPOBJ_cEnumStart(clip, FALSE, CT_RECTANGLES, CD_ANY, 0);
  BOOL more;
  do {
    ENUMRECTS one{};
    more = CLIPOBJ_bEnum(clip, sizeof(one), reinterpret_cast<ULONG*>(&one));
    if (one.c == 0) continue;
    result = pass(&one.arcl[0]);
    if (result == 0 || result < 0) return result;
  } while (more);
  return result;
}

// Scales a 1-bit bitmap to the N-up size by taking the nearest earlier source pixel. The caller
// owns the returned block; width and height change only on success.
BYTE* ScaleBitmap(PCLPDEV* pdev, const BYTE* bits, LONG* width, LONG* height) {
  if (!bits || !width || !height || *width <= 0 || *height <= 0) return nullptr;
  const LayoutContext lc = PdevLayoutContext(pdev);
  const LONG w = *width, h = *height;
  const LONG nw = std::max<LONG>(1, ScaleNupWd(&lc, w)), nh = std::max<LONG>(1, ScaleNupHt(&lc, h));
  const LONG inRow = (w + 7) / 8, outRow = (nw + 7) / 8;
  auto* out = static_cast<BYTE*>(Alloc(size_t(outRow) * size_t(nh)));
  if (!out) return nullptr;
  // 100 columns onto 50 give a step of 2000, so column 10 reads column 20; the caps below hold the
  // result inside the source.
  const int64_t xs = int64_t(w) * 1000 / nw, ys = int64_t(h) * 1000 / nh;
  for (LONG i = 0; i < nh; ++i) {
    const LONG sy = LONG(std::min<int64_t>(h - 1, ys * i / 1000));
    for (LONG j = 0; j < nw; ++j) {
      const LONG sx = LONG(std::min<int64_t>(w - 1, xs * j / 1000));
      if (Bit(bits + size_t(sy) * size_t(inRow), sx)) out[size_t(i) * size_t(outRow) + size_t(j >> 3)] |= BYTE(0x80 >> (j & 7));
    }
  }
  *width = nw;
  *height = nh;
  return out;
}
