// Drawing operations to engine objects and driver calls.
#include "page_drawing.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace tools {
namespace {

// One figure of a path in device space, 28.4.
struct Segment {
  // Tells how many entries of p count: three for a curve, only p[0] for a line. The starting point
  // is not stored; it is the end of the segment before, or the figure's start.
  bool bezier;
  POINTFIX p[3];  // the end of a line; a curve's two controls and its end
};
struct Figure {
  POINTFIX start;
  std::vector<Segment> segments;
  // The closing edge is never stored as a segment, so code that needs it has to look at this flag.
  bool closed = false;
};

// The engine's objects for one call, deleted however the call ends.
struct PathDeleter {
  // unique_ptr calls its deleter only for a non-null pointer, so a failed creation needs no test
  // here or in the deleters below.
  void operator()(PATHOBJ* p) const { EngDeletePath(p); }
};
struct ClipDeleter {
  void operator()(CLIPOBJ* p) const { PlatEngDeleteClip(p); }
};
struct BrushDeleter {
  void operator()(BRUSHOBJ* p) const { PlatEngDeleteBrush(p); }
};
struct XformDeleter {
  void operator()(XFORMOBJ* p) const { PlatEngDeleteXform(p); }
};
using Path = std::unique_ptr<PATHOBJ, PathDeleter>;
using Clip = std::unique_ptr<CLIPOBJ, ClipDeleter>;
using Brush = std::unique_ptr<BRUSHOBJ, BrushDeleter>;
using Xform = std::unique_ptr<XFORMOBJ, XformDeleter>;

// The constant that puts a cubic Bézier on a quarter circle.
constexpr double kQuarterArc = 0.5522847498307936;

// The ROP3 of each ROP2 (index 1 to 16), for a pattern blit.
constexpr BYTE kRop3OfRop2[17] = {0, 0x00, 0x05, 0x0A, 0x0F, 0x50, 0x55, 0x5A, 0x5F,
                                  0xA0, 0xA5, 0xAA, 0xAF, 0xF0, 0xF5, 0xFA, 0xFF};

// Gives one figure, or none for a kind without an outline. Bounds reads the first figure unasked,
// so a kind that yields none must not get that far.
std::vector<Figure> Figures(const DrawOp& op, const DeviceSpace& s) {
  Figure f;
  auto fix = [&](double x, double y) { return s.Fix({x, y}); };
  switch (op.kind) {
    case OpKind::Line:
    case OpKind::Polyline:
    case OpKind::Polygon:
      // The first point is read without a test, so the operation must have at least one.
      f.start = s.Fix(op.points[0]);
      for (size_t i = 1; i < op.points.size(); ++i) f.segments.push_back({false, {s.Fix(op.points[i])}});
      break;
    case OpKind::Bezier:
      f.start = s.Fix(op.points[0]);
      // The points are a start followed by groups of three. Seven points give curves at i = 1 and
      // 4; with six, the incomplete second group is left out. Adding to i avoids subtracting from
      // an unsigned size.
      for (size_t i = 1; i + 2 < op.points.size(); i += 3)
        f.segments.push_back({true, {s.Fix(op.points[i]), s.Fix(op.points[i + 1]), s.Fix(op.points[i + 2])}});
      break;
    case OpKind::Rectangle: {
      const double l = op.x, t = op.y, r = op.x + op.width, b = op.y + op.height;
      f.start = fix(l, t);
      // Three edges are enough: the fourth comes from closing the figure.
      f.segments = {{false, {fix(r, t)}}, {false, {fix(r, b)}}, {false, {fix(l, b)}}};
      break;
    }
    case OpKind::Ellipse: {
      // Four quarter arcs from the right-hand point, as the engine builds an ellipse.
      const double rx = op.width / 2, ry = op.height / 2, cx = op.x + rx, cy = op.y + ry;
      // The controls lie this far from the axis points along the tangents; a width of 100 gives rx
      // = 50 and kx of about 27.6. The last arc ends on the same expression as the start, so both
      // round to the same point.
      const double kx = rx * kQuarterArc, ky = ry * kQuarterArc;
      f.start = fix(cx + rx, cy);
      f.segments = {{true, {fix(cx + rx, cy - ky), fix(cx + kx, cy - ry), fix(cx, cy - ry)}},
                    {true, {fix(cx - kx, cy - ry), fix(cx - rx, cy - ky), fix(cx - rx, cy)}},
                    {true, {fix(cx - rx, cy + ky), fix(cx - kx, cy + ry), fix(cx, cy + ry)}},
                    {true, {fix(cx + kx, cy + ry), fix(cx + rx, cy + ky), fix(cx + rx, cy)}}};
      break;
    }
    default: return {};
  }
  f.closed = op.closed;
  return {f};
}

// A curve as lines, fine enough that no point strays a quarter pixel (at most 64 lines).
void FlattenInto(POINTFIX p0, const Segment& c, std::vector<POINTFIX>* out) {
  // Distance of a control point from the chord, in 28.4 units: the cross product divided by the
  // chord's length. A curve that ends where it starts has no chord, so the distance to that point
  // is used and nothing is divided by zero.
  auto dist = [&](POINTFIX q) {
    const double dx = c.p[2].x - p0.x, dy = c.p[2].y - p0.y, len = std::hypot(dx, dy);
    return len == 0 ? std::hypot(q.x - p0.x, q.y - p0.y) : std::fabs((q.x - p0.x) * dy - (q.y - p0.y) * dx) / len;
  };
  const double dev = std::max(dist(c.p[0]), dist(c.p[1])) / FIX_ONE;
  // The line count grows with the square root of the deviation: 12 pixels give sqrt(36) = 6 lines.
  // A curve whose controls lie on the chord has deviation 0 and becomes one line.
  const int n = std::clamp(int(std::ceil(std::sqrt(dev * 3))), 1, 64);
  // Starts at 1 because the caller already holds p0. At i = n the weights are 0, 0, 0 and 1, so
  // the last point is exactly the curve's end and the next segment joins on.
  for (int i = 1; i <= n; ++i) {
    const double t = double(i) / n, u = 1 - t;
    const double a = u * u * u, b = 3 * u * u * t, d = 3 * u * t * t, e = t * t * t;
    out->push_back({FIX(std::lround(a * p0.x + b * c.p[0].x + d * c.p[1].x + e * c.p[2].x)),
                    FIX(std::lround(a * p0.y + b * c.p[0].y + d * c.p[1].y + e * c.p[2].y))});
  }
}

// The result always begins with the start point, even for a figure without segments. A closed
// figure does not get its start repeated at the end.
std::vector<POINTFIX> FlatPoints(const Figure& f) {
  std::vector<POINTFIX> pts{f.start};
  for (const Segment& s : f.segments) {
    // FlattenInto takes its start point by value, which matters here: pts.back() lies in the very
    // vector it appends to, and growing that vector would leave a reference dangling.
    if (s.bezier)
      FlattenInto(pts.back(), s, &pts);
    else
      pts.push_back(s.p[0]);
  }
  return pts;
}

// The path object; curves flattened when the driver does not take them.
Path BuildPath(const std::vector<Figure>& figures, bool beziers, bool ellipse) {
  // Each early return below drops the half-built path through its deleter, so the caller sees
  // either a complete path or null.
  Path path(PlatEngCreatePath());
  if (!path) return nullptr;
  for (const Figure& f : figures) {
    if (!PlatEngPathMoveTo(path.get(), f.start)) return nullptr;
    if (beziers) {
      for (const Segment& s : f.segments) {
        const bool ok = s.bezier ? PlatEngPathBezierTo(path.get(), s.p[0], s.p[1], s.p[2])
                                 : PlatEngPathLineTo(path.get(), s.p[0]);
        if (!ok) return nullptr;
      }
    } else {
      const std::vector<POINTFIX> pts = FlatPoints(f);
      // The start point is skipped because the move above has already placed it.
      if (!PlatEngPathPolyLineTo(path.get(), pts.data() + 1, ULONG(pts.size() - 1))) return nullptr;
    }
    if (f.closed && !PlatEngPathCloseFigure(path.get())) return nullptr;
  }
  // The mark is set only while the arcs are still curves; a flattened ellipse is passed on as a
  // plain polygon.
  if (ellipse && beziers && !PlatEngPathMarkEllipse(path.get())) return nullptr;
  return path;
}

// The pixels every point of the figures touches (control points included, as the
// engine bounds a path), widened by what a pen spreads past them.
RECTL Bounds(const std::vector<Figure>& figures, LONG spread) {
  // Seeding from a real point instead of zero keeps the origin out of the box, but it needs at
  // least one figure.
  FIX l = figures[0].start.x, r = l, t = figures[0].start.y, b = t;
  auto add = [&](POINTFIX p) {
    l = std::min(l, p.x), r = std::max(r, p.x), t = std::min(t, p.y), b = std::max(b, p.y);
  };
  for (const Figure& f : figures) {
    add(f.start);
    for (const Segment& s : f.segments)
      for (int i = 0; i < (s.bezier ? 3 : 1); ++i) add(s.p[i]);
  }
  // The shift rounds down, for negative coordinates too, and the 1 makes right and bottom
  // exclusive. Points from 8 to 40 (0.5 to 2.5 pixels) give 0 to 3. Even a level line thus gets a
  // box one pixel high and is not mistaken for something invisible.
  return {(l >> 4) - spread, (t >> 4) - spread, (r >> 4) + 1 + spread, (b >> 4) + 1 + spread};
}

// How far past the path a pen marks, in pixels: half its width, more at square caps and
// mitered joins.
LONG PenSpread(const Pen& pen, const DeviceSpace& s) {
  if (pen.width == 0) return 1;
  // The larger scale is taken so that the box is wide enough in both directions when the
  // resolutions differ.
  double half = pen.width * std::max(s.scaleX, s.scaleY) / 2;
  double reach = 1;
  if (pen.cap == LineCap::Square) reach = M_SQRT2;
  // A miter's tip may lie miterLimit half-widths from its corner. A 2-point pen at 600 dpi has a
  // half-width of 8.33 pixels; with a limit of 10 the spread is 84 + 1 = 85.
  if (pen.join == LineJoin::Miter) reach = std::max(reach, pen.miterLimit);
  return LONG(std::ceil(half * reach)) + 1;
}

// The style array: the document's dashes, or the named styles in units of the pen's
// width (1 point at least). Geometric lines take world units (points); cosmetic lines
// take style units (1/25 inch, from the device's style step).
std::vector<double> Dashes(const Pen& pen) {
  // Without the lower bound a pen of width 0 would get dashes of length 0.
  const double u = std::max(pen.width, 1.0);
  switch (pen.style) {
    case LineStyle::Dash: return {6 * u, 2 * u};
    case LineStyle::Dot: return {u, 2 * u};
    case LineStyle::DashDot: return {6 * u, 2 * u, u, 2 * u};
    case LineStyle::User: return pen.dashes;
    default: return {};
  }
}

// la.pstyle points into style of the same object. A copy would still point at the first object's
// vector, so the struct is filled in place and must outlive the driver and engine calls that use
// it.
struct LineAttrs {
  LINEATTRS la{};
  std::vector<FLOAT_LONG> style;
};

void MakeLineAttrs(const Pen& pen, LineAttrs* out) {
  LINEATTRS& la = out->la;
  la.iJoin = pen.join == LineJoin::Round ? JOIN_ROUND : pen.join == LineJoin::Bevel ? JOIN_BEVEL : JOIN_MITER;
  la.iEndCap = pen.cap == LineCap::Round ? ENDCAP_ROUND : pen.cap == LineCap::Square ? ENDCAP_SQUARE : ENDCAP_BUTT;
  la.eMiterLimit = FLOATL(pen.miterLimit);
  const bool geometric = pen.width > 0;
  // The width and the dashes are unions of a float and an integer, and LA_GEOMETRIC tells the
  // reader which one is set. Flag and member have to change together.
  if (geometric) {
    la.fl |= LA_GEOMETRIC;
    la.elWidth.e = FLOATL(pen.width);
  } else {
    la.elWidth.l = 1;
  }
  // A cosmetic dash of 6 points becomes 6 * 25 / 72 = 2.08, so 2 units. A dot of 1 point would
  // round to 0 and is raised to 1.
  for (double d : Dashes(pen)) {
    FLOAT_LONG v;
    if (geometric)
      v.e = FLOATL(d);
    else
      v.l = std::max<LONG>(1, LONG(std::lround(d * 25 / 72)));
    out->style.push_back(v);
  }
  // The pointer is taken only after the last push_back, as each of them may move the array. A
  // solid line has no entries and keeps LA_STYLED off.
  if (!out->style.empty()) {
    la.fl |= LA_STYLED;
    la.cstyle = ULONG(out->style.size());
    la.pstyle = out->style.data();
  }
}

// Draws one page. The clip is the only state carried from one operation to the next; each shape
// gets its own engine objects, goes to the driver first, and falls back to the engine's drawing
// when the driver cannot take it or hands it back.
class PageDrawer {
 public:
  PageDrawer(const DeviceSpace& s, const DrawHooks& h, PageOutcome* o, std::string* e)
      : space_(s), hooks_(h), outcome_(o), error_(e), page_{0, 0, s.width, s.height}, clip_(page_) {}

