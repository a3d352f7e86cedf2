// Movable memory blocks of the settings and devmode code, named by 32-bit handles (the
// devmode and the section descriptors keep 4-byte slots for them). The user-mode builds
// keep them in global memory; the graphics DLL's build keeps them in the kernel pool
// under the driver's tag, behind handles of its own, so that the same sources serve both.
#pragma once
#include <plat/memory.h>

#if QUADRELL_KERNEL
// Zero-filled; 0 when the pool refuses.
HGLOBAL MemAlloc(SIZE_T bytes);
LPVOID MemLock(HGLOBAL h);
// TRUE while the block stays locked.
BOOL MemUnlock(HGLOBAL h);
// 0 on success, the handle for a bad one. A locked block goes too.
HGLOBAL MemFree(HGLOBAL h);
SIZE_T MemSize(HGLOBAL h);
// The handle of the block that holds the address.
HGLOBAL MemHandle(LPCVOID p);
// Lock count in the low byte; GMEM_INVALID_HANDLE for a bad handle.
UINT MemFlags(HGLOBAL h);
#else
inline HGLOBAL MemAlloc(SIZE_T bytes) { return GlobalAlloc(GHND, bytes); }
inline LPVOID MemLock(HGLOBAL h) { return GlobalLock(h); }
inline BOOL MemUnlock(HGLOBAL h) { return GlobalUnlock(h); }
inline HGLOBAL MemFree(HGLOBAL h) { return GlobalFree(h); }
inline SIZE_T MemSize(HGLOBAL h) { return GlobalSize(h); }
inline HGLOBAL MemHandle(LPCVOID p) { return GlobalHandle(p); }
inline UINT MemFlags(HGLOBAL h) { return GlobalFlags(h); }
#endif
