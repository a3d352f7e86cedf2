// Bit-block transfers between engine bitmaps: EngBitBlt, EngCopyBits, EngStretchBlt.
// Pixels are picked, translated and combined here exactly; filtered (HALFTONE) scaling
// of direct-colour targets is pixman's.
#include <pixman.h>
#include <plat/errors.h>
#include <plat/system.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "engine/bitmap.h"

namespace plat::engine {
namespace {

// Carries out the three transfer calls through one routine: the entry points put their rectangles
// in order and pack a Transfer, and Run does the work. Run checks the surfaces, cuts the target
// down to the clip, reads the whole translated source into memory, resizes it with Halftone where
// that applies, and then combines pattern, source and target pixel by pixel with Rop3. A ROP4
// holds the code for set mask bits in its low byte and the one for clear bits in the next; a mask
// is needed only when the two differ.
constexpr ULONG kRopSrcCopy = 0xCCCC;

// Any ROP3 over whole values: bit k of the code is the result for pattern, source and
// target bits (k >> 2, k >> 1, k) & 1.
ULONG Rop3(BYTE rop, ULONG p, ULONG s, ULONG d) {
  // Each set bit of the code adds the positions where all three inputs match k. For 0x5A these are
  // k = 1, 3, 4 and 6, which together make p ^ d. The inversions also set bits above the pixel's
  // width, so the caller has to mask the result.
  ULONG r = 0;
  for (int k = 0; k < 8; ++k)
    if (rop & (1 << k)) r |= ((k & 4) ? p : ~p) & ((k & 2) ? s : ~s) & ((k & 1) ? d : ~d);
  return r;
}
// The code depends on the source if flipping bit 1 of k changes a result. For 0xCC the two sides
// are 0x33 and 0, so it does; for 0xF0 both are 0x30.
bool UsesSource(BYTE rop) { return ((rop >> 2) & 0x33) != (rop & 0x33); }
// Bit 2 of k stands for the pattern, so the two halves of the code are compared: they differ for
// 0xF0 and agree for 0xCC.
bool UsesPattern(BYTE rop) { return (rop >> 4) != (rop & 0xF); }

bool Intersect(const RECTL& a, const RECTL& b, RECTL* out) {
  *out = {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  // Rectangles that only share an edge do not intersect, since right and bottom are exclusive.
  return out->left < out->right && out->top < out->bottom;
}

// The pieces of the clip inside the target rectangle; false when the clip cannot be read.
bool ClipPieces(CLIPOBJ* pco, const RECTL& target, std::vector<RECTL>* out) {
  RECTL r;
  if (!pco) {
    if (Intersect(target, target, &r)) out->push_back(r);
    return true;
  }
  if (pco->iDComplexity == DC_TRIVIAL) {
    if (Intersect(target, target, &r)) out->push_back(r);
    return true;
  }
  if (pco->iDComplexity == DC_RECT) {
    if (Intersect(target, pco->rclBounds, &r)) out->push_back(r);
    return true;
  }
  // Laid out like ENUMRECTS, a count followed by rectangles, so one call fetches up to eight.
  struct {
    ULONG c;
    RECTL arcl[8];
  } batch;
  CLIPOBJ_cEnumStart(pco, FALSE, CT_RECTANGLES, CD_ANY, 0);
  BOOL more;
  do {
    // The result says whether more follow, so the batch that comes with FALSE still counts: ten
    // rectangles arrive as 8 with TRUE and 2 with FALSE.
    more = CLIPOBJ_bEnum(pco, sizeof batch, reinterpret_cast<ULONG*>(&batch));
    for (ULONG i = 0; i < std::min<ULONG>(batch.c, 8); ++i)
      if (Intersect(target, batch.arcl[i], &r)) out->push_back(r);
  } while (more);
  return true;
}

// The brush's solid colour; false for a brush the transfer cannot draw with.
bool BrushValue(BRUSHOBJ* pbo, ULONG* value) {
  if (!pbo) return false;
  // Hatch and pattern brushes carry this value instead of a colour.
  if (pbo->iSolidColor == 0xFFFFFFFFu) return false;
  *value = pbo->iSolidColor;
  return true;
}

// Target values of a 16-, 24- or 32-bit target as x8r8g8b8 and back (16 bits: 5-5-5).
uint32_t ToX8R8G8B8(ULONG format, ULONG v) {
  if (format != BMF_16BPP) return v & 0xFFFFFF;
  // Repeating the top bits takes 31 to 255 and 16 to 132; FromX8R8G8B8 drops the low three bits
  // again, so unfiltered values survive the round trip.
  auto wide = [](ULONG f) { return (f << 3) | (f >> 2); };
  return wide(v >> 10 & 31) << 16 | wide(v >> 5 & 31) << 8 | wide(v & 31);
}
ULONG FromX8R8G8B8(ULONG format, uint32_t c) {
  if (format != BMF_16BPP) return c & 0xFFFFFF;
  return (c >> 19 & 31) << 10 | (c >> 11 & 31) << 5 | (c >> 3 & 31);
}

// Filtered scaling of target values (sw x sh) to w x h.
bool Halftone(ULONG format, std::vector<ULONG>& values, LONG sw, LONG sh, LONG w, LONG h) {
  std::vector<uint32_t> in(values.size()), out(size_t(w) * size_t(h));
  for (size_t i = 0; i < values.size(); ++i) in[i] = ToX8R8G8B8(format, values[i]);
  // Both images use the vectors' memory directly, so in and out must outlive them.
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_x8r8g8b8, sw, sh, in.data(), sw * 4);
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_x8r8g8b8, w, h, out.data(), w * 4);
  bool ok = src && dst;
  if (ok) {
    // The transform leads from target to source coordinates, so halving 100 pixels to 50 takes a
    // scale of 2.
    const double sx = double(sw) / w, sy = double(sh) / h;
    pixman_transform_t t;
    pixman_transform_init_scale(&t, pixman_double_to_fixed(sx), pixman_double_to_fixed(sy));
    pixman_image_set_transform(src, &t);
    int n = 0;
    // Scales below 1 are raised to 1, so enlarging does not narrow the filter below one source
    // pixel; shrinking widens it to cover the pixels that are merged.
    pixman_fixed_t* params = pixman_filter_create_separable_convolution(
        &n, pixman_double_to_fixed(std::max(sx, 1.0)), pixman_double_to_fixed(std::max(sy, 1.0)),
        PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_LINEAR, PIXMAN_KERNEL_LINEAR, 4, 4);
    ok = params && pixman_image_set_filter(src, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, n);
    // pixman keeps its own copy of the parameters.
    free(params);
    // Repeats the edge pixels outwards, since the filter reaches past the border and would
    // otherwise blend in empty pixels there.
    pixman_image_set_repeat(src, PIXMAN_REPEAT_PAD);
    if (ok) pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, w, h);
  }
  if (src) pixman_image_unref(src);
  if (dst) pixman_image_unref(dst);
  if (!ok) return false;
  // From here on values holds w by h pixels instead of sw by sh, which Run allows for when it
  // indexes them.
  values.resize(out.size());
  for (size_t i = 0; i < out.size(); ++i) values[i] = FromX8R8G8B8(format, out[i]);
  return true;
}

