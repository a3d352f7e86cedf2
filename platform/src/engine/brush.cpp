// Brushes: a solid colour the driver draws with as it stands, or a brush the driver
// realises through its DrvRealizeBrush into memory the brush owns.
#include <plat/errors.h>
#include <plat/system.h>

#include <cstdlib>
#include <new>

#include "engine/draw.h"

namespace {

struct Brush {
  BRUSHOBJ bo{};  // first: the driver sees this
  ULONG hatch = HS_NONE;
  ULONG hatchColor = 0;
  SURFOBJ* target = nullptr;
  PFN_DrvRealizeBrush realize = nullptr;
  bool realizing = false;
  void* pending = nullptr;   // allocated during the realisation
  void* realized = nullptr;  // owned
};
static_assert(offsetof(Brush, bo) == 0);

Brush* BrushOf(BRUSHOBJ* bo) { return reinterpret_cast<Brush*>(bo); }

void FreeBlock(void* p) {
  if (!p) return;
  free(p);
  --plat::engine::DrawObjects();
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

VOID PlatEngDeleteBrush(BRUSHOBJ* bo) {
  Brush* b = BrushOf(bo);
  if (!b) return;
  FreeBlock(b->pending);
  FreeBlock(b->realized);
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
  if (!b) return nullptr;
  if (b->realized) return b->realized;
  if (!b->realize || b->realizing) return nullptr;
  b->realizing = true;
  const BOOL ok = b->realize(bo, b->target, nullptr, nullptr, nullptr, b->hatch);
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
