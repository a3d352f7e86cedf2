// Engine bitmaps (EngCreateBitmap, locking, deleting) and colour translation objects.
#include "engine/bitmap.h"

#include <plat/errors.h>
#include <plat/system.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "engine/engine.h"

namespace plat::engine {
namespace {

// Keeps the engine's bitmaps and palette translations in two process-wide maps and gives callers
// pointers to the public SURFOBJ or XLATEOBJ inside the entries. EngCreateBitmap fills an entry,
// EngLockSurface and EngUnlockSurface count its users, and DeleteBitmap refuses while that count
// is above zero. A colour without a table goes from the source palette to 0x00BBGGRR and from
// there to the target palette. Mutex() guards both maps; BitmapInUse, DeleteBitmap and
// BitmapObjectsOutstanding do not take it themselves, so their caller has to hold it.
struct Bitmap {
  SURFOBJ so{};
  std::unique_ptr<uint32_t[]> bits;  // the engine's rows; empty for the caller's
  ULONG locks = 0;
};

// A translation through two palettes, behind the public object.
struct Xlate {
  XLATEOBJ xo{};
  PaletteColors src, dst;
  std::vector<ULONG> table;
};

struct Bitmaps {
  // An unordered_map leaves its elements in place when it grows, so a SURFOBJ pointer from
  // EngLockSurface stays valid until its entry is erased.
  std::unordered_map<HANDLE, Bitmap> bitmaps;
  std::unordered_map<const XLATEOBJ*, std::unique_ptr<Xlate>> xlates;
  ULONG nextUniq = 1;
};

Bitmaps& B() {
  // Allocated once and not destroyed, so the maps still exist while other static objects are torn
  // down at exit.
  static Bitmaps* b = new Bitmaps;
  return *b;
}

// The low set bit and the width of a bit-field mask.
void MaskShape(FLONG mask, int* shift, int* bits) {
  *shift = mask ? __builtin_ctz(mask) : 0;
  *bits = mask ? __builtin_popcount(mask) : 0;
}

ULONG FieldTo8(ULONG v, FLONG mask) {
  int shift, bits;
  MaskShape(mask, &shift, &bits);
  if (!bits) return 0;
  ULONG f = (v & mask) >> shift;
  if (bits >= 8) return f >> (bits - 8);
  // Widen by repeating the top bits, so that a full field gives 255.
  ULONG out = 0;
  // With the 5-bit mask 0x7C00 a field of 16 becomes 16 << 5 | 16 = 528 after two rounds, ten bits
  // in all; the shift below drops the extra two and gives 132.
  for (int have = 0; have < 8; have += bits) out = (out << bits) | f;
  return (out >> ((8 + bits - 1) / bits * bits - 8)) & 0xFF;
}

ULONG FieldFrom8(ULONG c, FLONG mask) {
  int shift, bits;
  MaskShape(mask, &shift, &bits);
  if (!bits) return 0;
  // A narrow field keeps the top bits of c, which undoes FieldTo8: 132 >> 3 is 16 again in five
  // bits.
  ULONG f = bits >= 8 ? c << (bits - 8) : c >> (8 - bits);
  return (f << shift) & mask;
}

ULONG Rgb(ULONG r, ULONG g, ULONG b) { return r | g << 8 | b << 16; }

// A palette value as 0x00BBGGRR.
ULONG ToRgb(const PaletteColors& p, ULONG v) {
  switch (p.mode) {
    case PAL_INDEXED: return v < p.colors.size() ? p.colors[v] & 0xFFFFFF : 0;
    case PAL_RGB: return v & 0xFFFFFF;
    case PAL_BGR: return Rgb(v >> 16 & 0xFF, v >> 8 & 0xFF, v & 0xFF);
    default: return Rgb(FieldTo8(v, p.masks[0]), FieldTo8(v, p.masks[1]), FieldTo8(v, p.masks[2]));
  }
}

ULONG FromRgb(const PaletteColors& p, ULONG rgb) {
  const ULONG r = rgb & 0xFF, g = rgb >> 8 & 0xFF, b = rgb >> 16 & 0xFF;
  switch (p.mode) {
    case PAL_INDEXED: {
      // The nearest entry; the first of equally near ones.
      ULONG best = 0;
      int64_t bestDistance = INT64_MAX;
      for (ULONG i = 0; i < p.colors.size(); ++i) {
        ULONG c = p.colors[i];
        // Signed differences, so that a darker entry does not wrap around. Grey 0x808080 is 49152
        // away from black and 48387 from white, so white wins.
        int64_t dr = int64_t(c & 0xFF) - r, dg = int64_t(c >> 8 & 0xFF) - g, db = int64_t(c >> 16 & 0xFF) - b;
        int64_t d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) bestDistance = d, best = i;
      }
      return best;
    }
    case PAL_RGB: return rgb & 0xFFFFFF;
    case PAL_BGR: return b | g << 8 | r << 16;
    default: return FieldFrom8(r, p.masks[0]) | FieldFrom8(g, p.masks[1]) | FieldFrom8(b, p.masks[2]);
  }
}

bool SamePalette(const PaletteColors& a, const PaletteColors& b) {
  if (a.mode != b.mode) return false;
  if (a.mode == PAL_INDEXED) return a.colors == b.colors;
  if (a.mode == PAL_BITFIELDS) return memcmp(a.masks, b.masks, sizeof a.masks) == 0;
  return true;
}

}  // namespace

