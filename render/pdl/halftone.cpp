// The row and run renderers, the gray patterns and the preparation of a dither's tables.
#include <array>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "pdl/dither.h"
#include "pdl/dither_internal.h"

namespace {

// Levels 0 to 255 are filled by InitScreenCache. The slot of level 256 keeps the zeros of
// AllocZero, which means all white.
constexpr LONG kCacheLevels = 257;

// The modulus for phases and rows that may be negative; n must be positive. C++ division leaves
// the sign of v on the remainder, so Wrap(-3, 8) gets -3 and returns 5.
LONG Wrap(LONG v, LONG n) {
  LONG r = v % n;
  return r < 0 ? r + n : r;
}

// Eight pixels against eight thresholds; n below 8 leaves the low bits 0.
inline BYTE Pack(const BYTE* g, const BYTE* t, LONG n) {
  // Pixel 0 lands in bit 7. The comparison is strict, so a gray equal to its threshold stays white
  // and gray 255 never prints; three black pixels alone give 0xE0.
  BYTE b = 0;
  for (LONG k = 0; k < n; ++k) b |= BYTE((g[k] < t[k]) << (7 - k));
  return b;
}

bool RowArgs(const DITHER* d, LONG pixels, LONG rowBytes, const BYTE* gray, const BYTE* out) {
  if (!d || !(d->flags & DITHER_PREPARED) || !d->rows || pixels < 0 || !out) return false;
  // An empty row may come without a gray buffer. Otherwise the output must hold the last partial
  // byte too: 17 pixels need 3 bytes.
  if (pixels && !gray) return false;
  return rowBytes >= 0 && (pixels + 7) / 8 <= rowBytes;
}

// Thresholds of one cell row from the x phase on, for the cells whose rows are doubled.
const BYTE* PhasedRow(const DITHER* d, LONG row, LONG xPhase) {
  // The result may be read for a full cell width without wrapping, because InitDoubleThresh stores
  // each row twice: with width 16 and phase 13 the reads cover columns 13 to 28 of 32.
  return d->rows[Wrap(row, d->height)] + Wrap(xPhase, d->width);
}

#if defined(__SSE2__)
// Bit k to bit 7 - k: a lane mask has pixel 0 in its low bit.
constexpr std::array<BYTE, 256> kReversed = [] {
  std::array<BYTE, 256> r{};
  for (int v = 0; v < 256; ++v)
    for (int k = 0; k < 8; ++k)
      if (v & (1 << k)) r[size_t(v)] = BYTE(r[size_t(v)] | (0x80 >> k));
  return r;
}();

// Sixteen pixels a step: a pixel is white where the threshold does not exceed its gray.
LONG RenderSixteens(const BYTE* t, LONG perCell, LONG pixels, const BYTE* gray, BYTE* out) {
  BYTE lanes[16];
  // One load of 16 thresholds serves the whole row, since both cell widths divide 16. A cell of 8
  // has perCell 1 and repeats its eight thresholds in the upper lanes.
  for (LONG k = 0; k < 16; ++k) lanes[k] = t[8 * ((k / 8) % perCell) + k % 8];
  const __m128i thresholds = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes));
  LONG i = 0;
  for (; (i + 2) * 8 <= pixels; i += 2) {
    const __m128i g = _mm_loadu_si128(reinterpret_cast<const __m128i*>(gray + i * 8));
    // SSE2 has no unsigned byte comparison, so a saturating subtraction stands in: threshold 100
    // less gray 100 or more gives 0 and white, less gray 99 gives 1 and black.
    const __m128i white = _mm_cmpeq_epi8(_mm_subs_epu8(thresholds, g), _mm_setzero_si128());
    const unsigned black = ~unsigned(_mm_movemask_epi8(white)) & 0xFFFFu;
    out[i] = kReversed[black & 0xFF];
    out[i + 1] = kReversed[black >> 8];
  }
  // Returns the bytes written, an even number. For 40 pixels that is 4, and RenderFixed packs the
  // fifth byte itself.
  return i;
}
#endif