  // False means that an engine object could not be made, and the page stops there. A shape that
  // nobody could draw is only noted in the outcome, and the page goes on.
  bool Draw(const std::vector<DrawOp>& ops) {
    std::vector<Region> saved;
    for (const DrawOp& op : ops) {
      switch (op.kind) {
        case OpKind::Save: saved.push_back(clip_); break;
        case OpKind::Restore:
          // Every Restore needs an earlier Save still on the stack, since back() is undefined on
          // an empty vector.
          clip_ = saved.back();
          saved.pop_back();
          break;
        // Clipping only ever narrows the region; Restore is the one way to widen it again.
        case OpKind::ClipRect: clip_ = clip_.Intersect(Region(PixelBox(op))); break;
        case OpKind::ClipPath: {
          std::vector<std::vector<DevPoint>> polys;
          for (const Figure& f : Figures(op.path[0], space_)) {
            std::vector<DevPoint> poly;
            // Back from 28.4 to fractions of a pixel, so the clip follows the same rounded and
            // flattened points as a drawn path would.
            for (POINTFIX p : FlatPoints(f)) poly.push_back({p.x / double(FIX_ONE), p.y / double(FIX_ONE)});
            polys.push_back(std::move(poly));
          }
          clip_ = clip_.Intersect(Region::FromPolygons(polys, op.path[0].winding, page_));
          break;
        }
        default:
          if (!Shape(op)) return false;
      }
    }
    return true;
  }

