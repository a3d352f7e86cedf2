// The graphics DLL's entry point, the device record's life (enable, complete, reset,
// disable), the device surface, the capabilities handed to the engine, DrvEscape and
// the validating drawing and font wrappers.
#pragma once
#include "device/pdev.h"

extern "C" DLL_EXPORT BOOL DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded);

DHPDEV DrvEnablePDEV(DEVMODEW* pdm, LPWSTR logAddress, ULONG cPat, HSURF* patterns, ULONG cjCaps, ULONG* caps,
                     ULONG cjDevInfo, DEVINFO* devInfo, HDEV hdev, LPWSTR deviceName, HANDLE printer);
VOID DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev);
BOOL DrvResetPDEV(DHPDEV oldPdev, DHPDEV newPdev);
VOID DrvDisablePDEV(DHPDEV dhpdev);
HSURF DrvEnableSurface(DHPDEV dhpdev);
VOID DrvDisableSurface(DHPDEV dhpdev);
ULONG DrvEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);

// Escapes served.
enum : ULONG { QUERYESCSUPPORT = 8, SETCOPYCOUNT = 17, PASSTHROUGH = 19 };
inline constexpr DWORD kMaxCopies = 999;
// The 27 entries DrvEnableDriver returns.
inline constexpr ULONG kDriverFunctionCount = 27;

// Pieces of the record, also for tests.
void vFillDevCaps(const PCLPDEV* pdev, GDIINFO* caps);
BOOL FillDevInfo(PCLPDEV* pdev, DEVINFO* info);
void FreePdevMemory(PCLPDEV* pdev);
// The record of a surface, validated; null (error 87 set) when it is not valid.
PCLPDEV* PdevOfSurface(SURFOBJ* pso);
PCLPDEV* PdevOfHandle(DHPDEV dhpdev);
// The job-state reset of the printer-state cache (with the layout when asked).
void ClearJobState(PCLPDEV* pdev, BOOL withLayout);
void DefaultDevice(PCLPDEV* pdev, BOOL withLayout);
// Step of the 720-dot grid at a resolution.
BYTE GridStep(LONG resolution);
// Hook masks of the surface by the devmode's OutputFlags.
FLONG SurfaceHooks(BYTE outputFlags);
// The number of resident fonts the device offers (0 until the font metrics exist).
DWORD ResidentFontCount(const DriverDevmode* dm);
