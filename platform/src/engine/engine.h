// State shared by the engine's service and caller files.
#pragma once
#include <plat/winddi.h>

#include <mutex>
#include <string>
#include <vector>

#include "base/handles.h"

namespace plat::engine {

// Engine objects (devices, surfaces, palettes, mapped modules) share one handle range.
using internal::kEngineHandles;

std::mutex& Mutex();
// A new engine handle not in use by any engine object (0 when the range is exhausted).
HANDLE NewHandle();

// The driver and data file of a device, for EngGetDriverName and friends.
struct DeviceNames {
  std::u16string driver, dataFile;
};
void RegisterDevice(HDEV hdev, DeviceNames names);
void ForgetDevice(HDEV hdev);
// The record a device's driver returned, for the surfaces associated with it.
void SetDevicePdev(HDEV hdev, DHPDEV pdev);
// The surface's object as the hooks see it; null for an unknown surface.
SURFOBJ* SurfaceObject(HSURF hsurf);

// A palette's mode, colours and bit-field masks; false for an unknown palette. Called
// with Mutex() held.
struct PaletteColors {
  ULONG mode = 0;
  std::vector<ULONG> colors;
  FLONG masks[3] = {};
};
bool LockedPalette(HPALETTE hpal, PaletteColors* out);

// Engine bitmaps (bitmap.cpp), all called with Mutex() held: whether a handle is one,
// deleting one (false when it is not one or is locked), and how many exist.
bool BitmapInUse(HANDLE h);
bool DeleteBitmap(HSURF hsurf);
size_t BitmapObjectsOutstanding();

}  // namespace plat::engine
