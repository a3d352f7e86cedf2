/*
 * Builds, replaces and tears down the device record behind a DHPDEV, describes the device to the
 * engine and answers escapes. DrvEnablePDEV fills the record in stages: the devmode and paper come
 * first, because the device caps, default fonts and surface size are computed from them.
 * FreePdevMemory takes down a half-built record as well as a finished one. DrvResetPDEV moves a
 * started job to the replacement record. The entry points that take a handle check it through
 * PdevOfHandle before they use the record.
 */
#include "device/enable.h"

#include <render/layout_settings.h>
#include <settings/devinfo.h>
#include <uiconfig/devmode.h>

#include <cstring>
#include <new>

#include "config/kcfg.h"
#include "device/image.h"
#include "device/job.h"
#include "device/layout_ctx.h"
#include "device/raster.h"
#include "device/spool.h"
#include "engine/engines.h"

namespace {

constexpr DWORD kNoResidentFonts = 1;  // font mapping byte: no resident fonts
constexpr DWORD kPosterBit = 0x40000;
constexpr BYTE kNoPaths = 0x1, kNoText = 0x2;

// Until the font metrics exist the device offers no resident fonts: no font is
// announced that could not be given.
constexpr DWORD kResidentFontsBuilt = 0;

template <class T>
T* AllocZero(ULONG bytes) {
  return static_cast<T*>(EngAllocMem(FL_ZERO_MEMORY, bytes, kPoolTag));
}

// The pointer is taken by reference and cleared, so a second release of the same field does
// nothing.
void Free(void*& p) {
  if (p) EngFreeMem(p);
  p = nullptr;
}
template <class T>
void Free(T*& p) {
  void* v = p;
  Free(v);
  p = nullptr;
}

WCHAR* CopyText(const WCHAR* s) {
  if (!s) return nullptr;
  size_t n = 0;
  while (s[n]) ++n;
  // The limit keeps the byte count below 2^31, so it fits the ULONG argument. The terminator comes
  // from the zeroed memory, as the copy leaves it out.
  if (n >= 0x7FFFFFFF / sizeof(WCHAR)) return nullptr;
  auto* p = AllocZero<WCHAR>(ULONG((n + 1) * sizeof(WCHAR)));
  if (p) memcpy(p, s, n * sizeof(WCHAR));
  return p;
}

LONG Px(LONG v, LONG r) { return PCLRealToPixel(v, r, 720); }
LONG Mm(LONG v) { return PCLRealToMicron(v, 720); }

void SetFace(LOGFONTW* lf, const char* face) {
  for (size_t i = 0; face[i] && i + 1 < LF_FACESIZE; ++i) lf->lfFaceName[i] = WCHAR(face[i]);
}

void FreeDevmode(PCLPDEV* pdev) {
  DriverDevmode* dm = pdev->ctx.devmode;
  if (!dm) return;
  // The job name is detached while ctx.devmode is still set, before the devmode itself is freed.
  ADS_DetachJobName(pdev);
  ENV_FreeDevmode(dm);
  pdev->ctx.devmode = nullptr;
}

// The job devmode, the configuration, the signatures, the command buffer, the paper and
// the downloaded-font table.
BOOL FillPCLDevData(PCLPDEV* pdev, DEVMODEW* appDm, LPWSTR deviceName, HANDLE printer, DWORD slot) {
  DriverDevmode* dm = appDm ? km::ENV_CreateInputDMExt(appDm, printer, deviceName, 2, slot)
                            : km::ENV_GetPrinterDefaults(printer, slot, deviceName);
  if (!dm) return FALSE;
  pdev->ctx.devmode = dm;
  // A configuration handle that came with the devmode is kept only if it is the one currently
  // cached; a different one is cleared before RetrieveDeviceInfo runs.
  if (dm->hCfg != CachedCfgHandle()) dm->hCfg = 0;
  DM_SetCustDataSlot(dm);
  dm->backSlot = slot;
  BOOL ok = RetrieveDeviceInfo(dm, slot);
  if (ok) {
    pdev->signature1 = pdev->signature2 = kPdevSignature;
    pdev->jobFlags = 0;
    pdev->pageCount = pdev->nupPageCount = 0;
    // This needs ctx.devmode, from which the layout takes its N-up count.
    DefaultDevice(pdev, TRUE);
    pdev->ctx.commandBuffer = AllocZero<char>(kCommandBufferSize);
    ok = pdev->ctx.commandBuffer != nullptr;
  }
  if (ok) {
    pdev->gridX = GridStep(dm->dm.dmPrintQuality);
    pdev->gridY = GridStep(dm->dm.dmYResolution);
    ok = GetPaperFormat(SettingsLayoutReaders(), dm, &pdev->paper, 0, WORD(dm->dm.dmPaperSize),
                        dm->dm.dmOrientation) &&
         InitDLFontMem(pdev);
  }
  if (ok) ClearDownloadedFonts(pdev);
  // Only the devmode is released here; the command buffer and font memory stay in the record until
  // FreePdevMemory.
  if (!ok) FreeDevmode(pdev);
  return ok;
}

// The sheet's input tray and output bin from the device's devmode. The N-up paper lock
// keeps a sheet's paper and grid across a devmode change, but not its tray: the sheet
// must name the tray the page asks for, so that the spooler side ejects it on a change.
void TakeSheetTrays(PCLPDEV* pdev) {
  if (!NupOn(pdev)) return;
  LayoutContext lc = PdevLayoutContext(pdev);
  DriverDevmode* dm = lc.devmode;
  PageSelection& sel = PdevLayout(pdev)->selection;
  const auto known = [](DWORD code) { return code == DWORD(-1) ? 1 : LONG(code); };
  sel.traySelect = known(lc.readers->GetTraySelect(dm, dm->trayIndex));
  sel.binSelect = known(lc.readers->GetDstTraySelect(dm, dm->binIndex));
}

}  // namespace