struct Transfer {
  SURFOBJ* dst;
  SURFOBJ* src;
  SURFOBJ* mask;
  CLIPOBJ* clip;
  XLATEOBJ* xlate;
  RECTL target;  // ordered
  // Set when target and source run in opposite directions along that axis.
  bool mirrorX, mirrorY;
  RECTL source;  // ordered; empty without a source
  POINTL maskOrigin;
  BRUSHOBJ* brush;
  ROP4 rop4;
  bool halftone;
};

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

bool Inside(const SURFOBJ* so, const RECTL& r) {
  return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && r.right <= so->sizlBitmap.cx &&
         r.bottom <= so->sizlBitmap.cy;
}

BOOL Run(const Transfer& t) {
  // Every failing return below comes before the first WritePixel, so a refused transfer leaves the
  // target as it was.
  if (!UsableBitmap(t.dst)) return Fail(ERROR_INVALID_PARAMETER);
  const BYTE fore = BYTE(t.rop4), back = BYTE(t.rop4 >> 8);
  const bool masked = fore != back;
  const bool needSource = UsesSource(fore) || UsesSource(back);
  if (needSource) {
    // Tested first to report compressed sources as unsupported; UsableBitmap would refuse them as
    // a bad parameter.
    if (t.src && (t.src->iBitmapFormat == BMF_4RLE || t.src->iBitmapFormat == BMF_8RLE))
      return Fail(ERROR_NOT_SUPPORTED);
    if (!UsableBitmap(t.src) || !Inside(t.src, t.source)) return Fail(ERROR_INVALID_PARAMETER);
  }
  if (masked && (!t.mask || !UsableBitmap(t.mask) || t.mask->iBitmapFormat != BMF_1BPP))
    return Fail(ERROR_INVALID_PARAMETER);
  ULONG pattern = 0;
  if ((UsesPattern(fore) || UsesPattern(back)) && !BrushValue(t.brush, &pattern)) return Fail(ERROR_NOT_SUPPORTED);
  // Taken from the whole target, not its visible part, so that clipping does not alter scaling or
  // mirroring.
  const LONG w = t.target.right - t.target.left, h = t.target.bottom - t.target.top;
  if (w <= 0 || h <= 0) return TRUE;
  std::vector<RECTL> pieces;
  const RECTL bounds{0, 0, t.dst->sizlBitmap.cx, t.dst->sizlBitmap.cy};
  RECTL visible;
  if (!Intersect(t.target, bounds, &visible)) return TRUE;
  if (!ClipPieces(t.clip, visible, &pieces)) return Fail(ERROR_NOT_SUPPORTED);

  // The source, translated, read before anything is written (it may be the target).
  LONG sw = 0, sh = 0;
  std::vector<ULONG> values;
  if (needSource) {
    sw = t.source.right - t.source.left;
    sh = t.source.bottom - t.source.top;
    // One Translator for the whole transfer, so the palettes are looked up once and not for each
    // pixel.
    Translator xlate(t.xlate);
    values.resize(size_t(sw) * size_t(sh));
    for (LONG y = 0; y < sh; ++y)
      for (LONG x = 0; x < sw; ++x)
        values[size_t(y) * sw + x] = xlate(ReadPixel(t.src, t.source.left + x, t.source.top + y));
  }
  const bool scaled = needSource && (sw != w || sh != h);
  bool filtered = false;
  // Averaging palette indices would give unrelated colours, so targets below 16 bits, and masked
  // transfers, pick the nearest pixel instead.
  if (scaled && t.halftone && !masked && BitsPerPixel(t.dst->iBitmapFormat) >= 16) {
    filtered = Halftone(t.dst->iBitmapFormat, values, sw, sh, w, h);
    if (!filtered) return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
  const ULONG valueMask = ValueMask(t.dst->iBitmapFormat);
  for (const RECTL& piece : pieces) {
    for (LONG y = piece.top; y < piece.bottom; ++y) {
      LONG j = y - t.target.top;
      if (t.mirrorY) j = h - 1 - j;
      for (LONG x = piece.left; x < piece.right; ++x) {
        LONG i = x - t.target.left;
        if (t.mirrorX) i = w - 1 - i;
        // The source pixel under the target pixel's centre, in 64 bits.
        LONG si = i, sj = j;
        if (scaled && !filtered) {
          // Enlarging 2 pixels to 4 picks 0, 0, 1, 1, and shrinking 4 to 2 picks 1 and 3. As 2i +
          // 1 is less than 2w, the result stays below sw.
          si = LONG((2 * int64_t(i) + 1) * sw / (2 * int64_t(w)));
          sj = LONG((2 * int64_t(j) + 1) * sh / (2 * int64_t(h)));
        }
        const ULONG s = needSource ? values[size_t(sj) * (filtered ? w : sw) + si] : 0;
        BYTE rop = fore;
        if (masked) {
          // The mask follows the source's pixels, so it is scaled and mirrored along with them.
          // Positions outside the mask count as clear and get the background code.
          LONG mx = t.maskOrigin.x + (filtered ? i : si), my = t.maskOrigin.y + (filtered ? j : sj);
          bool on = mx >= 0 && my >= 0 && mx < t.mask->sizlBitmap.cx && my < t.mask->sizlBitmap.cy &&
                    ReadPixel(t.mask, mx, my);
          rop = on ? fore : back;
        }
        const ULONG d = ReadPixel(t.dst, x, y);
        WritePixel(t.dst, x, y, Rop3(rop, pattern, s, d) & valueMask);
      }
    }
  }
  return TRUE;
}

// A rectangle in order, and whether it was turned.
RECTL Ordered(const RECTL& r, bool* mirrorX, bool* mirrorY) {
  *mirrorX = r.right < r.left;
  *mirrorY = r.bottom < r.top;
  // A target from 10 to 2 becomes 2 to 10 with mirrorX set.
  return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
          std::max(r.top, r.bottom)};
}

}  // namespace
}  // namespace plat::engine