 private:
  // Always returns false, so that callers can report and leave in one statement.
  bool Fail(const char* what) {
    *error_ = std::string("the engine cannot make ") + what + " (out of memory)";
    return false;
  }

  void Missed(const DrawOp& op, const char* call, std::string why) {
    outcome_->notDrawn.push_back({op.index, call, std::move(why)});
  }

  // The document box in pixels, right and bottom exclusive.
  RECTL PixelBox(const DrawOp& op) const {
    // Adding 8, half a pixel, before the shift rounds each edge to the nearest pixel: 39 gives 2
    // and 40 gives 3. Rectangles that share an edge meet without gap or overlap, and one thinner
    // than a pixel may come out empty.
    const POINTFIX a = space_.Fix({op.x, op.y}), b = space_.Fix({op.x + op.width, op.y + op.height});
    return {(a.x + 8) >> 4, (a.y + 8) >> 4, (b.x + 8) >> 4, (b.y + 8) >> 4};
  }

  // The clip object for a drawing inside `bounds`; nothing (counted as clipped) when no
  // part of it is visible, an empty box included.
  // Trivial when the bounds lie wholly inside the clip; otherwise the pieces of the clip
  // that meet the bounds, one (DC_RECT) or more (DC_COMPLEX).
  bool MakeClip(RECTL bounds, Clip* clip, bool* visible) {
    const std::vector<RECTL> rects = clip_.Rects(bounds);
    *visible = !rects.empty();
    // Nothing visible counts as success, but clip stays null, so callers must test visible before
    // they use it.
    if (!*visible) {
      outcome_->clipped++;
      return true;
    }
    long long area = 0;
    for (const RECTL& r : rects) area += (long long)(r.right - r.left) * (r.bottom - r.top);
    // The pieces do not overlap, so they fill the bounds exactly when the areas agree: a box of
    // 100 by 50 needs 5000, and a clip that cuts off ten columns leaves 4500. The products are
    // taken in 64 bits so that large boxes do not overflow.
    const bool inside = area == (long long)(bounds.right - bounds.left) * (bounds.bottom - bounds.top);
    clip->reset(inside ? PlatEngCreateClip(nullptr, 0, &bounds) : PlatEngCreateClip(rects.data(), ULONG(rects.size()), nullptr));
    return *clip != nullptr || Fail("the clip object");
  }

