// The one serializer of the device-record image (format in pdl/pdev_image.h).
#pragma once
#include "device/pdev.h"

// Writes the image of pdev into out (at least pdevimage::kSize bytes); FALSE for a short
// buffer.
BOOL WritePdevImage(const PCLPDEV* pdev, BYTE* out, DWORD size);
