// The spool-record stream: every byte the graphics DLL produces leaves it as a typed
// record, one EngWritePrinter call each (type byte first, no length field).
#pragma once
#include "device/pdev.h"
#include "pdl/spoolrec.h"

// Pseudo-lengths of DevWrite for the typed records.
enum : LONG {
  DEVWRITE_PDEV = -1,
  DEVWRITE_DEVMODE = -2,
  DEVWRITE_DOCNAME = -4,
  DEVWRITE_FLUSH = -5,
  DEVWRITE_TEXT = -6,
  DEVWRITE_STARTPAGE = -7,
  DEVWRITE_ENDPAGE = -8,
};

inline constexpr DWORD kPdevImageSize = 11952;

BOOL WriteData(PCLPDEV* pdev, BYTE type, const void* payload, DWORD size);
BOOL DevWrite(PDLCONTEXT* ctx, const void* bytes, LONG length);
