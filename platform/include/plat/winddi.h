// The graphics engine's side of a printer driver: the structures a graphics DLL reads and
// fills, the engine services it calls (kernel pool in memory.h), and the caller that loads
// a printer's graphics DLL and runs its hooks in the engine's order.
// Engine handles (devices, surfaces, palettes, mapped modules) are 32-bit values of their
// own range; the driver's device record (DHPDEV) is its own pointer.
#pragma once
#include "types.h"
#include "devmode.h"
#include "gdi.h"  // LOGFONTW

typedef struct DHPDEV__* DHPDEV;
typedef struct DHSURF__* DHSURF;
typedef HANDLE HDEV;
typedef HANDLE HSURF;
typedef HANDLE HPALETTE;
typedef ULONG FLONG;
typedef LONG LDECI4;
typedef void (*PFN)(void);
typedef CHAR* PCHAR;
typedef ULONG* PULONG;

// ---- driver enabling ----

#define DDI_DRIVER_VERSION_NT4 0x00020000u

typedef struct _DRVFN {
  ULONG iFunc;
  PFN pfn;
} DRVFN, *PDRVFN;

typedef struct _DRVENABLEDATA {
  ULONG iDriverVersion;
  ULONG c;
  DRVFN* pdrvfn;
} DRVENABLEDATA, *PDRVENABLEDATA;

// Function indices of the hooks a printer driver supplies.
#define INDEX_DrvEnablePDEV 0
#define INDEX_DrvCompletePDEV 1
#define INDEX_DrvDisablePDEV 2
#define INDEX_DrvEnableSurface 3
#define INDEX_DrvDisableSurface 4
#define INDEX_DrvResetPDEV 7
#define INDEX_DrvRealizeBrush 12
#define INDEX_DrvStrokePath 14
#define INDEX_DrvFillPath 15
#define INDEX_DrvStrokeAndFillPath 16
#define INDEX_DrvBitBlt 18
#define INDEX_DrvCopyBits 19
#define INDEX_DrvStretchBlt 20
#define INDEX_DrvTextOut 23
#define INDEX_DrvEscape 24
#define INDEX_DrvQueryFont 26
#define INDEX_DrvQueryFontTree 27
#define INDEX_DrvQueryFontData 28
#define INDEX_DrvSendPage 32
#define INDEX_DrvStartPage 33
#define INDEX_DrvEndDoc 34
#define INDEX_DrvStartDoc 35
#define INDEX_DrvGetGlyphMode 37
#define INDEX_DrvFontManagement 47
#define INDEX_DrvQueryAdvanceWidths 53
#define INDEX_DrvStartBanding 57
#define INDEX_DrvNextBand 58
#define INDEX_LAST 89

// ---- device capabilities ----

typedef struct _CIECHROMA {
  LDECI4 x, y, Y;
} CIECHROMA;

typedef struct _COLORINFO {
  CIECHROMA Red, Green, Blue, Cyan, Magenta, Yellow, AlignmentWhite;
  LDECI4 RedGamma, GreenGamma, BlueGamma;
  LDECI4 MagentaInCyanDye, YellowInCyanDye, CyanInMagentaDye;
  LDECI4 YellowInMagentaDye, CyanInYellowDye, MagentaInYellowDye;
} COLORINFO, *PCOLORINFO;
static_assert(sizeof(COLORINFO) == 120);

typedef struct _GDIINFO {
  ULONG ulVersion;
  ULONG ulTechnology;
  ULONG ulHorzSize;
  ULONG ulVertSize;
  ULONG ulHorzRes;
  ULONG ulVertRes;
  ULONG cBitsPixel;
  ULONG cPlanes;
  ULONG ulNumColors;
  ULONG flRaster;
  ULONG ulLogPixelsX;
  ULONG ulLogPixelsY;
  ULONG flTextCaps;
  ULONG ulDACRed;
  ULONG ulDACGreen;
  ULONG ulDACBlue;
  ULONG ulAspectX;
  ULONG ulAspectY;
  ULONG ulAspectXY;
  LONG xStyleStep;
  LONG yStyleStep;
  LONG denStyleStep;
  POINTL ptlPhysOffset;
  SIZEL szlPhysSize;
  ULONG ulNumPalReg;
  COLORINFO ciDevice;
  ULONG ulDevicePelsDPI;
  ULONG ulPrimaryOrder;
  ULONG ulHTPatternSize;
  ULONG ulHTOutputFormat;
  ULONG flHTFlags;
  ULONG ulVRefresh;
  ULONG ulBltAlignment;
  ULONG ulPanningHorzRes;
  ULONG ulPanningVertRes;
} GDIINFO, *PGDIINFO;
static_assert(sizeof(GDIINFO) == 264);

#define DT_RASPRINTER 2
#define PRIMARY_ORDER_ABC 0
#define HT_FORMAT_24BPP 6

