// Arithmetic shared by the layout engine's files. Every product is taken in 64 bits and
// every result saturated to 32, so no devmode or image value can overflow a computation.
#pragma once
#include <render/layout.h>

#include <cstdint>
#include <limits>

namespace layout_detail {

constexpr LONG kUnitsPerInch = 720;
constexpr LONG kDenominator = 1000;   // scales in thousandths
constexpr LONG kZoomDenominator = 100;  // scales in percent

inline LONG Sat(int64_t v) {
  if (v > std::numeric_limits<LONG>::max()) return std::numeric_limits<LONG>::max();
  if (v < std::numeric_limits<LONG>::min()) return std::numeric_limits<LONG>::min();
  return static_cast<LONG>(v);
}

// a x b / c, truncating toward zero (unlike the platform's rounding MulDiv); c must not be 0.
inline LONG MulDivTrunc(int64_t a, int64_t b, int64_t c) { return Sat(a * b / c); }

// 1/720 inch to dots at the devmode's horizontal and vertical resolution.
inline LONG DotsX(const DriverDevmode* dm, LONG v) { return MulDivTrunc(v, dm->dm.dmPrintQuality, kUnitsPerInch); }
inline LONG DotsY(const DriverDevmode* dm, LONG v) { return MulDivTrunc(v, dm->dm.dmYResolution, kUnitsPerInch); }

}  // namespace layout_detail

namespace layout_detail {

// Layout processing on with counts and a denominator the engine can compute with. A block
// copied from outside that is on but not workable maps nothing and indexes nothing.
inline bool Workable(const LAYOUT* l) {
  return l && l->nupCount >= 1 && l->nupCount <= LAYOUT_MAX_SUBPAGES && l->denominator > 0;
}

}  // namespace layout_detail

namespace layout_detail {

// DMFlags bits the layout reads.
constexpr DWORD kDmfColumnsFirst = 0x8;
constexpr DWORD kDmfRightToLeft = 0x10;
constexpr DWORD kDmfBottomToTop = 0x20;
constexpr DWORD kDmfDestPaperMask = 0xC0;
constexpr int kDmfDestPaperShift = 6;
constexpr DWORD kDmfLockZoom = 0x800;
constexpr DWORD kDmfLockMargins = 0x2000;
constexpr DWORD kDmfLockNup = 0x4000;
constexpr DWORD kDmfScaling = 0x8000;
constexpr DWORD kDmfTranslation = 0x10000;
constexpr DWORD kDmfZoom = 0x20000;
constexpr DWORD kDmfPoster = 0x40000;

// The engine can work over the context: it has its devmode and its block.
inline bool HasBlock(const LayoutContext* c) { return c && c->devmode && c->layout; }
inline bool Usable(const LayoutContext* c) { return HasBlock(c) && c->readers; }

// Poster printing is the layout mode: no sort mode, and a zoom percentage to enlarge by
// (a poster of 0 per cent would divide by it and is not laid out).
inline bool PosterChosen(const DriverDevmode* dm, LONG sortFlags) {
  return (dm->dmFlags & kDmfPoster) && (sortFlags & SORTMODE_MASK) == 0 && dm->zoomPercent > 0;
}

}  // namespace layout_detail
