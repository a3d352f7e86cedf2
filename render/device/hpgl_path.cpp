/*
 * Turns the engine's paths, brush fills and clips into HP-GL/2 commands written to the device
 * record's output context. A drawing call first prepares the pen or fill, then sets line
 * attributes if it strokes, takes the bounds, settles the clip window and sends the geometry. A
 * plain stroke sends the path again for every clip rectangle, while fills define a polygon once
 * and repeat just the fill and edge commands. The clip window flags, the page flags and the cached
 * dash pattern stay on the device record between calls, so a step that changes printer state has
 * to keep them in agreement. Complex clips may instead go through an optional table of host
 * functions.
 */
#include "device/hpgl_path.h"

#include <plat/errors.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "device/cursor.h"
#include "device/hpgl_prep.h"
#include "device/layout_ctx.h"
#include "engine/engines.h"
#include "pdl/attrs.h"
#include "pdl/writers.h"

namespace {

// Null until SetHostClipPaths is called. The table is kept by address, not copied, so it must
// outlive all drawing that may use it.
const HostClipPaths* g_hostClip = nullptr;

// The bounds must themselves fit a LONG, or the narrowing cast would lose bits.
LONG Clamp64(int64_t v, int64_t lo, int64_t hi) { return static_cast<LONG>(std::clamp(v, lo, hi)); }
// The upper end is one below the limit so that the largest difference, (2^30 - 1) - (-2^30) = 2^31
// - 1, still fits a LONG.
LONG ClampCoord(int64_t v) { return Clamp64(v, -int64_t{kHpglCoordLimit}, int64_t{kHpglCoordLimit} - 1); }

// A device point as HP-GL/2 coordinates: the sub-page mapping, then kept in the range in
// which every difference of two points is a 32-bit value.
POINTL Map(PCLPDEV* pdev, LONG x, LONG y) {
  POINTL p{x, y};
  GDICoord2HPGL(pdev, &p);
  return {ClampCoord(p.x), ClampCoord(p.y)};
}
// Path points are 28.4 fixed point; the shift drops the fraction towards minus infinity, so 47
// (2.94) becomes 2 and -1 becomes -1.
POINTL MapFix(PCLPDEV* pdev, const POINTFIX& f) { return Map(pdev, f.x >> 4, f.y >> 4); }

void Write(PCLPDEV* pdev, const char* text) { WriteBytes(&pdev->ctx, text, static_cast<DWORD>(strlen(text))); }

// Encoded points are offsets from the previous one, so last has to match the printer's pen
// position before the call; it is moved on here for the next pair.
void RelPair(PCLPDEV* pdev, POINTL* last, POINTL p) {
  DevWriteBase64(pdev, p.x - last->x);
  DevWriteBase64(pdev, p.y - last->y);
  *last = p;
}

// Inverted rectangles count as empty too, which matters for the results of clip adjustment.
bool EmptyRect(const RECTL& r) { return r.left >= r.right || r.top >= r.bottom; }

// A clip that lets nothing through: there is nothing to draw.
bool ClipsEverything(const CLIPOBJ* clip) {
  // Recognises an empty rectangular clip only; a complex clip shows itself empty during
  // enumeration, in HPGLGetClipRect.
  return clip && clip->iDComplexity == DC_RECT && EmptyRect(clip->rclBounds);
}

// Takes the corners as left-bottom, then right-top. The window flag is recorded with the command
// so that ClearHPGLClipping can tell a window is in force.
void WriteWindow(PCLPDEV* pdev, const RECTL& r) {
  const POINTL a = Map(pdev, r.left, r.bottom), b = Map(pdev, r.right, r.top);
  WriteFormatted(&pdev->ctx, "IW%d,%d,%d,%d", a.x, a.y, b.x, b.y);
  pdev->ctx.validBits |= STATE_CLIPWINDOW;
  pdev->clipState = 0;  // no clip region is held as a path any more
}

// Null stands for three cases alike: no table, no Status function, or a device without the engine.
// Callers then fall back to clip rectangles.
DWORD* HostStatus(PCLPDEV* pdev) { return g_hostClip && g_hostClip->Status ? g_hostClip->Status(pdev) : nullptr; }

// Runs draw once without enumeration, else once per clip rectangle with its window set.
template <class Draw>
BOOL ForEachWindow(PCLPDEV* pdev, CLIPOBJ* clip, BOOL enumerate, Draw draw) {
  if (!enumerate) {
    draw(0);
    return TRUE;
  }
  // Expects the clip's enumeration to have been started already, by bDoHPGLClipObj or ClipAsPath.
  auto* one = static_cast<ENUMRECTS*>(EngAllocMem(FL_ZERO_MEMORY, sizeof(ENUMRECTS), kPoolTag));
  if (!one) return FALSE;
  int pass = 0;
  for (;;) {
    const DWORD r = HPGLGetClipRect(pdev, clip, one);
    // The pass number counts drawn rectangles, not fetched ones: if the first is empty, the second
    // still gets pass 0. PDLStrokeAndFillPath relies on this to know whether its pens have been
    // changed.
    if (!(r & CLIPRECT_EMPTY)) draw(pass++);
    if (!(r & CLIPRECT_MORE)) break;
  }
  EngFreeMem(one);
  return TRUE;
}

// The integer hypotenuse: the smallest n not below the larger side with n^2 >= a^2 + b^2.
LONG Hipot(LONG a, LONG b) {
  // Widened before taking the absolute value, since INT32_MIN has no positive 32-bit counterpart.
  const int64_t x = std::llabs(a), y = std::llabs(b);
  if (x == 0) return static_cast<LONG>(std::min<int64_t>(y, INT32_MAX));
  if (y == 0) return static_cast<LONG>(std::min<int64_t>(x, INT32_MAX));
  const int64_t s = x * x + y * y;
  auto n = static_cast<int64_t>(std::sqrt(static_cast<double>(s)));
  // The floating-point root is just a first guess; the loops below settle it exactly. For 1 and 1
  // the sum is 2, the guess is 1, and it is raised to 2.
  n = std::max(n, std::max(x, y));
  while (n > 0 && (n - 1) * (n - 1) >= s && n - 1 >= std::max(x, y)) --n;
  while (n * n < s) ++n;
  return static_cast<LONG>(std::min<int64_t>(n, INT32_MAX));
}

LONG Trunc(double v) {
  // The range is clamped before the cast because converting a NaN or an out-of-range double to an
  // integer is undefined.
  if (!std::isfinite(v)) return 0;
  return static_cast<LONG>(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

// Also decides how the FLOAT_LONG unions are read: the float member for geometric lines, the
// integer member for cosmetic ones.
bool Geometric(const LINEATTRS* line) { return (line->fl & LA_GEOMETRIC) != 0; }

// The pen width in dots, within what the printer is sent.
LONG PenWidth(const LINEATTRS* line, XFORMOBJ* xform) {
  const LONG w = Geometric(line) ? PCLWorldToDevice(xform, line->elWidth.e) : line->elWidth.l;
  return std::clamp<LONG>(w, 0, kMaxPenWidth);
}

LONG MiterLimit(const LINEATTRS* line) {
  // Fractions are dropped and the result stays in 1 to 255: 3.7 gives 3, 300 gives 255, and NaN or
  // infinity gives 1.
  const FLOATL m = line->eMiterLimit;
  return !std::isfinite(m) || m < 1 ? 1 : m > 255 ? 255 : static_cast<LONG>(m);
}

// How far a stroke marks beyond its points: half the pen, stretched by a mitred corner
// or a square cap's diagonal.
LONG StrokeReach(const LINEATTRS* line, XFORMOBJ* xform) {
  // A 10-dot pen has a half width of 5: with a miter limit of 10 it reaches 5 * 10 + 1 = 51 dots,
  // with round joins 5 * 2 + 1 = 11.
  const LONG w = PenWidth(line, xform);
  if (w <= 1) return 0;
  const LONG factor = Geometric(line) && line->iJoin == JOIN_MITER ? std::max<LONG>(MiterLimit(line), 2) : 2;
  return static_cast<LONG>(std::min<int64_t>(int64_t{(w + 1) / 2} * factor + 1, INT32_MAX / 4));
}

RECTL Widened(const RECTL& b, LONG reach) {
  // Computed in 64 bits and saturated, so bounds near the LONG limits cannot wrap round and make a
  // large drawing look small.
  auto sat = [](int64_t v) { return static_cast<LONG>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  return {sat(int64_t{b.left} - reach), sat(int64_t{b.top} - reach), sat(int64_t{b.right} + reach),
          sat(int64_t{b.bottom} + reach)};
}

void MarkDrawn(PCLPDEV* pdev) { pdev->ctx.pageFlags |= PAGE_DRAWN; }

BOOL Invalid() {
  EngSetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

}  // namespace

void SetHostClipPaths(const HostClipPaths* paths) { g_hostClip = paths; }

// The added 1 makes right and bottom exclusive while still covering the last point: an xRight of
// 160 (10.0) gives 11.
void GetPathBoundingBox(PATHOBJ* path, RECTL* out) {
  RECTFX r{};
  PATHOBJ_vGetBounds(path, &r);
  *out = {r.xLeft >> 4, r.yTop >> 4, (r.xRight >> 4) + 1, (r.yBottom >> 4) + 1};
}

BOOL bDoHPGLClipObj(PCLPDEV* pdev, CLIPOBJ* clip, RECTL* bounds, LONG reach, BOOL* enumerate) {
  *enumerate = FALSE;
  const LayoutContext lc = PdevLayoutContext(pdev);
  RECTL nup{};
  const BOOL hasNup = AdjustClippingForNUP(&lc, &nup, nullptr);
  // No clip object is treated like a trivial clip, so the sub-page rectangle alone may still force
  // a window.
  const ULONG complexity = clip ? clip->iDComplexity : DC_TRIVIAL;
  if (clip || hasNup) EnterHPGL(&pdev->ctx);
  RECTL r{};
  switch (complexity) {
    case DC_TRIVIAL:
      pdev->clipState = 0;
      if (!hasNup) {
        ClearHPGLClipping(&pdev->ctx);
        return FALSE;
      }
      r = nup;
      break;
    case DC_RECT: {
      r = clip->rclBounds;
      RECTL adjusted{};
      // On a sub-page the adjusted rectangle takes the place of the clip's own.
      if (AdjustClippingForNUP(&lc, &adjusted, &clip->rclBounds)) r = adjusted;
      break;
    }
    case DC_COMPLEX: {
      *enumerate = TRUE;
      // The wanted bit is set beforehand by ClipAsPath. With a sub-page active the host path is
      // not tried, because HPGLGetClipRect then has to adjust the rectangles one by one. The host
      // branch starts no enumeration.
      DWORD* status = HostStatus(pdev);
      if (!hasNup && status && (*status & kPathInfoClipWanted) && g_hostClip->GetClippingPath)
        g_hostClip->GetClippingPath(pdev, clip, bounds);
      else
        CLIPOBJ_cEnumStart(clip, FALSE, CT_RECTANGLES, CD_ANY, 0);
      return TRUE;
    }
    default:
      ClearHPGLClipping(&pdev->ctx);
      return FALSE;
  }
  // Wholly inside the window: no window is needed, and none may stay from before.
  const RECTL b = Widened(*bounds, reach);
  if (b.left >= r.left && b.top >= r.top && r.right >= b.right && r.bottom >= b.bottom) {
    ClearHPGLClipping(&pdev->ctx);
    return FALSE;
  }
  WriteWindow(pdev, r);
  return TRUE;
}

DWORD HPGLGetClipRect(PCLPDEV* pdev, CLIPOBJ* clip, ENUMRECTS* one) {
  const BOOL more = CLIPOBJ_bEnum(clip, sizeof(ENUMRECTS), reinterpret_cast<ULONG*>(one));
  // ENUMRECTS has room for one rectangle, so a call yields at most one and the caller loops.
  if (one->c == 0) return CLIPRECT_EMPTY;
  EnterHPGL(&pdev->ctx);
  RECTL r = one->arcl[0];
  const LayoutContext lc = PdevLayoutContext(pdev);
  RECTL adjusted{};
  if (AdjustClippingForNUP(&lc, &adjusted, &r)) {
    // A rectangle outside the sub-page is skipped, but the MORE bit is kept so that the loop goes
    // on to those after it.
    if (EmptyRect(adjusted)) return CLIPRECT_EMPTY | (more ? CLIPRECT_MORE : 0);
    r = adjusted;
  }
  WriteWindow(pdev, r);
  return more ? CLIPRECT_MORE : 0;
}

// In polygon mode this only defines the polygon; the caller sends the fill or edge command. Each
// engine record becomes its own command run, and start and last carry the figure across records.
BOOL DrvCommonPath(PCLPDEV* pdev, PATHOBJ* path, BOOL stroke) {
  MarkDrawn(pdev);
  PDLCONTEXT* c = &pdev->ctx;
  POINTL last{}, start{};
  bool polygon = false, firstFigure = true;
  PATHDATA pd;
  PATHOBJ_vEnumStart(path);
  BOOL more;
  do {
    more = PATHOBJ_bEnum(path, &pd);
    // In a do-while, continue goes to the loop condition, so an empty record does not end the
    // enumeration early.
    if (pd.count == 0 || !pd.pptfx) continue;
    const POINTFIX* p = pd.pptfx;
    const ULONG n = pd.count;
    const bool begin = pd.flags & PD_BEGINSUBPATH;
    // A figure is closed only when its last record also carries the close flag; otherwise it stays
    // open.
    const bool close = (pd.flags & PD_ENDSUBPATH) && (pd.flags & PD_CLOSEFIGURE);
    ULONG i = 0;
    if (begin) {
      // The first point is used up as the start, so the loops below begin at index 1. A record
      // that continues a figure begins at index 0 and works from the last point of the record
      // before.
      start = last = MapFix(pdev, p[0]);
      i = 1;
    }
    if (!(pd.flags & PD_BEZIERS)) {
      if (begin) {
        if (stroke) {
          HPGLPlotAbs(pdev, start.x, start.y, FALSE);
        } else if (firstFigure) {
          HPGLPlotAbs(pdev, start.x, start.y, TRUE);
          Write(pdev, "PMPE");
          polygon = true;
        } else {
          // PM1 closes the previous sub-polygon. In the PE that follows, "=" makes the next pair
          // absolute and "<" lifts the pen, so the move does not depend on where the previous
          // figure ended.
          Write(pdev, "PM1PE=<");
          DevWriteBase64(pdev, start.x);
          DevWriteBase64(pdev, start.y);
        }
        firstFigure = false;
      } else {
        // The previous record ended its PE with a semicolon, so the continuation opens a new one.
        Write(pdev, "PE");
      }
      // With last at 100,100 a point at 110,95 is sent as 10,-5.
      for (; i < n; ++i) RelPair(pdev, &last, MapFix(pdev, p[i]));
      if (close) RelPair(pdev, &last, start);
      Write(pdev, ";");
      continue;
    }
    if (begin) {
      if (stroke) {
        HPGLPlotAbs(pdev, start.x, start.y, TRUE);
        Write(pdev, "PD");
      } else if (firstFigure) {
        HPGLPlotAbs(pdev, start.x, start.y, TRUE);
        Write(pdev, "PMPD");
        polygon = true;
      } else {
        Write(pdev, "PM1");
        HPGLPlotAbs(pdev, start.x, start.y, TRUE);
        Write(pdev, "PD");
      }
      firstFigure = false;
    }
    // Curves take three points each: a starting record of 7 points gives its start and two curves.
    // The end point goes into last so that a closing line or a following polyline is relative to
    // the right place.
    for (; i + 3 <= n; i += 3) {
      const POINTL a = MapFix(pdev, p[i]), b = MapFix(pdev, p[i + 1]), e = MapFix(pdev, p[i + 2]);
      WriteFormatted(c, "BZ%d,%d,%d,%d,%d,%d", a.x, a.y, b.x, b.y, e.x, e.y);
      last = e;
    }
    if (close) {
      Write(pdev, "PE");
      RelPair(pdev, &last, start);
      Write(pdev, ";");
    }
  } while (more);
  // Sent only if a figure opened polygon mode; a path without figures leaves nothing to end.
  if (polygon) Write(pdev, "PM2");
  return TRUE;
}

LONG HPGLDrawRect(PCLPDEV* pdev, POINTL p1, POINTL p2, BOOL polygon) {
  LONG w = p2.x - p1.x, h = p2.y - p1.y;  // both corners are within the coordinate limit
  // Sub-page scaling can shrink a thin rectangle to nothing; one unit keeps it visible.
  if (NupOn(pdev)) {
    if (w == 0) w = 1;
    if (h == 0) h = 1;
  }
  // RR fills at once and keeps no polygon, so it suits a single window. The polygon form stays in
  // the printer's buffer for repeated fills.
  if (!polygon) return WriteFormatted(&pdev->ctx, "RR%d,%d", w, h);
  Write(pdev, "PMPE");
  // Offsets are relative to the current pen position, so the caller must already have moved to p1.
  // For 30 by 20 the pairs are 0,20 then 30,0 then 0,-20; PM2 closes the fourth side.
  POINTL last{0, 0};
  RelPair(pdev, &last, {0, h});
  RelPair(pdev, &last, {w, h});
  RelPair(pdev, &last, {w, 0});
  Write(pdev, ";PM2");
  return TRUE;
}

LONG PCLWorldToDevice(XFORMOBJ* xform, FLOATL value) {
  if (!xform) return 0;
  XFORML m{};
  switch (XFORMOBJ_iGetXform(xform, &m)) {
    case GX_IDENTITY:
    case GX_OFFSET:
      return Trunc(value);
    case GX_SCALE:
      // Only the vertical scale counts, without its sign: 2.5 with an eM22 of -6 gives 15.
      return Trunc(double{value} * std::fabs(double{m.eM22}));
    case GX_GENERAL: {
      // The scale is the length of the second matrix row in hundredths: 3 and 4 give 300 and 400,
      // hence 500. The value is truncated first, so 2.5 becomes 2 and the result is 10.
      const LONG h = Hipot(Trunc(std::fabs(double{m.eM21}) * 100), Trunc(std::fabs(double{m.eM22}) * 100));
      return Trunc(double{static_cast<double>(Trunc(value))} * h / 100);
    }
    default:
      return 0;
  }
}

void FreeUserLineType(PCLPDEV* pdev) {
  // line.pstyle points to the same block as dashes, so the whole line record is reset with it and
  // no dangling pointer stays behind. A second call does nothing harmful.
  if (pdev->dashes) EngFreeMem(pdev->dashes);
  pdev->dashes = nullptr;
  pdev->line = LINEATTRS{};
}

namespace {

// The printer takes at most 20 dash and gap lengths in a user line type.
constexpr ULONG kMaxDashes = 20;

bool SameStyle(const PCLPDEV* pdev, const LINEATTRS* line) {
  constexpr FLONG kShape = LA_GEOMETRIC | LA_STARTGAP;
  // The count is compared before the bytes, so memcmp stays inside the cached array. The geometric
  // flag must match as well, because it decides whether the same bytes mean floats or integers.
  return pdev->dashes && pdev->line.cstyle == line->cstyle && (pdev->line.fl & kShape) == (line->fl & kShape) &&
         memcmp(pdev->dashes, line->pstyle, line->cstyle * sizeof(FLOAT_LONG)) == 0;
}

// Dropping the cached pattern too means that a later dashed line defines its line type afresh.
void Solid(PCLPDEV* pdev) {
  FreeUserLineType(pdev);
  SetHPGLPenStyle(&pdev->ctx, 0);
}

}  // namespace

void SetHPGLUserDefLineType(PCLPDEV* pdev, LINEATTRS* line, XFORMOBJ* xform) {
  // An odd count of lengths repeats with dashes and gaps swapped, while each repeat of
  // the printer's pattern starts with a dash: such a style is sent twice over.
  const ULONG sent = line->cstyle % 2 ? 2 * line->cstyle : line->cstyle;
  // The doubled count is what is tested: 9 lengths are sent as 18, but 11 would need 22 and are
  // drawn solid.
  if (!line->pstyle || line->cstyle == 0 || sent > kMaxDashes) return Solid(pdev);
  if (SameStyle(pdev, line)) return SetHPGLPenStyle(&pdev->ctx, 7);
  FreeUserLineType(pdev);
  const DWORD bytes = line->cstyle * sizeof(FLOAT_LONG);
  auto* copy = static_cast<FLOAT_LONG*>(EngAllocMem(FL_ZERO_MEMORY, bytes, kPoolTag));
  // Lack of memory costs the dashes, not the line.
  if (!copy) return Solid(pdev);
  memcpy(copy, line->pstyle, bytes);
  LONG dash[2 * kMaxDashes];
  ULONG count = line->cstyle;
  for (ULONG i = 0; i < count; ++i) {
    const LONG d = Geometric(line) ? PCLWorldToDevice(xform, copy[i].e) : copy[i].l;
    // abs(INT32_MIN) would overflow, so that one value is replaced by the largest LONG.
    dash[i] = d == INT32_MIN ? INT32_MAX : std::abs(d);
  }
  // The engine runs through an odd array twice, dashes and gaps trading places, where a
  // line type repeats its own as it stands: it gets the array twice (when that fits).
  if (count % 2 && 2 * count <= kMaxDashes) {
    std::copy(dash, dash + count, dash + count);
    count *= 2;
  }
  // A line type starts with the pen down: a style that starts with a gap becomes its
  // dashes from the second entry on, the first gap last.
  if (line->fl & LA_STARTGAP) std::rotate(dash, dash + 1, dash + count);
  int64_t length = 0;
  for (ULONG i = 0; i < count; ++i) length += dash[i];
  // A pattern of no length has no dashes to draw: the line is solid.
  if (length == 0) {
    // The copy does not belong to the device record yet, so FreeUserLineType inside Solid would
    // not release it.
    EngFreeMem(copy);
    return Solid(pdev);
  }
  // The structure copy brings the caller's pstyle pointer along; it is replaced at once by the
  // private copy, which the device record owns from here on.
  pdev->line = *line;
  pdev->line.pstyle = copy;
  pdev->dashes = copy;
  // A geometric pattern shrinks with the sub-page as the drawing does (when its line
  // type is written).
  pdev->ctx.lineTypeLength = Clamp64(length, 0, INT32_MAX);
  WriteBytes(&pdev->ctx, "UL8", 3);
  for (ULONG i = 0; i < count; ++i) {
    // Shares are percentages rounded half up. For 10,5,2 sent twice the length is 34 and the
    // shares are 29,15,6,29,15,6. Rounding may miss 100: six equal lengths give 17 each, 102 in
    // all.
    int64_t share = int64_t{dash[i]} * 100 / length;
    if ((int64_t{dash[i]} * 100 % length) * 2 >= length) ++share;
    WriteFormatted(&pdev->ctx, ",%d", static_cast<int>(share));
  }
  // The style number is the same for every user pattern, so the remembered line type must be
  // invalidated before it is selected again.
  pdev->ctx.validBits &= ~VALID_LINETYPE;
  SetHPGLPenStyle(&pdev->ctx, 7);
}

void SetHPGLLineAttrs(PCLPDEV* pdev, LINEATTRS* line, XFORMOBJ* xform) {
  PDLCONTEXT* c = &pdev->ctx;
  // Caps other than square and butt become round (4), and joins other than round and bevel become
  // mitred (1).
  SetHPGLLineCap(c, line->iEndCap == ENDCAP_SQUARE ? 2 : line->iEndCap == ENDCAP_BUTT ? 1 : 4);
  SetHPGLLineJoin(c, line->iJoin == JOIN_ROUND ? 4 : line->iJoin == JOIN_BEVEL ? 5 : 1);
  if (Geometric(line) && line->iJoin == JOIN_MITER) SetHPGLMiterLimit(c, MiterLimit(line));
  // The pen shrinks with the sub-page as the drawing does (in SetHPGLPenWidth).
  SetHPGLPenWidth(c, PenWidth(line, xform));
  // Set before the line type calls below, because the pattern's scaling depends on the kind of
  // line.
  c->geometricLines = Geometric(line);
  if (line->pstyle && line->cstyle)
    SetHPGLUserDefLineType(pdev, line, xform);
  else
    Solid(pdev);
}

void HPGLScreenVectors(PCLPDEV* pdev) {
  PDLCONTEXT* c = &pdev->ctx;
  if (IsColorDevice(c) || !(c->validBits & VALID_FILLTYPE)) return;
  if (c->fillType != 22 && c->fillType != 222) return;
  // SV without parameters draws solid lines; wider pens get the shading of the current fill. The
  // width is read from the context, so SetHPGLLineAttrs has to run first.
  if (c->penWidth < 42)
    WriteBytes(c, "SV", 2);
  else
    WriteFormatted(c, "SV22,%d", c->fillParam);
}

BOOL PDLStrokePath(SURFOBJ*, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* brush, POINTL*,
                   LINEATTRS* line, MIX mix, PCLPDEV* pdev) {
  if (!path || !line) return Invalid();
  WriteGDIFuncName(pdev, "DrvStrokePath");
  SelectObjectType(pdev, kObjTypeGraphics);
  if (!PrepHPGLStroke(pdev, mix, clip, brush, TRUE)) return Invalid();
  SetHPGLLineAttrs(pdev, line, xform);
  HPGLScreenVectors(pdev);
  RECTL bounds;
  GetPathBoundingBox(path, &bounds);
  if (ClipsEverything(clip)) return TRUE;
  BOOL enumerate;
  // The return value is not needed: a single window, if one was required, is already written, and
  // enumerate tells whether to loop.
  bDoHPGLClipObj(pdev, clip, &bounds, StrokeReach(line, xform), &enumerate);
  return ForEachWindow(pdev, clip, enumerate, [&](int) { DrvCommonPath(pdev, path, TRUE); });
}

namespace {

// FP1 fills by the nonzero winding rule, plain FP by the even-odd rule.
const char* FillCommand(FLONG options) { return (options & FP_WINDINGMODE) ? "FP1" : "FP"; }

// Asks the host engine for the clip as a path; TRUE when it built one.
bool ClipAsPath(PCLPDEV* pdev, CLIPOBJ* clip, RECTL* bounds, LONG reach, BOOL* enumerate) {
  DWORD* status = HostStatus(pdev);
  // Must be set before bDoHPGLClipObj, which reads it to choose between the host path and
  // rectangles.
  if (status) *status |= kPathInfoClipWanted;
  bDoHPGLClipObj(pdev, clip, bounds, reach, enumerate);
  if (!status) return false;
  if (*status & kPathInfoClipBuilt) return true;
  *status &= ~kPathInfoClipWanted;
  // The path was wanted but not made: the passes fetch the rectangles after all.
  if (*enumerate) CLIPOBJ_cEnumStart(clip, FALSE, CT_RECTANGLES, CD_ANY, 0);
  return false;
}

}  // namespace

BOOL PDLFillPath(SURFOBJ*, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL*, MIX mix, FLONG options,
                 PCLPDEV* pdev) {
  if (!path) return Invalid();
  WriteGDIFuncName(pdev, "DrvFillPath");
  const char* fill = FillCommand(options);
  SelectObjectType(pdev, kObjTypeGraphics);
  if (!PrepHPGLFill(pdev, mix, clip, brush, TRUE)) return FALSE;
  RECTL bounds;
  GetPathBoundingBox(path, &bounds);
  if (ClipsEverything(clip)) return TRUE;
  BOOL enumerate;
  if (ClipAsPath(pdev, clip, &bounds, 0, &enumerate)) {
    DWORD* status = HostStatus(pdev);
    Write(pdev, "PP0");
    *status &= ~(kPathInfoClipBuilt | kPathInfoClipWanted);
    const BOOL ok = g_hostClip->FillIntersection && g_hostClip->FillIntersection(pdev, path, options);
    // Written before the result is looked at, so a failed fill does not leave the PP0 pixel
    // placement in force.
    Write(pdev, "PP1");
    return ok ? TRUE : Invalid();
  }
  // The polygon survives changes of the window: three clip rectangles cost one polygon and three
  // fill commands.
  DrvCommonPath(pdev, path, FALSE);
  return ForEachWindow(pdev, clip, enumerate, [&](int) { Write(pdev, fill); });
}

BOOL PDLStrokeAndFillPath(SURFOBJ*, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* stroke,
                          LINEATTRS* line, BRUSHOBJ* fillBrush, POINTL*, MIX mix, FLONG options, PCLPDEV* pdev) {
  if (!path || !line) return Invalid();
  PDLCONTEXT* c = &pdev->ctx;
  WriteGDIFuncName(pdev, "DrvStrokeAndFillPath");
  const char* fill = FillCommand(options);
  SelectObjectType(pdev, kObjTypeGraphics);
  const LONG fillColor = BrushPenColor(fillBrush), strokeColor = BrushPenColor(stroke);
  const bool color = IsColorDevice(c);
  // On a colour device the stroke has pen 2 to itself, so passes can switch pens without
  // redefining colours.
  if (color) SetHPGLPenColor(c, 2, strokeColor, 1);
  if (!PrepHPGLFill(pdev, mix, clip, fillBrush, TRUE)) return FALSE;
  SetHPGLLineAttrs(pdev, line, xform);
  RECTL bounds;
  GetPathBoundingBox(path, &bounds);
  if (ClipsEverything(clip)) return TRUE;
  BOOL enumerate;
  bDoHPGLClipObj(pdev, clip, &bounds, StrokeReach(line, xform), &enumerate);
  DrvCommonPath(pdev, path, FALSE);
  return ForEachWindow(pdev, clip, enumerate, [&](int pass) {
    // The first pass uses the pen left by PrepHPGLFill. Later passes follow a stroke, which
    // changed the pen, so the fill's pen is restored first.
    if (pass > 0) {
      if (!color)
        SetHPGLPenColor(c, 1, fillColor, 1);
      else if (!((c->validBits & VALID_FILLTYPE) && c->fillType == 22))
        SetHPGLPen(c, 1);
    }
    Write(pdev, fill);
    if (color) {
      SetHPGLPen(c, 2);
    } else {
      SetHPGLPenColor(c, 0, strokeColor, 1);
      HPGLScreenVectors(pdev);
    }
    // EP strokes the polygon already in the buffer, so the path is not sent again. It follows the
    // fill so that the outline lies on top.
    Write(pdev, "EP");
  });
}

BOOL PDL_PatCopy(PCLPDEV* pdev, CLIPOBJ* clip, RECTL* rect, BRUSHOBJ* brush, POINTL*, ROP4 rop4) {
  if (!rect) return Invalid();
  SelectObjectType(pdev, kObjTypeGraphics);
  if (!PrepHPGLFill(pdev, rop4, clip, brush, FALSE)) return FALSE;
  MarkDrawn(pdev);
  // The corners are put in order first, since a flipped rectangle would look empty or inverted to
  // the clip test.
  RECTL b = {std::min(rect->left, rect->right), std::min(rect->top, rect->bottom), std::max(rect->left, rect->right),
             std::max(rect->top, rect->bottom)};
  if (ClipsEverything(clip)) return TRUE;
  BOOL enumerate;
  bDoHPGLClipObj(pdev, clip, &b, 0, &enumerate);
  const POINTL p1 = Map(pdev, b.left, b.top), p2 = Map(pdev, b.right, b.bottom);
  // HPGLDrawRect sends offsets from the pen position, so this move has to come first.
  HPGLPlotAbs(pdev, p1.x, p1.y, TRUE);
  HPGLDrawRect(pdev, p1, p2, enumerate);
  if (!enumerate) return TRUE;
  return ForEachWindow(pdev, clip, enumerate, [&](int) { Write(pdev, "FP1"); });
}

BOOL PDLBitBltBrush(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ* clip, XLATEOBJ*, RECTL* dstRect, POINTL*, POINTL*,
                    BRUSHOBJ* brush, POINTL* brushOrigin, ROP4 rop4, PCLPDEV* pdev) {
  WriteGDIFuncName(pdev, "DrvBitBlt");
  // Folded into 0xA0A0 so that PatCopy receives a single form of this operation.
  if (rop4 == 0xAAA0) rop4 = 0xA0A0;
  // Stands in for the caller's brush when the operation itself fixes the colour, black or white.
  // It lives on this stack frame, so PatCopy must not keep its address.
  BRUSHOBJ solid{};
  BRUSHOBJ* use = brush;
  switch (rop4) {
    case 0x0000:
    case 0x00AA:
      solid.iSolidColor = 0x000000;
      use = &solid;
      break;
    case 0xFFFF:
    case 0xFFAA:
      solid.iSolidColor = 0xFFFFFF;
      use = &solid;
      break;
    case 0x5A5A:
    case 0x5AAA:
    case 0xA0A0:
    case 0xAAF0:
    case 0xF0AA:
    case 0xF0F0:
      break;
    case 0xAAAA:
      // Returns before MarkDrawn, so an operation that changes nothing does not mark the page as
      // drawn.
      return TRUE;  // the destination stays as it is
    default:
      // Source operations are the raster code's; the engine draws them until then.
      return FALSE;
  }
  MarkDrawn(pdev);
  PFN_OutPatCopy patCopy = pdev->outFuncs ? pdev->outFuncs->PatCopy : nullptr;
  return patCopy ? patCopy(pdev, clip, dstRect, use, brushOrigin, rop4) : FALSE;
}
