// Until the header writers are built: the page and document are marked started (so the
// job's state runs as it will), and no framing is written.
#include "sequence.h"
#include "spool.h"

BOOL WriteHeaders(_UMPDDATA* data) {
  if (!data) return FALSE;
  data->ctx.pageFlags |= UMPD_PAGE_STARTED;
  if (!(data->ctx.pageFlags & UMPD_DOC_STARTED)) {
    data->ctx.pageFlags |= UMPD_DOC_STARTED;
    UMPD_ClaimDevmode(data);
  }
  return FALSE;
}

BOOL WritePageFooter(_UMPDDATA*) { return FALSE; }
BOOL WriteJobCleanUp(_UMPDDATA*) { return FALSE; }
BOOL WriteDocFooter(_UMPDDATA*) { return FALSE; }
BOOL WriteJobFooter(_UMPDDATA*) { return FALSE; }
