// Transforms: the world-to-device matrix a geometric line's width and styles are
// measured with, its kind, and points mapped through it either way.
#include <plat/errors.h>
#include <plat/system.h>

#include <cmath>
#include <new>

#include "engine/draw.h"

namespace {

struct Xform {
  XFORMOBJ xo{};  // first: the driver sees this
  XFORML m{};
};
static_assert(offsetof(Xform, xo) == 0);

Xform* XformOf(XFORMOBJ* xo) { return reinterpret_cast<Xform*>(xo); }

// The nearest 32-bit integer, FALSE when there is none.
bool ToLong(double v, LONG* out) {
  if (!std::isfinite(v)) return false;
  v = std::floor(v + 0.5);
  if (v < -2147483648.0 || v > 2147483647.0) return false;
  *out = static_cast<LONG>(v);
  return true;
}

}  // namespace

XFORMOBJ* PlatEngCreateXform(const XFORML* m) {
  Xform* x = new (std::nothrow) Xform;
  if (!x) return nullptr;
  x->m = m ? *m : XFORML{1, 0, 0, 1, 0, 0};
  ++plat::engine::DrawObjects();
  return &x->xo;
}

VOID PlatEngDeleteXform(XFORMOBJ* xo) {
  if (!xo) return;
  delete XformOf(xo);
  --plat::engine::DrawObjects();
}

ULONG XFORMOBJ_iGetXform(XFORMOBJ* xo, XFORML* out) {
  Xform* x = XformOf(xo);
  if (!x) return DDI_ERROR;
  const XFORML& m = x->m;
  if (out) *out = m;
  if (m.eM12 != 0 || m.eM21 != 0) return GX_GENERAL;
  if (m.eM11 != 1 || m.eM22 != 1) return GX_SCALE;
  return m.eDx != 0 || m.eDy != 0 ? GX_OFFSET : GX_IDENTITY;
}

BOOL XFORMOBJ_bApplyXform(XFORMOBJ* xo, ULONG iMode, ULONG cPoints, PVOID pvIn, PVOID pvOut) {
  Xform* x = XformOf(xo);
  if (!x || (cPoints && (!pvIn || !pvOut)) || iMode > XF_INV_FXTOL) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const XFORML& m = x->m;
  double a = m.eM11, b = m.eM12, c = m.eM21, d = m.eM22, dx = m.eDx, dy = m.eDy;
  const bool inverse = iMode == XF_INV_LTOL || iMode == XF_INV_FXTOL;
  if (inverse) {
    const double det = a * d - b * c;
    if (det == 0 || !std::isfinite(det)) return FALSE;
    const double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    const double idx = -(dx * ia + dy * ic), idy = -(dx * ib + dy * id);
    a = ia, b = ib, c = ic, d = id, dx = idx, dy = idy;
  }
  const double inScale = iMode == XF_INV_FXTOL ? 1.0 / FIX_ONE : 1.0;
  const double outScale = iMode == XF_LTOFX ? FIX_ONE : 1.0;
  const auto* in = static_cast<const LONG*>(pvIn);
  auto* out = static_cast<LONG*>(pvOut);
  for (ULONG i = 0; i < cPoints; ++i) {
    // Read both before writing: in and out may be the same array.
    const double px = in[2 * i] * inScale, py = in[2 * i + 1] * inScale;
    LONG ox, oy;
    if (!ToLong((px * a + py * c + dx) * outScale, &ox) || !ToLong((px * b + py * d + dy) * outScale, &oy))
      return FALSE;
    out[2 * i] = ox;
    out[2 * i + 1] = oy;
  }
  return TRUE;
}
