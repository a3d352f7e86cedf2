// State shared by the engine's service and caller files.
#pragma once
#include <plat/winddi.h>

#include <mutex>
#include <string>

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

}  // namespace plat::engine
