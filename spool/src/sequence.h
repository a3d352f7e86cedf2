// The header and footer writers the hooks call: every page's headers, the pending page
// footer, the end of the last sheet, and the document and job footers. Their results
// are not looked at: a port failure latches and silences the rest of the job.
#pragma once
#include "umpd.h"

BOOL WriteHeaders(_UMPDDATA* data);
BOOL WritePageFooter(_UMPDDATA* data);
BOOL WriteJobCleanUp(_UMPDDATA* data);
BOOL WriteDocFooter(_UMPDDATA* data);
BOOL WriteJobFooter(_UMPDDATA* data);
