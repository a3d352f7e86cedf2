// Ordered dithering: the dither record, the per-device dither list built from the
// compiled configuration, the row and run renderers and the gray patterns. Shared by the
// graphics DLL and the spooler side; each deliverable says how it allocates and where
// finished rows go.
//
// A gray row holds one byte per pixel, 255 white and 0 black; a pixel prints black when
// its gray value is below the threshold. Output rows are 1 bit per pixel, pixel x in bit
// 7 - x % 8 of byte x / 8, 1 black.
#pragma once
#include <settings/drvdevmode.h>

#include "pdl/context.h"

// Sends one finished row: (context, row, seed row, byte count, more planes follow).
// The graphics DLL's sink compresses it against the seed row; it returns the bytes it
// took, or a negative value when the row could not be sent.
typedef LONG (*HT_ROWOUTPUT)(PDLCONTEXT* ctx, const BYTE* row, BYTE* seed, LONG bytes, BOOL morePlanes);

// Runs of equal gray along a row, as the stretchers count them.
struct HT_RUNS {
  const LONG* lengths;
  const BYTE* values;
  LONG count;
};

struct DITHER;
// Renders pixels gray values of device row `row` into out (rowBytes bytes: the bytes
// past the row's pixels are cleared). FALSE, with nothing written, for an unprepared
// dither or a buffer too small for the pixels.
typedef BOOL (*HT_RENDERROW)(DITHER* d, LONG pixels, LONG xPhase, LONG row, LONG rowBytes, const BYTE* gray,
                             BYTE* out);
// Renders a row and sends it through the dither's row output; the output's result, or -1
// when nothing was sent.
typedef LONG (*HT_WRITEGRAYROW)(DITHER* d, PDLCONTEXT* ctx, LONG pixels, LONG xPhase, LONG row, LONG rowBytes,
                                const BYTE* gray, BYTE* out, BYTE* seed);
// The same from runs of equal gray (any-size dithers render the gray row instead, which
// must then be given).
typedef LONG (*HT_WRITERUNRENDER)(DITHER* d, PDLCONTEXT* ctx, LONG pixels, LONG xPhase, LONG row, LONG rowBytes,
                                  const BYTE* gray, BYTE* out, BYTE* seed, const HT_RUNS* runs);
// One halftone cell of a gray level into out (the dither's pattern bytes); 1, or 0 for
// a missing or unprepared dither or output.
typedef LONG (*HT_GRAYPATTERN)(DITHER* d, WORD level, BYTE* out);

enum : WORD {
  DITHER_PREPARED = 0x1,
  DITHER_ANYSIZE = 0x2,     // threshold rows used in place, no screen cache
  DITHER_OWNSMATRIX = 0x8,
};

struct DITHER {
  WORD flags = 0;
  LONG width = 0, height = 0;
  LONG stride = 0;                 // between threshold rows of the prepared rows
  const BYTE* matrix = nullptr;    // width x height thresholds, row by row
  BOOL (*Init)(DITHER* d) = nullptr;
  void (*Free)(DITHER* d) = nullptr;
  HT_RENDERROW RenderRow = nullptr;
  HT_WRITEGRAYROW WriteGrayRow = nullptr;
  HT_WRITERUNRENDER WriteRunRender = nullptr;
  HT_ROWOUTPUT RowOutput = nullptr;
  HT_GRAYPATTERN GrayPattern = nullptr;
  LONG patternRowBytes = 0;        // (width + 7) / 8 rounded up to even
  LONG patternBytes = 0;           // pattern row bytes x height
  BYTE* doubled = nullptr;         // every threshold row twice in succession
  const BYTE** rows = nullptr;     // one per cell row
  BYTE* screenCache = nullptr;     // 257 x height x (width / 8)
  BYTE* work = nullptr;            // width bytes: the cell row turned to the x phase
  BYTE* grayBuffer = nullptr;      // width bytes of one gray level
};

struct DITHERLIST {
  LONG count = 0;
  DITHER* dithers = nullptr;
  LONG current = 0;
  DITHER* currentDither = nullptr;
};

