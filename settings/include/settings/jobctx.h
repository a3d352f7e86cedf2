// What the settings API reads of a running job. While a job runs, the spooler side keeps
// its job context and names it in the devmode's back slot (a handle id, never a
// pointer). The settings library does not know that context's layout: the spooler side
// registers a reader that answers for a back-slot value, and the job getters of the
// settings API ask it. Without a reader, or for a value it does not know, the devmode
// has no job context and those getters give their defaults.
#pragma once
#include <plat/win32.h>

// The job context's answers, as the layout engine fills them.
struct DDIJobContextView {
  LONG currentPage;       // page counter of the job
  LONG subPageState;      // negative while the job runs the plain page path
  LONG sheetOrientation;  // orientation of the physical sheet
  LONG rotated;           // rotation flag of the sheet (0 or not)
  LONG sheetDuplex;       // devmode duplex value of the sheet (dmDuplex numbering)
};

// Fills view for the job context named by backSlot; FALSE when it names none.
typedef BOOL (*PFN_DDIJobContextReader)(DWORD backSlot, DDIJobContextView* view);

// Registers the reader (null removes it); returns the one it replaces.
PFN_DDIJobContextReader DDISetJobContextReader(PFN_DDIJobContextReader reader);

// The job context of a devmode's back slot: TRUE and view filled when there is one.
BOOL DDIReadJobContext(DWORD backSlot, DDIJobContextView* view);
