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

// Frees the stretcher table, the dither list and the transfer tables, whichever are held.
void FreeJobResources(PCLPDEV* pdev);
// Moves the stretcher table and the dither list of a job from one record to another.
void HandOverJobResources(PCLPDEV* to, PCLPDEV* from);

inline constexpr DWORD kDownloadedFontEntrySize = 568;
inline constexpr DWORD kDownloadedFontStart = 5;
BOOL InitDLFontMem(PCLPDEV* pdev);
void FreeDLFontMem(PCLPDEV* pdev);
void ClearDownloadedFonts(PCLPDEV* pdev);