  bool Shape(const DrawOp& op) {
    const bool pen = op.hasPen, brush = op.hasBrush;
    // An operation with neither pen nor brush leaves no mark and enters none of the outcome's
    // counts.
    if (!pen && !brush) return true;
    const MIX mix = MAKE_MIX(op.mix, op.mix);
    // A rectangle filled without a pen is a pattern blit.
    if (op.kind == OpKind::Rectangle && !pen) return Blit(op);
    const std::vector<Figure> figures = Figures(op, space_);
    const RECTL bounds = Bounds(figures, pen ? PenSpread(op.pen, space_) : 0);
    Clip clip;
    bool visible = false;
    if (!MakeClip(bounds, &clip, &visible)) return false;
    if (!visible) return true;
    const char* call = pen && brush ? "DrvStrokeAndFillPath" : pen ? "DrvStrokePath" : "DrvFillPath";
    // What the engine has to draw itself, as it does for a driver without the hook or the
    // capability.
    const FLONG need = pen && brush ? HOOK_STROKEANDFILLPATH : pen ? HOOK_STROKEPATH : HOOK_FILLPATH;
    // Both are needed: the surface's flag for the call and a function to go with it.
    const bool hooked = (hooks_.surfaceHooks & need) &&
                        (pen && brush ? hooks_.strokeAndFillPath != nullptr
                                      : pen ? hooks_.strokePath != nullptr : hooks_.fillPath != nullptr);
    // Null as long as the driver can be asked; otherwise the first reason against it, which later
    // goes into the report.
    const char* why = nullptr;
    if (!hooked)
      why = "the driver does not hook it";
    else if (brush && !(hooks_.graphicsCaps & (op.winding ? GCAPS_WINDINGFILL : GCAPS_ALTERNATEFILL)))
      why = op.winding ? "the driver has no winding fill" : "the driver has no alternate fill";
    else if (pen && op.pen.width > 0 && !(hooks_.graphicsCaps & GCAPS_GEOMETRICWIDE))
      why = "the driver draws no wide lines";
    // The engine draws curves itself; the driver gets them only when it takes them.
    Path path = BuildPath(figures, why || (hooks_.graphicsCaps & GCAPS_BEZIERS), op.kind == OpKind::Ellipse);
    if (!path) return Fail("the path");
    Brush penBrush, fillBrush;
    // The comma expression first stores the new brush and then tests it, so a null result leads to
    // the failure.
    if (pen && !(penBrush.reset(PlatEngCreateBrush(op.pen.color, HS_NONE, 0, hooks_.surface, hooks_.realizeBrush)),
                 penBrush))
      return Fail("the pen's brush");
    if (brush && !(fillBrush.reset(PlatEngCreateBrush(op.brush, HS_NONE, 0, hooks_.surface, hooks_.realizeBrush)),
                   fillBrush))
      return Fail("the brush");
    LineAttrs la;
    if (pen) MakeLineAttrs(op.pen, &la);
    // World (points) to device.
    const XFORML m{FLOATL(space_.scaleX), 0, 0, FLOATL(space_.scaleY), FLOATL(-space_.offsetX),
                   FLOATL(-space_.offsetY)};
    // The path is already in device space, but the pen's width and dashes are still in points, so
    // the transform has to go along. At 600 dpi it turns a width of 1 into 8.33 pixels.
    Xform xform(PlatEngCreateXform(&m));
    if (!xform) return Fail("the transform");
    POINTL origin{0, 0};
    const FLONG options = op.winding ? FP_WINDINGMODE : FP_ALTERNATEMODE;
    if (!why) {
      BOOL ok;
      if (pen && brush)
        ok = hooks_.strokeAndFillPath(hooks_.surface, path.get(), clip.get(), xform.get(), penBrush.get(), &la.la,
                                      fillBrush.get(), &origin, mix, options);
      else if (pen)
        ok = hooks_.strokePath(hooks_.surface, path.get(), clip.get(), xform.get(), penBrush.get(), &origin, &la.la,
                               mix);
      else
        ok = hooks_.fillPath(hooks_.surface, path.get(), clip.get(), fillBrush.get(), &origin, mix, options);
      if (ok) {
        outcome_->drawn++;
        return true;
      }
      // The engine now gets the path that was built for the driver, so curves flattened for the
      // driver stay flattened.
      why = "the driver handed it back";
    }
    const PLATENG_BITMAPHOOKS bitmaps = BitmapHooks();
    ULONG result;
    if (pen && brush)
      result = PlatEngDrawBackStrokeAndFillPath(&bitmaps, path.get(), clip.get(), xform.get(), penBrush.get(),
                                                &la.la, fillBrush.get(), mix, options);
    else if (pen)
      result = PlatEngDrawBackStrokePath(&bitmaps, path.get(), clip.get(), xform.get(), penBrush.get(), &la.la, mix);
    else
      result = PlatEngDrawBackFillPath(&bitmaps, path.get(), clip.get(), fillBrush.get(), mix, options);
    // Settle enters the result in the outcome; even a refusal lets the page continue.
    Settle(op, call, why, result);
    return true;
  }

