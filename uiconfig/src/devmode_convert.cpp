// Conversion between devmode versions. A devmode's version is known by the size of its
// public part; its private part follows the public part directly, whatever its size.
// Only the public fields both devmodes carry and the private bytes both carry are
// copied, and a copied private part of this driver loses its run-time slots.
#include <uiconfig/devmode.h>

#include <settings/oembind.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "devmode_private.h"

namespace {

LONG Fail(DWORD error) {
  SetLastError(error);
  return 0;
}

BYTE* PrivatePart(DEVMODEW* dm) { return reinterpret_cast<BYTE*>(dm) + dm->dmSize; }
const BYTE* PrivatePart(const DEVMODEW* dm) { return reinterpret_cast<const BYTE*>(dm) + dm->dmSize; }

}  // namespace

WORD CheckDevmodeVersion(const DEVMODEW* dm) {
  if (!dm || dm->dmSize < DM_FIXED_HEADER) return 0;
  switch (dm->dmSize) {
    case DM_SIZE_351: return DM_SPEC_VERSION_351;
    case DM_SIZE_400: return DM_SPEC_VERSION_400;
    case DM_PUBLIC_SIZE: return DM_SPEC_VERSION_CURRENT;
    default: return dm->dmSpecVersion;
  }
}

LONG ConvertDevmode(const DEVMODEW* source, DEVMODEW* destination) {
  if (!CheckDevmodeVersion(source)) return -1;
  const WORD version = CheckDevmodeVersion(destination);
  if (!version) return -1;
  // Read every size before anything is written: the two may share memory.
  const WORD srcSize = source->dmSize, srcExtra = source->dmDriverExtra;
  const WORD dstSize = destination->dmSize, dstExtra = destination->dmDriverExtra;
  const WORD dstDriverVersion = destination->dmDriverVersion;
  const DWORD publicBytes = std::min(srcSize, dstSize);
  const DWORD privateBytes = std::min(srcExtra, dstExtra);
  std::vector<BYTE> priv(PrivatePart(source), PrivatePart(source) + privateBytes);

  memmove(destination, source, publicBytes);
  destination->dmDriverVersion = dstDriverVersion;
  destination->dmSize = dstSize;
  destination->dmDriverExtra = dstExtra;
  destination->dmSpecVersion = version;

  BYTE* dstPrivate = PrivatePart(destination);
  if (privateBytes) memcpy(dstPrivate, priv.data(), privateBytes);
  if (devmode::IsDriverPrivatePart(dstPrivate, privateBytes))
    devmode::ClearPrivateReferences(dstPrivate, privateBytes);
  return LONG(publicBytes + privateBytes);
}

BOOL ConvertDevmodeOut(const DriverDevmode* working, const DEVMODEW* input, DEVMODEW* output) {
  if (!working || !output) return FALSE;
  if (!input) {
    memmove(output, working, DM_Total(&working->dm));
    ClearReferences(reinterpret_cast<DriverDevmode*>(output));
    return TRUE;
  }
  // The output buffer is as large as the input devmode, which must at least say so.
  if (input->dmSize < DM_FIXED_HEADER) return FALSE;
  const DEVMODEW& w = working->dm;
  const bool smallerPublic = input->dmSize < w.dmSize;
  const bool smallerPrivate = input->dmDriverExtra < w.dmDriverExtra;
  const WORD specVersion = smallerPublic ? input->dmSpecVersion : w.dmSpecVersion;
  const WORD size = smallerPublic ? input->dmSize : w.dmSize;
  const WORD driverVersion = smallerPrivate ? input->dmDriverVersion : w.dmDriverVersion;
  const WORD extra = smallerPrivate ? input->dmDriverExtra : w.dmDriverExtra;
  output->dmSpecVersion = specVersion;
  output->dmSize = size;
  output->dmDriverVersion = driverVersion;
  output->dmDriverExtra = extra;
  return ConvertDevmode(&w, output) > 0;
}

LONG CommonDrvConvertDevmode(LPCWSTR printerName, const DEVMODEW* input, DEVMODEW* output, LONG* size,
                             DWORD mode) {
  if (!size) return Fail(ERROR_INVALID_PARAMETER);
  const DWORD capacity = *size > 0 ? DWORD(*size) : 0;
  switch (mode) {
    case CDM_CONVERT: {
      // The output's own sizes can be read only when the buffer holds its header.
      if (!input || !output || capacity < DM_FIXED_HEADER) return Fail(ERROR_INVALID_PARAMETER);
      const DWORD total = DM_Total(output);
      if (total > capacity || ConvertDevmode(input, output) < 0) return Fail(ERROR_INVALID_PARAMETER);
      *size = LONG(total);
      return 1;
    }
    case CDM_CONVERT351: {
      if (!CheckDevmodeVersion(input)) return Fail(ERROR_INVALID_PARAMETER);
      // The 188-byte public part and the input's private part behind it, whatever the
      // input's own public size.
      const DWORD needed = DWORD(DM_SIZE_351) + input->dmDriverExtra;
      if (!output || capacity < needed) {
        *size = LONG(needed);
        return Fail(ERROR_INSUFFICIENT_BUFFER);
      }
      // Built apart and copied whole: the input may share the caller's buffer.
      std::vector<BYTE> out(needed, 0);
      auto* dm = reinterpret_cast<DEVMODEW*>(out.data());
      dm->dmSpecVersion = DM_SPEC_VERSION_351;
      dm->dmSize = DM_SIZE_351;
      dm->dmDriverVersion = DM_DRIVER_VERSION_351;
      dm->dmDriverExtra = input->dmDriverExtra;
      if (ConvertDevmode(input, dm) < 0) return Fail(ERROR_INVALID_PARAMETER);
      memcpy(output, out.data(), needed);
      *size = LONG(needed);
      return 1;
    }
    case CDM_DRIVER_DEFAULT: {
      const ULONGLONG needed =
          ULONGLONG(ENV_DevmodeSize()) + OEMGetCustDataSize(printerName) + OEMGetCustDataSizeEx(printerName, 0);
      // No default devmode can be built that large.
      if (needed > DM_MAX_TOTAL) return Fail(ERROR_INVALID_PARAMETER);
      *size = LONG(needed);
      if (!output || capacity < needed) return Fail(ERROR_INSUFFICIENT_BUFFER);
      return 2;
    }
    default: return 2;
  }
}