// Where the shared code's blocks come from: the graphics DLL takes them from the kernel
// pool; without a setting they are movable global memory, locked while they live (the
// spooler side's form).
struct HalftoneMemory {
  void* (*Alloc)(DWORD bytes);
  void (*Free)(void* p);
};
void SetHalftoneMemory(const HalftoneMemory* memory);
// The row output new dither lists give their dithers; none by default, so that rows
// are not written where no one said where to.
void SetHalftoneRowOutput(HT_ROWOUTPUT output);
// The spooler side's row output: it uses gray patterns only, so rows go nowhere.
LONG HT_DiscardRow(PDLCONTEXT* ctx, const BYTE* row, BYTE* seed, LONG bytes, BOOL morePlanes);

// The built-in dithers (ids 0 to 7) and the one used when the configuration names none.
const DITHER* DITHER_BuiltIn(LONG id);
extern const DITHER DRVHT_Single;

// The device's list from its configuration, dither 0 current and prepared; null when the
// configuration is missing or anything fails.
DITHERLIST* DRVHT_CreateDithers(DriverDevmode* dm);
BOOL DRVHT_InitDitherList(DITHERLIST* list, DriverDevmode* dm);
BOOL DRVHT_AddInternalDither(DITHER* d, const DITHER* builtIn);
// desc: the 16-byte matrix descriptor (width, height, 0, offset); data: the thresholds
// it names, dataBytes of them available.
BOOL DRVHT_AddExternalDither(DITHER* d, const BYTE* desc, const BYTE* data, DWORD dataBytes);
// The dither at index made current (and prepared); null for an index outside the list, a
// missing list or a dither that cannot be prepared, the current one then unchanged.
DITHER* DRVHT_SelectDither(DITHERLIST* list, LONG index);
BOOL HT_SelectDither(DITHER* d);
void DRVHT_DeleteDithers(DITHERLIST* list);
// The list's current dither, or null.
DITHER* DRVHT_Current(void* ditherList);

BOOL HT_InitDither(DITHER* d);
void HT_FreeDither(DITHER* d);

// The renderers and gray patterns by cell size.
BOOL HT_RenderRow8x8(DITHER* d, LONG pixels, LONG xPhase, LONG row, LONG rowBytes, const BYTE* gray, BYTE* out);
BOOL HT_RenderRow16x16(DITHER* d, LONG pixels, LONG xPhase, LONG row, LONG rowBytes, const BYTE* gray, BYTE* out);
BOOL HT_RenderRowANY(DITHER* d, LONG pixels, LONG xPhase, LONG row, LONG rowBytes, const BYTE* gray, BYTE* out);
LONG HT_WriteGrayRow(DITHER* d, PDLCONTEXT* ctx, LONG pixels, LONG xPhase, LONG row, LONG rowBytes,
                     const BYTE* gray, BYTE* out, BYTE* seed);
LONG HT_WriteRunRender8x8(DITHER* d, PDLCONTEXT* ctx, LONG pixels, LONG xPhase, LONG row, LONG rowBytes,
                          const BYTE* gray, BYTE* out, BYTE* seed, const HT_RUNS* runs);
LONG HT_WriteRunRender16x16(DITHER* d, PDLCONTEXT* ctx, LONG pixels, LONG xPhase, LONG row, LONG rowBytes,
                            const BYTE* gray, BYTE* out, BYTE* seed, const HT_RUNS* runs);
LONG HT_WriteRunRenderANY(DITHER* d, PDLCONTEXT* ctx, LONG pixels, LONG xPhase, LONG row, LONG rowBytes,
                          const BYTE* gray, BYTE* out, BYTE* seed, const HT_RUNS* runs);
LONG HT_GrayPattern8x8(DITHER* d, WORD level, BYTE* out);
LONG HT_GrayPattern16x16(DITHER* d, WORD level, BYTE* out);
LONG HT_GrayPatternANY(DITHER* d, WORD level, BYTE* out);

// The gray brush's view of a dither list (pdl/graybrush.h).
struct GrayCellSource;
const GrayCellSource* DitherCellSource();
