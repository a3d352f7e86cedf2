// The output context of the command writers and the attribute cache: what both the
// graphics DLL (over its device record) and the spooler-side DLL (over its job context)
// supply to the code they share.
#pragma once
#include <plat/types.h>

#include "settings/drvdevmode.h"

struct PDLCONTEXT;
// The output sink: TRUE when the bytes were taken. Negative lengths ask the graphics
// DLL's sink for its typed records.
typedef BOOL (*PDL_DEVWRITE)(PDLCONTEXT* ctx, const void* bytes, LONG length);

inline constexpr size_t kCommandBufferSize = 1024;
inline constexpr DWORD kEmulationColor = 0x8000;
inline constexpr DWORD kEmulationObjects = 0x4000;

// Validity bits of the attribute cache: which cached values the printer is known to hold.
enum : DWORD {
  VALID_PENWIDTH = 0x1,
  VALID_PENCOLOR = 0x2,
  VALID_LINETYPE = 0x4,
  VALID_PEN = 0x8,
  STATE_CLIPWINDOW = 0x10,
  VALID_LINECAP = 0x80,
  VALID_LINEJOIN = 0x100,
  VALID_RASTER = 0x200,
  VALID_MITERLIMIT = 0x400,
  VALID_LOGICALOP = 0x800,
  VALID_FILLTYPE = 0x1000,
  VALID_CURSORX = 0x2000,
  VALID_CURSORY = 0x4000,
  VALID_FORECOLOR = 0x8000,
  // What a switch to PCL keeps.
  VALID_KEPT_IN_PCL = 0x9D9A,
};

enum : BYTE { OUTPUT_PCL = 0, OUTPUT_HPGL = 1, OUTPUT_UNKNOWN = 255 };

struct PDLCONTEXT {
  DriverDevmode* devmode = nullptr;
  BYTE* layout = nullptr;                 // the LAYOUT block (592 bytes)
  char* commandBuffer = nullptr;          // kCommandBufferSize bytes
  BYTE outputMode = OUTPUT_PCL;
  DWORD validBits = 0;
  // The attribute cache.
  LONG penColor[3] = {-1, -1, -1};        // 0x00BBGGRR
  LONG foreColor = -1;
  LONG penWidth = -1;                     // micrometres
  SHORT pen = -1;
  LONG lineType = -1;
  LONG lineTypeLength = 0;                // sum of the absolute dash lengths
  BYTE logicalOp[4] = {255, 255, 255, 255};
  BYTE fillType = 0, fillParam = 0;
  WORD lastPattern = 0;                   // last downloaded user pattern, 0 none
  BYTE lineCap = 1, lineJoin = 2, miterLimit = 10;
  BOOL geometricLines = FALSE;            // the current line attributes are geometric
  BYTE pageFlags = 0;
  DWORD nupPages = 0;
  BYTE* xfer[3] = {};                     // red, green, blue to gray
  void* ditherList = nullptr;
  BYTE commentLevel = 0;
  PDL_DEVWRITE DevWrite = nullptr;
};

inline bool IsColorDevice(const PDLCONTEXT* c) { return c->devmode && (c->devmode->emulation & kEmulationColor); }
inline LONG XResolution(const PDLCONTEXT* c) { return c->devmode ? c->devmode->dm.dmPrintQuality : 0; }