// 600 gives 720 / 600 + 1 = 2 and 300 gives 3. A resolution of 720 or more, or one not above 0,
// gives 1.
BYTE GridStep(LONG r) { return r > 0 && r < 720 ? BYTE(720 / r + 1) : 1; }

// Every path gives 0 while kResidentFontsBuilt is 0, so cFonts is 0 too and DrvEnablePDEV
// allocates no ntm table.
DWORD ResidentFontCount(const DriverDevmode* dm) {
  if (!dm || dm->fontMapping == kNoResidentFonts || (dm->emulation & kEmulationObjects)) return 0;
  return kResidentFontsBuilt;
}

// An operation left out of the hooks is drawn by the engine instead of the driver. The three
// bitmap hooks stay set whatever the flags say.
FLONG SurfaceHooks(BYTE outputFlags) {
  FLONG hooks = HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_COPYBITS;
  if (!(outputFlags & kNoText)) hooks |= HOOK_TEXTOUT;
  if (!(outputFlags & kNoPaths)) hooks |= HOOK_STROKEPATH | HOOK_FILLPATH | HOOK_STROKEANDFILLPATH;
  return hooks;
}

// Resets what the driver remembers of the printer: validBits is emptied, and pens, colours and
// line type become -1, which stands for none. With withLayout FALSE the N-up layout is left as it
// is.
void ClearJobState(PCLPDEV* pdev, BOOL withLayout) {
  PDLCONTEXT& c = pdev->ctx;
  c.outputMode = OUTPUT_PCL;
  pdev->modeByte = 0;
  c.validBits = 0;
  for (LONG& pen : c.penColor) pen = -1;
  c.foreColor = -1;
  c.penWidth = -1;
  c.pen = -1;
  c.lineType = -1;
  memset(c.logicalOp, 255, sizeof c.logicalOp);
  c.lineCap = 1;
  c.lineJoin = 2;
  c.miterLimit = 10;
  pdev->raster.method = RASTER_UNKNOWN;
  pdev->ccObjType = 255;
  pdev->resetByte = 0;
  // 0 makes the next pattern fill download its brush, whatever token that brush holds.
  c.lastPattern = 0;
  pdev->nextPattern = 1000;
  pdev->reservedWord = 0xFFFF;
  pdev->clipState = 0;
  pdev->text = TextState{};
  if (withLayout && c.devmode) InitLayout(PdevLayout(pdev), c.devmode->nup & kNupCountMask);
}

void DefaultDevice(PCLPDEV* pdev, BOOL withLayout) {
  ClearJobState(pdev, withLayout);
  pdev->rasterState = -1;
  Free(pdev->rasterWork);
  PDL_FreeCompBuffers(pdev);
}