typedef struct _DEVINFO {
  FLONG flGraphicsCaps;
  LOGFONTW lfDefaultFont;
  LOGFONTW lfAnsiVarFont;
  LOGFONTW lfAnsiFixFont;
  ULONG cFonts;
  ULONG iDitherFormat;
  USHORT cxDither;
  USHORT cyDither;
  HPALETTE hpalDefault;
} DEVINFO, *PDEVINFO;

#define GCAPS_BEZIERS 0x00000001
#define GCAPS_GEOMETRICWIDE 0x00000002
#define GCAPS_ALTERNATEFILL 0x00000004
#define GCAPS_WINDINGFILL 0x00000008
#define GCAPS_HALFTONE 0x00000010
#define GCAPS_COLOR_DITHER 0x00000020
#define GCAPS_OPAQUERECT 0x00000100
#define GCAPS_MONO_DITHER 0x00000400
#define GCAPS_DONTJOURNAL 0x00002000
#define GCAPS_ARBRUSHOPAQUE 0x00008000

// ---- surfaces and palettes ----

#define BMF_1BPP 1
#define BMF_4BPP 2
#define BMF_8BPP 3
#define BMF_16BPP 4
#define BMF_24BPP 5
#define BMF_32BPP 6

#define STYPE_BITMAP 0
#define STYPE_DEVICE 1

#define HOOK_BITBLT 0x00000001
#define HOOK_STRETCHBLT 0x00000002
#define HOOK_PLGBLT 0x00000004
#define HOOK_TEXTOUT 0x00000008
#define HOOK_PAINT 0x00000010
#define HOOK_STROKEPATH 0x00000020
#define HOOK_FILLPATH 0x00000040
#define HOOK_STROKEANDFILLPATH 0x00000080
#define HOOK_LINETO 0x00000100
#define HOOK_COPYBITS 0x00000400

#define PAL_INDEXED 0x00000001
#define PAL_BITFIELDS 0x00000002
#define PAL_RGB 0x00000004
#define PAL_BGR 0x00000008

typedef struct _SURFOBJ {
  DHSURF dhsurf;
  HSURF hsurf;
  DHPDEV dhpdev;
  HDEV hdev;
  SIZEL sizlBitmap;
  ULONG cjBits;
  PVOID pvBits;
  PVOID pvScan0;
  LONG lDelta;
  ULONG iUniq;
  ULONG iBitmapFormat;
  USHORT iType;
  USHORT fjBitmap;
} SURFOBJ, *PSURFOBJ;

// ---- drawing objects (their contents come with the code that draws) ----

typedef struct _CLIPOBJ CLIPOBJ;
typedef struct _XLATEOBJ XLATEOBJ;
typedef struct _BRUSHOBJ BRUSHOBJ;
typedef struct _PATHOBJ PATHOBJ;
typedef struct _XFORMOBJ XFORMOBJ;
typedef struct _STROBJ STROBJ;
typedef struct _FONTOBJ FONTOBJ;
typedef struct _COLORADJUSTMENT COLORADJUSTMENT;
typedef struct _IFIMETRICS IFIMETRICS;
typedef struct _GLYPHDATA GLYPHDATA;
typedef ULONG MIX;
typedef ULONG ROP4;
typedef ULONG HGLYPH;

#define FD_ERROR 0xFFFFFFFFu
#define FO_GLYPHBITS 1

// ---- floating point (kept as the bits of a double) ----

typedef struct _FLOATOBJ {
  ULONG ul1;
  ULONG ul2;
} FLOATOBJ, *PFLOATOBJ;
typedef FLOAT FLOATL;

typedef union {
  FLOATL e;
  LONG l;
} FLOAT_LONG, *PFLOAT_LONG;

typedef struct _LINEATTRS {
  FLONG fl;
  ULONG iJoin;
  ULONG iEndCap;
  FLOAT_LONG elWidth;
  FLOATL eMiterLimit;
  ULONG cstyle;
  PFLOAT_LONG pstyle;
  FLOAT_LONG elStyleState;
} LINEATTRS, *PLINEATTRS;

#define LA_GEOMETRIC 0x00000001
#define LA_ALTERNATE 0x00000002
#define LA_STARTGAP 0x00000004
#define LA_STYLED 0x00000008

