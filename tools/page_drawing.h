// The engine's side of drawing a document page: each operation becomes the objects and
// the call the Windows NT engine makes for it on a device-managed surface. Points become
// device pixels at the device's resolution (the surface's origin is the printable area's
// corner) in 28.4 fixed point; curves stay Béziers when the driver takes them; the clip
// is the page, narrowed by the document's clip rectangles and paths, and reaches the
// driver as a trivial, one-rectangle or complex clip object, as the engine builds it for
// the bounds of each drawing; the driver's DrvStrokePath, DrvFillPath,
// DrvStrokeAndFillPath or DrvBitBlt (a rectangle filled without a pen) draws it.
//
// A drawing the driver does not hook, or hands back (the hook returns FALSE), the engine
// draws itself into a bitmap for the driver's bitmap hooks (plat/winddi.h,
// PlatEngDrawBack*); when the driver refuses that too, the drawing is reported as not
// drawn, with both reasons.
#pragma once
#include <plat/winddi.h>

#include <string>
#include <vector>

#include "clip_region.h"
#include "drawing_ops.h"

namespace tools {

using StrokePathFn = BOOL (*)(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*, LINEATTRS*, MIX);
using FillPathFn = BOOL (*)(SURFOBJ*, PATHOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX, FLONG);
using StrokeAndFillPathFn = BOOL (*)(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, LINEATTRS*, BRUSHOBJ*,
                                     POINTL*, MIX, FLONG);
using BitBltFn = BOOL (*)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, POINTL*, BRUSHOBJ*,
                          POINTL*, ROP4);

// Points to device pixels.
struct DeviceSpace {
  double scaleX = 1, scaleY = 1;  // pixels per point
  LONG offsetX = 0, offsetY = 0;  // the printable area's corner from the page's, in pixels
  LONG width = 0, height = 0;     // the surface
  static DeviceSpace Of(const GDIINFO& caps);
  POINTFIX Fix(const DocPoint& p) const;
};

// What the engine calls on the surface: the driver's hooks (null where the driver has
// none) and what the surface and the driver's capabilities let the engine hand over.
struct DrawHooks {
  SURFOBJ* surface = nullptr;
  FLONG surfaceHooks = 0;  // HOOK_*
  FLONG graphicsCaps = 0;  // GCAPS_*
  StrokePathFn strokePath = nullptr;
  FillPathFn fillPath = nullptr;
  StrokeAndFillPathFn strokeAndFillPath = nullptr;
  BitBltFn bitBlt = nullptr;
  PFN_DrvCopyBits copyBits = nullptr;
  PFN_DrvRealizeBrush realizeBrush = nullptr;
  LONG xStyleStep = 0, yStyleStep = 0, denStyleStep = 0;  // GDIINFO's, for the engine's own lines
  // Those of a device made with PlatEngCreateDevice, on its surface.
  static DrawHooks Of(HANDLE dc);
};

struct NotDrawn {
  size_t op;         // its place in the page's operations
  std::string call;  // the engine call it would have been
  std::string why;
};

struct PageOutcome {
  size_t drawn = 0;     // operations the driver drew
  size_t clipped = 0;   // operations wholly outside the clip: nothing to draw
  std::vector<NotDrawn> notDrawn;
};

// Draws the page's operations; false when the engine cannot make its objects (memory),
// with a message.
bool DrawPage(const std::vector<DrawOp>& ops, const DeviceSpace& space, const DrawHooks& hooks,
              PageOutcome* outcome, std::string* error);

}  // namespace tools
