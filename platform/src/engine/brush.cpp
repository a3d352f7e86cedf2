// Brushes: a solid colour the driver draws with as it stands, or a brush the driver
// realises through its DrvRealizeBrush into memory the brush owns.
#include <plat/errors.h>
#include <plat/system.h>

#include <cstdlib>
#include <mutex>
#include <new>
#include <unordered_set>

#include "engine/draw.h"

namespace {

struct Brush {
  BRUSHOBJ bo{};  // first: the driver sees this
  ULONG hatch = HS_NONE;
  ULONG hatchColor = 0;
  SURFOBJ* target = nullptr;
  SURFOBJ* pattern = nullptr;  // the caller's, for pattern brushes
  XLATEOBJ* xlate = nullptr;
  PFN_DrvRealizeBrush realize = nullptr;
  bool realizing = false;
  void* pending = nullptr;   // allocated during the realisation
  void* realized = nullptr;  // owned
};
static_assert(offsetof(Brush, bo) == 0);

// The brushes made here: a brush object from anywhere else (a driver's own, on its
// stack) is read by its public members only.
struct Live {
  std::mutex mu;
  std::unordered_set<const BRUSHOBJ*> brushes;
};
Live& L() {
  static Live* l = new Live;
  return *l;
}

Brush* BrushOf(BRUSHOBJ* bo) {
  std::lock_guard<std::mutex> lock(L().mu);
  return bo && L().brushes.count(bo) ? reinterpret_cast<Brush*>(bo) : nullptr;
}

void FreeBlock(void* p) {
  if (!p) return;
  free(p);
  --plat::engine::DrawObjects();
}

// The hatch patterns, rows top-down, a set bit where the hatch line is.
constexpr BYTE kHatchRows[HS_DDI_MAX][8] = {
    {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00},  // HS_HORIZONTAL
    {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10},  // HS_VERTICAL
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // HS_FDIAGONAL
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // HS_BDIAGONAL
    {0x10, 0x10, 0x10, 0xFF, 0x10, 0x10, 0x10, 0x10},  // HS_CROSS
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // HS_DIAGCROSS
};

// A hatch brush is realised from its 8 by 8 monochrome pattern: clear bits the white
// background (entry 0), set bits the hatch colour (entry 1).
BOOL RealizeHatch(Brush* b) {
  HSURF h = reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{8, 8}, 0, BMF_1BPP, BMF_TOPDOWN, nullptr));
  SURFOBJ* so = h ? EngLockSurface(h) : nullptr;
  if (!so) {
    if (h) EngDeleteSurface(h);
    return FALSE;
  }
  for (int y = 0; y < 8; ++y) static_cast<BYTE*>(so->pvScan0)[y * so->lDelta] = kHatchRows[b->hatch][y];
  ULONG colors[2] = {0xFFFFFF, b->hatchColor};
  XLATEOBJ xo{};
  xo.flXlate = XO_TABLE;
  xo.cEntries = 2;
  xo.pulXlate = colors;
  const BOOL ok = b->realize(&b->bo, b->target, so, nullptr, &xo, b->hatch);
  EngUnlockSurface(so);
  EngDeleteSurface(h);
  return ok;
}

}  // namespace

BRUSHOBJ* PlatEngCreateBrush(ULONG solidColor, ULONG hatch, ULONG hatchColor, SURFOBJ* target,
                             PFN_DrvRealizeBrush realize) {
  if (hatch != HS_NONE && hatch > HS_DIAGCROSS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Brush* b = new (std::nothrow) Brush;
  if (!b) return nullptr;
  try {
    std::lock_guard<std::mutex> lock(L().mu);
    L().brushes.insert(&b->bo);
  } catch (const std::bad_alloc&) {
    delete b;
    return nullptr;
  }
  ++plat::engine::DrawObjects();
  b->bo.iSolidColor = hatch == HS_NONE ? (solidColor & 0xFFFFFF) : 0xFFFFFFFF;
  b->hatch = hatch;
  b->hatchColor = hatchColor & 0xFFFFFF;
  b->target = target;
  b->realize = realize;
  return &b->bo;
}

BRUSHOBJ* PlatEngCreateDeviceBrush(HANDLE dc, ULONG solidColor, ULONG hatch, ULONG hatchColor) {
  return PlatEngCreateBrush(solidColor, hatch, hatchColor, PlatEngDeviceSurface(dc),
                            reinterpret_cast<PFN_DrvRealizeBrush>(PlatEngDeviceHook(dc, INDEX_DrvRealizeBrush)));
}

ULONG PlatEngBrushHatch(BRUSHOBJ* bo, ULONG* color) {
  Brush* b = BrushOf(bo);
  if (color) *color = b ? b->hatchColor : 0;
  return b ? b->hatch : HS_NONE;
}

BRUSHOBJ* PlatEngCreatePatternBrush(SURFOBJ* pattern, XLATEOBJ* xlate, SURFOBJ* target, PFN_DrvRealizeBrush realize) {
  if (!pattern) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  BRUSHOBJ* bo = PlatEngCreateBrush(0, HS_NONE, 0, target, realize);
  if (!bo) return nullptr;
  Brush* b = BrushOf(bo);
  bo->iSolidColor = 0xFFFFFFFF;
  b->pattern = pattern;
  b->xlate = xlate;
  return bo;
}

VOID PlatEngDeleteBrush(BRUSHOBJ* bo) {
  Brush* b = BrushOf(bo);
  if (!b) return;
  FreeBlock(b->pending);
  FreeBlock(b->realized);
  {
    std::lock_guard<std::mutex> lock(L().mu);
    L().brushes.erase(bo);
  }
  delete b;
  --plat::engine::DrawObjects();
}

PVOID BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* bo, ULONG cj) {
  Brush* b = BrushOf(bo);
  if (!b || !b->realizing || cj == 0) return nullptr;
  // One realisation per call: a second request replaces the first.
  FreeBlock(b->pending);
  b->pending = calloc(1, cj);
  if (b->pending) ++plat::engine::DrawObjects();
  return b->pending;
}

PVOID BRUSHOBJ_pvGetRbrush(BRUSHOBJ* bo) {
  Brush* b = BrushOf(bo);
  if (!b) return bo ? bo->pvRbrush : nullptr;
  if (b->realized) return b->realized;
  if (!b->realize || b->realizing) return nullptr;
  b->realizing = true;
  const BOOL ok = b->hatch != HS_NONE ? RealizeHatch(b)
                                       : b->realize(bo, b->target, b->pattern, nullptr, b->xlate, b->hatch);
  b->realizing = false;
  if (ok && b->pending) {
    b->realized = b->pending;
    b->pending = nullptr;
    bo->pvRbrush = b->realized;
  } else {
    FreeBlock(b->pending);
    b->pending = nullptr;
  }
  return b->realized;
}
