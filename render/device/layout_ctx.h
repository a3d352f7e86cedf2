// The layout engine over the device record: the record's block, its N-up page counter
// and page flags, the kernel build's configuration readers and the record's writers.
#pragma once
#include <render/layout.h>

#include "device/pdev.h"

static_assert(sizeof(LAYOUT) == kLayoutSize);

// The devmode's N-up byte: the count in the low bits, the frame in the top one.
inline constexpr BYTE kNupCountMask = 0x3F;
inline constexpr BYTE kNupFrame = 0x80;

inline LAYOUT* PdevLayout(PCLPDEV* pdev) { return reinterpret_cast<LAYOUT*>(pdev->layout); }
inline const LAYOUT* PdevLayout(const PCLPDEV* pdev) { return reinterpret_cast<const LAYOUT*>(pdev->layout); }

LayoutContext PdevLayoutContext(PCLPDEV* pdev);

// Layout processing on (the N-up count not negative).
inline bool NupOn(const PCLPDEV* pdev) { return PdevLayout(pdev)->nupCount >= 0; }
// The job is sorted: its pages are reordered on the spooler side.
inline bool JobSorted(const PCLPDEV* pdev) { return PdevLayout(pdev)->subPage.sortFlags != 0; }
