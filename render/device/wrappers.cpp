/*
 * Connects the graphics engine's driver entry points to the code that does the work.
 * DrvEnableDriver gives the engine the function table and installs the callbacks through which the
 * shared brush, halftone, colour and job code reaches this driver. After that, a drawing hook
 * finds the device record from its surface and jumps through that record's outFuncs table, while
 * the font queries go through one process-wide table set by SetFontFuncs. Either way the record is
 * added as the last argument, and a missing record or slot turns into the hook's failure value.
 */
#include "device/wrappers.h"

#include "device/enable.h"

#include <plat/errors.h>
#include <settings/devinfo.h>

#include "device/enable.h"
#include "device/job.h"
#include "device/raster.h"
#include "device/stretch.h"
#include "engine/engines.h"
#include "pdl/colorcc.h"
#include "pdl/dither.h"
#include "pdl/graybrush.h"

namespace {

// Shared by every device in the process. It starts zeroed, so the font hooks that forward through
// it decline until SetFontFuncs fills it.
FontFuncs g_fonts{};

// Erases the signature so that functions of different types fit in one table. The compiler
// therefore can't check that a function belongs to the index beside it; a wrong pairing would
// still build.
template <class F>
PFN Entry(F f) {
  return reinterpret_cast<PFN>(f);
}

// In the order the engine is given them.
const DRVFN gadrvfn[kDriverFunctionCount] = {
    {INDEX_DrvEnablePDEV, Entry(DrvEnablePDEV)},
    {INDEX_DrvResetPDEV, Entry(DrvResetPDEV)},
    {INDEX_DrvCompletePDEV, Entry(DrvCompletePDEV)},
    {INDEX_DrvDisablePDEV, Entry(DrvDisablePDEV)},
    {INDEX_DrvEnableSurface, Entry(DrvEnableSurface)},
    {INDEX_DrvDisableSurface, Entry(DrvDisableSurface)},
    {INDEX_DrvStartDoc, Entry(DrvStartDoc)},
    {INDEX_DrvEndDoc, Entry(DrvEndDoc)},
    {INDEX_DrvStartPage, Entry(DrvStartPage)},
    {INDEX_DrvSendPage, Entry(DrvSendPage)},
    {INDEX_DrvStartBanding, Entry(DrvStartBanding)},
    {INDEX_DrvNextBand, Entry(DrvNextBand)},
    {INDEX_DrvBitBlt, Entry(DrvBitBlt)},
    {INDEX_DrvStretchBlt, Entry(DrvStretchBlt)},
    {INDEX_DrvCopyBits, Entry(DrvCopyBits)},
    {INDEX_DrvTextOut, Entry(DrvTextOut)},
    {INDEX_DrvQueryAdvanceWidths, Entry(DrvQueryAdvanceWidths)},
    {INDEX_DrvGetGlyphMode, Entry(DrvGetGlyphMode)},
    {INDEX_DrvQueryFont, Entry(DrvQueryFont)},
    {INDEX_DrvQueryFontTree, Entry(DrvQueryFontTree)},
    {INDEX_DrvQueryFontData, Entry(DrvQueryFontData)},
    {INDEX_DrvFontManagement, Entry(DrvFontManagement)},
    {INDEX_DrvStrokePath, Entry(DrvStrokePath)},
    {INDEX_DrvFillPath, Entry(DrvFillPath)},
    {INDEX_DrvStrokeAndFillPath, Entry(DrvStrokeAndFillPath)},
    {INDEX_DrvRealizeBrush, Entry(DrvRealizeBrush)},
    {INDEX_DrvEscape, Entry(DrvEscape)},
};

PCLPDEV* Valid(DHPDEV dhpdev) { return PdevOfHandle(dhpdev); }

// Dereferences the record, so callers must test it for null first. Any one of the
// kEmulationObjects bits is enough for true.
bool ObjectOutput(const PCLPDEV* pdev) { return (pdev->ctx.devmode->emulation & kEmulationObjects) != 0; }

// The slot of the device's table behind a drawing hook; null for an invalid record.
template <class Slot>
Slot Out(SURFOBJ* so, PCLPDEV** pdev, Slot OUTFUNCS::*slot) {
  *pdev = PdevOfSurface(so);
  // A record without a table also gives a null slot, but *pdev is still set then. DrvTextOut
  // depends on that difference when it tests p apart from the slot.
  return *pdev && (*pdev)->outFuncs ? (*pdev)->outFuncs->*slot : nullptr;
}

// Gives EngAllocMem the one-argument shape the memory structures take. The flags are 0, so the
// block isn't zeroed and the user must initialise it.
void* PoolAlloc(DWORD bytes) { return EngAllocMem(0, bytes, kPoolTag); }

// The job's dither list and the colour state of the shared halftone and palette code.
BOOL CreateJobDithers(PCLPDEV* p) { return (p->ctx.ditherList = DRVHT_CreateDithers(p->ctx.devmode)) != nullptr; }
void DeleteJobDithers(PCLPDEV* p) { DRVHT_DeleteDithers(static_cast<DITHERLIST*>(p->ctx.ditherList)); }
// Halftoned rows leave through the device's compressed row output.
LONG CompressedRowOutput(PDLCONTEXT* c, const BYTE* row, BYTE* seed, LONG bytes, BOOL morePlanes) {
  // Must come before the cast below: a count of -1 would become 4294967295 as a DWORD.
  if (bytes < 0) return -1;
  // Turns the writer's success flag into a byte count. A successful row of 0 bytes returns 0, so
  // callers must test for a negative result, not for zero.
  return PDLWriteCompressedScan(PdevOf(c), row, seed, DWORD(bytes), morePlanes) ? bytes : -1;
}
// ccObjType is lent by address, so the shared colour code works on this device's own field and not
// on a copy.
BOOL PdevColorState(PDLCONTEXT* c, DRVCC_STATE* s) {
  *s = DRVCC_STATE{&PdevOf(c)->ccObjType, PdevOf(c)->paletteInit};
  return TRUE;
}

// The cached configuration's model text outlives every device; it goes when the DLL is
// unloaded.
struct ProcessDetach {
  ~ProcessDetach() { DiscardDeviceInfo(nullptr); }
} g_detach;

}  // namespace