// The cells of 8 and 16: byte i of the row takes thresholds 8 * (i mod width / 8) on.
void RenderFixed(const DITHER* d, LONG pixels, LONG xPhase, LONG row, LONG rowBytes, const BYTE* gray, BYTE* out) {
  const BYTE* t = PhasedRow(d, row, xPhase);
  const LONG perCell = d->width / 8;
  LONG i = 0;
#if defined(__SSE2__)
  i = RenderSixteens(t, perCell, pixels, gray, out);
#endif
  for (; (i + 1) * 8 <= pixels; ++i) out[i] = Pack(gray + i * 8, t + 8 * (i % perCell), 8);
  // The last partial byte takes only the pixels that exist, so 13 pixels leave the low three bits
  // of byte 1 at 0. The step of i keeps the clearing below from wiping this byte.
  if (i * 8 < pixels) out[i] = Pack(gray + i * 8, t + 8 * (i % perCell), pixels - i * 8), ++i;
  if (i < rowBytes) memset(out + i, 0, size_t(rowBytes - i));
}

// Slots run by level, then by cell row, with width / 8 bytes each: in a cell of 16, level 2 row 3
// starts at (2 * 16 + 3) * 2 = 70. Nothing is checked here, so cellRow must already be wrapped.
BYTE* CacheSlot(const DITHER* d, LONG level, LONG cellRow) {
  return d->screenCache + (size_t(level) * size_t(d->height) + size_t(cellRow)) * size_t(d->width / 8);
}

// Bits from..to-1 of a row byte.
inline BYTE SpanMask(LONG from, LONG to) { return BYTE((0xFF >> from) & (0xFF << (8 - to))); }

// The screen-cache cell row of a level turned to the x phase: bit 7 - k % 8 of byte k / 8
// is cell column (x phase + k) mod width.
void PhasedCacheRow(const DITHER* d, LONG level, LONG row, LONG xPhase, BYTE* pattern) {
  const BYTE* src = CacheSlot(d, level, Wrap(row, d->height));
  const LONG w = d->width;
  memset(pattern, 0, size_t(w / 8));
  for (LONG k = 0; k < w; ++k) {
    // The cache was rendered at phase 0, so the phase is applied here; it must be non-negative.
    // With width 8 and phase 3, column 0 comes from cell column 3 and column 7 from cell column 2.
    LONG c = (xPhase + k) % w;
    if (src[c / 8] & (0x80 >> (c % 8))) pattern[k / 8] |= BYTE(0x80 >> (k % 8));
  }
}

LONG Send(DITHER* d, PDLCONTEXT* ctx, BYTE* out, BYTE* seed, LONG rowBytes) {
  return d->RowOutput ? d->RowOutput(ctx, out, seed, rowBytes, FALSE) : -1;
}

// Lays the runs over a cleared row with the cached patterns of their levels.
LONG RunRenderFixed(DITHER* d, PDLCONTEXT* ctx, LONG pixels, LONG xPhase, LONG row, LONG rowBytes, BYTE* out,
                    BYTE* seed, const HT_RUNS* runs) {
  if (!d || !(d->flags & DITHER_PREPARED) || !d->screenCache || !d->RowOutput || !out || pixels < 0 ||
      rowBytes < 0 || (pixels + 7) / 8 > rowBytes || !runs || runs->count < 0 ||
      (runs->count && (!runs->lengths || !runs->values)))
    return -1;
  // Pixels that no run covers stay white, as do the padding bytes.
  memset(out, 0, size_t(rowBytes));
  const LONG perCell = d->width / 8;
  const LONG phase = Wrap(xPhase, d->width);
  BYTE pattern[2];
  LONG start = 0;
  for (LONG r = 0; r < runs->count && start < pixels; ++r) {
    if (runs->lengths[r] <= 0) continue;
    // Comparing with the pixels left, before adding, keeps a huge run length from overflowing and
    // cuts the last run at the row end.
    const LONG end = runs->lengths[r] >= pixels - start ? pixels : start + runs->lengths[r];
    // The pattern is turned to the phase of the row, not of the run, so adjoining runs stay in
    // register with one another whatever their start.
    PhasedCacheRow(d, runs->values[r], row, phase, pattern);
    // Goes byte by byte. A run from 5 to 18 uses masks 0x07, 0xFF and 0xC0, with x going 5, 8, 16,
    // 18.
    for (LONG x = start; x < end;) {
      const LONG byte = x / 8, from = x % 8;
      const LONG to = end - byte * 8 >= 8 ? 8 : end - byte * 8;
      const BYTE mask = SpanMask(from, to);
      // The bits outside the mask belong to neighbouring runs in the same byte and must survive.
      out[byte] = BYTE((out[byte] & ~mask) | (pattern[byte % perCell] & mask));
      x = byte * 8 + to;
    }
    start = end;
  }
  return Send(d, ctx, out, seed, rowBytes);
}