PLAT_API VOID FLOATOBJ_SetLong(PFLOATOBJ pf, LONG l);
PLAT_API VOID FLOATOBJ_SetFloat(PFLOATOBJ pf, FLOATL f);
PLAT_API LONG FLOATOBJ_GetLong(PFLOATOBJ pf);  // truncated toward zero
PLAT_API FLOATL FLOATOBJ_GetFloat(PFLOATOBJ pf);
PLAT_API VOID FLOATOBJ_Add(PFLOATOBJ pf, PFLOATOBJ pf1);
PLAT_API VOID FLOATOBJ_AddLong(PFLOATOBJ pf, LONG l);
PLAT_API VOID FLOATOBJ_Sub(PFLOATOBJ pf, PFLOATOBJ pf1);
PLAT_API VOID FLOATOBJ_SubLong(PFLOATOBJ pf, LONG l);
PLAT_API VOID FLOATOBJ_Mul(PFLOATOBJ pf, PFLOATOBJ pf1);
PLAT_API VOID FLOATOBJ_MulLong(PFLOATOBJ pf, LONG l);
PLAT_API VOID FLOATOBJ_Div(PFLOATOBJ pf, PFLOATOBJ pf1);
PLAT_API VOID FLOATOBJ_DivLong(PFLOATOBJ pf, LONG l);
PLAT_API VOID FLOATOBJ_Neg(PFLOATOBJ pf);
PLAT_API BOOL FLOATOBJ_Equal(PFLOATOBJ pf, PFLOATOBJ pf1);
PLAT_API BOOL FLOATOBJ_EqualLong(PFLOATOBJ pf, LONG l);
PLAT_API BOOL FLOATOBJ_GreaterThan(PFLOATOBJ pf, PFLOATOBJ pf1);
PLAT_API BOOL FLOATOBJ_GreaterThanLong(PFLOATOBJ pf, LONG l);
PLAT_API BOOL FLOATOBJ_LessThan(PFLOATOBJ pf, PFLOATOBJ pf1);
PLAT_API BOOL FLOATOBJ_LessThanLong(PFLOATOBJ pf, LONG l);

// ---- engine services ----

// a x b / c rounded to the nearest integer, computed in 64 bits; -1 when c is 0 or the
// result does not fit 32 bits.
PLAT_API INT EngMulDiv(INT a, INT b, INT c);

// The graphics DLL and the printer data file of a device the caller enabled; null for an
// unknown device. The texts belong to the engine and live as long as the device.
PLAT_API LPWSTR EngGetDriverName(HDEV hdev);
PLAT_API LPWSTR EngGetPrinterDataFileName(HDEV hdev);

// A file mapped read-only: EngLoadModule opens it (0 with ERROR_FILE_NOT_FOUND when it
// does not exist), EngMapModule gives its view and size, EngFreeModule unmaps and frees.
PLAT_API HANDLE EngLoadModule(LPWSTR pwsz);
PLAT_API PVOID EngMapModule(HANDLE h, PULONG pSize);
PLAT_API VOID EngFreeModule(HANDLE h);
// A binary resource of a module file loaded with EngLoadModule: those that the module
// registered for its file with PlatEngAddResource (a graphics DLL does so when it loads).
PLAT_API PVOID EngFindResource(HANDLE h, INT iName, INT iType, PULONG pulSize);
PLAT_API BOOL PlatEngAddResource(LPCWSTR modulePath, INT iName, INT iType, LPCVOID data, ULONG size);
PLAT_API VOID PlatEngRemoveResources(LPCWSTR modulePath);

// The system ANSI code page (Windows-1252). Counts are in bytes; a string that does not
// fit is cut at the buffer's size, and the bytes written are reported.
PLAT_API VOID EngMultiByteToUnicodeN(LPWSTR UnicodeString, ULONG MaxBytesInUnicodeString,
                                     PULONG BytesInUnicodeString, PCHAR MultiByteString,
                                     ULONG BytesInMultiByteString);
PLAT_API VOID EngUnicodeToMultiByteN(PCHAR MultiByteString, ULONG MaxBytesInMultiByteString,
                                     PULONG BytesInMultiByteString, PWSTR UnicodeString,
                                     ULONG BytesInUnicodeString);

// The printer store through the engine: level 2 only for EngGetPrinter; printer-data
// results as GetPrinterDataW (a null buffer asks for the size: ERROR_MORE_DATA with the
// size in pcbNeeded; 2 is a missing value).
PLAT_API BOOL EngGetPrinter(HANDLE hPrinter, DWORD dwLevel, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded);
PLAT_API DWORD EngGetPrinterData(HANDLE hPrinter, LPWSTR pValueName, LPDWORD pType, LPBYTE pData,
                                 DWORD nSize, LPDWORD pcbNeeded);
PLAT_API DWORD EngSetPrinterData(HANDLE hPrinter, LPWSTR pValueName, DWORD Type, LPBYTE pData, DWORD cjData);

// One call is one record of the printer's current job, kept with its length: in the
// job's spool file while the handle has a print job (an empty write adds none).
PLAT_API BOOL EngWritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten);

PLAT_API HPALETTE EngCreatePalette(ULONG iMode, ULONG cColors, ULONG* pulColors, FLONG flRed, FLONG flGreen,
                                   FLONG flBlue);
PLAT_API BOOL EngDeletePalette(HPALETTE hpal);
PLAT_API HSURF EngCreateDeviceSurface(DHSURF dhsurf, SIZEL sizl, ULONG iFormatCompat);
// Ties a surface to a device with the drawing calls the driver hooks (HOOK_*).
PLAT_API BOOL EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks);
PLAT_API BOOL EngMarkBandingSurface(HSURF hsurf);
PLAT_API BOOL EngDeleteSurface(HSURF hsurf);

