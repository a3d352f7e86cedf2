// Print jobs: what an application's print calls put into the spooler, and how the
// spooler runs a finished job through the printer's spooler-side library to its port.
//
// A job is started on a printer handle. While it runs, every EngWritePrinter call on
// that handle is one record of the job's spool file (a file of its own under the root's
// "spool" folder, each record with its length), and the page calls add page events
// beside the records. EndDocPrinter then despools the job: it loads the library named
// by the printer data value "SPLUserModePrinterDriver" from the printer driver's folder
// and calls its hooks: DrvSplStartDoc, one DrvSplWritePrinter per record with
// DrvSplStartPage before a page's records and DrvSplEndPage after them, DrvSplEndDoc
// (DrvSplAbort instead when a hook failed), and DrvSplClose. What the library writes
// with WritePrinter on the handle it was given goes to the job's port. The spool file
// is removed whatever the end.
//
// Ports: a file (absolute path or drive path), written to a temporary file beside it
// and renamed over it only when the whole job succeeded, so a failed job leaves the
// previous file as it was; a character device (/dev/null ...), written directly; and
// "socket://HOST:PORT", a raw TCP connection (as the standard TCP/IP port monitor's raw
// protocol): connected when the job starts, sent to as the job is written, closed at
// its end (the job has arrived when the device closes its side in turn, not when it
// resets the connection), and reset rather than closed when the job fails or its
// process dies. No other kind of port name is taken: no command, no pipe, no
// relative path.
#pragma once
#include "types.h"

typedef struct _DOC_INFO_1W {
  LPWSTR pDocName;
  LPWSTR pOutputFile;  // a port name for this job in place of the printer's; null: the printer's
  LPWSTR pDatatype;    // null or "RAW"
} DOC_INFO_1W;

// Starts a job on an open printer handle (level 1): returns its job id, 0 on failure
// (ERROR_INVALID_HANDLE, ERROR_INVALID_LEVEL, ERROR_INVALID_DATATYPE, ERROR_BUSY when
// the handle has a job already, or why the spool file cannot be made).
PLAT_API DWORD StartDocPrinterW(HANDLE printer, DWORD level, LPBYTE docInfo);
// Page events of the handle's job; FALSE with ERROR_SPL_NO_STARTDOC without a job, and
// ERROR_INVALID_PARAMETER for a page started twice or ended without being started.
PLAT_API BOOL StartPagePrinter(HANDLE printer);
PLAT_API BOOL EndPagePrinter(HANDLE printer);
// Ends the handle's job and runs it to the port as above. TRUE only when the whole job
// reached the port; otherwise FALSE with the reason as last error (the port untouched,
// or for a socket the connection reset). The job is over either way.
PLAT_API BOOL EndDocPrinter(HANDLE printer);
// Drops the handle's job: nothing reaches the port, the spool file goes. Closing the
// handle does the same for a job still open.
PLAT_API BOOL AbortPrinter(HANDLE printer);
// Whether the handle has a job started and not yet ended.
PLAT_API BOOL PlatPrinterInJob(HANDLE printer);
// How many spool files of this process's jobs exist, for leak checks.
PLAT_API DWORD PlatSpoolFilesOutstanding(void);
// Test hook: the k-th port write of the jobs run from now on fails with
// ERROR_WRITE_FAULT (1 = the first; -1 = never), once.
PLAT_API VOID PlatFailPortWriteAt(LONG k);

// The hooks of a spooler-side library, as the spooler calls them.
typedef HANDLE (*PFN_DrvSplStartDoc)(HANDLE printer, DWORD jobId);
typedef BOOL (*PFN_DrvSplWritePrinter)(HANDLE job, LPVOID buf, DWORD size, LPDWORD written);
typedef BOOL (*PFN_DrvSplStartPage)(HANDLE job);
typedef BOOL (*PFN_DrvSplEndPage)(HANDLE job);
typedef BOOL (*PFN_DrvSplEndDoc)(HANDLE job);
typedef BOOL (*PFN_DrvSplAbort)(HANDLE job);
typedef BOOL (*PFN_DrvSplClose)(HANDLE job);