// Renders with any cell size from its rows in place, the cell row first turned to the
// x phase in the work buffer.
void RenderLoTech(DITHER* d, LONG pixels, LONG xPhase, LONG row, LONG rowBytes, const BYTE* gray, BYTE* out) {
  const LONG w = d->width;
  const BYTE* cells = d->rows[Wrap(row, d->height)];
  const LONG phase = Wrap(xPhase, w);
  // Rows of any size are not doubled, so the column has to wrap: width 5 and phase 3 take columns
  // 3, 4, 0, 1, 2. The buffer belongs to the dither, so two rows of one dither cannot be rendered
  // at the same time.
  for (LONG k = 0; k < w; ++k) d->work[k] = cells[(phase + k) % w];
  memset(out, 0, size_t(rowBytes));
  for (LONG x = 0; x < pixels; ++x)
    if (gray[x] < d->work[x % w]) out[x / 8] |= BYTE(0x80 >> (x % 8));
}

void* AllocZero(size_t bytes) {
  if (bytes == 0 || bytes > 0x7FFFFFFF) return nullptr;
  void* p = HalftoneAlloc(DWORD(bytes));
  if (p) memset(p, 0, bytes);
  return p;
}

// Also cleans up after a preparation that stopped halfway. Freeing rows frees just the pointer
// array; the thresholds belong to the matrix or to doubled. Clearing the flag makes the renderers
// refuse the dither until HT_InitDither succeeds again.
void ReleaseTables(DITHER* d) {
  HalftoneFree(d->screenCache);
  HalftoneFree(d->doubled);
  HalftoneFree(const_cast<BYTE**>(d->rows));
  HalftoneFree(d->work);
  HalftoneFree(d->grayBuffer);
  d->screenCache = d->doubled = d->work = d->grayBuffer = nullptr;
  d->rows = nullptr;
  d->flags &= WORD(~DITHER_PREPARED);
}

// The rows point straight into the matrix, which must therefore live as long as the tables. If one
// buffer fails, HT_InitDither releases the other.
bool InitSingleThresh(DITHER* d) {
  d->stride = d->width;
  for (LONG r = 0; r < d->height; ++r) d->rows[r] = d->matrix + size_t(r) * size_t(d->width);
  d->work = static_cast<BYTE*>(AllocZero(size_t(d->width)));
  d->grayBuffer = static_cast<BYTE*>(AllocZero(size_t(d->width)));
  return d->work && d->grayBuffer;
}

// Puts a second copy behind each row so that a read starting at any phase runs on without a wrap:
// with width 8, phase 7 reads columns 7, then 0 to 6.
bool InitDoubleThresh(DITHER* d) {
  const size_t w = size_t(d->width);
  d->stride = LONG(2 * w);
  d->doubled = static_cast<BYTE*>(AllocZero(2 * w * size_t(d->height)));
  if (!d->doubled) return false;
  for (LONG r = 0; r < d->height; ++r) {
    BYTE* to = d->doubled + size_t(r) * 2 * w;
    memcpy(to, d->matrix + size_t(r) * w, w);
    memcpy(to + w, d->matrix + size_t(r) * w, w);
    d->rows[r] = to;
  }
  return true;
}

