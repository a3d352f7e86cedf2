// The graphics DLL's device record (the engine's DHPDEV). The native record keeps native
// pointers; what leaves the DLL is its image (device/image.h), whose layout is fixed.
#pragma once
#include <plat/winddi.h>
#include <render/layout.h>

#include "pdl/context.h"

inline constexpr ULONG kPoolTag = 0x70637044;
inline constexpr DWORD kOutputBufferSize = 2048;
inline constexpr DWORD kPdevSignature = 0x50434C58;
inline constexpr DWORD kLayoutSize = 592;
inline constexpr DWORD kPaletteCacheSize = 1096;
inline constexpr DWORD kPclPaletteCount = 10;

enum : DWORD {
  JOBFLAG_STARTED = 0x1,
  JOBFLAG_ABORT = 0x2,
  JOBFLAG_INPAGE = 0x4,
  JOBFLAG_RESET = 0x8,
  JOBFLAG_DOCIMAGE = 0x10,
};

// Page flags.
enum : BYTE { PAGE_OPEN = 0x1, PAGE_BEGUN = 0x2, PAGE_DRAWN = 0x4, PAGE_FRAMED = 0x8 };

// The paper of the current page is the layout engine's PAPERFORMAT; the image carries it
// as 32 bytes.
static_assert(sizeof(PAPERFORMAT) == 32);

// The text path's cache of what it last selected on the printer.
inline constexpr LONG kFirstDownloadFontId = 50;
struct TextState {
  LONG currentFont = 0;
  LONG nextFont = kFirstDownloadFontId;  // identifier of the next downloaded font
  DWORD symbolSet = 0;
  DWORD symbolSetExtra = 0;
  DWORD flags = 0;
};

// The scan-line writer's state (device/raster.h): the compression buffers, the method the
// printer holds, and where the current raster began, for rows that must go in strips.
struct RasterOutput {
  BYTE* seed = nullptr;      // the last row sent, uncompressed
  BYTE* packBits = nullptr;  // method 2 output
  BYTE* delta = nullptr;     // method 3 output
  DWORD rowBytes = 0;        // what the three buffers hold (each rowBytes + 8)
  BYTE method = 255;         // compression method in force, 255 unknown
  LONG x = 0, y = 0;         // device position of the raster's first row
  LONG mode = 0;             // raster mode of the open raster, 0 none
  DWORD rows = 0;            // rows sent since the raster began
};

struct PCLPDEV;
struct DRVENGINE;
struct OUTFUNCS;
// Writes the device-record image (its wire format) into out; FALSE when it cannot.
typedef BOOL (*PDEV_IMAGEWRITER)(const PCLPDEV* pdev, BYTE* out, DWORD size);

struct PCLPDEV {
  PDLCONTEXT ctx;  // first: the shared code's context is the record
  DWORD signature1 = 0;
  HANDLE module = 0;           // the DLL's own file, for its font resources
  HANDLE printer = 0;
  WCHAR* dataFile = nullptr;   // owned
  WCHAR* docName = nullptr;    // owned, or null
  PAPERFORMAT paper{};
  DWORD patternCount = 0;
  HDEV hdev = 0;
  HSURF hsurf = 0;
  HPALETTE hpal = 0;
  LINEATTRS line{};
  FLOAT_LONG* dashes = nullptr;  // owned copy of the dash lengths
  TextState text;
  DWORD jobFlags = 0;
  DWORD dlCapacity = 0;
  DWORD pageCount = 0;
  DWORD nupPageCount = 0;
  void** ntm = nullptr;       // owned, one per resident font
  DWORD residentFonts = 0;
  DWORD extraFonts = 0;
  DWORD dlCount = 0;
  BYTE* dlFonts = nullptr;    // owned table of downloaded fonts
  WORD outFill = 0;
  LONG cursorX = 0, cursorY = 0;
  WORD reservedWord = 0xFFFF;
  DWORD clipState = 0;
  BYTE resetByte = 0;
  BYTE modeByte = 0;
  BYTE gridX = 1, gridY = 1;
  LONG rasterState = -1;
  BYTE ccObjType = 255;
  void* ttCache[4] = {};      // owned blocks of the TrueType file cache
  WORD nextPattern = 1000;
  alignas(LAYOUT) BYTE layout[kLayoutSize] = {};  // the layout engine's block (device/layout_ctx.h)
  BYTE paletteCache[kPaletteCacheSize] = {};
  void* rasterWork = nullptr;     // owned
  RasterOutput raster;            // compression buffers owned
  void* stretcher = nullptr;      // the job's stretcher table
  DWORD signature2 = 0;
  DRVENGINE* engines = nullptr;
  DWORD engineCount = 0;
  DRVENGINE* engines2 = nullptr;
  DWORD engineCount2 = 0;
  OUTFUNCS* outFuncs = nullptr;
  DWORD paletteInit[kPclPaletteCount] = {};
  PDEV_IMAGEWRITER imageWriter = nullptr;
  BYTE outBuf[kOutputBufferSize] = {};
};

inline PCLPDEV* PdevOf(PDLCONTEXT* c) { return reinterpret_cast<PCLPDEV*>(c); }
static_assert(offsetof(PCLPDEV, ctx) == 0);

// A record is valid when it is non-null and both signature copies hold.
inline bool bValidatePDEV(const PCLPDEV* p) {
  return p && p->signature1 == kPdevSignature && p->signature2 == kPdevSignature;
}