// ---- the driver's hooks ----

#define ED_ABORTDOC 0x00000001
#define HS_DDI_MAX 6

typedef BOOL (*PFN_DrvEnableDriver)(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded);
typedef DHPDEV (*PFN_DrvEnablePDEV)(DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat, HSURF* phsurfPatterns,
                                    ULONG cjCaps, ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev,
                                    LPWSTR pwszDeviceName, HANDLE hDriver);
typedef VOID (*PFN_DrvCompletePDEV)(DHPDEV dhpdev, HDEV hdev);
typedef BOOL (*PFN_DrvResetPDEV)(DHPDEV dhpdevOld, DHPDEV dhpdevNew);
typedef VOID (*PFN_DrvDisablePDEV)(DHPDEV dhpdev);
typedef HSURF (*PFN_DrvEnableSurface)(DHPDEV dhpdev);
typedef VOID (*PFN_DrvDisableSurface)(DHPDEV dhpdev);
typedef BOOL (*PFN_DrvStartDoc)(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId);
typedef BOOL (*PFN_DrvEndDoc)(SURFOBJ* pso, FLONG fl);
typedef BOOL (*PFN_DrvStartPage)(SURFOBJ* pso);
typedef BOOL (*PFN_DrvSendPage)(SURFOBJ* pso);
typedef BOOL (*PFN_DrvStartBanding)(SURFOBJ* pso, POINTL* pptl);
typedef BOOL (*PFN_DrvNextBand)(SURFOBJ* pso, POINTL* pptl);
typedef ULONG (*PFN_DrvEscape)(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);

// ---- the caller: one device of a printer's graphics DLL ----

// Draws one page (or one band of a banding surface) between the page hooks; FALSE
// abandons the page.
typedef BOOL (*PLATENG_DRAWPROC)(SURFOBJ* surface, void* context);

// Opens the printer, loads its graphics DLL (DrvEnableDriver at the DLL's first load
// only), and enables a device for the devmode (null: the printer's defaults):
// DrvEnablePDEV, DrvCompletePDEV, DrvEnableSurface. 0 when any step fails, with all of
// it undone.
// The handle is the caller's own (a device context): it stays while ResetDC replaces the
// device behind it.
PLAT_API HANDLE PlatEngCreateDevice(LPCWSTR printerName, const DEVMODEW* devmode);
// DrvDisableSurface, DrvDisablePDEV, then the DLL and the printer are let go of.
PLAT_API VOID PlatEngDeleteDevice(HANDLE dc);
// DrvStartDoc; when it fails, DrvEndDoc with ED_ABORTDOC and FALSE.
PLAT_API BOOL PlatEngStartDoc(HANDLE dc, LPCWSTR docName, DWORD jobId);
// One page: DrvStartPage, the drawing, DrvSendPage; on a banding surface DrvStartBanding
// and DrvNextBand with the drawing replayed per band until the band origin is (-1, -1).
// While the device's printer handle has a print job (plat/printjob.h), StartPagePrinter
// comes before the page and EndPagePrinter after it.
PLAT_API BOOL PlatEngPage(HANDLE dc, PLATENG_DRAWPROC draw, void* context);
PLAT_API BOOL PlatEngEndDoc(HANDLE dc, FLONG flags);
// ResetDC between pages: enable a device for the new devmode, DrvResetPDEV(old, new),
// disable the old one, enable the new surface and, inside a document, DrvStartDoc on the
// new record. FALSE leaves the old device in place.
PLAT_API BOOL PlatEngResetDevice(HANDLE dc, const DEVMODEW* devmode);
PLAT_API ULONG PlatEngEscape(HANDLE dc, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);
// The device's parts, for tests: the record, the surface (null before it exists), what
// the driver filled in, and the printer handle its records go to.
PLAT_API DHPDEV PlatEngDevicePdev(HANDLE dc);
PLAT_API SURFOBJ* PlatEngDeviceSurface(HANDLE dc);
PLAT_API const GDIINFO* PlatEngDeviceCaps(HANDLE dc);
PLAT_API const DEVINFO* PlatEngDeviceInfo(HANDLE dc);
PLAT_API HANDLE PlatEngDevicePrinter(HANDLE dc);
PLAT_API FLONG PlatEngSurfaceHooks(HSURF hsurf);
PLAT_API BOOL PlatEngSurfaceBanding(HSURF hsurf);
// Looks a driver hook up in a device's function table (null when the driver has none).
PLAT_API PFN PlatEngDeviceHook(HANDLE dc, ULONG index);

