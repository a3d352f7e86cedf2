// The engine's own drawing of a path or rectangle the driver handed back: cairo draws it
// into a bitmap of each band it covers, without anti-aliasing, so that every pixel is
// either marked or not; the marked pixels become the clip of the blit, and the bitmap
// goes to the driver's DrvCopyBits or DrvBitBlt. The page itself lives in the printer,
// so cairo never sees it: a mix that reads the page is left to the blit's ROP.
#include <cairo.h>
#include <plat/winddi.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

namespace {

struct CairoSurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct CairoDeleter {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};
struct ClipDeleter {
  void operator()(CLIPOBJ* c) const { PlatEngDeleteClip(c); }
};
using CairoSurface = std::unique_ptr<cairo_surface_t, CairoSurfaceDeleter>;
using Cairo = std::unique_ptr<cairo_t, CairoDeleter>;
using Clip = std::unique_ptr<CLIPOBJ, ClipDeleter>;

constexpr ULONG kDefaultBandBytes = 4u << 20;
// cairo keeps coordinates in 24.8 fixed point: a drawing must stay well inside that.
constexpr LONG kReach = 1 << 22;
constexpr BYTE kSrcCopy = 0xCC;

// How a mix becomes the bitmap's colour and the blit's ROP3. The mix's truth table has
// bit (pen * 2 + page) of (ROP2 - 1).
struct Plan {
  enum Paint { Pen, NotPen, Black, White } paint = Pen;
  BYTE rop3 = kSrcCopy;
  bool keep = false;  // the page stays as it is
};

bool PlanOfRop2(ULONG rop2, Plan* plan) {
  if (rop2 < R2_BLACK || rop2 > R2_WHITE) return false;
  const unsigned t = rop2 - 1;
  auto f = [t](int pen, int page) { return (t >> (pen * 2 + page)) & 1; };
  const bool readsPage = f(0, 0) != f(0, 1) || f(1, 0) != f(1, 1);
  const bool readsPen = f(0, 0) != f(1, 0) || f(0, 1) != f(1, 1);
  *plan = Plan{};
  if (!readsPage) {
    // The result is a colour of its own: cairo paints it and the blit copies it.
    plan->paint = !readsPen ? (f(0, 0) ? Plan::White : Plan::Black) : f(1, 0) ? Plan::Pen : Plan::NotPen;
    return true;
  }
  if (!readsPen) {
    if (f(0, 0) == 0) {
      plan->keep = true;  // R2_NOP
    } else {
      plan->paint = Plan::White;  // R2_NOT: white XOR the page
      plan->rop3 = 0x66;
    }
    return true;
  }
  // The pen's colour is the source; the ROP3 is the mix with S for P (bit S * 2 + D of
  // each half, the pattern bit not read).
  BYTE rop3 = 0;
  for (int p = 0; p < 2; ++p)
    for (int s = 0; s < 2; ++s)
      for (int d = 0; d < 2; ++d)
        if (f(s, d)) rop3 |= BYTE(1u << (p * 4 + s * 2 + d));
  plan->rop3 = rop3;
  return true;
}

// A pattern ROP4 (brush and page only, both bytes the same) as its ROP2.
bool Rop2OfPatternRop4(ROP4 rop4, ULONG* rop2) {
  const BYTE r = BYTE(rop4), high = BYTE(rop4 >> 8);
  if (high != r || (rop4 >> 16)) return false;
  unsigned t = 0;
  for (int p = 0; p < 2; ++p)
    for (int d = 0; d < 2; ++d) {
      const int with0 = (r >> (p * 4 + d)) & 1, with1 = (r >> (p * 4 + 2 + d)) & 1;
      if (with0 != with1) return false;  // reads a source
      if (with0) t |= 1u << (p * 2 + d);
    }
  *rop2 = t + 1;
  return true;
}

ULONG PaintColor(ULONG color, Plan::Paint paint) {
  switch (paint) {
    case Plan::Black: return 0;
    case Plan::White: return 0xFFFFFF;
    case Plan::NotPen: return ~color & 0xFFFFFF;
    default: return color & 0xFFFFFF;
  }
}

// One thing cairo draws: a fill or a stroke of the path (or the rectangle), in a colour.
struct Layer {
  bool stroke = false;
  ULONG color = 0;
  FLONG options = 0;                  // fills
  const LINEATTRS* line = nullptr;    // strokes
  XFORML xform{1, 0, 0, 1, 0, 0};     // strokes: world to device
};

struct Drawing {
  PATHOBJ* path = nullptr;
  const RECTL* rect = nullptr;        // or a rectangle
  std::vector<Layer> layers;
  RECTL bounds{};                     // pixels any layer can mark
};

RECTL Intersect(const RECTL& a, const RECTL& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}
bool Empty(const RECTL& r) { return r.left >= r.right || r.top >= r.bottom; }

LONG ClampReach(double v) { return LONG(std::clamp(v, -double(kReach), double(kReach))); }

double Finite(double v) { return std::isfinite(v) ? v : 0; }

// How far a stroke marks beyond its points, in pixels.
double StrokeSpread(const Layer& l) {
  const LINEATTRS& la = *l.line;
  if (!(la.fl & LA_GEOMETRIC)) return std::max<LONG>(la.elWidth.l, 1) + 1;
  const XFORML& m = l.xform;
  const double stretch = std::sqrt(Finite(m.eM11) * m.eM11 + Finite(m.eM12) * m.eM12 + Finite(m.eM21) * m.eM21 +
                                   Finite(m.eM22) * m.eM22);
  double reach = M_SQRT2;
  if (la.iJoin == JOIN_MITER) reach = std::max(reach, Finite(la.eMiterLimit));
  return std::fabs(Finite(la.elWidth.e)) * stretch / 2 * reach + 2;
}

bool Bounds(Drawing* d) {
  double l, t, r, b;
  if (d->rect) {
    l = d->rect->left, t = d->rect->top, r = d->rect->right, b = d->rect->bottom;
  } else {
    RECTFX fx{};
    PATHOBJ_vGetBounds(d->path, &fx);
    l = std::floor(fx.xLeft / 16.0), t = std::floor(fx.yTop / 16.0);
    r = std::ceil(fx.xRight / 16.0) + 1, b = std::ceil(fx.yBottom / 16.0) + 1;
  }
  if (std::max({std::fabs(l), std::fabs(t), std::fabs(r), std::fabs(b)}) > kReach) return false;
  double spread = 0;
  for (const Layer& layer : d->layers)
    if (layer.stroke) spread = std::max(spread, StrokeSpread(layer));
  d->bounds = {ClampReach(l - spread), ClampReach(t - spread), ClampReach(r + spread), ClampReach(b + spread)};
  return true;
}

// The path in band pixels; strokes sit on pixel centres, as the engine's lines do.
void AddPath(cairo_t* cr, const Drawing& d, double dx, double dy) {
  if (d.rect) {
    cairo_rectangle(cr, d.rect->left + dx, d.rect->top + dy, d.rect->right - d.rect->left,
                    d.rect->bottom - d.rect->top);
    return;
  }
  auto x = [&](FIX v) { return v / 16.0 + dx; };
  auto y = [&](FIX v) { return v / 16.0 + dy; };
  PATHDATA pd;
  PATHOBJ_vEnumStart(d.path);
  BOOL more;
  do {
    more = PATHOBJ_bEnum(d.path, &pd);
    if (!pd.count || !pd.pptfx) continue;
    ULONG i = 0;
    if (pd.flags & PD_BEGINSUBPATH) {
      cairo_move_to(cr, x(pd.pptfx[0].x), y(pd.pptfx[0].y));
      i = 1;
    }
    if (pd.flags & PD_BEZIERS) {
      for (; i + 3 <= pd.count; i += 3) {
        const POINTFIX* p = pd.pptfx + i;
        cairo_curve_to(cr, x(p[0].x), y(p[0].y), x(p[1].x), y(p[1].y), x(p[2].x), y(p[2].y));
      }
    } else {
      for (; i < pd.count; ++i) cairo_line_to(cr, x(pd.pptfx[i].x), y(pd.pptfx[i].y));
    }
    if ((pd.flags & PD_ENDSUBPATH) && (pd.flags & PD_CLOSEFIGURE)) cairo_close_path(cr);
  } while (more);
}

// The style array as lengths: odd counts repeat once (the engine runs through the array
// twice, dash and gap trading places), and a gap first is a dash run that begins at the
// array's last entry.
void SetDashes(cairo_t* cr, const LINEATTRS& la, double unit) {
  std::vector<double> dashes;
  if ((la.fl & LA_ALTERNATE) && !(la.fl & LA_GEOMETRIC)) {
    dashes = {1, 1};
  } else {
    for (ULONG i = 0; la.pstyle && i < la.cstyle && i < 64; ++i) {
      const double v = (la.fl & LA_GEOMETRIC) ? Finite(la.pstyle[i].e) : double(la.pstyle[i].l) * unit;
      dashes.push_back(std::fabs(v));
    }
  }
  if (dashes.size() % 2) dashes.insert(dashes.end(), dashes.begin(), dashes.end());
  double total = 0;
  for (double v : dashes) total += v;
  if (dashes.empty() || !(total > 0) || !std::isfinite(total)) return;  // no length: solid
  double offset = 0;
  if (la.fl & LA_STARTGAP) {
    // Dash first from the second entry on; the line begins where the first gap does.
    std::rotate(dashes.begin(), dashes.begin() + 1, dashes.end());
    offset = total - dashes.back();
  }
  cairo_set_dash(cr, dashes.data(), int(dashes.size()), offset);
}

void Stroke(cairo_t* cr, const Layer& layer, double styleUnit) {
  const LINEATTRS& la = *layer.line;
  cairo_save(cr);
  if (la.fl & LA_GEOMETRIC) {
    const XFORML& m = layer.xform;
    cairo_matrix_t pen;
    cairo_matrix_init(&pen, Finite(m.eM11), Finite(m.eM12), Finite(m.eM21), Finite(m.eM22), 0, 0);
    const double width = std::fabs(Finite(la.elWidth.e));
    const double det = pen.xx * pen.yy - pen.xy * pen.yx;
    const double device = width * std::max(std::hypot(pen.xx, pen.yx), std::hypot(pen.xy, pen.yy));
    if (det != 0 && std::isfinite(det) && device >= 1) {
      cairo_set_matrix(cr, &pen);
      cairo_set_line_width(cr, width);
    } else {
      cairo_set_line_width(cr, 1);  // thinner than a pixel: one pixel, as a cosmetic line
    }
    cairo_set_line_cap(cr, la.iEndCap == ENDCAP_SQUARE  ? CAIRO_LINE_CAP_SQUARE
                           : la.iEndCap == ENDCAP_BUTT ? CAIRO_LINE_CAP_BUTT
                                                       : CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, la.iJoin == JOIN_BEVEL  ? CAIRO_LINE_JOIN_BEVEL
                            : la.iJoin == JOIN_MITER ? CAIRO_LINE_JOIN_MITER
                                                     : CAIRO_LINE_JOIN_ROUND);
    cairo_set_miter_limit(cr, std::max(1.0, Finite(la.eMiterLimit)));
  } else {
    cairo_set_line_width(cr, std::max<LONG>(la.elWidth.l, 1));
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
  }
  SetDashes(cr, la, styleUnit);
  cairo_stroke(cr);
  cairo_restore(cr);
}

// The marked pixels of a band as disjoint rectangles in device pixels: the runs of each
// row, a run set the same as the row above's growing those rectangles downward.
std::vector<RECTL> Marked(cairo_surface_t* s, LONG left, LONG top) {
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  const int stride = cairo_image_surface_get_stride(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  std::vector<RECTL> rects;
  std::vector<std::pair<LONG, LONG>> prev, runs;
  size_t prevFirst = 0;
  for (int y = 0; y < h; ++y) {
    const uint32_t* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * stride);
    runs.clear();
    for (int x = 0; x < w;) {
      if (!(row[x] >> 24)) {
        ++x;
        continue;
      }
      const int start = x;
      while (x < w && (row[x] >> 24)) ++x;
      runs.push_back({start, x});
    }
    if (!runs.empty() && runs == prev) {
      for (size_t i = prevFirst; i < rects.size(); ++i) ++rects[i].bottom;
      continue;
    }
    prevFirst = rects.size();
    for (auto [a, b] : runs) rects.push_back({left + a, top + y, left + b, top + y + 1});
    prev = runs;
  }
  return rects;
}

// The band's pixels in the surface's format: 24 bits red, green, blue, or 1 bit with
// white set; rows padded to 4 bytes.
struct Bitmap {
  std::vector<BYTE> bits;
  SURFOBJ so{};
};

bool MakeBitmap(cairo_surface_t* s, bool mono, Bitmap* out) {
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  const int stride = cairo_image_surface_get_stride(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  const size_t rowBytes = mono ? ((size_t(w) + 31) / 32) * 4 : ((size_t(w) * 3 + 3) / 4) * 4;
  try {
    out->bits.assign(rowBytes * h, 0xFF);
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (int y = 0; y < h; ++y) {
    const uint32_t* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * stride);
    BYTE* o = out->bits.data() + rowBytes * y;
    for (int x = 0; x < w; ++x) {
      const uint32_t p = row[x];
      if (!(p >> 24)) continue;  // not marked: clipped away, left white
      const BYTE r = BYTE(p >> 16), g = BYTE(p >> 8), b = BYTE(p);
      if (mono) {
        if ((r * 30 + g * 59 + b * 11) < 12750) o[x / 8] &= BYTE(~(0x80u >> (x % 8)));
      } else {
        o[x * 3] = r, o[x * 3 + 1] = g, o[x * 3 + 2] = b;
      }
    }
  }
  SURFOBJ& so = out->so;
  so.sizlBitmap = {w, h};
  so.cjBits = ULONG(out->bits.size());
  so.pvBits = so.pvScan0 = out->bits.data();
  so.lDelta = LONG(rowBytes);
  so.iBitmapFormat = mono ? BMF_1BPP : BMF_24BPP;
  so.iType = STYPE_BITMAP;
  so.fjBitmap = BMF_TOPDOWN;
  return true;
}

// The clip's rectangles, or none for a trivial clip.
void ClipRects(CLIPOBJ* pco, std::vector<RECTL>* rects, bool* clipped) {
  *clipped = pco && pco->iDComplexity != DC_TRIVIAL;
  if (!*clipped) return;
  if (pco->iDComplexity == DC_RECT) {
    rects->push_back(pco->rclBounds);
    return;
  }
  CLIPOBJ_cEnumStart(pco, FALSE, CT_RECTANGLES, CD_RIGHTDOWN, 0);
  struct {
    ULONG c;
    RECTL r[16];
  } e;
  BOOL more;
  do {
    more = CLIPOBJ_bEnum(pco, sizeof e, reinterpret_cast<ULONG*>(&e));
    for (ULONG i = 0; i < e.c && i < 16; ++i)
      if (!Empty(e.r[i])) rects->push_back(e.r[i]);
  } while (more);
}

// One band to the driver: TRUE when a hook took it.
enum class Sent { Taken, Refused, NoHook };

Sent Send(const PLATENG_BITMAPHOOKS& h, SURFOBJ* src, CLIPOBJ* clip, RECTL target, BYTE rop3) {
  POINTL origin{0, 0};
  const bool blt = (h.hooks & HOOK_BITBLT) && h.bitBlt, copy = (h.hooks & HOOK_COPYBITS) && h.copyBits;
  bool tried = false;
  if (rop3 == kSrcCopy && copy) {
    tried = true;
    if (h.copyBits(h.surface, src, clip, nullptr, &target, &origin)) return Sent::Taken;
  }
  if (blt) {
    tried = true;
    if (h.bitBlt(h.surface, src, nullptr, clip, nullptr, &target, &origin, nullptr, nullptr, nullptr,
                 ROP4(rop3) << 8 | rop3))
      return Sent::Taken;
  }
  return tried ? Sent::Refused : Sent::NoHook;
}

ULONG Draw(const PLATENG_BITMAPHOOKS* h, CLIPOBJ* pco, Drawing* d, const Plan& plan) {
  if (plan.keep) return PLATENG_FB_EMPTY;
  if (!h->surface) return PLATENG_FB_PARAMETER;
  const bool blt = (h->hooks & HOOK_BITBLT) && h->bitBlt, copy = (h->hooks & HOOK_COPYBITS) && h->copyBits;
  if (!blt && !(copy && plan.rop3 == kSrcCopy)) return PLATENG_FB_NOHOOK;
  if (!Bounds(d)) return PLATENG_FB_PARAMETER;
  std::vector<RECTL> clipRects;
  bool clipped = false;
  try {
    ClipRects(pco, &clipRects, &clipped);
  } catch (const std::bad_alloc&) {
    return PLATENG_FB_NOMEMORY;
  }
  RECTL area = d->bounds;
  const SIZEL size = h->surface->sizlBitmap;
  if (size.cx > 0 && size.cy > 0) area = Intersect(area, {0, 0, size.cx, size.cy});
  if (clipped) area = Intersect(area, pco->rclBounds);
  if (Empty(area)) return PLATENG_FB_EMPTY;
  const bool mono = h->surface->iBitmapFormat == BMF_1BPP;
  const double styleUnit =
      h->xStyleStep > 0 && h->denStyleStep > 0 ? double(h->denStyleStep) / double(h->xStyleStep) : 1.0;
  const LONG width = area.right - area.left;
  const ULONG bandBytes = h->maxBandBytes ? h->maxBandBytes : kDefaultBandBytes;
  const LONG bandRows = LONG(std::clamp<int64_t>(bandBytes / (int64_t(width) * 4), 1, area.bottom - area.top));
  bool any = false;
  for (LONG top = area.top; top < area.bottom; top += bandRows) {
    const RECTL band{area.left, top, area.right, std::min(area.bottom, top + bandRows)};
    const LONG bh = band.bottom - band.top;
    CairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, bh));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return PLATENG_FB_NOMEMORY;
    Cairo cr(cairo_create(surface.get()));
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return PLATENG_FB_NOMEMORY;
    cairo_set_antialias(cr.get(), CAIRO_ANTIALIAS_NONE);
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
    if (clipped) {
      bool inBand = false;
      for (const RECTL& r : clipRects) {
        const RECTL c = Intersect(r, band);
        if (Empty(c)) continue;
        cairo_rectangle(cr.get(), c.left - band.left, c.top - band.top, c.right - c.left, c.bottom - c.top);
        inBand = true;
      }
      if (!inBand) continue;
      cairo_clip(cr.get());
    }
    for (const Layer& layer : d->layers) {
      const ULONG c = layer.color;
      cairo_set_source_rgb(cr.get(), (c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0);
      const double shift = layer.stroke ? 0.5 : 0;
      AddPath(cr.get(), *d, shift - band.left, shift - band.top);
      if (layer.stroke) {
        Stroke(cr.get(), layer, styleUnit);
      } else {
        cairo_set_fill_rule(cr.get(), (layer.options & FP_WINDINGMODE) ? CAIRO_FILL_RULE_WINDING
                                                                        : CAIRO_FILL_RULE_EVEN_ODD);
        cairo_fill(cr.get());
      }
    }
    if (cairo_status(cr.get()) == CAIRO_STATUS_NO_MEMORY) return PLATENG_FB_NOMEMORY;
    cairo_surface_flush(surface.get());
    std::vector<RECTL> marked;
    Bitmap bitmap;
    try {
      marked = Marked(surface.get(), band.left, band.top);
    } catch (const std::bad_alloc&) {
      return PLATENG_FB_NOMEMORY;
    }
    if (marked.empty()) continue;
    if (!MakeBitmap(surface.get(), mono, &bitmap)) return PLATENG_FB_NOMEMORY;
    Clip clip(PlatEngCreateClip(marked.data(), ULONG(marked.size()), nullptr));
    if (!clip) return PLATENG_FB_NOMEMORY;
    switch (Send(*h, &bitmap.so, clip.get(), band, plan.rop3)) {
      case Sent::Taken: any = true; break;
      case Sent::Refused: return any ? PLATENG_FB_PARTIAL : PLATENG_FB_REFUSED;
      case Sent::NoHook: return PLATENG_FB_NOHOOK;
    }
  }
  return any ? PLATENG_FB_DRAWN : PLATENG_FB_EMPTY;
}

XFORML XformOf(XFORMOBJ* pxo) {
  XFORML m{1, 0, 0, 1, 0, 0};
  if (pxo && XFORMOBJ_iGetXform(pxo, &m) == DDI_ERROR) m = {1, 0, 0, 1, 0, 0};
  return m;
}

bool Solid(BRUSHOBJ* pbo) { return pbo && pbo->iSolidColor != 0xFFFFFFFFu; }

ULONG PathDrawing(const PLATENG_BITMAPHOOKS* h, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* stroke,
                  LINEATTRS* line, BRUSHOBJ* fill, MIX mix, FLONG options) {
  if (!h || !ppo || (stroke && !line)) return PLATENG_FB_PARAMETER;
  Plan plan;
  if (!PlanOfRop2(mix & 0xFF, &plan)) return PLATENG_FB_PARAMETER;
  if ((fill && !Solid(fill)) || (stroke && !Solid(stroke))) return PLATENG_FB_BRUSH;
  Drawing d;
  d.path = ppo;
  try {
    if (fill) {
      Layer l;
      l.color = PaintColor(fill->iSolidColor, plan.paint);
      l.options = options;
      d.layers.push_back(l);
    }
    if (stroke) {
      Layer l;
      l.stroke = true;
      l.color = PaintColor(stroke->iSolidColor, plan.paint);
      l.line = line;
      l.xform = XformOf(pxo);
      d.layers.push_back(l);
    }
  } catch (const std::bad_alloc&) {
    return PLATENG_FB_NOMEMORY;
  }
  return Draw(h, pco, &d, plan);
}

}  // namespace

