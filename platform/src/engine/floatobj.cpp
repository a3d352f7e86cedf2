// FLOATOBJ arithmetic: the object keeps the bits of a double.
#include <plat/winddi.h>

#include <cmath>
#include <cstring>

namespace {

// Emulates the engine's floating-point calls on an object that holds one double. Get copies the
// bits out and Put copies a result back; the arithmetic calls chain the two and leave the result
// in the first operand. Comparisons only read, so with a NaN operand they follow the usual rules
// and come out FALSE.
double Get(const FLOATOBJ* f) {
  double d;
  static_assert(sizeof(d) == sizeof(FLOATOBJ));
  memcpy(&d, f, sizeof d);
  return d;
}

void Put(FLOATOBJ* f, double d) { memcpy(f, &d, sizeof d); }

}  // namespace

VOID FLOATOBJ_SetLong(PFLOATOBJ pf, LONG l) { Put(pf, l); }
VOID FLOATOBJ_SetFloat(PFLOATOBJ pf, FLOATL f) { Put(pf, f); }

LONG FLOATOBJ_GetLong(PFLOATOBJ pf) {
  // Dropping the fraction first makes the range tests exact: 2147483647.5 becomes 2147483647 and
  // returns INT32_MAX, while -2.7 gives -2.
  double d = std::trunc(Get(pf));
  // NaN fails both range tests below, so without this line it would reach the cast, which is
  // undefined for it.
  if (std::isnan(d)) return 0;
  if (d >= 2147483647.0) return INT32_MAX;
  if (d <= -2147483648.0) return INT32_MIN;
  return static_cast<LONG>(d);
}

FLOATL FLOATOBJ_GetFloat(PFLOATOBJ pf) { return static_cast<FLOATL>(Get(pf)); }
VOID FLOATOBJ_Add(PFLOATOBJ pf, PFLOATOBJ pf1) { Put(pf, Get(pf) + Get(pf1)); }
VOID FLOATOBJ_AddLong(PFLOATOBJ pf, LONG l) { Put(pf, Get(pf) + l); }
VOID FLOATOBJ_Sub(PFLOATOBJ pf, PFLOATOBJ pf1) { Put(pf, Get(pf) - Get(pf1)); }
VOID FLOATOBJ_SubLong(PFLOATOBJ pf, LONG l) { Put(pf, Get(pf) - l); }
VOID FLOATOBJ_Mul(PFLOATOBJ pf, PFLOATOBJ pf1) { Put(pf, Get(pf) * Get(pf1)); }
VOID FLOATOBJ_MulLong(PFLOATOBJ pf, LONG l) { Put(pf, Get(pf) * l); }
VOID FLOATOBJ_Div(PFLOATOBJ pf, PFLOATOBJ pf1) { Put(pf, Get(pf) / Get(pf1)); }
VOID FLOATOBJ_DivLong(PFLOATOBJ pf, LONG l) { Put(pf, Get(pf) / l); }
VOID FLOATOBJ_Neg(PFLOATOBJ pf) { Put(pf, -Get(pf)); }
BOOL FLOATOBJ_Equal(PFLOATOBJ pf, PFLOATOBJ pf1) { return Get(pf) == Get(pf1); }
BOOL FLOATOBJ_EqualLong(PFLOATOBJ pf, LONG l) { return Get(pf) == l; }
BOOL FLOATOBJ_GreaterThan(PFLOATOBJ pf, PFLOATOBJ pf1) { return Get(pf) > Get(pf1); }
BOOL FLOATOBJ_GreaterThanLong(PFLOATOBJ pf, LONG l) { return Get(pf) > l; }
BOOL FLOATOBJ_LessThan(PFLOATOBJ pf, PFLOATOBJ pf1) { return Get(pf) < Get(pf1); }
BOOL FLOATOBJ_LessThanLong(PFLOATOBJ pf, LONG l) { return Get(pf) < l; }