// The records of a printer's job, in order (one per EngWritePrinter call): read back
// from the spool file while the handle has a print job, else kept in memory.
PLAT_API DWORD PlatEngRecordCount(HANDLE hPrinter);
// A pointer to record i and its length; null past the end. Valid until the next write.
PLAT_API const BYTE* PlatEngRecord(HANDLE hPrinter, DWORD i, DWORD* size);
PLAT_API VOID PlatEngClearRecords(HANDLE hPrinter);
// Makes the k-th EngWritePrinter call from now fail (1 = the next one; -1 = never). One-shot.
PLAT_API VOID PlatEngFailWriteAt(LONG k);
// Outstanding engine objects (palettes, surfaces, mapped modules), for leak checks.
PLAT_API DWORD PlatEngObjectsOutstanding(void);

// ---- drawing objects: paths, clips, brushes, transforms, mixes ----
//
// The engine hands a drawing hook its objects by pointer; the driver reads their public
// members and enumerates them through the calls below. The caller (the application side)
// builds them with the PlatEng* builders, hands them to the hooks and deletes them.

typedef LONG FIX;  // 28.4 fixed point: 16 is one device unit
typedef struct _POINTFIX {
  FIX x;
  FIX y;
} POINTFIX, *PPOINTFIX;
typedef struct _RECTFX {
  FIX xLeft;
  FIX yTop;
  FIX xRight;
  FIX yBottom;
} RECTFX, *PRECTFX;
#define FIX_ONE 16
#define LTOFX(l) ((FIX)((ULONG)(l) << 4))

// Paths.
struct _PATHOBJ {
  FLONG fl;       // PO_*
  ULONG cCurves;  // lines and curves in the path
};
#define PO_BEZIERS 0x00000001
#define PO_ELLIPSE 0x00000002

typedef struct _PATHDATA {
  FLONG flags;  // PD_*
  ULONG count;
  POINTFIX* pptfx;
} PATHDATA, *PPATHDATA;
#define PD_BEGINSUBPATH 0x00000001
#define PD_ENDSUBPATH 0x00000002
#define PD_RESETSTYLE 0x00000004
#define PD_CLOSEFIGURE 0x00000008
#define PD_BEZIERS 0x00000010
#define PD_ALL 0x0000001F

// Enumeration starts over; every bEnum gives the next record: the points of one run of
// lines or Bezier curves of one sub-path. TRUE while more records follow.
PLAT_API VOID PATHOBJ_vEnumStart(PATHOBJ* ppo);
PLAT_API BOOL PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd);
// The bounds of every point of the path, control points included; all zero when empty.
PLAT_API VOID PATHOBJ_vGetBounds(PATHOBJ* ppo, PRECTFX prectfx);
// Frees a path the engine made for the driver (CLIPOBJ_ppoGetPath) or one built here.
PLAT_API VOID EngDeletePath(PATHOBJ* ppo);

// The caller's builder. A figure begins with MoveTo (a LineTo or BezierTo without one
// begins at (0, 0)); CloseFigure closes the current figure, and the next segment after
// it begins a new figure at the same start. A figure with no segment is dropped.
// FALSE for a null path or when memory runs out (the path keeps what it had).
PLAT_API PATHOBJ* PlatEngCreatePath(void);
PLAT_API BOOL PlatEngPathMoveTo(PATHOBJ* ppo, POINTFIX pt);
PLAT_API BOOL PlatEngPathLineTo(PATHOBJ* ppo, POINTFIX pt);
PLAT_API BOOL PlatEngPathPolyLineTo(PATHOBJ* ppo, const POINTFIX* pts, ULONG count);
// One cubic Bezier from the current point through two control points to an end point.
PLAT_API BOOL PlatEngPathBezierTo(PATHOBJ* ppo, POINTFIX c1, POINTFIX c2, POINTFIX end);
PLAT_API BOOL PlatEngPathCloseFigure(PATHOBJ* ppo);
// Most points in one enumerated record (0: no limit, the default); a longer run is
// handed out in several records, as the NT engine does from its fixed buffer. Bezier
// records keep whole curves (at least one).
PLAT_API BOOL PlatEngPathSetRecordLimit(PATHOBJ* ppo, ULONG maxPoints);
PLAT_API BOOL PlatEngPathMarkEllipse(PATHOBJ* ppo);

// Clip regions.
struct _CLIPOBJ {
  ULONG iUniq;        // distinct per region
  RECTL rclBounds;    // exclusive right and bottom
  BYTE iDComplexity;  // DC_*
  BYTE iFComplexity;  // FC_*
  BYTE iMode;         // TC_RECTANGLES
  BYTE fjOptions;
};
#define DC_TRIVIAL 0
#define DC_RECT 1
#define DC_COMPLEX 3
#define FC_RECT 1
#define FC_RECT4 2
#define FC_COMPLEX 3
#define TC_RECTANGLES 0
#define TC_PATHOBJ 2
#define OC_BANK_CLIP 1
#define CT_RECTANGLES 0
#define CD_RIGHTDOWN 0
#define CD_LEFTDOWN 1
#define CD_RIGHTUP 2
#define CD_LEFTUP 3
#define CD_ANY 4

typedef struct _ENUMRECTS {
  ULONG c;
  RECTL arcl[1];
} ENUMRECTS;