ULONG PlatEngDrawBackStrokePath(const PLATENG_BITMAPHOOKS* hooks, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                                BRUSHOBJ* pbo, LINEATTRS* plineattrs, MIX mix) {
  if (!pbo) return PLATENG_FB_PARAMETER;
  return PathDrawing(hooks, ppo, pco, pxo, pbo, plineattrs, nullptr, mix, 0);
}

ULONG PlatEngDrawBackFillPath(const PLATENG_BITMAPHOOKS* hooks, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, MIX mix,
                              FLONG flOptions) {
  if (!pbo) return PLATENG_FB_PARAMETER;
  return PathDrawing(hooks, ppo, pco, nullptr, nullptr, nullptr, pbo, mix, flOptions);
}

ULONG PlatEngDrawBackStrokeAndFillPath(const PLATENG_BITMAPHOOKS* hooks, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                                       BRUSHOBJ* pboStroke, LINEATTRS* plineattrs, BRUSHOBJ* pboFill, MIX mix,
                                       FLONG flOptions) {
  if (!pboStroke || !pboFill) return PLATENG_FB_PARAMETER;
  return PathDrawing(hooks, ppo, pco, pxo, pboStroke, plineattrs, pboFill, mix, flOptions);
}

ULONG PlatEngDrawBackRect(const PLATENG_BITMAPHOOKS* hooks, CLIPOBJ* pco, const RECTL* prcl, BRUSHOBJ* pbo,
                          ROP4 rop4) {
  ULONG rop2;
  if (!hooks || !prcl || !pbo || !Rop2OfPatternRop4(rop4, &rop2)) return PLATENG_FB_PARAMETER;
  Plan plan;
  PlanOfRop2(rop2, &plan);
  if (!Solid(pbo)) return PLATENG_FB_BRUSH;
  const RECTL r{std::min(prcl->left, prcl->right), std::min(prcl->top, prcl->bottom),
                std::max(prcl->left, prcl->right), std::max(prcl->top, prcl->bottom)};
  if (Empty(r)) return PLATENG_FB_EMPTY;
  Drawing d;
  d.rect = &r;
  try {
    Layer l;
    l.color = PaintColor(pbo->iSolidColor, plan.paint);
    l.options = FP_ALTERNATEMODE;
    d.layers.push_back(l);
  } catch (const std::bad_alloc&) {
    return PLATENG_FB_NOMEMORY;
  }
  return Draw(hooks, pco, &d, plan);
}
