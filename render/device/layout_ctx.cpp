#include "device/layout_ctx.h"

#include <render/layout_settings.h>

#include "pdl/writers.h"

namespace {

BOOL PrintDirection(void* pdl, LONG angle) { return WritePrintDirection(static_cast<PDLCONTEXT*>(pdl), angle); }
BOOL RotateCoordSystem(void* pdl, LONG angle) {
  return WriteRotateCoordSystem(static_cast<PDLCONTEXT*>(pdl), angle);
}

}  // namespace

LayoutContext PdevLayoutContext(PCLPDEV* pdev) {
  // The counter is unsigned in the record and signed to the engine: same object, same bits.
  return {pdev->ctx.devmode,
          PdevLayout(pdev),
          reinterpret_cast<LONG*>(&pdev->nupPageCount),
          &pdev->ctx.pageFlags,
          SettingsLayoutReaders(),
          &pdev->ctx,
          PrintDirection,
          RotateCoordSystem};
}