// Orders the region's rectangles for enumeration: CD_RIGHTDOWN (and CD_ANY) left to right
// within top to bottom, CD_LEFTDOWN right to left within top to bottom, CD_RIGHTUP left
// to right within bottom to top, CD_LEFTUP right to left within bottom to top. The result
// is the number of rectangles, or 0xFFFFFFFF when cLimit is 0 or the count exceeds it.
PLAT_API ULONG CLIPOBJ_cEnumStart(CLIPOBJ* pco, BOOL bAll, ULONG iType, ULONG iDirection, ULONG cLimit);
// Fills an ENUMRECTS of cj bytes with as many rectangles as fit; TRUE while more follow.
PLAT_API BOOL CLIPOBJ_bEnum(CLIPOBJ* pco, ULONG cj, ULONG* pv);
// The region as a path: one closed figure per rectangle (freed with EngDeletePath); null
// for a null clip or when memory runs out.
PLAT_API PATHOBJ* CLIPOBJ_ppoGetPath(CLIPOBJ* pco);

// The caller's builder: no rectangle gives a trivial clip of the given bounds (null:
// empty bounds), one rectangle DC_RECT, more DC_COMPLEX. Empty rectangles are dropped;
// the rectangles are taken as the disjoint pieces of the region.
PLAT_API CLIPOBJ* PlatEngCreateClip(const RECTL* rects, ULONG count, const RECTL* trivialBounds);
PLAT_API VOID PlatEngDeleteClip(CLIPOBJ* pco);

// Brushes.
struct _BRUSHOBJ {
  ULONG iSolidColor;  // 0xFFFFFFFF: not solid, must be realised
  PVOID pvRbrush;     // the driver's realisation, once made
  FLONG flColorType;
};
#define BR_CMYKCOLOR 0x00000004
#define BR_DEVICE_ICM 0x00000001
#define BR_HOST_ICM 0x00000002
#define HS_HORIZONTAL 0
#define HS_VERTICAL 1
#define HS_FDIAGONAL 2
#define HS_BDIAGONAL 3
#define HS_CROSS 4
#define HS_DIAGCROSS 5
#define HS_NONE 0xFFFFFFFF

typedef BOOL (*PFN_DrvRealizeBrush)(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask,
                                    XLATEOBJ* pxlo, ULONG iHatch);
// Memory for the realisation, called from inside DrvRealizeBrush; it belongs to the
// brush and is freed with it. Null outside a realisation or when memory runs out.
PLAT_API PVOID BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj);
// The realisation, made on first use by the driver's DrvRealizeBrush; null when the
// brush has no driver to realise it or the driver refuses.
PLAT_API PVOID BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo);

// The caller's builders. A solid brush (color 0x00BBGGRR) or a hatch brush (HS_*, with
// its colour; iSolidColor 0xFFFFFFFF). The realiser is the target device's DrvRealizeBrush
// and surface; PlatEngCreateDeviceBrush takes both from a device made by
// PlatEngCreateDevice. A hatch brush is realised from an 8 by 8 1-bpp top-down pattern
// surface (set bits the hatch line) with a two-entry table: white, the hatch colour.
PLAT_API BRUSHOBJ* PlatEngCreateBrush(ULONG solidColor, ULONG hatch, ULONG hatchColor, SURFOBJ* target,
                                      PFN_DrvRealizeBrush realize);
// A pattern brush: the caller's pattern and translation, which must outlive the brush's
// realisation (hatch index HS_NONE).
PLAT_API BRUSHOBJ* PlatEngCreatePatternBrush(SURFOBJ* pattern, XLATEOBJ* xlate, SURFOBJ* target,
                                             PFN_DrvRealizeBrush realize);
PLAT_API BRUSHOBJ* PlatEngCreateDeviceBrush(HANDLE dc, ULONG solidColor, ULONG hatch, ULONG hatchColor);
// The hatch and its colour a brush was made with (for the realiser).
PLAT_API ULONG PlatEngBrushHatch(BRUSHOBJ* pbo, ULONG* color);
PLAT_API VOID PlatEngDeleteBrush(BRUSHOBJ* pbo);

// Line attributes (LINEATTRS above).
#define JOIN_ROUND 0
#define JOIN_BEVEL 1
#define JOIN_MITER 2
#define ENDCAP_ROUND 0
#define ENDCAP_SQUARE 1
#define ENDCAP_BUTT 2