// Must follow InitDoubleThresh, whose rows RenderFixed reads. It calls RenderFixed directly
// because the prepared flag is not set yet and RowArgs would refuse.
bool InitScreenCache(DITHER* d) {
  d->screenCache = static_cast<BYTE*>(AllocZero(size_t(kCacheLevels) * size_t(d->height) * size_t(d->width / 8)));
  if (!d->screenCache) return false;
  BYTE gray[16];
  for (LONG g = 0; g < 256; ++g) {
    memset(gray, g, sizeof gray);
    for (LONG r = 0; r < d->height; ++r) RenderFixed(d, d->width, 0, r, d->width / 8, gray, CacheSlot(d, g, r));
  }
  return true;
}

}  // namespace

// The fixed paths rely on these sizes: a cell row is one or two whole bytes and fits the small
// stack buffers used for patterns and grays.
bool FixedCell(LONG width, LONG height) { return width == height && (width == 8 || width == 16); }

BOOL HT_InitDither(DITHER* d) {
  if (!d) return FALSE;
  if (d->flags & DITHER_PREPARED) return TRUE;
  const bool anySize = d->flags & DITHER_ANYSIZE;
  if (!d->matrix || d->width <= 0 || d->height <= 0 || (!anySize && !FixedCell(d->width, d->height))) return FALSE;
  // Rounds the bytes of a pattern row up to an even number: widths 8 and 16 both give 2, width 20
  // gives 4.
  d->patternRowBytes = ((d->width + 7) / 8 + 1) & ~1;
  d->patternBytes = d->patternRowBytes * d->height;
  d->rows = static_cast<const BYTE**>(AllocZero(size_t(d->height) * sizeof(BYTE*)));
  bool ok = d->rows && (anySize ? InitSingleThresh(d) : InitDoubleThresh(d) && InitScreenCache(d));
  if (!ok) {
    // The matrix stays, so that a later selection can try again.
    ReleaseTables(d);
    return FALSE;
  }
  // Set last, so that the flag stands only for complete tables.
  d->flags |= DITHER_PREPARED;
  return TRUE;
}

void HT_FreeDither(DITHER* d) {
  if (!d) return;
  ReleaseTables(d);
  // A borrowed matrix is neither freed nor forgotten, so such a dither can be prepared again.
  if (d->flags & DITHER_OWNSMATRIX) HalftoneFree(const_cast<BYTE*>(d->matrix));
  if (d->flags & DITHER_OWNSMATRIX) d->matrix = nullptr;
  d->flags &= WORD(~DITHER_OWNSMATRIX);
}

BOOL HT_RenderRow8x8(DITHER* d, LONG pixels, LONG xPhase, LONG row, LONG rowBytes, const BYTE* gray, BYTE* out) {
  if (!RowArgs(d, pixels, rowBytes, gray, out) || d->width != 8) return FALSE;
  RenderFixed(d, pixels, xPhase, row, rowBytes, gray, out);
  return TRUE;
}

BOOL HT_RenderRow16x16(DITHER* d, LONG pixels, LONG xPhase, LONG row, LONG rowBytes, const BYTE* gray, BYTE* out) {
  if (!RowArgs(d, pixels, rowBytes, gray, out) || d->width != 16) return FALSE;
  RenderFixed(d, pixels, xPhase, row, rowBytes, gray, out);
  return TRUE;
}

BOOL HT_RenderRowANY(DITHER* d, LONG pixels, LONG xPhase, LONG row, LONG rowBytes, const BYTE* gray, BYTE* out) {
  // The work buffer exists only for dithers prepared with DITHER_ANYSIZE, so this turns away the
  // doubled cells.
  if (!RowArgs(d, pixels, rowBytes, gray, out) || !d->work) return FALSE;
  RenderLoTech(d, pixels, xPhase, row, rowBytes, gray, out);
  return TRUE;
}

