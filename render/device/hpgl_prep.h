// The brush and mix preparation before every HP-GL/2 fill and stroke: transparency,
// logical operation, and the fill type and pen colour of the brush.
#pragma once
#include "device/pdev.h"

// FALSE when the mix cannot be used (a ROP2 mix above 0x10FF) or the brush cannot be
// turned into a fill (none, or one that is not solid and has no usable realisation).
BOOL PrepHPGLFill(PCLPDEV* pdev, MIX mix, CLIPOBJ* clip, BRUSHOBJ* brush, BOOL isRop2);
// FALSE only for a missing brush; a brush without a solid colour strokes in middle gray.
BOOL PrepHPGLStroke(PCLPDEV* pdev, MIX mix, CLIPOBJ* clip, BRUSHOBJ* brush, BOOL isRop2);
BOOL PCLSetPatternAndColor(PCLPDEV* pdev, BRUSHOBJ* brush);
BOOL MonoPCLSetPatternAndColor(PCLPDEV* pdev, BRUSHOBJ* brush);
BOOL ColorPCLSetPatternAndColor(PCLPDEV* pdev, BRUSHOBJ* brush);

// The colour of a brush for a pen: its solid colour, middle gray for one without.
inline constexpr LONG kNoSolidColorGray = 0x7F7F7F;
LONG BrushPenColor(const BRUSHOBJ* brush);

// Fills with realised (hatch and pattern) brushes download their pattern (device/brush.h
// by default; null refuses them, and FALSE hands the call back to the engine).
typedef BOOL (*PFN_PatternBrushFill)(PCLPDEV* pdev, BRUSHOBJ* brush, void* realized);
void SetPatternBrushFill(PFN_PatternBrushFill fill);

// The colour-correction object type of what is drawn next; a new type makes the cached
// pens, fill type and foreground colour unknown.
inline constexpr BYTE kObjTypeGraphics = 9;
void SelectObjectType(PCLPDEV* pdev, BYTE type);

// The realisation of solid brushes; the others go to PDLRealizeBrush (device/brush.h).
BOOL PDLRealizeSolidBrush(BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ* mask, XLATEOBJ* xlate,
                          ULONG hatch, PCLPDEV* pdev);
struct SolidRealization {
  DWORD kind;   // 6: solid
  DWORD color;  // 0x00BBGGRR
};
inline constexpr DWORD kBrushKindSolid = 6;