// Transforms: world to device, x' = x eM11 + y eM21 + eDx, y' = x eM12 + y eM22 + eDy.
struct _XFORMOBJ {
  ULONG ulReserved;
};
typedef struct _XFORML {
  FLOATL eM11, eM12, eM21, eM22, eDx, eDy;
} XFORML, *PXFORML;
#define GX_IDENTITY 0
#define GX_OFFSET 1
#define GX_SCALE 2
#define GX_GENERAL 3
#define DDI_ERROR 0xFFFFFFFFu
#define XF_LTOL 0
#define XF_INV_LTOL 1
#define XF_LTOFX 2
#define XF_INV_FXTOL 3
// The matrix (into pxform when it is not null) and its kind; DDI_ERROR for a null object.
PLAT_API ULONG XFORMOBJ_iGetXform(XFORMOBJ* pxo, XFORML* pxform);
// POINTL to POINTL (rounded), its inverse, POINTL to POINTFIX, POINTFIX to POINTL by the
// inverse. FALSE for an unknown mode, a transform that cannot be inverted, or a result
// that does not fit 32 bits.
PLAT_API BOOL XFORMOBJ_bApplyXform(XFORMOBJ* pxo, ULONG iMode, ULONG cPoints, PVOID pvIn, PVOID pvOut);
PLAT_API XFORMOBJ* PlatEngCreateXform(const XFORML* xform);
PLAT_API VOID PlatEngDeleteXform(XFORMOBJ* pxo);

// Mixes: the foreground ROP2 in the low byte, the background ROP2 in the next.
#define R2_BLACK 1
#define R2_NOTMERGEPEN 2
#define R2_MASKNOTPEN 3
#define R2_NOTCOPYPEN 4
#define R2_MASKPENNOT 5
#define R2_NOT 6
#define R2_XORPEN 7
#define R2_NOTMASKPEN 8
#define R2_MASKPEN 9
#define R2_NOTXORPEN 10
#define R2_NOP 11
#define R2_MERGENOTPEN 12
#define R2_COPYPEN 13
#define R2_MERGEPENNOT 14
#define R2_MERGEPEN 15
#define R2_WHITE 16
#define MAKE_MIX(fore, back) ((MIX)(((fore) & 0xFF) | (((back) & 0xFF) << 8)))
#define FP_ALTERNATEMODE 1
#define FP_WINDINGMODE 2
#define ROP4_PATCOPY 0xF0F0

// Drawing objects (paths, clips, brushes, transforms and their memory) not yet deleted,
// for leak checks.
PLAT_API DWORD PlatEngDrawObjectsOutstanding(void);
// ---- engine bitmaps, colour translation and bit-block transfers ----
//
// Bitmaps of 1, 4, 8, 16, 24 and 32 bits per pixel in the engine's memory or the
// caller's, rows DWORD-aligned unless the caller gives its own width. pvScan0 is the top
// row and lDelta the signed step to the next row down: positive for top-down bitmaps,
// negative for bottom-up ones, whose first row in memory (pvBits) is the bottom one.
// Pixels are packed as DIBs: 1 and 4 bits most significant first, 16 and 32 bits
// little-endian words, 24 bits blue, green, red.

#define BMF_4RLE 7
#define BMF_8RLE 8
#define BMF_TOPDOWN 0x0001
#define BMF_NOZEROINIT 0x0002
#define BMF_DONTCACHE 0x0004
#define BMF_USERMEM 0x0008

// lWidth: bytes from one row to the next (0: the DWORD-aligned size). With pvBits the
// rows are the caller's (at least lWidth x height bytes); without, the engine's, zeroed
// unless BMF_NOZEROINIT. 0 with ERROR_INVALID_PARAMETER for a bad size, width or format.
PLAT_API HBITMAP EngCreateBitmap(SIZEL sizl, LONG lWidth, ULONG iFormat, FLONG fl, PVOID pvBits);
// The object of a bitmap or device surface, until EngUnlockSurface; null for an unknown
// handle. A locked bitmap is not deleted (EngDeleteSurface fails).
PLAT_API SURFOBJ* EngLockSurface(HSURF hsurf);
PLAT_API VOID EngUnlockSurface(SURFOBJ* pso);

// Colour translation from a source palette's values to a target's. Palette colours
// (PAL_INDEXED entries and PAL_RGB values) are 0x00BBGGRR; PAL_BGR values 0x00RRGGBB;
// PAL_BITFIELDS values through the palette's three masks.
struct _XLATEOBJ {
  ULONG iUniq;
  FLONG flXlate;    // XO_*
  USHORT iSrcType;  // PAL_* of the source, 0 when the table says everything
  USHORT iDstType;
  ULONG cEntries;   // entries of pulXlate
  ULONG* pulXlate;  // source index to target value (XO_TABLE)
};
#define XO_TRIVIAL 0x00000001
#define XO_TABLE 0x00000002
#define XO_TO_MONO 0x00000004

// A source value's target value: itself for a null or trivial object, the table's entry
// (0 for an index the table does not hold), else through the two palettes.
PLAT_API ULONG XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor);
// The caller's builder: from one palette made by EngCreatePalette to another; indexed
// sources get a table, equal direct palettes a trivial object. Null for an unknown palette.
PLAT_API XLATEOBJ* PlatEngCreateXlate(HPALETTE hpalSrc, HPALETTE hpalDst);
PLAT_API VOID PlatEngDeleteXlate(XLATEOBJ* pxlo);