using namespace plat::engine;

BOOL EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
               POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL*, ROP4 rop4) {
  if (!prclTrg) return Fail(ERROR_INVALID_PARAMETER);
  bool mx, my;
  RECTL target = Ordered(*prclTrg, &mx, &my);
  const POINTL s = pptlSrc ? *pptlSrc : POINTL{0, 0};
  if ((UsesSource(BYTE(rop4)) || UsesSource(BYTE(rop4 >> 8))) && !pptlSrc) return Fail(ERROR_INVALID_PARAMETER);
  // The source gets the size of the target, so this call does not scale, and the turn flags from
  // Ordered are not passed on.
  const RECTL source{s.x, s.y, s.x + (target.right - target.left), s.y + (target.bottom - target.top)};
  return Run({psoTrg, psoSrc, psoMask, pco, pxlo, target, false, false, source, pptlMask ? *pptlMask : POINTL{0, 0},
              pbo, rop4 & 0xFFFF, false});
}

BOOL EngCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                 POINTL* pptlSrc) {
  // 0xCC in both bytes uses neither mask nor pattern, so both can be null.
  return EngBitBlt(psoDest, psoSrc, nullptr, pco, pxlo, prclDest, pptlSrc, nullptr, nullptr, nullptr, kRopSrcCopy);
}

BOOL EngStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                   COLORADJUSTMENT*, POINTL*, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask, ULONG iMode) {
  if (!prclDest || !prclSrc || iMode < BLACKONWHITE || iMode > HALFTONE) return Fail(ERROR_INVALID_PARAMETER);
  bool dx, dy, sx, sy;
  RECTL target = Ordered(*prclDest, &dx, &dy);
  RECTL source = Ordered(*prclSrc, &sx, &sy);
  // A mask picks where the source is copied: 0xAACC copies where its bit is 1.
  const ROP4 rop = psoMask ? 0xAACC : kRopSrcCopy;
  // Turning both rectangles along an axis cancels out, so only a difference mirrors.
  return Run({psoDest, psoSrc, psoMask, pco, pxlo, target, dx != sx, dy != sy, source,
              pptlMask ? *pptlMask : POINTL{0, 0}, nullptr, rop, iMode == HALFTONE});
}
