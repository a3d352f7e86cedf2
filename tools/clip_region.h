// Clip regions as the engine keeps them: disjoint rectangles in bands from top to
// bottom, each band a run of rows with the same spans from left to right. Device pixels,
// right and bottom exclusive. A clip path becomes a region by the pixels whose centres
// it covers, under its fill rule.
#pragma once
#include <plat/winddi.h>

#include <vector>

namespace tools {

struct DevPoint {
  double x = 0, y = 0;  // device pixels
};

class Region {
 public:
  Region() = default;
  explicit Region(const RECTL& r);
  // The figures (each closed) inside `limit`, by the winding or the alternate rule.
  static Region FromPolygons(const std::vector<std::vector<DevPoint>>& figures, bool winding, const RECTL& limit);

  Region Intersect(const Region& other) const;
  bool Empty() const { return bands_.empty(); }
  // The rectangles that lie inside `within`, clipped to it, top to bottom and left to right.
  std::vector<RECTL> Rects(const RECTL& within) const;

 private:
  struct Band {
    LONG top, bottom;
    std::vector<std::pair<LONG, LONG>> spans;  // [left, right)
  };
  void Append(LONG top, LONG bottom, std::vector<std::pair<LONG, LONG>> spans);
  std::vector<Band> bands_;
};

}  // namespace tools
