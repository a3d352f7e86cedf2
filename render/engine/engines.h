// The graphics function table (per device: the back end behind each drawing hook, chosen
// by the printer language) and the engine table (the renderer's modules with per-device
// data and device and job hooks).
#pragma once
#include <plat/winddi.h>

struct PCLPDEV;

typedef BOOL (*PFN_OutCopyBits)(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* dstRect,
                                POINTL* srcPoint, PCLPDEV* pdev);
typedef BOOL (*PFN_OutBitBlt)(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                              RECTL* dstRect, POINTL* srcPoint, POINTL* maskPoint, BRUSHOBJ* brush,
                              POINTL* brushOrigin, ROP4 rop4, PCLPDEV* pdev);
typedef BOOL (*PFN_OutStretchBlt)(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                                  COLORADJUSTMENT* ca, POINTL* htOrigin, RECTL* dstRect, RECTL* srcRect,
                                  POINTL* maskPoint, ULONG mode, PCLPDEV* pdev);
typedef BOOL (*PFN_OutStrokePath)(SURFOBJ* so, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* brush,
                                  POINTL* brushOrigin, LINEATTRS* line, MIX mix, PCLPDEV* pdev);
typedef BOOL (*PFN_OutFillPath)(SURFOBJ* so, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* brushOrigin,
                                MIX mix, FLONG options, PCLPDEV* pdev);
typedef BOOL (*PFN_OutStrokeAndFillPath)(SURFOBJ* so, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform,
                                         BRUSHOBJ* stroke, LINEATTRS* line, BRUSHOBJ* fill, POINTL* brushOrigin,
                                         MIX mix, FLONG options, PCLPDEV* pdev);
typedef BOOL (*PFN_OutRealizeBrush)(BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ* mask,
                                    XLATEOBJ* xlate, ULONG hatch, PCLPDEV* pdev);
typedef BOOL (*PFN_OutTextOut)(SURFOBJ* so, STROBJ* str, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra,
                               RECTL* opaque, BRUSHOBJ* fore, BRUSHOBJ* opaqueBrush, POINTL* origin, MIX mix,
                               PCLPDEV* pdev);
typedef BOOL (*PFN_OutPatCopy)(PCLPDEV* pdev, CLIPOBJ* clip, RECTL* dstRect, BRUSHOBJ* brush, POINTL* brushOrigin,
                               ROP4 rop4);

// The nine slots, in this order.
struct OUTFUNCS {
  PFN_OutCopyBits CopyBits;
  PFN_OutBitBlt BitBlt;
  PFN_OutStretchBlt StretchBlt;
  PFN_OutStrokePath StrokePath;
  PFN_OutFillPath FillPath;
  PFN_OutStrokeAndFillPath StrokeAndFillPath;
  PFN_OutRealizeBrush RealizeBrush;
  PFN_OutTextOut TextOut;
  PFN_OutPatCopy PatCopy;
};

struct DRVENGINE;
typedef BOOL (*PFN_EngInit)(DRVENGINE* entry);
typedef BOOL (*PFN_EngDevice)(PCLPDEV* pdev, DRVENGINE* entry);
typedef BOOL (*PFN_EngReset)(PCLPDEV* newPdev, PCLPDEV* oldPdev, DRVENGINE* newEntry, DRVENGINE* oldEntry);

struct DRVENGINE {
  void* data;
  PFN_EngInit InitEng;
  PFN_EngDevice DevEnable;
  PFN_EngDevice DevDisable;
  PFN_EngReset DevReset;
  PFN_EngDevice DocStartJob;
  PFN_EngDevice DocEndJob;
  PFN_EngDevice DocFlushPage;
};

// Slot numbers are fixed across the package.
inline constexpr DWORD kEngineCount = 5;
enum : DWORD { ENGINE_OUTFUNCS = 0, ENGINE_PATHINFO = 1, ENGINE_APPID = 3 };

// The back ends filled into every new table; an empty slot makes its hook answer FALSE.
// Replaceable so that tests can stand in for them; null restores the built-in ones.
void SetDefaultOutFuncs(const OUTFUNCS* defaults);
const OUTFUNCS* DefaultOutFuncs();
// The host trapezoid engine's fill entries (slot 1); null until that engine exists.
struct TrapezoidFills {
  PFN_OutFillPath FillPath32;
  PFN_OutPatCopy FillRect32;
};
void SetTrapezoidFills(const TrapezoidFills* fills);
// The init hook of engine slot 1 (null: the slot stays empty).
void SetPathInfoInitEng(PFN_EngInit init);

BOOL DRV_GetEngines(DRVENGINE** array, DWORD* count);
BOOL DRV_FreeEngines(DRVENGINE** array);
BOOL PDL_GetEngines(DRVENGINE** array, DWORD* count);
BOOL PDL_FreeEngines(DRVENGINE** array);

BOOL DRVENG_Enable(PCLPDEV* pdev);
void DRVENG_Disable(PCLPDEV* pdev);
BOOL DRVENG_Reset(PCLPDEV* newPdev, PCLPDEV* oldPdev);
BOOL DRVENG_StartJob(PCLPDEV* pdev);
BOOL DRVENG_EndJob(PCLPDEV* pdev);
BOOL DRVENG_FlushPage(PCLPDEV* pdev);

BOOL OUTFUNC_InitEng(DRVENGINE* entry);
BOOL OUTFUNC_DevEnable(PCLPDEV* pdev, DRVENGINE* entry);
BOOL OUTFUNC_DevDisable(PCLPDEV* pdev, DRVENGINE* entry);

// The GDI emulation: drawing is done by the spooler side's object output, so the page
// data stays empty.
BOOL ADSCopyBits(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, PCLPDEV*);
BOOL ADSBitBlt(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, POINTL*, BRUSHOBJ*, POINTL*, ROP4,
               PCLPDEV*);
BOOL ADSStretchBlt(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, RECTL*, RECTL*,
                   POINTL*, ULONG, PCLPDEV*);
BOOL ADSStrokePath(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*, LINEATTRS*, MIX, PCLPDEV*);
BOOL ADSFillPath(SURFOBJ*, PATHOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX, FLONG, PCLPDEV*);
BOOL ADSStrokeAndFillPath(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, LINEATTRS*, BRUSHOBJ*, POINTL*, MIX,
                          FLONG, PCLPDEV*);
BOOL ADSTextOut(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*, MIX, PCLPDEV*);
