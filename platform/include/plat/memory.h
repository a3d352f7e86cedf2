// Movable global memory with 32-bit handles, and the kernel pool with tags.
// Both keep counts of what is outstanding so that tests can prove an operation
// freed everything it allocated.
#pragma once
#include "types.h"

#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GMEM_MODIFY 0x0080
#define GMEM_DDESHARE 0x2000
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)
#define GMEM_LOCKCOUNT 0x00FF
#define GMEM_INVALID_HANDLE 0x8000

// GMEM_FIXED blocks are movable too (a pointer does not fit a 32-bit handle): lock them.
// A freed handle is not handed out again soon, so a stale one fails cleanly.
PLAT_API HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes);
// Keeps the handle and the contents. A locked block is resized only where it stays in
// place (shrinking, or growing within what it already holds); otherwise 0 and unchanged.
PLAT_API HGLOBAL GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags);
PLAT_API LPVOID GlobalLock(HGLOBAL hMem);
// FALSE once the lock count reaches 0 (last error NO_ERROR), or on failure.
PLAT_API BOOL GlobalUnlock(HGLOBAL hMem);
// Returns 0 on success, the handle on failure.
PLAT_API HGLOBAL GlobalFree(HGLOBAL hMem);
PLAT_API SIZE_T GlobalSize(HGLOBAL hMem);
// The handle of a block from a pointer returned by GlobalLock (or into the block's start).
PLAT_API HGLOBAL GlobalHandle(LPCVOID pMem);
// Lock count in the low byte; GMEM_INVALID_HANDLE for a bad handle.
PLAT_API UINT GlobalFlags(HGLOBAL hMem);

// Kernel pool (the graphics engine's allocator). FL_ZERO_MEMORY zero-fills.
#define FL_ZERO_MEMORY 0x00000001
#define FL_NONPAGED_MEMORY 0x00000002
PLAT_API PVOID EngAllocMem(ULONG Flags, ULONG cjMemSize, ULONG ulTag);
PLAT_API VOID EngFreeMem(PVOID pv);

// Outstanding blocks, for leak assertions in tests.
PLAT_API SIZE_T PlatGlobalOutstanding(void);
PLAT_API SIZE_T PlatPoolOutstanding(void);
PLAT_API SIZE_T PlatPoolOutstandingTag(ULONG ulTag);
// Make the next N GlobalAlloc calls succeed and the one after fail (-1 = never fail).
// The failure is one-shot: later allocations succeed again.
PLAT_API void PlatGlobalFailAfter(LONG n);
// The same for EngAllocMem, and the number of EngAllocMem calls made so far (failed
// ones included), so that a test can fail each allocation of an operation in turn.
PLAT_API void PlatPoolFailAfter(LONG n);
PLAT_API ULONG PlatPoolAllocations(void);