Translator::Translator(XLATEOBJ* xo) : xo_(xo) {
  // Trivial and table translations need only the public fields. For the others the palettes are
  // copied under the lock, so that operator() can run for each pixel without taking it; an object
  // not in the map passes values through unchanged.
  if (!xo || (xo->flXlate & (XO_TRIVIAL | XO_TABLE))) return;
  std::lock_guard<std::mutex> lock(Mutex());
  auto it = B().xlates.find(xo);
  if (it == B().xlates.end()) return;
  palettes_ = true;
  src_ = it->second->src;
  dst_ = it->second->dst;
}

ULONG Translator::operator()(ULONG v) const {
  if (palettes_) return FromRgb(dst_, ToRgb(src_, v));
  if (!xo_ || !(xo_->flXlate & XO_TABLE)) return v;
  return xo_->pulXlate && v < xo_->cEntries ? xo_->pulXlate[v] : 0;
}

bool BitmapInUse(HANDLE h) { return B().bitmaps.count(h) != 0; }

bool DeleteBitmap(HSURF hsurf) {
  auto it = B().bitmaps.find(hsurf);
  // Erasing an entry frees rows the engine allocated; rows the caller supplied are left alone, as
  // bits is empty for them.
  if (it == B().bitmaps.end() || it->second.locks) return false;
  B().bitmaps.erase(it);
  return true;
}

size_t BitmapObjectsOutstanding() { return B().bitmaps.size() + B().xlates.size(); }

bool UsableBitmap(const SURFOBJ* so) {
  if (!so || so->iType != STYPE_BITMAP || !so->pvScan0 || so->sizlBitmap.cx <= 0 || so->sizlBitmap.cy <= 0)
    return false;
  // lDelta is negative for bottom-up bitmaps, so its size is what must cover a row. Formats
  // without a fixed pixel size give bpp 0 and are refused.
  const ULONG bpp = BitsPerPixel(so->iBitmapFormat);
  return bpp && uint64_t(std::llabs(int64_t(so->lDelta))) >= RowBytes(so->sizlBitmap.cx, bpp);
}

}  // namespace plat::engine

using namespace plat::engine;