  PLATENG_BITMAPHOOKS BitmapHooks() const {
    // The values are matched by position, so their order has to follow the fields of
    // PLATENG_BITMAPHOOKS.
    return {hooks_.surface,    hooks_.surfaceHooks, hooks_.bitBlt,       hooks_.copyBits,
            hooks_.xStyleStep, hooks_.yStyleStep,   hooks_.denStyleStep, 0};
  }

  // What the engine's own drawing came to.
  void Settle(const DrawOp& op, const char* call, const char* why, ULONG result) {
    // Each result adds to exactly one of drawn, clipped or notDrawn. A partly drawn shape is
    // listed as not drawn. why must not be null here, as it is made into a string.
    switch (result) {
      case PLATENG_FB_DRAWN: outcome_->drawn++; return;
      case PLATENG_FB_EMPTY: outcome_->clipped++; return;
      case PLATENG_FB_NOHOOK: return Missed(op, call, std::string(why) + ", and it has no bitmap hook for the engine's drawing of it");
      case PLATENG_FB_REFUSED: return Missed(op, call, std::string(why) + ", and refused the engine's bitmap of it");
      case PLATENG_FB_PARTIAL:
        return Missed(op, call, std::string(why) + ", and refused part of the engine's bitmap of it");
      case PLATENG_FB_BRUSH: return Missed(op, call, std::string(why) + ", and the engine draws no pattern brushes");
      case PLATENG_FB_NOMEMORY: return Missed(op, call, std::string(why) + ", and the engine has no memory for its bitmap");
      default: return Missed(op, call, std::string(why) + ", and the engine cannot draw it");
    }
  }