// The values come from the devmode and the paper, so DrvEnableSurface can call this again and get
// the size reported to the engine, as long as neither has changed.
void vFillDevCaps(const PCLPDEV* pdev, GDIINFO* g) {
  const DriverDevmode* dm = pdev->ctx.devmode;
  const PAPERFORMAT& p = pdev->paper;
  const LONG x = dm->dm.dmPrintQuality, y = dm->dm.dmYResolution;
  *g = GDIINFO{};
  g->ulVersion = 0x400;
  g->ulTechnology = DT_RASPRINTER;
  g->ulHorzSize = ULONG(Mm(p.printableWidth));
  g->ulVertSize = ULONG(Mm(p.printableHeight));
  g->ulHorzRes = ULONG(Px(p.printableWidth, x));
  g->ulVertRes = ULONG(Px(p.printableHeight, y));
  g->cBitsPixel = (dm->emulation & kEmulationColor) ? 24 : 1;
  g->cPlanes = 1;
  g->ulNumColors = 8;
  g->ulLogPixelsX = ULONG(x);
  g->ulLogPixelsY = ULONG(y);
  g->flTextCaps = (dm->outputFlags & kNoText) ? 0 : 0x19F7;
  g->ulAspectX = ULONG(x);
  g->ulAspectY = ULONG(y);
  g->ulAspectXY = ULONG(x) * 1414 / 1000;
  g->xStyleStep = 1;
  g->yStyleStep = 1;
  g->denStyleStep = x / 25;
  g->ptlPhysOffset = {Px(p.leftMargin, x), Px(p.topMargin, y)};
  g->szlPhysSize = {Px(p.paperWidth, x), Px(p.paperHeight, y)};
  g->ciDevice = COLORINFO{{6380, 3350, 0}, {2345, 6075, 0}, {1410, 932, 0}, {2000, 2450, 0}, {5210, 2100, 0},
                          {4750, 5100, 0}, {3127, 3290, 0}, 12500, 12500, 12500, 585, 120, 0, 0, 0, 10000};
  g->ulPrimaryOrder = PRIMARY_ORDER_ABC;
  g->ulHTPatternSize = (dm->emulation & kEmulationColor) ? PickDefaultHTPatSize(x, y, FALSE) : dm->htPatternSize;
  g->ulHTOutputFormat = HT_FORMAT_24BPP;
  g->ulPanningHorzRes = g->ulHorzRes;
  g->ulPanningVertRes = g->ulVertRes;
}

BOOL FillDevInfo(PCLPDEV* pdev, DEVINFO* info) {
  const DriverDevmode* dm = pdev->ctx.devmode;
  *info = DEVINFO{};
  info->flGraphicsCaps = GCAPS_BEZIERS | GCAPS_GEOMETRICWIDE | GCAPS_ALTERNATEFILL | GCAPS_WINDINGFILL |
                         GCAPS_HALFTONE | GCAPS_OPAQUERECT | GCAPS_MONO_DITHER | GCAPS_DONTJOURNAL |
                         GCAPS_ARBRUSHOPAQUE;
  LOGFONTW lf{};
  // A negative lfHeight asks for character height rather than cell height. 12 points at 600 dpi
  // give -(600 * 12) / 72 = -100.
  lf.lfHeight = -(LONG(dm->dm.dmYResolution) * LONG(dm->defaultFontSize)) / 72;
  lf.lfWeight = 400;
  lf.lfPitchAndFamily = 49;
  // Copied before Courier is written into lf: SetFace adds no terminator, so CG Times below must
  // start on a zeroed name.
  info->lfAnsiVarFont = lf;
  SetFace(&lf, "Courier");
  info->lfDefaultFont = lf;
  info->lfAnsiFixFont = lf;
  info->lfAnsiVarFont.lfPitchAndFamily = 18;
  SetFace(&info->lfAnsiVarFont, "CG Times");
  info->cFonts = pdev->residentFonts + pdev->extraFonts;
  info->iDitherFormat = BMF_24BPP;
  if (pdev->hpal) EngDeletePalette(pdev->hpal);
  pdev->hpal = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
  info->hpalDefault = pdev->hpal;
  return pdev->hpal != 0;
}

void FreePdevMemory(PCLPDEV* pdev) {
  if (!pdev) return;
  FreeDevmode(pdev);
  Free(pdev->docName);
  Free(pdev->dataFile);
  Free(pdev->ctx.commandBuffer);
  if (pdev->ntm) {
    for (DWORD i = 0; i < pdev->residentFonts + pdev->extraFonts; ++i) Free(pdev->ntm[i]);
    Free(pdev->ntm);
  }
  if (pdev->module) EngFreeModule(pdev->module);
  pdev->module = 0;
  FreeDLFontMem(pdev);
  ClearDownloadedFonts(pdev);
  Free(pdev->rasterWork);
  PDL_FreeCompBuffers(pdev);
  Free(pdev->dashes);
  // What a job left behind: a failed DrvStartDoc, a disable without DrvEndDoc, or a
  // record that handed its job to a replacement.
  FreeJobResources(pdev);
  if (pdev->hpal) EngDeletePalette(pdev->hpal);
  pdev->hpal = 0;
  KernelForgetPdev(pdev);
  // DrvEnablePDEV built the record with placement new, so the destructor is called by hand before
  // the raw memory is returned.
  pdev->~PCLPDEV();
  EngFreeMem(pdev);
}

