// The transfer-curve writer. Every curve starts from the default weights, so an entry
// never exceeds the default white value and the three tables never add up past 255
// (the consumers keep the sum in a byte).
#include <uiconfig/xfer_curve.h>

#include <settings/drvlib.h>
#include <settings/prndata.h>
#include <settings/xfer.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr DWORD kTextRecord = 1;  // all objects, text, graphics, images
constexpr double kRedWeight = 0.3001, kGreenWeight = 0.59001, kBlueWeight = 0.11;

// Tables to bend: the caller's, allocated with the defaults where missing.
bool Ensure(BYTE** red, BYTE** green, BYTE** blue) {
  if (!red || !green || !blue) return false;
  if (*red && *green && *blue) return true;
  return DefaultXfers(red, green, blue) != FALSE;
}

// The cast drops the fraction, so callers add 0.5 first to round to nearest; the clamp keeps the
// result within a byte.
BYTE Trunc(double v) { return static_cast<BYTE>(std::clamp(static_cast<int>(v), 0, 255)); }

}  // namespace

BOOL ApplyGamma(double g, BYTE** red, BYTE** green, BYTE** blue) {
  if (!Ensure(red, green, blue)) return FALSE;
  // Written as a negation so that a NaN also ends here, with the default tables, like every gamma
  // of 1.0 or less.
  if (!(g > 1.0)) {
    FillDefaultXfers(*red, *green, *blue);
    return TRUE;
  }
  g = std::min(g, 4.0);
  for (int i = 0; i < XFER_TABLE_SIZE; ++i) {
    // The ends stay fixed and the midtones rise: with g = 2, entry 64 gives v of about 127.7,
    // stored as 38, 75 and 14.
    double v = std::pow(i / 255.0, 1.0 / g) * 255.0;
    (*red)[i] = Trunc(v * kRedWeight + 0.5);
    (*green)[i] = Trunc(v * kGreenWeight + 0.5);
    (*blue)[i] = Trunc(v * kBlueWeight + 0.5);
  }
  return TRUE;
}

BOOL ApplyLightness(int lightness, BYTE** red, BYTE** green, BYTE** blue) {
  if (!Ensure(red, green, blue)) return FALSE;
  if (lightness == 0) {
    FillDefaultXfers(*red, *green, *blue);
    return TRUE;
  }
  lightness = std::clamp(lightness, -100, 100);
  // Single precision throughout, so that the tables match the printers' own.
  const float d = static_cast<float>(lightness) / 200.0f * 255.0f;
  // Lightness 50 gives d = 63.75, a red shift of about 19.1; weighting the shift keeps the
  // channels in proportion.
  const float dR = d * static_cast<float>(kRedWeight), dG = d * static_cast<float>(kGreenWeight),
              dB = d * static_cast<float>(kBlueWeight);
  // The default values at 255: white stays white.
  const float capR = 255 * static_cast<float>(kRedWeight), capG = 255 * static_cast<float>(kGreenWeight),
              capB = 255 * static_cast<float>(kBlueWeight);
  for (int i = 0; i < XFER_TABLE_SIZE; ++i) {
    const float r = i * static_cast<float>(kRedWeight) + dR, gr = i * static_cast<float>(kGreenWeight) + dG,
                b = i * static_cast<float>(kBlueWeight) + dB;
    // A positive shift can only overrun the top and a negative one only the bottom, so each branch
    // needs one limit. At +50, red entry 0 becomes 19 and entry 255 is held at 77; at -50 they
    // become 0 and 57.
    if (lightness > 0) {
      (*red)[i] = Trunc(std::min(r, capR) + 0.5f);
      (*green)[i] = Trunc(std::min(gr, capG) + 0.5f);
      (*blue)[i] = Trunc(std::min(b, capB) + 0.5f);
    } else {
      (*red)[i] = Trunc(std::max(r + 0.5f, 0.0f));
      (*green)[i] = Trunc(std::max(gr + 0.5f, 0.0f));
      (*blue)[i] = Trunc(std::max(b + 0.5f, 0.0f));
    }
  }
  return TRUE;
}

BOOL WriteXferFile(LPCWSTR path, const BYTE* red, const BYTE* green, const BYTE* blue) {
  if (!path || !red || !green || !blue) return FALSE;
  HANDLE f = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, 0);
  if (f == INVALID_HANDLE_VALUE) return FALSE;
  // A failed write is remembered rather than returned, so the handle is still closed below.
  BOOL ok = TRUE;
  for (const BYTE* t : {red, green, blue}) {
    DWORD written = 0;
    if (!WriteFile(f, t, XFER_TABLE_SIZE, &written, nullptr) || written != XFER_TABLE_SIZE) ok = FALSE;
  }
  if (!CloseHandle(f)) ok = FALSE;
  return ok;
}

BOOL XFER_WriteFile(HANDLE printer, const BYTE* red, const BYTE* green, const BYTE* blue) {
  WCHAR path[XFER_PATH_CCH];
  // The first call fills the buffer that the second then edits in place, so their order matters.
  if (!GetPrinterDriverDataFile(printer, path, XFER_PATH_CCH) || !MakeXferTableName(path)) return FALSE;
  return WriteXferFile(path, red, green, blue);
}

BOOL WriteXferTable(HANDLE printer, const BYTE* red, const BYTE* green, const BYTE* blue) {
  if (DRVLIB_UsesPrinterDataStore(DRVLIB_GetWindowsVersion())) return XFER_WriteRegistry(printer, red, green, blue);
  return XFER_WriteFile(printer, red, green, blue);
}

BOOL UpdateXferArrays(const DriverDevmode* dm) {
  if (!dm) return FALSE;
  BYTE *red = nullptr, *green = nullptr, *blue = nullptr;
  // Allocated up front, so neutral settings still write a full set of default tables.
  if (!DefaultXfers(&red, &green, &blue)) return FALSE;
  const int lightness = dm->cc[kTextRecord].lightness;
  // Gamma is in thousandths (1800 means 1.8) and, when nonzero, lightness is ignored. Lightness is
  // centred on 100, so 150 is passed on as +50 and 100 leaves the defaults.
  if (dm->gamma != 0)
    ApplyGamma(dm->gamma / 1000.0, &red, &green, &blue);
  else if (lightness != 100)
    ApplyLightness(lightness - 100, &red, &green, &blue);
  BOOL ok = WriteXferTable(dm->hPrinter, red, green, blue);
  // The tables are released whether or not the write succeeded; only its result is kept.
  FreeXfers(&red, &green, &blue);
  return ok;
}