  bool Blit(const DrawOp& op) {
    // Uses the rounded box, not Bounds, which takes in every pixel touched and would make
    // neighbouring fills overlap.
    RECTL target = PixelBox(op);
    Clip clip;
    bool visible = false;
    if (!MakeClip(target, &clip, &visible)) return false;
    if (!visible) return true;
    Brush brush(PlatEngCreateBrush(op.brush, HS_NONE, 0, hooks_.surface, hooks_.realizeBrush));
    if (!brush) return Fail("the brush");
    POINTL origin{0, 0};
    // The same ROP3 fills both bytes, for foreground and background. Mix 13 (copy pen) gives 0xF0
    // and thus 0xF0F0. The mix must lie between 1 and 16; entry 0 is only a filler.
    const ROP4 rop4 = ROP4(kRop3OfRop2[op.mix]) << 8 | kRop3OfRop2[op.mix];
    const char* why = "the driver does not hook it";
    if ((hooks_.surfaceHooks & HOOK_BITBLT) && hooks_.bitBlt) {
      // Source, mask and colour translation are null because the ROPs in the table combine only
      // pattern and destination.
      if (hooks_.bitBlt(hooks_.surface, nullptr, nullptr, clip.get(), nullptr, &target, nullptr, nullptr, brush.get(),
                        &origin, rop4)) {
        outcome_->drawn++;
        return true;
      }
      why = "the driver handed it back";
    }
    const PLATENG_BITMAPHOOKS bitmaps = BitmapHooks();
    Settle(op, "DrvBitBlt", why, PlatEngDrawBackRect(&bitmaps, clip.get(), &target, brush.get(), rop4));
    return true;
  }