PCLPDEV* PdevOfHandle(DHPDEV dhpdev) {
  auto* pdev = reinterpret_cast<PCLPDEV*>(dhpdev);
  if (bValidatePDEV(pdev)) return pdev;
  EngSetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

PCLPDEV* PdevOfSurface(SURFOBJ* pso) { return PdevOfHandle(pso ? pso->dhpdev : nullptr); }

namespace {

PCLPDEV* Valid(DHPDEV dhpdev) { return PdevOfHandle(dhpdev); }

}  // namespace

DHPDEV DrvEnablePDEV(DEVMODEW* pdm, LPWSTR, ULONG cPat, HSURF* patterns, ULONG cjCaps, ULONG* caps, ULONG cjDevInfo,
                     DEVINFO* devInfo, HDEV hdev, LPWSTR deviceName, HANDLE printer) {
  void* mem = EngAllocMem(FL_ZERO_MEMORY, sizeof(PCLPDEV), kPoolTag);
  if (!mem) return nullptr;
  auto* pdev = new (mem) PCLPDEV;
  pdev->printer = printer;
  pdev->ctx.DevWrite = DevWrite;
  pdev->ctx.layout = pdev->layout;
  pdev->imageWriter = WritePdevImage;
  bool engines = false;
  BOOL ok = FALSE;
  // The loop runs once; a break means a failed step and leaves ok FALSE for the shared cleanup
  // below.
  do {
    DWORD slot = KernelRegisterPdev(pdev);
    if (!slot) break;
    pdev->module = EngLoadModule(EngGetDriverName(hdev));
    if (!pdev->module) break;
    if (!(pdev->dataFile = CopyText(EngGetPrinterDataFileName(hdev)))) break;
    if (!FillPCLDevData(pdev, pdm, deviceName, printer, slot)) break;
    DriverDevmode* dm = pdev->ctx.devmode;
    dm->halftoneSwitch = 0;
    GDIINFO g;
    vFillDevCaps(pdev, &g);
    if (caps) memcpy(caps, &g, cjCaps < sizeof g ? cjCaps : sizeof g);
    // The font counts must be set before FillDevInfo, which adds them up for cFonts.
    pdev->residentFonts = ResidentFontCount(dm);
    pdev->extraFonts = 0;
    DEVINFO di;
    if (!FillDevInfo(pdev, &di)) break;
    if (devInfo) memcpy(devInfo, &di, cjDevInfo < sizeof di ? cjDevInfo : sizeof di);
    if (di.cFonts) {
      pdev->ntm = AllocZero<void*>(ULONG(di.cFonts * sizeof(void*)));
      if (!pdev->ntm) break;
    }
    for (ULONG i = 0; patterns && i < cPat; ++i) patterns[i] = 0;
    pdev->patternCount = cPat;
    // Set before the call, so that DRVENG_Disable also follows an enable that failed halfway.
    // Earlier failures skip it.
    engines = true;
    ok = DRVENG_Enable(pdev);
  } while (false);
  if (ok) return reinterpret_cast<DHPDEV>(pdev);
  if (engines) DRVENG_Disable(pdev);
  FreePdevMemory(pdev);
  return nullptr;
}

// DrvEnableSurface passes hdev to EngAssociateSurface, so this call has to come before it.
VOID DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev) {
  if (PCLPDEV* pdev = Valid(dhpdev)) pdev->hdev = hdev;
}

BOOL DrvResetPDEV(DHPDEV oldDh, DHPDEV newDh) {
  PCLPDEV* o = Valid(oldDh);
  PCLPDEV* n = o ? Valid(newDh) : nullptr;
  if (!o || !n) return FALSE;
  if (o->jobFlags & JOBFLAG_STARTED) {
    n->pageCount = o->pageCount;
    n->nupPageCount = o->nupPageCount;
    n->ctx.pageFlags = o->ctx.pageFlags;
    CopyLayout(PdevLayout(n), PdevLayout(o));
    // The order matters: CopyLayout brings over the old sheet's selection, and the trays of the
    // new devmode then replace its two tray fields.
    TakeSheetTrays(n);
    HandOverJobResources(n, o);
    // A job whose output failed stays failed on its replacement.
    n->jobFlags |= JOBFLAG_RESET | (o->jobFlags & (JOBFLAG_STARTED | JOBFLAG_INPAGE | JOBFLAG_ABORT));
    Free(n->docName);
    if (o->docName && !(n->docName = CopyText(o->docName))) return FALSE;
  }
  return DRVENG_Reset(n, o);
}

