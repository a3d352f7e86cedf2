// The spooler side's job: the hooks the spooler calls, the record reader, the port
// output and the helpers around the job handle and its context.
#pragma once
#include <plat/win32.h>
#include <settings/drvdevmode.h>

#include "pdl/spoolrec.h"
#include "umpd.h"

// JobFlags bits this side reads; 0x2 is also its own port-write latch.
enum : DWORD {
  JOBFLAG_ABORT = 0x2,
};


constexpr DWORD kUmpdNameChars = 261;  // the long printer name's buffer

// The spooler hooks.
DLL_EXPORT HANDLE DrvSplStartDoc(HANDLE printer, DWORD jobId);
DLL_EXPORT BOOL DrvSplWritePrinter(HANDLE job, LPVOID buffer, DWORD size, LPDWORD written);
DLL_EXPORT BOOL DrvSplStartPage(HANDLE job);
DLL_EXPORT BOOL DrvSplEndPage(HANDLE job);
DLL_EXPORT BOOL DrvSplEndDoc(HANDLE job);
DLL_EXPORT BOOL DrvSplAbort(HANDLE job);
DLL_EXPORT BOOL DrvSplClose(HANDLE job);
// The plug-in's way to add bytes to the job: the DevWrite result, 0 when refused.
DLL_EXPORT DWORD PDLDeviceWrite(DriverDevmode* dm, const BYTE* buffer, LONG count);

// ---- the job and its context (job.cpp) ----

// A new job block (locked) and its handle; null when out of memory.
UMPDJOB* UMPD_NewJob(HANDLE* handle);
// The live job a handle from the spooler names; null for any other value.
UMPDJOB* UMPD_JobOf(HANDLE handle);
// Frees the job block (the context must be gone).
void UMPD_FreeJob(UMPDJOB* job);
// The context: zeroed, sheet selection unknown, named by a back-slot id of its own
// (the job-context reader answers for it). Null when out of memory or out of ids.
_UMPDDATA* CreateUMPDDev();
// Releases the context's id and frees the block (its members must be released).
void UMPD_FreeDev(_UMPDDATA* data);
// The context a back-slot id names while its job runs.
_UMPDDATA* UMPD_DevOfSlot(DWORD slot);
// Registers and removes the reader through which the settings API reads the job.
void UMPD_RegisterJobContextReader();
void UMPD_UnregisterJobContextReader();

BOOL ValidPrinterHandle(HANDLE printer);
void WritePDLCommentToReg(HANDLE printer);
BOOL UMPD_AttachLongPrinterName(HANDLE printer, DriverDevmode* dm);
void SplUpdateUMlpDev(_UMPDDATA* data, UMPDJOB* job);
void SplUpdateUMData(UMPDJOB* job, _UMPDDATA* data);
// Frees the context's devmode copy with its long printer name.
void UMPD_FreeDevmode(_UMPDDATA* data);
// The job's state put into the current devmode copy: printer, custom-data slot, the
// document name, the plug-in session and, once the document has started, the back slot.
void UMPD_ClaimDevmode(_UMPDDATA* data);
// The layout engine's view of the context.
LayoutContext UMPD_LayoutContext(_UMPDDATA* data);

// ---- records (reader.cpp) ----

BOOL CopyDeviceInfo(HANDLE printer, _UMPDDATA* data, const BYTE* image, DWORD size);

// ---- output (output.cpp) ----

BOOL DevWrite(_UMPDDATA* data, const void* bytes, DWORD count);
BOOL DevWriteADS(_UMPDDATA* data, const void* bytes, DWORD length, WORD type);
// The halftone code's row output for external dithers: the printer dithers itself, so
// nothing is written; the row length is returned.
LONG PDLWriteCompressedScan(PDLCONTEXT* ctx, const BYTE* row, BYTE* seed, LONG length, BOOL morePlanes);
// The command writers' sink over this context (PDLCONTEXT::DevWrite).
BOOL UMPD_PdlDevWrite(PDLCONTEXT* ctx, const void* bytes, LONG length);

// How the port is written: the spooler's WritePrinter, or a test's stand-in.
typedef BOOL (*PFN_PortWrite)(HANDLE printer, LPVOID bytes, DWORD count, LPDWORD written);
PFN_PortWrite UMPD_SetPortWriter(PFN_PortWrite writer);
