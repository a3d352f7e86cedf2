/*
 * Builds the engine list of each device and runs its hooks in slot order. DRVENG_Enable copies a
 * static template into the device record, lets InitEng fill in the hooks and then calls DevEnable;
 * the job calls and DRVENG_Disable later walk the same lists. Slot 0 is implemented here: it gives
 * the device its own table of drawing back ends, picked by printer language. The Set functions
 * change shared defaults, so they must run before the devices they should affect are enabled.
 */
#include "engine/engines.h"

#include <cstring>

#include "device/hpgl_path.h"
#include "device/hpgl_prep.h"
#include "device/stretch.h"
#include "device/pdev.h"

namespace {

// The back ends built so far; the empty slot comes with the text code.
constexpr OUTFUNCS kBuiltIn{PDLCopyBits, PDLBitBlt, PDLStretchBlt, PDLStrokePath, PDLFillPath, PDLStrokeAndFillPath,
                            PDLRealizeSolidBrush, nullptr, PDL_PatCopy};
OUTFUNCS g_defaults = kBuiltIn;
// Held by pointer, not copied like g_defaults, so the caller's struct must outlive every later
// enable.
const TrapezoidFills* g_trapezoids = nullptr;
PFN_EngInit g_pathInfoInit = nullptr;

DRVENGINE* Table() {
  static DRVENGINE table[kEngineCount]{};
  table[ENGINE_OUTFUNCS].InitEng = OUTFUNC_InitEng;
  // Reassigned on every call, so an init hook set after the first call still reaches the lists
  // built later.
  table[ENGINE_PATHINFO].InitEng = g_pathInfoInit;
  return table;
}

constexpr DWORD kTrapezoidFillBit = 0x80000;

// Runs one job hook over both lists in slot order, stopping at the first FALSE; the
// result of the last hook called, TRUE when none was.
BOOL ForEach(PCLPDEV* pdev, PFN_EngDevice DRVENGINE::*hook) {
  BOOL result = TRUE;
  for (auto [list, count] : {std::pair{pdev->engines, pdev->engineCount}, std::pair{pdev->engines2, pdev->engineCount2}}) {
    for (DWORD i = 0; list && i < count; ++i) {
      // A missing hook is skipped and leaves the result as it was.
      if (!(list[i].*hook)) continue;
      result = (list[i].*hook)(pdev, &list[i]);
      if (!result) return FALSE;
    }
  }
  return result;
}

}  // namespace

void SetDefaultOutFuncs(const OUTFUNCS* defaults) { g_defaults = defaults ? *defaults : kBuiltIn; }
const OUTFUNCS* DefaultOutFuncs() { return &g_defaults; }
void SetTrapezoidFills(const TrapezoidFills* fills) { g_trapezoids = fills; }
void SetPathInfoInitEng(PFN_EngInit init) { g_pathInfoInit = init; }

BOOL DRV_GetEngines(DRVENGINE** array, DWORD* count) {
  if (!array || !count) return FALSE;
  auto* a = static_cast<DRVENGINE*>(EngAllocMem(FL_ZERO_MEMORY, kEngineCount * sizeof(DRVENGINE), kPoolTag));
  if (!a) return FALSE;
  // Each device gets its own copy because the entries hold per-device data pointers.
  memcpy(a, Table(), kEngineCount * sizeof(DRVENGINE));
  *array = a;
  *count = kEngineCount;
  // The outputs are already set here, so after a failing InitEng the caller still owns the array
  // and must free it.
  for (DWORD i = 0; i < kEngineCount; ++i)
    if (a[i].InitEng && !a[i].InitEng(&a[i])) return FALSE;
  return TRUE;
}

// Frees the array only; what an entry's data points to must be released by DevDisable first. The
// pointer is nulled, so a second call returns FALSE.
BOOL DRV_FreeEngines(DRVENGINE** array) {
  if (!array || !*array) return FALSE;
  EngFreeMem(*array);
  *array = nullptr;
  return TRUE;
}

// The second list is empty: null and 0 with TRUE, which the walkers accept as nothing to do.
BOOL PDL_GetEngines(DRVENGINE** array, DWORD* count) {
  if (array) *array = nullptr;
  if (count) *count = 0;
  return TRUE;
}

BOOL PDL_FreeEngines(DRVENGINE** array) { return DRV_FreeEngines(array); }

BOOL DRVENG_Enable(PCLPDEV* pdev) {
  if (!pdev || !DRV_GetEngines(&pdev->engines, &pdev->engineCount)) return FALSE;
  auto enableAll = [pdev](DRVENGINE* list, DWORD count) {
    for (DWORD i = 0; list && i < count; ++i)
      if (list[i].DevEnable && !list[i].DevEnable(pdev, &list[i])) return false;
    return true;
  };
  // The order matters: the second list is fetched only once all of the first is enabled. A failure
  // undoes nothing; DRVENG_Disable does the clean-up.
  return enableAll(pdev->engines, pdev->engineCount) && PDL_GetEngines(&pdev->engines2, &pdev->engineCount2) &&
         enableAll(pdev->engines2, pdev->engineCount2);
}

void DRVENG_Disable(PCLPDEV* pdev) {
  if (!pdev) return;
  for (auto [list, count] : {std::pair{&pdev->engines, &pdev->engineCount}, std::pair{&pdev->engines2, &pdev->engineCount2}}) {
    // A FALSE ends the hook calls for this list only; the list is still freed and the other one
    // still handled.
    for (DWORD i = 0; *list && i < *count; ++i)
      if ((*list)[i].DevDisable && !(*list)[i].DevDisable(pdev, &(*list)[i])) break;
    DRV_FreeEngines(list);
    *count = 0;
  }
}

