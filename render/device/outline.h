// The frame round an N-up sub-page, and the PCL transparency modes it is drawn under.
#pragma once
#include "device/pdev.h"

// Draws the sub-page's frame once per sub-page, when the layout and the devmode ask
// for one; the printer is left in PCL mode.
void OutlineSubPage(PCLPDEV* pdev);
// The frame and its right and bottom shadow, in HP-GL/2.
void DrawOutline(PCLPDEV* pdev);

// Source and pattern transparency (ESC "*v%dN", ESC "*v%dO"), written only when they
// differ from what the printer holds.
void SetPDLTransparency(PDLCONTEXT* c, WORD sourceMode, WORD patternMode);
// Where the two modes are cached: bytes of the raster and transparency state beside the
// cached logical operation (255: unknown).
inline constexpr DWORD kSourceTransparencySlot = 1;
inline constexpr DWORD kPatternTransparencySlot = 2;
