// Building and intersecting clip regions.
#include "clip_region.h"

#include <algorithm>
#include <cmath>

namespace tools {

// Keeps a region as bands of rows and answers clip queries on it. An empty rectangle leaves no
// band, and Append, through which the other builders add theirs, drops empty rows, so having no
// bands means an empty region. FromPolygons scans figures row by row, Intersect walks two regions
// in step, and Rects cuts the result to a window. All of them rely on bands running downwards and
// spans running left to right without overlap.
Region::Region(const RECTL& r) {
  if (r.left < r.right && r.top < r.bottom) bands_.push_back({r.top, r.bottom, {{r.left, r.right}}});
}

// Adds rows below the last band, merged into it when they carry the same spans.
void Region::Append(LONG top, LONG bottom, std::vector<std::pair<LONG, LONG>> spans) {
  if (spans.empty() || top >= bottom) return;
  // Only touching rows merge, so a gap always starts a new band. Callers must append from top to
  // bottom; the order is not checked.
  if (!bands_.empty() && bands_.back().bottom == top && bands_.back().spans == spans) {
    bands_.back().bottom = bottom;
    return;
  }
  bands_.push_back({top, bottom, std::move(spans)});
}

Region Region::FromPolygons(const std::vector<std::vector<DevPoint>>& figures, bool winding, const RECTL& limit) {
  struct Edge {
    double x0, y0, x1, y1;
    int dir;
  };
  std::vector<Edge> edges;
  double minY = limit.bottom, maxY = limit.top;
  for (const auto& f : figures) {
    for (size_t i = 0; i < f.size(); ++i) {
      const DevPoint& a = f[i];
      const DevPoint& b = f[(i + 1) % f.size()];
      // A horizontal edge crosses no row centre and would divide by zero in the interpolation
      // below.
      if (a.y == b.y) continue;
      // Edges are stored top down, so y0 < y1 holds; dir keeps the drawing direction for the
      // winding count.
      edges.push_back(a.y < b.y ? Edge{a.x, a.y, b.x, b.y, 1} : Edge{b.x, b.y, a.x, a.y, -1});
      minY = std::min({minY, a.y, b.y});
      maxY = std::max({maxY, a.y, b.y});
    }
  }
  Region out;
  if (edges.empty()) return out;
  // Ordered by upper end, so next only moves forward as the rows descend.
  std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });
  // Rows whose centres the figures can reach, inside the limit.
  const LONG first = std::max<LONG>(limit.top, LONG(std::floor(minY)));
  const LONG last = std::min<LONG>(limit.bottom, LONG(std::ceil(maxY)) + 1);
  std::vector<const Edge*> active;
  std::vector<std::pair<double, int>> crossings;
  size_t next = 0;
  for (LONG row = first; row < last; ++row) {
    const double cy = row + 0.5;
    while (next < edges.size() && edges[next].y0 <= cy) active.push_back(&edges[next++]);
    // An edge covers y0 up to but not including y1. Where one edge ends and the next begins at y
    // 5.5, row 5 counts one crossing, not two.
    active.erase(std::remove_if(active.begin(), active.end(), [&](const Edge* e) { return e->y1 <= cy; }),
                 active.end());
    crossings.clear();
    for (const Edge* e : active)
      if (e->y0 <= cy && cy < e->y1)
        crossings.push_back({e->x0 + (cy - e->y0) * (e->x1 - e->x0) / (e->y1 - e->y0), e->dir});
    std::sort(crossings.begin(), crossings.end());
    // Pixels whose centre lies inside: from ceil(x - 0.5) on.
    std::vector<std::pair<LONG, LONG>> spans;
    int count = 0;
    for (size_t i = 0; i + 1 < crossings.size(); ++i) {
      // For two nested squares drawn the same way the count runs 1, 2, 1, 0: winding fills the
      // middle, alternate leaves it open.
      count += winding ? crossings[i].second : 1;
      const bool inside = winding ? count != 0 : (count & 1) != 0;
      if (!inside) continue;
      // Crossings at 2.5 and 5.2 give l = 2 and r = 5, the pixels 2 to 4. Clamping first keeps the
      // conversion to LONG in range.
      LONG l = LONG(std::ceil(std::clamp(crossings[i].first, double(limit.left), double(limit.right)) - 0.5));
      LONG r = LONG(std::ceil(std::clamp(crossings[i + 1].first, double(limit.left), double(limit.right)) - 0.5));
      l = std::max(l, limit.left);
      r = std::min(r, limit.right);
      if (l >= r) continue;
      // Touching pieces are joined, so rows with equal coverage have equal spans and can merge in
      // Append.
      if (!spans.empty() && spans.back().second >= l)
        spans.back().second = std::max(spans.back().second, r);
      else
        spans.push_back({l, r});
    }
    out.Append(row, row + 1, std::move(spans));
  }
  return out;
}

Region Region::Intersect(const Region& other) const {
  Region out;
  size_t i = 0, j = 0;
  while (i < bands_.size() && j < other.bands_.size()) {
    const Band& a = bands_[i];
    const Band& b = other.bands_[j];
    const LONG top = std::max(a.top, b.top), bottom = std::min(a.bottom, b.bottom);
    if (top < bottom) {
      std::vector<std::pair<LONG, LONG>> spans;
      size_t p = 0, q = 0;
      // The span that ends first is passed; the other may still overlap the next one.
      while (p < a.spans.size() && q < b.spans.size()) {
        const LONG l = std::max(a.spans[p].first, b.spans[q].first);
        const LONG r = std::min(a.spans[p].second, b.spans[q].second);
        if (l < r) spans.push_back({l, r});
        (a.spans[p].second < b.spans[q].second ? p : q)++;
      }
      // Rows split only by the other region's bands merge again here if their common spans are
      // equal.
      out.Append(top, bottom, std::move(spans));
    }
    (a.bottom < b.bottom ? i : j)++;
  }
  return out;
}

// A band of rows 0 to 10 with spans 2-4 and 6-9, within left 3, top 5, right 8, bottom 20, gives
// 3-4 and 6-8, both on rows 5 to 10.
std::vector<RECTL> Region::Rects(const RECTL& within) const {
  std::vector<RECTL> out;
  for (const Band& b : bands_) {
    const LONG top = std::max(b.top, within.top), bottom = std::min(b.bottom, within.bottom);
    if (top >= bottom) continue;
    for (const auto& [left, right] : b.spans) {
      const LONG l = std::max(left, within.left), r = std::min(right, within.right);
      if (l < r) out.push_back({l, top, r, bottom});
    }
  }
  return out;
}

}  // namespace tools
