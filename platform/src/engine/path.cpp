// Paths: the builder the application side draws with, and the enumeration a driver
// reads them by, record by record as the NT engine hands them out.
#include <plat/errors.h>
#include <plat/system.h>

#include <algorithm>
#include <new>

#include "engine/draw.h"

namespace plat::engine {

// Builds paths from moves, lines and Béziers, then hands them to a driver as a series of PATHDATA
// records. A path is three linked lists: points, figures that name their start point, and
// segments, which are runs of one kind inside a figure. The builder calls append to these, and the
// enumeration keeps its own cursor in segment and offset, which PATHOBJ_vEnumStart rewinds. The
// counter returned here is shared with transforms and rises on creation and falls on deletion.
std::atomic<long>& DrawObjects() {
  static std::atomic<long> n{0};
  return n;
}

Path* NewPath() {
  Path* p = new (std::nothrow) Path;
  if (p) ++DrawObjects();
  return p;
}

Path* PathOf(PATHOBJ* po) { return reinterpret_cast<Path*>(po); }

}  // namespace plat::engine

using plat::engine::Path;
using plat::engine::PathOf;

// PathOf is a bare cast from the PATHOBJ handed out, so po has to stay the first member.
static_assert(offsetof(Path, po) == 0);

namespace {

// Starts a figure at the current point unless one is open (after a MoveTo, or with
// segments already).
void Begin(Path* p) {
  if (!p->open) {
    p->points.push_back(p->current);
    p->figures.push_back({p->points.size() - 1, false});
    p->open = true;
  }
  // From here the figure has a segment, so a later MoveTo must keep it instead of dropping it.
  p->moved = false;
}

void AddSegmentPoints(Path* p, bool beziers, const POINTFIX* pts, size_t n) {
  Begin(p);
  size_t figure = p->figures.size() - 1;
  // Consecutive calls of the same kind in one figure extend the last run, so two LineTo calls give
  // one segment of count 2. A Bézier after them starts a new run.
  if (p->segments.empty() || p->segments.back().figure != figure || p->segments.back().beziers != beziers)
    p->segments.push_back({figure, beziers, p->points.size(), 0});
  p->points.insert(p->points.end(), pts, pts + n);
  p->segments.back().count += n;
  p->current = pts[n - 1];
  // A Bézier takes three points, so 6 points add 2 curves; each point of a polyline adds one line.
  p->po.cCurves += beziers ? ULONG(n / 3) : ULONG(n);
  if (beziers) p->po.fl |= PO_BEZIERS;
}

// Shared wrapper of the builder calls: a null path or an exhausted heap becomes FALSE with a last
// error, so no bad_alloc leaves through the API.
template <class F>
BOOL Guard(PATHOBJ* po, F f) {
  Path* p = PathOf(po);
  if (!p) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  try {
    f(p);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  return TRUE;
}

// A figure that got no segment is no figure: a MoveTo after a MoveTo replaces it.
void DropEmptyFigure(Path* p) {
  // While moved is set, the last point and the last figure are the ones MoveTo pushed, which is
  // why popping one of each is enough.
  if (!p->moved) return;
  p->points.pop_back();
  p->figures.pop_back();
  p->moved = false;
  p->open = false;
}

}  // namespace

PATHOBJ* PlatEngCreatePath(void) {
  Path* p = plat::engine::NewPath();
  return p ? &p->po : nullptr;
}

BOOL PlatEngPathMoveTo(PATHOBJ* po, POINTFIX pt) {
  return Guard(po, [&](Path* p) {
    DropEmptyFigure(p);
    p->points.push_back(pt);
    p->figures.push_back({p->points.size() - 1, false});
    p->current = pt;
    p->open = true;
    p->moved = true;
  });
}

BOOL PlatEngPathLineTo(PATHOBJ* po, POINTFIX pt) { return PlatEngPathPolyLineTo(po, &pt, 1); }

BOOL PlatEngPathPolyLineTo(PATHOBJ* po, const POINTFIX* pts, ULONG count) {
  if (count && !pts) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return Guard(po, [&](Path* p) {
    if (count) AddSegmentPoints(p, false, pts, count);
  });
}

BOOL PlatEngPathBezierTo(PATHOBJ* po, POINTFIX c1, POINTFIX c2, POINTFIX end) {
  const POINTFIX pts[3] = {c1, c2, end};
  return Guard(po, [&](Path* p) { AddSegmentPoints(p, true, pts, 3); });
}

BOOL PlatEngPathCloseFigure(PATHOBJ* po) {
  return Guard(po, [&](Path* p) {
    // Closing straight after a MoveTo leaves nothing to close. The figure is dropped, but current
    // stays at the moved-to point, so a following LineTo starts there.
    if (p->moved) {
      DropEmptyFigure(p);
      return;
    }
    if (!p->open) return;
    plat::engine::Figure& f = p->figures.back();
    f.closed = true;
    p->open = false;
    // The next segment begins a new figure at this one's start.
    p->current = p->points[f.first];
  });
}

// Caps the points per enumerated record; 0 means no cap, and a whole run then comes out as one
// record.
BOOL PlatEngPathSetRecordLimit(PATHOBJ* po, ULONG maxPoints) {
  return Guard(po, [&](Path* p) { p->recordLimit = maxPoints; });
}

BOOL PlatEngPathMarkEllipse(PATHOBJ* po) {
  return Guard(po, [&](Path* p) { p->po.fl |= PO_ELLIPSE; });
}

VOID PATHOBJ_vEnumStart(PATHOBJ* po) {
  if (Path* p = PathOf(po)) {
    p->segment = 0;
    p->offset = 0;
  }
}

// Returns TRUE while more records remain, so the last record arrives together with FALSE and the
// caller must still use it. An empty path gives FALSE with count 0. The points live in the path's
// record buffer and last only until the next call refills it.
BOOL PATHOBJ_bEnum(PATHOBJ* po, PATHDATA* pd) {
  Path* p = PathOf(po);
  if (!pd) return FALSE;
  *pd = PATHDATA{};
  if (!p) return FALSE;
  if (p->segment >= p->segments.size()) return FALSE;
  const plat::engine::Segment& s = p->segments[p->segment];
  const plat::engine::Figure& f = p->figures[s.figure];
  // The figure's first run carries the start point.
  const bool first = p->offset == 0 && (p->segment == 0 || p->segments[p->segment - 1].figure != s.figure);
  size_t n = s.count - p->offset;
  // The start point uses up one place of the first record. With a limit of 3, a figure of 5 line
  // points comes out as start plus 2, then 3.
  size_t room = p->recordLimit ? p->recordLimit - (first ? 1 : 0) : n;
  // Béziers are never split inside a curve: a limit of 8 gives 6 points, and a limit below 3 still
  // gives 3.
  if (s.beziers) room = std::max<size_t>(3, room / 3 * 3);
  // A limit of 1 leaves no room beside the start point; one point is sent anyway so that the
  // enumeration advances.
  if (room == 0) room = 1;
  n = std::min(n, room);
  try {
    p->record.clear();
    if (first) p->record.push_back(p->points[f.first]);
    p->record.insert(p->record.end(), p->points.begin() + ptrdiff_t(s.first + p->offset),
                     p->points.begin() + ptrdiff_t(s.first + p->offset + n));
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
  // The cursor moves only after the copy succeeded.
  p->offset += n;
  FLONG flags = s.beziers ? PD_BEZIERS : 0;
  if (first) flags |= PD_BEGINSUBPATH | PD_RESETSTYLE;
  bool segmentDone = p->offset == s.count;
  bool figureDone = segmentDone && (p->segment + 1 == p->segments.size() || p->segments[p->segment + 1].figure != s.figure);
  if (figureDone) flags |= PD_ENDSUBPATH | (f.closed ? PD_CLOSEFIGURE : 0);
  if (segmentDone) {
    ++p->segment;
    p->offset = 0;
  }
  pd->flags = flags;
  pd->count = ULONG(p->record.size());
  pd->pptfx = p->record.data();
  return p->segment < p->segments.size();
}

VOID PATHOBJ_vGetBounds(PATHOBJ* po, PRECTFX r) {
  if (!r) return;
  *r = RECTFX{};
  Path* p = PathOf(po);
  if (!p) return;
  // Only figures with segments count: a MoveTo alone draws nothing.
  bool any = false;
  auto add = [&](const POINTFIX& pt) {
    if (!any) {
      *r = {pt.x, pt.y, pt.x, pt.y};
      any = true;
      return;
    }
    r->xLeft = std::min(r->xLeft, pt.x);
    r->yTop = std::min(r->yTop, pt.y);
    r->xRight = std::max(r->xRight, pt.x);
    r->yBottom = std::max(r->yBottom, pt.y);
  };
  for (const plat::engine::Segment& s : p->segments) {
    // Bézier control points are included, so the box encloses the curve but may be larger than it.
    add(p->points[p->figures[s.figure].first]);
    for (size_t i = 0; i < s.count; ++i) add(p->points[s.first + i]);
  }
}

VOID EngDeletePath(PATHOBJ* po) {
  if (!po) return;
  delete PathOf(po);
  --plat::engine::DrawObjects();
}

DWORD PlatEngDrawObjectsOutstanding(void) { return DWORD(plat::engine::DrawObjects().load()); }