  // Held by reference, as are the hooks: both must outlive the drawer.
  const DeviceSpace& space_;
  const DrawHooks& hooks_;
  PageOutcome* outcome_;
  std::string* error_;
  // Has to stay declared before clip_, which is initialised from it.
  RECTL page_;
  Region clip_;
};

}  // namespace

DeviceSpace DeviceSpace::Of(const GDIINFO& caps) {
  DeviceSpace s;
  // Document units are points, 72 to the inch, so 600 dpi gives 8.33 pixels per point.
  s.scaleX = caps.ulLogPixelsX / 72.0;
  s.scaleY = caps.ulLogPixelsY / 72.0;
  s.offsetX = caps.ptlPhysOffset.x;
  s.offsetY = caps.ptlPhysOffset.y;
  s.width = LONG(caps.ulHorzRes);
  s.height = LONG(caps.ulVertRes);
  return s;
}

POINTFIX DeviceSpace::Fix(const DocPoint& p) const {
  // Document coordinates are bounded (drawing_ops.h), so this stays far inside 28.4.
  return {FIX(std::llround((p.x * scaleX - offsetX) * FIX_ONE)), FIX(std::llround((p.y * scaleY - offsetY) * FIX_ONE))};
}

DrawHooks DrawHooks::Of(HANDLE dc) {
  DrawHooks h;
  h.surface = PlatEngDeviceSurface(dc);
  // Without a surface no hook flag is set, so each shape is treated as not hooked.
  h.surfaceHooks = h.surface ? PlatEngSurfaceHooks(h.surface->hsurf) : 0;
  const DEVINFO* info = PlatEngDeviceInfo(dc);
  h.graphicsCaps = info ? info->flGraphicsCaps : 0;
  h.strokePath = reinterpret_cast<StrokePathFn>(PlatEngDeviceHook(dc, INDEX_DrvStrokePath));
  h.fillPath = reinterpret_cast<FillPathFn>(PlatEngDeviceHook(dc, INDEX_DrvFillPath));
  h.strokeAndFillPath = reinterpret_cast<StrokeAndFillPathFn>(PlatEngDeviceHook(dc, INDEX_DrvStrokeAndFillPath));
  h.bitBlt = reinterpret_cast<BitBltFn>(PlatEngDeviceHook(dc, INDEX_DrvBitBlt));
  h.copyBits = reinterpret_cast<PFN_DrvCopyBits>(PlatEngDeviceHook(dc, INDEX_DrvCopyBits));
  h.realizeBrush = reinterpret_cast<PFN_DrvRealizeBrush>(PlatEngDeviceHook(dc, INDEX_DrvRealizeBrush));
  // When the device has no capabilities, the style steps keep the values they were constructed
  // with.
  if (const GDIINFO* caps = PlatEngDeviceCaps(dc)) {
    h.xStyleStep = caps->xStyleStep;
    h.yStyleStep = caps->yStyleStep;
    h.denStyleStep = caps->denStyleStep;
  }
  return h;
}

bool DrawPage(const std::vector<DrawOp>& ops, const DeviceSpace& space, const DrawHooks& hooks,
              PageOutcome* outcome, std::string* error) {
  // A new drawer for each call means that every page starts with the whole page as its clip. The
  // outcome is added to and not cleared, and error is written only when the result is false.
  return PageDrawer(space, hooks, outcome, error).Draw(ops);
}

}  // namespace tools
