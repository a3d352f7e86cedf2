// The graphics DLL's device record as far as the output path needs it: the shared output
// context first, then the spool-record sink's state.
#pragma once
#include <plat/winddi.h>

#include "pdl/context.h"

inline constexpr ULONG kPoolTag = 0x70637044;
inline constexpr DWORD kOutputBufferSize = 2048;

enum : DWORD {
  JOBFLAG_STARTED = 0x1,
  JOBFLAG_ABORT = 0x2,
  JOBFLAG_INPAGE = 0x4,
  JOBFLAG_RESET = 0x8,
  JOBFLAG_DOCIMAGE = 0x10,
};

struct PCLPDEV;
// Writes the device-record image (its wire format) into out; FALSE when it cannot.
typedef BOOL (*PDEV_IMAGEWRITER)(const PCLPDEV* pdev, BYTE* out, DWORD size);

struct PCLPDEV {
  PDLCONTEXT ctx;
  HANDLE printer = 0;
  WCHAR* docName = nullptr;  // owned, or null
  DWORD jobFlags = 0;
  LONG cursorX = 0, cursorY = 0;
  PDEV_IMAGEWRITER imageWriter = nullptr;
  WORD outFill = 0;
  BYTE outBuf[kOutputBufferSize] = {};
};

inline PCLPDEV* PdevOf(PDLCONTEXT* c) { return reinterpret_cast<PCLPDEV*>(c); }
static_assert(offsetof(PCLPDEV, ctx) == 0);
