// State shared by the engine's drawing objects: the count of those not yet deleted and
// the paths the clip objects make.
#pragma once
#include <plat/winddi.h>

#include <atomic>
#include <vector>

namespace plat::engine {

std::atomic<long>& DrawObjects();

// A path as the engine keeps it: its points and the records they are handed out in.
struct Figure {
  size_t first = 0;  // index of the start point in the path's points
  bool closed = false;
};
struct Segment {     // a run of lines or Beziers in one figure
  size_t figure;
  bool beziers;
  size_t first, count;  // points of the run, the start point not included
};

struct Path {
  PATHOBJ po{};  // first: the driver sees this
  std::vector<POINTFIX> points;
  std::vector<Figure> figures;
  std::vector<Segment> segments;
  bool open = false;        // a figure is being built
  bool moved = false;       // a MoveTo waits for its first segment
  POINTFIX current{0, 0};
  ULONG recordLimit = 0;
  // Enumeration.
  size_t segment = 0, offset = 0;
  std::vector<POINTFIX> record;
};

Path* NewPath();
Path* PathOf(PATHOBJ* po);

}  // namespace plat::engine
