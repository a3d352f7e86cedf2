// PCL raster output: position, start and end of a raster, the palette of indexed images,
// every row sent with the smallest of compression methods 0, 2 and 3, the reader of 8-bit
// run-length source bitmaps, and the unit helpers of the device capabilities.
#pragma once
#include "device/pdev.h"
#include "pdl/writers.h"  // kPclMaxTransfer

// Compression methods.
enum : BYTE { RASTER_UNCOMPRESSED = 0, RASTER_PACKBITS = 2, RASTER_DELTAROW = 3, RASTER_UNKNOWN = 255 };
// Raster start modes: at the cursor, and with the printer scaling to the destination size.
enum : LONG { RASTER_AT_CURSOR = 1, RASTER_PRINTER_SCALED = 3 };

// The encoders. Both write at most the row length plus 8 bytes into out and give the
// row length when their encoding would not be shorter than what they must save.
// PackBits (method 2): bytes written; 0 for an empty row, 2 for a one-byte row.
DWORD TIFFComp(BYTE* out, const BYTE* row, DWORD length);
// Delta row against the seed (method 3): bytes written, 0 when the row equals the seed;
// the row length unless the encoding saves at least two bytes.
DWORD DeltaRowComp(BYTE* out, const BYTE* seed, const BYTE* row, DWORD length);

// The three buffers for rows of rowBytes; 1, or 0 with all of them freed.
BOOL PDL_InitCompBuffers(PCLPDEV* pdev, DWORD rowBytes);
void PDL_FreeCompBuffers(PCLPDEV* pdev);

// Writes ESC*b#m when the method is not the one in force: 1 when it wrote.
BOOL SetPCLRastComp(PCLPDEV* pdev, BYTE method);
// One plane of a row with the smallest method, then the row becomes the seed. FALSE,
// with nothing written and the seed kept, when the buffers do not hold the row or no
// method fits one PCL transfer (kPclMaxTransfer bytes).
BOOL PDLWriteCompressedScan(PCLPDEV* pdev, const BYTE* row, BYTE* seed, DWORD length, BOOL morePlanes);
// The scan writer of the stretchers: one plane per row. A row over one PCL transfer is
// sent in strips side by side, each a raster of its own (rasters at the cursor only).
BOOL PDLWriteRasterScan(PCLPDEV* pdev, const BYTE* row, DWORD length, BOOL rowChanged, ULONG bitsPerPixel);

void PositionRasterStart(PCLPDEV* pdev, LONG x, LONG y);
BOOL SetPDLRastGraphicsHdr(PCLPDEV* pdev, LONG mode, const void* info);
BOOL SetPDLRastGraphicsFooter(PCLPDEV* pdev);

// The colour-correction object type is selected through this interface (the colour
// module supplies it); without one, indexed palettes are not downloaded and
// SetRasterPalette fails.
struct RasterColorSelect {
  BOOL (*SetObjectType)(PCLPDEV* pdev, BYTE objectType);
};
void SetRasterColorSelect(const RasterColorSelect* select);
// The object type for the source depth and, on colour devices, its palette. FALSE when
// the object type could not be put in force (nothing downloaded).
BOOL SetRasterPalette(PCLPDEV* pdev, ULONG bitsPerPixel, const ULONG* table, ULONG entries);
// Sends the entries the printer's palette for the depth does not hold (4 and 8 bits).
void DownloadPaletteColors(PCLPDEV* pdev, ULONG bitsPerPixel, const ULONG* colors, ULONG count);
LONG SetPaletteColor(PCLPDEV* pdev, LONG index, const BYTE* colorBytes);

// The palette cache's layout inside PCLPDEV::paletteCache.
inline constexpr WORD kPalette4Valid = 0x2;
inline constexpr WORD kPalette8Valid = 0x4;
struct RasterPaletteCache {
  WORD valid;
  WORD sent4, sent8;  // entries sent last time
  WORD reserved;
  ULONG colors4[16];
  ULONG colors8[256];
};
static_assert(sizeof(RasterPaletteCache) == kPaletteCacheSize);
RasterPaletteCache LoadPaletteCache(const PCLPDEV* pdev);
void StorePaletteCache(PCLPDEV* pdev, const RasterPaletteCache& cache);

// 8-bit run-length sources (BMF_8RLE).
struct RLEReader {
  const BYTE* start;
  const BYTE* position;
  BYTE count, value;
  LONG* lineOffsets;  // per line, 0 the top one
  LONG* lineSkips;    // pixels at the line's start a delta of an earlier line covered
  LONG ready;
  LONG lineCount;
  DWORD size;         // code bytes the reader may read
};
RLEReader* StartRLEAccess(const SURFOBJ* source);
LONG GetRLEOffsets8(const SURFOBJ* source, RLEReader* reader);
// Decodes one line into buf (zeroed by the caller, width bytes); pixels covered.
LONG GetRLEScanLine8(const SURFOBJ* source, RLEReader* reader, BYTE* buf, LONG width, LONG line);
void EndRLEAccess(RLEReader* reader);

// value x multiplier / divisor and value x 2540 / resolution / 100, in the engine's
// floating point, truncated; 0 for a zero divisor.
LONG PCLRealToPixel(LONG value, LONG multiplier, LONG divisor);
LONG PCLRealToMicron(LONG value, LONG resolution);