HBITMAP EngCreateBitmap(SIZEL sizl, LONG lWidth, ULONG iFormat, FLONG fl, PVOID pvBits) {
  const ULONG bpp = BitsPerPixel(iFormat);
  // Rows of the engine's own memory stay within what a 32-bit size can hold.
  if (!bpp || sizl.cx <= 0 || sizl.cy <= 0 || lWidth < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const uint64_t minimum = RowBytes(sizl.cx, bpp);
  // A width of 0 asks for rows rounded up to four bytes: 10 pixels at 24 bits need 30 bytes and
  // get 32. A width given by the caller is used as it is.
  const uint64_t stride = lWidth ? uint64_t(lWidth) : (minimum + 3) / 4 * 4;
  const uint64_t total = stride * uint64_t(sizl.cy);
  // The stride must also fit a LONG, because lDelta stores it with either sign.
  if (stride < minimum || stride > 0x7FFFFFFF || total > 0x7FFFFFFF) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Bitmap b;
  BYTE* base = static_cast<BYTE*>(pvBits);
  if (!base) {
    b.bits.reset(new (std::nothrow) uint32_t[(total + 3) / 4]);
    if (!b.bits) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return 0;
    }
    if (!(fl & BMF_NOZEROINIT)) memset(b.bits.get(), 0, (total + 3) / 4 * 4);
    base = reinterpret_cast<BYTE*>(b.bits.get());
  }
  const bool topDown = fl & BMF_TOPDOWN;
  SURFOBJ& so = b.so;
  so.sizlBitmap = sizl;
  so.cjBits = ULONG(total);
  so.pvBits = base;
  // Bottom-up rows start at the last one in memory: with 3 rows of 32 bytes pvScan0 is base + 64
  // and lDelta is -32, while pvBits stays at the lowest address.
  so.pvScan0 = topDown ? base : base + (sizl.cy - 1) * stride;
  so.lDelta = topDown ? LONG(stride) : -LONG(stride);
  so.iBitmapFormat = iFormat;
  so.iType = STYPE_BITMAP;
  so.fjBitmap = topDown ? BMF_TOPDOWN : 0;
  std::lock_guard<std::mutex> lock(Mutex());
  HANDLE h = NewHandle();
  if (!h) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  so.hsurf = h;
  so.iUniq = B().nextUniq++;
  // Moving b hands over the ownership of the rows without moving them, so pvBits and pvScan0 stay
  // right.
  B().bitmaps.emplace(h, std::move(b));
  return h;
}

SURFOBJ* EngLockSurface(HSURF hsurf) {
  {
    // The inner block releases the lock before SurfaceObject is called for handles that are not
    // bitmaps.
    std::lock_guard<std::mutex> lock(Mutex());
    auto it = B().bitmaps.find(hsurf);
    if (it != B().bitmaps.end()) {
      ++it->second.locks;
      return &it->second.so;
    }
  }
  return SurfaceObject(hsurf);
}

VOID EngUnlockSurface(SURFOBJ* pso) {
  if (!pso) return;
  std::lock_guard<std::mutex> lock(Mutex());
  auto it = B().bitmaps.find(pso->hsurf);
  // The address is compared too, so a copy of a SURFOBJ carrying the same hsurf does not take away
  // a lock.
  if (it != B().bitmaps.end() && &it->second.so == pso && it->second.locks) --it->second.locks;
}

ULONG XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor) {
  if (!pxlo || (pxlo->flXlate & XO_TRIVIAL)) return iColor;
  // The table is read from the public fields, so an XLATEOBJ that a caller built itself works
  // without an entry in the map.
  if (pxlo->flXlate & XO_TABLE) return pxlo->pulXlate && iColor < pxlo->cEntries ? pxlo->pulXlate[iColor] : 0;
  std::lock_guard<std::mutex> lock(Mutex());
  auto it = B().xlates.find(pxlo);
  if (it == B().xlates.end()) return iColor;
  return FromRgb(it->second->dst, ToRgb(it->second->src, iColor));
}

XLATEOBJ* PlatEngCreateXlate(HPALETTE hpalSrc, HPALETTE hpalDst) {
  auto x = std::make_unique<Xlate>();
  std::lock_guard<std::mutex> lock(Mutex());
  if (!LockedPalette(hpalSrc, &x->src) || !LockedPalette(hpalDst, &x->dst)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  XLATEOBJ& xo = x->xo;
  xo.iUniq = B().nextUniq++;
  xo.iSrcType = USHORT(x->src.mode);
  xo.iDstType = USHORT(x->dst.mode);
  if (SamePalette(x->src, x->dst)) {
    xo.flXlate = XO_TRIVIAL;
  } else if (x->src.mode == PAL_INDEXED) {
    // Translating the whole source palette once makes each later pixel a lookup. Direct-colour
    // sources get no table and go through the stored palettes.
    for (ULONG c : x->src.colors) x->table.push_back(FromRgb(x->dst, c & 0xFFFFFF));
    xo.flXlate = XO_TABLE;
    xo.cEntries = ULONG(x->table.size());
    xo.pulXlate = x->table.data();
  }
  if (x->dst.mode == PAL_INDEXED && x->dst.colors.size() == 2) xo.flXlate |= XO_TO_MONO;
  // Taken before the move below, which leaves x null; the object itself stays where it is on the
  // heap.
  XLATEOBJ* out = &x->xo;
  B().xlates.emplace(out, std::move(x));
  return out;
}

VOID PlatEngDeleteXlate(XLATEOBJ* pxlo) {
  std::lock_guard<std::mutex> lock(Mutex());
  B().xlates.erase(pxlo);
}
