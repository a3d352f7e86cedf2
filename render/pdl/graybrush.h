// Gray brushes: a brush whose identifier is its gray level and whose bitmap is one
// halftone cell of the current dither, sent as a PCL user pattern. Built into both
// deliverables; the cell comes from the halftone code through GrayCellSource.
#pragma once
#include "pdl/context.h"

inline constexpr DWORD kGrayBrushKind = 3;

struct GrayBrushBitmap {
  LONG width, height;
  LONG rowBytes;
  WORD one1, one2;  // 1 and 1
  BYTE* bits;       // the cell's pattern bytes
};

struct GrayBrush {
  DWORD kind;  // kGrayBrushKind
  DWORD reserved;
  GrayBrushBitmap* bitmap;
  DWORD id;    // the gray level, 0 to 255
};

// The current dither of a context's dither list, as the gray brush needs it.
struct GrayCellSource {
  // Width, height, row bytes and pattern size in bytes of the current cell; FALSE
  // without a current dither.
  BOOL (*Geometry)(void* ditherList, LONG* width, LONG* height, LONG* rowBytes, DWORD* size);
  // Renders the cell of a gray level into bits (size bytes).
  BOOL (*Render)(void* ditherList, LONG level, BYTE* bits, DWORD size);
};
void SetGrayCellSource(const GrayCellSource* source);

// How the deliverable allocates: the graphics DLL from the kernel pool, the spooler
// side from global memory.
struct GrayBrushMemory {
  void* (*Alloc)(DWORD bytes);
  void (*Free)(void* p);
};
void SetGrayBrushMemory(const GrayBrushMemory* memory);

// Null when the level's cell cannot be made (no dither, out of memory).
GrayBrush* CreateGrayBrush(PDLCONTEXT* ctx, LONG level);
BOOL DestroyGrayBrush(GrayBrush* brush);
