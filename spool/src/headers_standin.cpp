// The three helpers of the job code that the framing calls, for the framing's own build
// and tests until it is joined with the job code (job.cpp), whose definitions replace
// these; drop this file then.
#include <render/layout_settings.h>

#include "headers_ext.h"
#include "pdl/writers.h"

namespace {
BOOL LayoutPrintDirection(void* pdl, LONG angle) { return WritePrintDirection(static_cast<PDLCONTEXT*>(pdl), angle); }
BOOL LayoutRotateCoords(void* pdl, LONG angle) { return WriteRotateCoordSystem(static_cast<PDLCONTEXT*>(pdl), angle); }
}  // namespace

void SetPaperInfoToUnknown(PageSelection* sel) {
  if (!sel) return;
  sel->paperId = sel->paperIndex = sel->paperLength = sel->paperWidth = -1;
  sel->orientation = sel->duplex = sel->traySelect = sel->binSelect = -1;
}

void UMPD_ClaimDevmode(_UMPDDATA* data) {
  DriverDevmode* dm = data ? data->ctx.devmode : nullptr;
  if (!dm) return;
  if (data->job) dm->hPrinter = data->job->printer;
  DM_SetCustDataSlot(dm);
  dm->backSlot = (data->ctx.pageFlags & UMPD_DOC_STARTED) ? data->backSlot : 0;
}

LayoutContext UMPD_LayoutContext(_UMPDDATA* data) {
  return LayoutContext{data->ctx.devmode, &data->layout, &data->subPageCounter, &data->ctx.pageFlags,
                       SettingsLayoutReaders(), &data->ctx, LayoutPrintDirection, LayoutRotateCoords};
}