// Copies the table, so the caller's structure needn't outlive the call, though the functions it
// points to must. Null empties the table and makes the forwarding font hooks decline again.
void SetFontFuncs(const FontFuncs* funcs) { g_fonts = funcs ? *funcs : FontFuncs{}; }

// Has to run before the other hooks are of use, since the engine learns their addresses here.
// Nothing is written to pded or installed unless the version and size checks pass.
extern "C" DLL_EXPORT BOOL DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded) {
  // The whole structure, pointer included, must be there to be filled.
  if (iEngineVersion < DDI_DRIVER_VERSION_NT4 || !pded || cj < sizeof(DRVENABLEDATA)) {
    EngSetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  pded->iDriverVersion = DDI_DRIVER_VERSION_NT4;
  // The same constant sizes the array. Too many entries there fail to compile, but too few leave
  // zeroed ones at the end that are still counted here, so change both together.
  pded->c = kDriverFunctionCount;
  // The engine's field isn't const, but the table is; nothing may write through this pointer.
  pded->pdrvfn = const_cast<DRVFN*>(gadrvfn);
  DiscardDeviceInfo(nullptr);
  // Shared code allocates from the kernel pool here.
  static const GrayBrushMemory memory{PoolAlloc, EngFreeMem};
  // Static, like the other structures passed by address here, so that the pointer stays good after
  // this function returns.
  static const HalftoneMemory halftoneMemory{PoolAlloc, EngFreeMem};
  SetGrayBrushMemory(&memory);
  SetHalftoneMemory(&halftoneMemory);
  SetGrayCellSource(DitherCellSource());
  SetColorStateOf(PdevColorState);
  SetHalftoneRowOutput(CompressedRowOutput);
  // The initialisers are positional: make and release for the stretcher table, then create and
  // delete for the dither list. Swapping two of the same type would compile unnoticed.
  static const JobResourceMakers makers{DIBFUNC_MakeTable, DIBFUNC_ReleaseTable, CreateJobDithers, DeleteJobDithers};
  SetJobResourceMakers(&makers);
  // The glyph set of the resident fonts comes with the font metrics; until then the
  // device offers none and needs none.
  return TRUE;
}

// The pattern of the drawing hooks: Out fills p and picks the slot in one step, and a null slot
// answers FALSE without calling anything. A device can therefore leave a slot empty to refuse an
// operation.
BOOL DrvCopyBits(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* dstRect, POINTL* srcPoint) {
  PCLPDEV* p;
  auto f = Out(dst, &p, &OUTFUNCS::CopyBits);
  return f ? f(dst, src, clip, xlate, dstRect, srcPoint, p) : FALSE;
}

BOOL DrvBitBlt(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* dstRect,
               POINTL* srcPoint, POINTL* maskPoint, BRUSHOBJ* brush, POINTL* brushOrigin, ROP4 rop4) {
  PCLPDEV* p;
  auto f = Out(dst, &p, &OUTFUNCS::BitBlt);
  return f ? f(dst, src, mask, clip, xlate, dstRect, srcPoint, maskPoint, brush, brushOrigin, rop4, p) : FALSE;
}

BOOL DrvStretchBlt(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate, COLORADJUSTMENT* ca,
                   POINTL* htOrigin, RECTL* dstRect, RECTL* srcRect, POINTL* maskPoint, ULONG mode) {
  PCLPDEV* p;
  auto f = Out(dst, &p, &OUTFUNCS::StretchBlt);
  return f ? f(dst, src, mask, clip, xlate, ca, htOrigin, dstRect, srcRect, maskPoint, mode, p) : FALSE;
}

BOOL DrvStrokePath(SURFOBJ* so, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* brush, POINTL* brushOrigin,
                   LINEATTRS* line, MIX mix) {
  PCLPDEV* p;
  auto f = Out(so, &p, &OUTFUNCS::StrokePath);
  return f ? f(so, path, clip, xform, brush, brushOrigin, line, mix, p) : FALSE;
}

BOOL DrvFillPath(SURFOBJ* so, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* brushOrigin, MIX mix,
                 FLONG options) {
  PCLPDEV* p;
  auto f = Out(so, &p, &OUTFUNCS::FillPath);
  return f ? f(so, path, clip, brush, brushOrigin, mix, options, p) : FALSE;
}

BOOL DrvStrokeAndFillPath(SURFOBJ* so, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* stroke,
                          LINEATTRS* line, BRUSHOBJ* fill, POINTL* brushOrigin, MIX mix, FLONG options) {
  PCLPDEV* p;
  auto f = Out(so, &p, &OUTFUNCS::StrokeAndFillPath);
  return f ? f(so, path, clip, xform, stroke, line, fill, brushOrigin, mix, options, p) : FALSE;
}

// The record comes from the target surface; the pattern and mask are only passed on.
BOOL DrvRealizeBrush(BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ* mask, XLATEOBJ* xlate,
                     ULONG hatch) {
  PCLPDEV* p;
  auto f = Out(target, &p, &OUTFUNCS::RealizeBrush);
  return f ? f(brush, target, pattern, mask, xlate, hatch, p) : FALSE;
}

BOOL DrvTextOut(SURFOBJ* so, STROBJ* str, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra, RECTL* opaque, BRUSHOBJ* fore,
                BRUSHOBJ* opaqueBrush, POINTL* origin, MIX mix) {
  PCLPDEV* p;
  auto f = Out(so, &p, &OUTFUNCS::TextOut);
  // Checked before the slot is used, so the back end can count on a string and a font. With no
  // record the call falls through and returns FALSE without setting this error.
  if (p && (!str || !font)) {
    EngSetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return f ? f(so, str, font, clip, extra, opaque, fore, opaqueBrush, origin, mix, p) : FALSE;
}

IFIMETRICS* DrvQueryFont(DHPDEV dhpdev, ULONG_PTR file, ULONG face, ULONG_PTR* id) {
  PCLPDEV* p = Valid(dhpdev);
  // The null test comes first because ObjectOutput reads through p. Devices with object output
  // report no font metrics here, even when a font table is installed.
  if (!p || ObjectOutput(p) || !g_fonts.QueryFont) return nullptr;
  return g_fonts.QueryFont(dhpdev, file, face, id, p);
}

PVOID DrvQueryFontTree(DHPDEV dhpdev, ULONG_PTR file, ULONG face, ULONG mode, ULONG_PTR* id) {
  PCLPDEV* p = Valid(dhpdev);
  if (!p || ObjectOutput(p) || !g_fonts.QueryFontTree) return nullptr;
  return g_fonts.QueryFontTree(dhpdev, file, face, mode, id, p);
}

// Two kinds of refusal: FD_ERROR for a bad handle or an absent function, but 0 for object output,
// which so doesn't count as an error.
LONG DrvQueryFontData(DHPDEV dhpdev, FONTOBJ* font, ULONG mode, HGLYPH glyph, GLYPHDATA* gd, PVOID pv, ULONG cj) {
  PCLPDEV* p = Valid(dhpdev);
  if (!p) return LONG(FD_ERROR);
  if (ObjectOutput(p)) return 0;
  return g_fonts.QueryFontData ? g_fonts.QueryFontData(dhpdev, font, mode, glyph, gd, pv, cj, p) : LONG(FD_ERROR);
}

// Doesn't look at the emulation, so the installed function is also called for devices with object
// output.
BOOL DrvQueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ* font, ULONG mode, HGLYPH* glyphs, PVOID widths, ULONG count) {
  PCLPDEV* p = Valid(dhpdev);
  if (!p || !g_fonts.QueryAdvanceWidths) return FALSE;
  return g_fonts.QueryAdvanceWidths(dhpdev, font, mode, glyphs, widths, count, p);
}

// The surface is optional. With a null one p stays null and the call still goes through, so the
// installed function must accept a null record; a surface that yields no record returns 0 instead.
ULONG DrvFontManagement(SURFOBJ* so, FONTOBJ* font, ULONG mode, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  PCLPDEV* p = nullptr;
  if (so && !(p = PdevOfSurface(so))) return 0;
  if ((p && ObjectOutput(p)) || !g_fonts.FontManagement) return 0;
  return g_fonts.FontManagement(so, font, mode, cjIn, pvIn, cjOut, pvOut, p);
}

// The answer is the same for every device and font, so neither argument is looked at: the engine
// is to cache glyphs as bitmaps.
ULONG DrvGetGlyphMode(DHPDEV, FONTOBJ*) { return FO_GLYPHBITS; }
