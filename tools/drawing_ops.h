// A page's drawing operations as the document reader hands them on: shapes in points
// (1/72 inch) from the page's top left, each with its pen, brush and mix, and the clip
// operations that narrow what later shapes may mark. Every value is inside the ranges
// below; the reader refuses a document that is not.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tools {

struct DocPoint {
  double x = 0, y = 0;
};

enum class OpKind : uint8_t {
  Line,       // points: from, to
  Polyline,   // points: 2 or more; closed joins the last to the first
  Bezier,     // points: start, then three per cubic segment (two controls, the end)
  Polygon,    // points: 3 or more, always closed; winding or alternate fill
  Rectangle,  // box
  Ellipse,    // box: the ellipse inside it
  ClipRect,   // box: later shapes are clipped to it (inside the current clip)
  ClipPath,   // path: a closed shape (polygon, rectangle, ellipse, closed Bézier)
  Save,       // pushes the clip
  Restore,    // pops it
};

enum class LineStyle : uint8_t { Solid, Dash, Dot, DashDot, User };
enum class LineCap : uint8_t { Round, Square, Flat };
enum class LineJoin : uint8_t { Round, Bevel, Miter };

struct Pen {
  double width = 1;  // points; 0: the thinnest line the device draws
  LineStyle style = LineStyle::Solid;
  std::vector<double> dashes;  // points, dash and gap in turn (User only)
  LineCap cap = LineCap::Round;
  LineJoin join = LineJoin::Round;
  double miterLimit = 10;
  uint32_t color = 0;  // 0x00BBGGRR
};

// The sixteen binary raster operations, numbered as the engine numbers them.
enum Mix : uint8_t {
  kMixBlack = 1,
  kMixNotMergePen,
  kMixMaskNotPen,
  kMixNotCopyPen,
  kMixMaskPenNot,
  kMixNot,
  kMixXorPen,
  kMixNotMaskPen,
  kMixMaskPen,
  kMixNotXorPen,
  kMixNop,
  kMixMergeNotPen,
  kMixCopyPen,
  kMixMergePenNot,
  kMixMergePen,
  kMixWhite,
};

struct DrawOp {
  OpKind kind = OpKind::Line;
  size_t index = 0;  // its place in the page's "ops"
  std::vector<DocPoint> points;
  double x = 0, y = 0, width = 0, height = 0;  // the box of Rectangle, Ellipse, ClipRect
  bool closed = false;                         // Polyline, Bezier
  bool winding = false;                        // fill rule of closed shapes
  bool hasPen = false, hasBrush = false;
  Pen pen;
  uint32_t brush = 0;  // solid colour, 0x00BBGGRR
  uint8_t mix = kMixCopyPen;
  std::vector<DrawOp> path;  // ClipPath: the one shape that bounds it
};

// Limits of what a page may hold.
constexpr double kMaxCoordinate = 14400;  // points either way from the page's corner: 200 inches
constexpr double kMaxPenWidth = 144;      // points: 2 inches
constexpr double kMaxDash = 720;          // points
constexpr size_t kMaxDashes = 16;
constexpr size_t kMaxOddDashes = 9;  // sent twice over, within the printer's 20
constexpr double kMaxMiterLimit = 100;
constexpr size_t kMaxOpPoints = 65536;
constexpr size_t kMaxPageOps = 100000;
constexpr int kMaxClipSaves = 32;

}  // namespace tools