VOID DrvDisablePDEV(DHPDEV dhpdev) {
  PCLPDEV* pdev = Valid(dhpdev);
  if (!pdev) return;
  // The device info is discarded while the devmode still exists, since FreePdevMemory frees it.
  // DRVENG_Disable likewise has to run before the record is gone.
  DiscardDeviceInfo(pdev->ctx.devmode);
  if (pdev->hpal) EngDeletePalette(pdev->hpal);
  pdev->hpal = 0;
  DRVENG_Disable(pdev);
  FreePdevMemory(pdev);
}

HSURF DrvEnableSurface(DHPDEV dhpdev) {
  PCLPDEV* pdev = Valid(dhpdev);
  if (!pdev) return 0;
  GDIINFO g;
  vFillDevCaps(pdev, &g);
  SIZEL size{LONG(g.ulHorzRes), LONG(g.ulVertRes)};
  // The surface carries the record's address as its DHSURF and is 24-bpp even on a monochrome
  // device, whose caps report 1 bit per pixel.
  HSURF hsurf = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(pdev), size, BMF_24BPP);
  if (!hsurf) return 0;
  const DriverDevmode* dm = pdev->ctx.devmode;
  bool ok = !(dm->dmFlags & kPosterBit) || EngMarkBandingSurface(hsurf);
  // A surface the engine would not draw through is no surface.
  if (!ok || !EngAssociateSurface(hsurf, pdev->hdev, SurfaceHooks(dm->outputFlags))) {
    EngDeleteSurface(hsurf);
    return 0;
  }
  pdev->hsurf = hsurf;
  return hsurf;
}

VOID DrvDisableSurface(DHPDEV dhpdev) {
  PCLPDEV* pdev = Valid(dhpdev);
  if (!pdev || !pdev->hsurf) return;
  EngDeleteSurface(pdev->hsurf);
  pdev->hsurf = 0;
}

ULONG DrvEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  if (iEsc != QUERYESCSUPPORT && iEsc != SETCOPYCOUNT && iEsc != PASSTHROUGH) return 0;
  // The query is answered from its input alone, so it needs no surface. Asking about SETCOPYCOUNT
  // returns the highest count allowed, not just 1.
  if (iEsc == QUERYESCSUPPORT) {
    if (!pvIn || cjIn < 4) return 0;
    DWORD asked;
    memcpy(&asked, pvIn, 4);
    return asked == SETCOPYCOUNT ? kMaxCopies : (asked == QUERYESCSUPPORT || asked == PASSTHROUGH) ? 1 : 0;
  }
  PCLPDEV* pdev = PdevOfSurface(pso);
  if (!pdev) return 0;
  if (iEsc == PASSTHROUGH) {
    if (!pvIn || cjIn < 2) return ULONG(-1);
    WORD count;
    memcpy(&count, pvIn, 2);
    // The input is a 2-byte count followed by that many bytes. With cjIn 10 and a count of 9 only
    // 8 bytes follow, so the call fails. The check above keeps the subtraction from wrapping.
    if (cjIn - 2 < count) return ULONG(-1);
    // After an abort the bytes are dropped but reported as written.
    if (pdev->jobFlags & JOBFLAG_ABORT) return count;
    // The application's bytes go to the printer as they are: that is what the escape is for.
    return DevWrite(&pdev->ctx, static_cast<const BYTE*>(pvIn) + 2, count) ? count : ULONG(-1);
  }
  if (!pvIn || cjIn < 4) return ULONG(-1);
  DWORD copies;
  memcpy(&copies, pvIn, 4);
  // The count is brought into the range 1 to kMaxCopies, so 0 becomes 1, and the value actually
  // used goes back to the caller when the output buffer has room for it.
  if (copies > kMaxCopies) copies = kMaxCopies;
  if (copies < 1) copies = 1;
  pdev->ctx.devmode->dm.dmCopies = SHORT(copies);
  if (pvOut && cjOut >= 4) memcpy(pvOut, &copies, 4);
  return 1;
}