LONG HT_WriteGrayRow(DITHER* d, PDLCONTEXT* ctx, LONG pixels, LONG xPhase, LONG row, LONG rowBytes, const BYTE* gray,
                     BYTE* out, BYTE* seed) {
  // The output callback is checked before rendering, so no row is rendered that could not be sent.
  // Each refusal returns -1.
  if (!d || !d->RenderRow || !d->RowOutput || !d->RenderRow(d, pixels, xPhase, row, rowBytes, gray, out)) return -1;
  return Send(d, ctx, out, seed, rowBytes);
}

LONG HT_WriteRunRender8x8(DITHER* d, PDLCONTEXT* ctx, LONG pixels, LONG xPhase, LONG row, LONG rowBytes,
                          const BYTE*, BYTE* out, BYTE* seed, const HT_RUNS* runs) {
  if (!d || d->width != 8) return -1;
  return RunRenderFixed(d, ctx, pixels, xPhase, row, rowBytes, out, seed, runs);
}

LONG HT_WriteRunRender16x16(DITHER* d, PDLCONTEXT* ctx, LONG pixels, LONG xPhase, LONG row, LONG rowBytes,
                            const BYTE*, BYTE* out, BYTE* seed, const HT_RUNS* runs) {
  if (!d || d->width != 16) return -1;
  return RunRenderFixed(d, ctx, pixels, xPhase, row, rowBytes, out, seed, runs);
}

LONG HT_WriteRunRenderANY(DITHER* d, PDLCONTEXT* ctx, LONG pixels, LONG xPhase, LONG row, LONG rowBytes,
                          const BYTE* gray, BYTE* out, BYTE* seed, const HT_RUNS*) {
  // Unlike the fixed cells, this one has no screen cache to draw from, so it ignores the runs and
  // renders the gray row.
  if (!d || !d->RowOutput || !HT_RenderRowANY(d, pixels, xPhase, row, rowBytes, gray, out)) return -1;
  return Send(d, ctx, out, seed, rowBytes);
}

LONG HT_GrayPattern16x16(DITHER* d, WORD level, BYTE* out) {
  if (!d || !out || !(d->flags & DITHER_PREPARED) || !d->screenCache || d->width != 16) return 0;
  // One copy is enough because cache rows and pattern rows are both two bytes wide here: 16
  // consecutive rows make 32 bytes. Levels above 255 count as 255.
  memcpy(out, CacheSlot(d, level > 255 ? 255 : level, 0), size_t(d->patternBytes));
  return 1;
}

LONG HT_GrayPattern8x8(DITHER* d, WORD level, BYTE* out) {
  if (!d || !out || !(d->flags & DITHER_PREPARED) || !d->screenCache || d->width != 8) return 0;
  // Pattern rows are two bytes wide: each holds the cell's byte twice.
  for (LONG r = 0; r < d->height; ++r) {
    const BYTE b = *CacheSlot(d, level > 255 ? 255 : level, r);
    out[r * d->patternRowBytes] = out[r * d->patternRowBytes + 1] = b;
  }
  return 1;
}

LONG HT_GrayPatternANY(DITHER* d, WORD level, BYTE* out) {
  if (!d || !out || !(d->flags & DITHER_PREPARED) || !d->grayBuffer) return 0;
  // The pattern is rendered on demand from a flat row of one gray. The caller's buffer must hold
  // patternBytes; RenderLoTech clears the padding of each pattern row.
  memset(d->grayBuffer, level > 255 ? 255 : level, size_t(d->width));
  for (LONG r = 0; r < d->height; ++r)
    RenderLoTech(d, d->width, 0, r, d->patternRowBytes, d->grayBuffer, out + size_t(r) * size_t(d->patternRowBytes));
  return 1;
}