BOOL DRVENG_Reset(PCLPDEV* newPdev, PCLPDEV* oldPdev) {
  if (!newPdev || !oldPdev) return FALSE;
  auto resetAll = [&](DRVENGINE* olds, DWORD oldCount, DRVENGINE* news, DWORD newCount) {
    for (DWORD i = 0; olds && i < oldCount; ++i) {
      // The old list drives the walk. If it has 5 entries and the new one 3, old entries 3 and 4
      // get a null newEntry, so a DevReset hook must accept null.
      DRVENGINE* newEntry = news && i < newCount ? &news[i] : nullptr;
      if (olds[i].DevReset && !olds[i].DevReset(newPdev, oldPdev, newEntry, &olds[i])) return false;
    }
    return true;
  };
  return resetAll(oldPdev->engines, oldPdev->engineCount, newPdev->engines, newPdev->engineCount) &&
         resetAll(oldPdev->engines2, oldPdev->engineCount2, newPdev->engines2, newPdev->engineCount2);
}

BOOL DRVENG_StartJob(PCLPDEV* pdev) { return pdev && ForEach(pdev, &DRVENGINE::DocStartJob); }
BOOL DRVENG_EndJob(PCLPDEV* pdev) { return pdev && ForEach(pdev, &DRVENGINE::DocEndJob); }
BOOL DRVENG_FlushPage(PCLPDEV* pdev) { return pdev && ForEach(pdev, &DRVENGINE::DocFlushPage); }

BOOL OUTFUNC_InitEng(DRVENGINE* entry) {
  if (!entry) return FALSE;
  entry->DevEnable = OUTFUNC_DevEnable;
  entry->DevDisable = OUTFUNC_DevDisable;
  entry->DevReset = nullptr;
  entry->DocStartJob = nullptr;
  entry->DocEndJob = nullptr;
  entry->DocFlushPage = nullptr;
  return TRUE;
}

BOOL OUTFUNC_DevEnable(PCLPDEV* pdev, DRVENGINE* entry) {
  if (!pdev || !entry) return FALSE;
  auto* t = static_cast<OUTFUNCS*>(EngAllocMem(FL_ZERO_MEMORY, sizeof(OUTFUNCS), kPoolTag));
  if (!t) return FALSE;
  *t = g_defaults;
  // The entry owns the table and pdev->outFuncs is an alias. Both are set before the devmode
  // checks, so DevDisable can free the table even when this function returns FALSE.
  entry->data = t;
  pdev->outFuncs = t;
  const DriverDevmode* dm = pdev->ctx.devmode;
  if (!dm) return FALSE;
  // Each language is listed with and without 0x8000, so 0x8002 takes the same branch as 2 once the
  // kEmulationObjects bits are masked off.
  switch (dm->emulation & ~kEmulationObjects) {
    case 1:
    case 2:
    case 0x8001:
    case 0x8002:
      // Needs both the devmode bit and installed fills; only these two slots change, and
      // StrokeAndFillPath keeps its default.
      if ((dm->dmFlags & kTrapezoidFillBit) && g_trapezoids) {
        t->FillPath = g_trapezoids->FillPath32;
        t->PatCopy = g_trapezoids->FillRect32;
      }
      return TRUE;
    case 4:
    case 0x8004:
      return TRUE;
    case 8:
    case 0x8008:
      // RealizeBrush and PatCopy are not replaced and stay at the defaults.
      t->CopyBits = ADSCopyBits;
      t->BitBlt = ADSBitBlt;
      t->StretchBlt = ADSStretchBlt;
      t->StrokePath = ADSStrokePath;
      t->FillPath = ADSFillPath;
      t->StrokeAndFillPath = ADSStrokeAndFillPath;
      t->TextOut = ADSTextOut;
      return TRUE;
    default:
      // A language the table does not serve (PostScript among them).
      return FALSE;
  }
}

BOOL OUTFUNC_DevDisable(PCLPDEV* pdev, DRVENGINE* entry) {
  // Null data means never enabled or already disabled, so a repeated call returns FALSE instead of
  // freeing twice.
  if (!pdev || !entry || !entry->data) return FALSE;
  EngFreeMem(entry->data);
  entry->data = nullptr;
  pdev->outFuncs = nullptr;
  return TRUE;
}

// These stubs report success without output, whereas an empty slot would make the hook answer
// FALSE.
BOOL ADSCopyBits(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, PCLPDEV*) { return TRUE; }
BOOL ADSBitBlt(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, POINTL*, BRUSHOBJ*, POINTL*, ROP4,
               PCLPDEV*) {
  return TRUE;
}
BOOL ADSStretchBlt(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, RECTL*, RECTL*,
                   POINTL*, ULONG, PCLPDEV*) {
  return TRUE;
}
BOOL ADSStrokePath(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*, LINEATTRS*, MIX, PCLPDEV*) {
  return TRUE;
}
BOOL ADSFillPath(SURFOBJ*, PATHOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX, FLONG, PCLPDEV*) { return TRUE; }
BOOL ADSStrokeAndFillPath(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, LINEATTRS*, BRUSHOBJ*, POINTL*, MIX,
                          FLONG, PCLPDEV*) {
  return TRUE;
}
// Fills the slot that kBuiltIn leaves null, so text succeeds here even with the built-in defaults.
BOOL ADSTextOut(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*, MIX, PCLPDEV*) {
  return TRUE;
}
