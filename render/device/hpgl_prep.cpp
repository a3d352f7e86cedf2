/*
 * Puts the printer into the state a fill or stroke needs, just before it is drawn. Both entry
 * points run Prepare, then set the logical operator, then the colour. A fill ends in the mono or
 * colour setter, which handles solid brushes itself and hands others, with their realisation, to
 * the replaceable g_patternFill; a stroke needs only a pen colour.
 */
#include "device/hpgl_prep.h"

#include "device/brush.h"
#include "device/outline.h"
#include "pdl/attrs.h"

namespace {

PFN_PatternBrushFill g_patternFill = PatternBrushFill;
constexpr DWORD kNotSolid = 0xFFFFFFFF;
constexpr LONG kUnchangedOp = 170;  // the destination left as it is

bool Solid(const BRUSHOBJ* b) { return b->iSolidColor != kNotSolid; }

// A brush without a solid colour: its realisation, as the pattern code uses it.
BOOL PatternFill(PCLPDEV* pdev, BRUSHOBJ* brush) {
  void* realized = BRUSHOBJ_pvGetRbrush(brush);
  return realized && g_patternFill ? g_patternFill(pdev, brush, realized) : FALSE;
}

}  // namespace

void SetPatternBrushFill(PFN_PatternBrushFill fill) { g_patternFill = fill; }

LONG BrushPenColor(const BRUSHOBJ* brush) {
  return !brush || !Solid(brush) ? kNoSolidColorGray : static_cast<LONG>(brush->iSolidColor & 0xFFFFFF);
}

void SelectObjectType(PCLPDEV* pdev, BYTE type) {
  // PrepareJob sets the type to 255, so a job's first selection of another type does clear the
  // cached bits.
  if (pdev->ccObjType == type) return;
  pdev->ccObjType = type;
  pdev->ctx.validBits &= ~(VALID_PENCOLOR | VALID_PEN | VALID_FILLTYPE | VALID_FORECOLOR);
}

BOOL MonoPCLSetPatternAndColor(PCLPDEV* pdev, BRUSHOBJ* brush) {
  if (!brush) return FALSE;
  if (!Solid(brush)) return PatternFill(pdev, brush);
  SetHPGLPenColor(&pdev->ctx, 1, BrushPenColor(brush), 1);
  return TRUE;
}

BOOL ColorPCLSetPatternAndColor(PCLPDEV* pdev, BRUSHOBJ* brush) {
  if (!brush) return FALSE;
  if (!Solid(brush)) return PatternFill(pdev, brush);
  SetHPGLFillType(&pdev->ctx, 1, 1);
  SetHPGLPenColor(&pdev->ctx, 1, BrushPenColor(brush), 1);
  return TRUE;
}

BOOL PCLSetPatternAndColor(PCLPDEV* pdev, BRUSHOBJ* brush) {
  return IsColorDevice(&pdev->ctx) ? ColorPCLSetPatternAndColor(pdev, brush) : MonoPCLSetPatternAndColor(pdev, brush);
}

namespace {

void Prepare(PCLPDEV* pdev) {
  // This may switch the printer to PCL to write a changed mode, so it must come before EnterHPGL;
  // the other order could leave PCL active for what follows.
  SetPDLTransparency(&pdev->ctx, 1, 1);
  EnterHPGL(&pdev->ctx);
  EndPolyLineMode(&pdev->ctx);
}

}  // namespace

BOOL PrepHPGLFill(PCLPDEV* pdev, MIX mix, CLIPOBJ*, BRUSHOBJ* brush, BOOL isRop2) {
  Prepare(pdev);
  LONG op = (mix >> 8) & 0xFF;
  if (isRop2) {
    // Keeps the high byte at 16 or less: 0x10FF passes, 0x1100 is refused.
    if ((mix & 0xFFFF) > 0x10FF) return FALSE;
    // If the high byte means no change, the low byte supplies the operation: for 0x0B0D, when
    // entry 11 is 170, op becomes 13.
    if (op <= 16 && Rop2ToLogicalOp[op] == kUnchangedOp) op = mix & 0xFF;
  }
  SetLogicalOperator(&pdev->ctx, OUTPUT_HPGL, op, isRop2);
  return PCLSetPatternAndColor(pdev, brush);
}

BOOL PrepHPGLStroke(PCLPDEV* pdev, MIX mix, CLIPOBJ*, BRUSHOBJ* brush, BOOL isRop2) {
  if (!brush) return FALSE;
  Prepare(pdev);
  SetLogicalOperator(&pdev->ctx, OUTPUT_HPGL, (mix >> 8) & 0xFF, isRop2);
  SetHPGLPenColor(&pdev->ctx, 0, BrushPenColor(brush), 1);
  return TRUE;
}

BOOL PDLRealizeSolidBrush(BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ* mask, XLATEOBJ* xlate,
                          ULONG hatch, PCLPDEV* pdev) {
  if (!brush) return FALSE;
  if (!Solid(brush)) return PDLRealizeBrush(brush, target, pattern, mask, xlate, hatch, pdev);
  // The engine owns this block and frees it with the brush.
  auto* r = static_cast<SolidRealization*>(BRUSHOBJ_pvAllocRbrush(brush, sizeof(SolidRealization)));
  if (!r) return FALSE;
  r->kind = kBrushKindSolid;
  r->color = brush->iSolidColor & 0xFFFFFF;
  return TRUE;
}
