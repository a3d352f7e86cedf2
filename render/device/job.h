// The document and page hooks, the per-job resources of a device record and the
// downloaded-font table.
#pragma once
#include "device/pdev.h"

BOOL DrvStartDoc(SURFOBJ* pso, LPWSTR docName, DWORD jobId);
BOOL DrvEndDoc(SURFOBJ* pso, FLONG flags);
BOOL DrvStartPage(SURFOBJ* pso);
BOOL DrvSendPage(SURFOBJ* pso);
BOOL DrvStartBanding(SURFOBJ* pso, POINTL* origin);
BOOL DrvNextBand(SURFOBJ* pso, POINTL* origin);

// Makers of the job's stretcher table and dither list, supplied by the raster and
// halftone code; without them the record holds none.
struct JobResourceMakers {
  BOOL (*initStretchers)(PCLPDEV* pdev);   // sets pdev->stretcher
  void (*freeStretchers)(PCLPDEV* pdev);
  BOOL (*createDithers)(PCLPDEV* pdev);    // sets pdev->ctx.ditherList
  void (*deleteDithers)(PCLPDEV* pdev);
};
void SetJobResourceMakers(const JobResourceMakers* makers);

// The job's stretcher table of the emulation.
BOOL DIBFUNC_InitTable(PCLPDEV* pdev);
void DIBFUNC_FreeTable(PCLPDEV* pdev);
// The configuration made current and the device's dither list created; FALSE when
// either fails.
BOOL InitDeviceDither(PCLPDEV* pdev);
void FreeDeviceDither(PCLPDEV* pdev);
// Frees the stretcher table, the dither list and the transfer tables, whichever are held.
void FreeJobResources(PCLPDEV* pdev);
// Moves the stretcher table and the dither list of a job from one record to another.
void HandOverJobResources(PCLPDEV* to, PCLPDEV* from);
// Frees the job-name block the devmode refers to, if any.
void ADS_DetachJobName(PCLPDEV* pdev);
// Forgets which PCL palettes the printer holds.
void PDL_ResetPaletteArray(PCLPDEV* pdev);
// The first byte of the printer data value RegKeys[index], 0 when there is none.
BYTE GetByteFromRegistry(HANDLE printer, DWORD index);

inline constexpr DWORD kDownloadedFontEntrySize = 568;
inline constexpr DWORD kDownloadedFontStart = 5;
// A new, empty table of kDownloadedFontStart entries. FALSE when it cannot be made: the
// record then has no table and a capacity of 0, so nothing indexes a table it lacks.
BOOL InitDLFontMem(PCLPDEV* pdev);
void FreeDLFontMem(PCLPDEV* pdev);
void ClearDownloadedFonts(PCLPDEV* pdev);
