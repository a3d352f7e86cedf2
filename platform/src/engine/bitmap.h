// Pixels of engine bitmaps and the translation between palettes, shared by the bitmap
// objects and the transfers.
#pragma once
#include <plat/winddi.h>

#include <cstdint>

#include "engine/engine.h"

namespace plat::engine {

inline ULONG BitsPerPixel(ULONG format) {
  switch (format) {
    case BMF_1BPP: return 1;
    case BMF_4BPP: return 4;
    case BMF_8BPP: return 8;
    case BMF_16BPP: return 16;
    case BMF_24BPP: return 24;
    case BMF_32BPP: return 32;
    default: return 0;
  }
}

// Row bytes of a row of cx pixels, unaligned.
inline uint64_t RowBytes(int64_t cx, ULONG bpp) { return (uint64_t(cx) * bpp + 7) / 8; }

// The raw value of pixel (x, y), y counted from the top; the caller keeps inside the bitmap.
inline ULONG ReadPixel(const SURFOBJ* so, LONG x, LONG y) {
  const BYTE* row = static_cast<const BYTE*>(so->pvScan0) + int64_t(y) * so->lDelta;
  switch (so->iBitmapFormat) {
    case BMF_1BPP: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case BMF_4BPP: return (x & 1) ? row[x >> 1] & 0xF : row[x >> 1] >> 4;
    case BMF_8BPP: return row[x];
    case BMF_16BPP: return ULONG(row[2 * x]) | ULONG(row[2 * x + 1]) << 8;
    case BMF_24BPP: return ULONG(row[3 * x]) | ULONG(row[3 * x + 1]) << 8 | ULONG(row[3 * x + 2]) << 16;
    default: {
      const BYTE* p = row + 4 * int64_t(x);
      return ULONG(p[0]) | ULONG(p[1]) << 8 | ULONG(p[2]) << 16 | ULONG(p[3]) << 24;
    }
  }
}

inline void WritePixel(SURFOBJ* so, LONG x, LONG y, ULONG v) {
  BYTE* row = static_cast<BYTE*>(so->pvScan0) + int64_t(y) * so->lDelta;
  switch (so->iBitmapFormat) {
    case BMF_1BPP: {
      BYTE bit = BYTE(0x80 >> (x & 7));
      row[x >> 3] = (v & 1) ? row[x >> 3] | bit : row[x >> 3] & ~bit;
      break;
    }
    case BMF_4BPP:
      row[x >> 1] = (x & 1) ? BYTE((row[x >> 1] & 0xF0) | (v & 0xF)) : BYTE((row[x >> 1] & 0x0F) | (v & 0xF) << 4);
      break;
    case BMF_8BPP: row[x] = BYTE(v); break;
    case BMF_16BPP:
      row[2 * x] = BYTE(v);
      row[2 * x + 1] = BYTE(v >> 8);
      break;
    case BMF_24BPP:
      for (int k = 0; k < 3; ++k) row[3 * x + k] = BYTE(v >> (8 * k));
      break;
    default:
      for (int k = 0; k < 4; ++k) row[4 * int64_t(x) + k] = BYTE(v >> (8 * k));
  }
}

// The mask of a format's value bits.
inline ULONG ValueMask(ULONG format) {
  ULONG bpp = BitsPerPixel(format);
  return bpp >= 32 ? 0xFFFFFFFFu : (1u << bpp) - 1;
}

// XLATEOBJ_iXlate for the pixels of one transfer: the palettes are looked up once.
class Translator {
 public:
  explicit Translator(XLATEOBJ* xo);
  ULONG operator()(ULONG v) const;

 private:
  XLATEOBJ* xo_;
  bool palettes_ = false;
  PaletteColors src_, dst_;
};

// A bitmap the engine knows (made by EngCreateBitmap), or a bitmap surface the caller
// described itself; null for anything else.
bool UsableBitmap(const SURFOBJ* so);

}  // namespace plat::engine