// Transfers between bitmaps (STYPE_BITMAP) of the formats above. Every target pixel in
// the target rectangle and the clip is the ROP of the translated source, the target and
// the brush's solid colour (a target value); rop4's low byte applies where the mask's
// bit is 1 (or without a mask), its high byte where it is 0. Source and target may be
// the same bitmap. FALSE with ERROR_INVALID_PARAMETER for missing or unknown surfaces
// or a source rectangle outside the source; ERROR_NOT_SUPPORTED for a brush that is not
// solid or a run-length source.
PLAT_API BOOL EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                        RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
                        ROP4 rop4);
PLAT_API BOOL EngCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                          POINTL* pptlSrc);
// Stretching: a target rectangle whose right is left of its left (or bottom above its
// top) mirrors the image, as does such a source rectangle. Target pixel (i, j) takes the
// source pixel under its centre: column floor((2i + 1) x source width / (2 x target
// width)). HALFTONE on 16-, 24- and 32-bit targets averages instead (filtered scaling).
#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define HALFTONE 4
PLAT_API BOOL EngStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                            COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                            POINTL* pptlMask, ULONG iMode);

// ---- the engine's own drawing of what a driver hands back ----
//
// A path or rectangle the driver's hook returns FALSE for (or does not hook) the engine
// draws itself, as it does on a device-managed surface: into a bitmap of the band the
// drawing covers (24 bits a pixel, bytes red, green, blue; 1 bit, set bits white, for a
// 1-bpp surface), handed to the driver's DrvCopyBits or DrvBitBlt with a clip that
// lets through only the pixels the drawing marks, so nothing else on the page changes.
// Mixes that read the page (XOR, AND, ...) travel as the blit's ROP with the drawing's
// colour as the source; only DrvBitBlt can combine them.

typedef BOOL (*PFN_DrvBitBlt)(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                              RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
                              ROP4 rop4);
typedef BOOL (*PFN_DrvCopyBits)(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                                POINTL* pptlSrc);

#ifndef BMF_TOPDOWN
#define BMF_TOPDOWN 0x0001
#endif

// Where the engine's bitmap goes.
typedef struct _PLATENG_BITMAPHOOKS {
  SURFOBJ* surface;  // the device surface; its size bounds the bands
  FLONG hooks;       // the surface's HOOK_*: HOOK_BITBLT and HOOK_COPYBITS are looked at
  PFN_DrvBitBlt bitBlt;
  PFN_DrvCopyBits copyBits;
  // The device's style step (GDIINFO): a cosmetic style unit is denStyleStep / xStyleStep
  // pixels (1 when not given).
  LONG xStyleStep, yStyleStep, denStyleStep;
  // Most bytes of one band's bitmap (0: 4 MiB); a taller drawing is sent in several bands.
  ULONG maxBandBytes;
} PLATENG_BITMAPHOOKS;

// What became of the drawing.
#define PLATENG_FB_DRAWN 0        // the driver took every band
#define PLATENG_FB_EMPTY 1        // no pixel to mark: outside the clip, or a mix that keeps the page
#define PLATENG_FB_NOHOOK 2       // no bitmap hook that can take it (R2_NOT and the like need DrvBitBlt)
#define PLATENG_FB_REFUSED 3      // the driver's bitmap hook returned FALSE for the first band
#define PLATENG_FB_PARTIAL 4      // it took some bands and refused a later one
#define PLATENG_FB_BRUSH 5        // a brush without a solid colour: the engine has no pattern bitmaps
#define PLATENG_FB_NOMEMORY 6
#define PLATENG_FB_PARAMETER 7    // a missing object, or a mix or ROP that is none

// The mix as for DrvStrokePath (the foreground ROP2 in the low byte); a stroke and fill
// strokes after it fills, both with the mix; the options as for DrvFillPath.
PLAT_API ULONG PlatEngDrawBackStrokePath(const PLATENG_BITMAPHOOKS* hooks, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                                         BRUSHOBJ* pbo, LINEATTRS* plineattrs, MIX mix);
PLAT_API ULONG PlatEngDrawBackFillPath(const PLATENG_BITMAPHOOKS* hooks, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo,
                                       MIX mix, FLONG flOptions);
PLAT_API ULONG PlatEngDrawBackStrokeAndFillPath(const PLATENG_BITMAPHOOKS* hooks, PATHOBJ* ppo, CLIPOBJ* pco,
                                                XFORMOBJ* pxo, BRUSHOBJ* pboStroke, LINEATTRS* plineattrs,
                                                BRUSHOBJ* pboFill, MIX mix, FLONG flOptions);
// A rectangle (right and bottom exclusive) filled with the brush, as DrvBitBlt without a
// source: the ROP4 a pattern operation (both bytes the same ROP3 of brush and page).
PLAT_API ULONG PlatEngDrawBackRect(const PLATENG_BITMAPHOOKS* hooks, CLIPOBJ* pco, const RECTL* prcl, BRUSHOBJ* pbo,
                                   ROP4 rop4);
