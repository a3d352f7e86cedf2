// Clip regions: the rectangles of a region handed out in the order a driver asks for,
// in chunks of the size it gives, or as a path.
#include <plat/errors.h>
#include <plat/system.h>

#include <algorithm>
#include <new>
#include <vector>

#include "engine/draw.h"

namespace {

// Holds a clip region as a list of rectangles behind a CLIPOBJ and serves it in sorted chunks or
// as a path. PlatEngCreateClip drops empty rectangles and works out the bounds and complexity;
// CLIPOBJ_cEnumStart then sorts a copy and rewinds it, and each CLIPOBJ_bEnum call continues from
// where the last one stopped. That position lives in the object, so two enumerations of one clip
// disturb each other.
struct Clip {
  CLIPOBJ co{};  // first: the driver sees this
  std::vector<RECTL> rects;
  std::vector<RECTL> order;  // the rectangles in enumeration order
  size_t next = 0;
  bool started = false;
};
static_assert(offsetof(Clip, co) == 0);

// Valid only for objects from PlatEngCreateClip, as nothing is checked here; null stays null
// because co sits at offset 0.
Clip* ClipOf(CLIPOBJ* co) { return reinterpret_cast<Clip*>(co); }

ULONG NextUniq() {
  static std::atomic<ULONG> uniq{0};
  ULONG u = ++uniq;
  return u ? u : ++uniq;  // 0 is never a region's number
}

bool Empty(const RECTL& r) { return r.left >= r.right || r.top >= r.bottom; }

void Order(Clip* c, ULONG direction) {
  c->order = c->rects;
  const bool up = direction == CD_RIGHTUP || direction == CD_LEFTUP;
  const bool left = direction == CD_LEFTDOWN || direction == CD_LEFTUP;
  // Rows come first and columns break ties. Going up compares bottom edges and going left compares
  // right edges, largest first; rectangles equal in both keep the order they were given in.
  std::stable_sort(c->order.begin(), c->order.end(), [&](const RECTL& a, const RECTL& b) {
    if (up ? a.bottom != b.bottom : a.top != b.top) return up ? a.bottom > b.bottom : a.top < b.top;
    return left ? a.right > b.right : a.left < b.left;
  });
  c->next = 0;
  c->started = true;
}

}  // namespace

CLIPOBJ* PlatEngCreateClip(const RECTL* rects, ULONG count, const RECTL* trivialBounds) {
  if (count && !rects) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Clip* c = new (std::nothrow) Clip;
  if (!c) return nullptr;
  try {
    for (ULONG i = 0; i < count; ++i)
      if (!Empty(rects[i])) c->rects.push_back(rects[i]);
  } catch (const std::bad_alloc&) {
    delete c;
    return nullptr;
  }
  ++plat::engine::DrawObjects();
  c->co.iUniq = NextUniq();
  c->co.iMode = TC_RECTANGLES;
  // No rectangles at all means no clipping, unlike a list holding only empty ones. The bounds, if
  // given, still become the one rectangle that enumeration and the path hand out.
  if (count == 0) {
    c->co.iDComplexity = DC_TRIVIAL;
    if (trivialBounds) {
      c->co.rclBounds = *trivialBounds;
      if (!Empty(*trivialBounds)) c->rects.push_back(*trivialBounds);
    }
    c->co.iFComplexity = FC_RECT;
    return &c->co;
  }
  // Every rectangle given was empty: a region that lets nothing through, still a clip.
  if (c->rects.empty()) {
    // rclBounds stays all zero, so intersecting it with a target leaves nothing.
    c->co.iDComplexity = DC_RECT;
    c->co.iFComplexity = FC_RECT;
    return &c->co;
  }
  RECTL b = c->rects[0];
  for (const RECTL& r : c->rects) {
    b.left = std::min(b.left, r.left);
    b.top = std::min(b.top, r.top);
    b.right = std::max(b.right, r.right);
    b.bottom = std::max(b.bottom, r.bottom);
  }
  c->co.rclBounds = b;
  const size_t n = c->rects.size();
  c->co.iDComplexity = n == 1 ? DC_RECT : DC_COMPLEX;
  // One rectangle gives FC_RECT, two to four FC_RECT4, and five or more FC_COMPLEX.
  c->co.iFComplexity = n == 1 ? FC_RECT : n <= 4 ? FC_RECT4 : FC_COMPLEX;
  return &c->co;
}

VOID PlatEngDeleteClip(CLIPOBJ* co) {
  if (!co) return;
  delete ClipOf(co);
  --plat::engine::DrawObjects();
}

ULONG CLIPOBJ_cEnumStart(CLIPOBJ* co, BOOL, ULONG iType, ULONG iDirection, ULONG cLimit) {
  Clip* c = ClipOf(co);
  if (!c || iType != CT_RECTANGLES || iDirection > CD_ANY) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0xFFFFFFFF;
  }
  try {
    Order(c, iDirection == CD_ANY ? CD_RIGHTDOWN : iDirection);
  } catch (const std::bad_alloc&) {
    c->order.clear();
    return 0xFFFFFFFF;
  }
  const size_t n = c->order.size();
  // The limit affects only this count, not what is handed out: ten rectangles with a limit of 5
  // return 0xFFFFFFFF, with a limit of 20 they return 10.
  return cLimit == 0 || n > cLimit ? 0xFFFFFFFF : ULONG(n);
}

BOOL CLIPOBJ_bEnum(CLIPOBJ* co, ULONG cj, ULONG* pv) {
  Clip* c = ClipOf(co);
  if (!c || !pv || cj < sizeof(ULONG)) return FALSE;
  auto* out = reinterpret_cast<ENUMRECTS*>(pv);
  out->c = 0;
  // Enumerating without a start hands out the rectangles from the top left.
  if (!c->started) {
    try {
      Order(c, CD_RIGHTDOWN);
    } catch (const std::bad_alloc&) {
      return FALSE;
    }
  }
  // A buffer of 132 bytes has room for (132 - 4) / 16 = 8 rectangles after the count.
  const size_t room = (cj - offsetof(ENUMRECTS, arcl)) / sizeof(RECTL);
  while (out->c < room && c->next < c->order.size()) out->arcl[out->c++] = c->order[c->next++];
  return c->next < c->order.size();
}

PATHOBJ* CLIPOBJ_ppoGetPath(CLIPOBJ* co) {
  Clip* c = ClipOf(co);
  if (!c) return nullptr;
  PATHOBJ* po = PlatEngCreatePath();
  if (!po) return nullptr;
  // Each rectangle becomes its own closed figure, clockwise from the top left, with the closing
  // call adding the left edge. If a step fails, the partly built path is deleted.
  for (const RECTL& r : c->rects) {
    const POINTFIX corners[3] = {{LTOFX(r.right), LTOFX(r.top)},
                                 {LTOFX(r.right), LTOFX(r.bottom)},
                                 {LTOFX(r.left), LTOFX(r.bottom)}};
    if (!PlatEngPathMoveTo(po, {LTOFX(r.left), LTOFX(r.top)}) || !PlatEngPathPolyLineTo(po, corners, 3) ||
        !PlatEngPathCloseFigure(po)) {
      EngDeletePath(po);
      return nullptr;
    }
  }
  return po;
}
