// The device capabilities an application asks of the printer: answered by the plug-in
// when it wants to, else from the devmode and the configuration's paper, tray and
// resolution lists.
#include <settings/devinfo.h>
#include <settings/oembind.h>
#include <uiconfig/cfgquery.h>
#include <uiconfig/devmode.h>
#include <uiconfig/entry_points.h>
#include <uiconfig/install.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "held.h"

namespace {

// Every query settles on one devmode and is then answered from it. DrvDeviceCapabilities builds
// the stored defaults first, because a caller's devmode is checked against them, and works on a
// refreshed copy of the caller's when CallersDevmode accepts it. The plug-in is asked next, and
// Answer runs only when it leaves the question unhandled. List capabilities take two calls: one
// without output returns the count, by which the caller sizes the buffer for the second.
constexpr DWORD kFailed = DWORD(-1);
constexpr DWORD kOrientationDegrees = 90;
constexpr DWORD kMaxCopies = 999;
constexpr const char16_t* kDataTypes[] = {u"RAW"};

// 1/720 inch to tenths of a millimetre, an inch being 254 tenths: 6120 (8.5 inches) gives 2159.
// The product is 64-bit because a LONG would overflow from 8454661 up; the division drops the
// remainder.
LONG TenthsMm(LONG v720) { return LONG(int64_t(v720) * 254 / 720); }

// The caller's devmode when it is a devmode of this printer (its model and total, and its
// device name over at most 32 characters): a private copy of it, refreshed for this
// process, so that the caller's block is only read.
HeldDevmode CallersDevmode(const DEVMODEW* devmode, const DriverDevmode* defaults, HANDLE printer, LPCWSTR deviceName) {
  const auto* dm = reinterpret_cast<const DriverDevmode*>(devmode);
  // This check must come first: the total it confirms is the length allocated and copied below.
  // Each null return makes the query fall back to the stored defaults instead of failing.
  if (!dm || !deviceName || !ENV_ValidDevmode(dm, defaults->modelName, DM_Total(&defaults->dm))) return nullptr;
  if (wcsnicmp16(dm->dm.dmDeviceName, deviceName, CCHDEVICENAME) != 0) return nullptr;
  HeldDevmode copy(ENV_AllocDevmode(DM_Total(&dm->dm)));
  if (!copy) return nullptr;
  memcpy(copy.get(), dm, DM_Total(&dm->dm));
  // Clearing must precede the assignments that follow, or it would wipe the handle and slot just
  // set for this process.
  ClearReferences(copy.get());
  copy->hPrinter = printer;
  DM_SetCustDataSlot(copy.get());
  if (!ENV_AttachLongPrinterName(copy.get(), deviceName) || !RetrieveDeviceInfo(copy.get(), 0)) return nullptr;
  return copy;
}

// A list's count; with an output, also the list written there.
DWORD Papers(DriverDevmode* dm, void* output) {
  return GetPaperList(dm, static_cast<WORD*>(output), nullptr, nullptr, nullptr);
}

DWORD PaperSizes(DriverDevmode* dm, void* output) {
  const DWORD n = GetPaperList(dm, nullptr, nullptr, nullptr, nullptr);
  if (!output || !n) return n;
  // GetPaperList writes LONG pairs in 1/720 inch, so they are collected here and converted: paper
  // i has its width at 2i and its length at 2i + 1.
  std::vector<LONG> sizes(2 * size_t(n));
  GetPaperList(dm, nullptr, sizes.data(), nullptr, nullptr);
  auto* points = static_cast<POINT*>(output);
  for (DWORD i = 0; i < n; ++i) points[i] = POINT{TenthsMm(sizes[2 * i]), TenthsMm(sizes[2 * i + 1])};
  return n;
}

DWORD Resolutions(DriverDevmode* dm, void* output) {
  return GetResList(dm, static_cast<LONG*>(output), nullptr, 0, nullptr);
}

DWORD Answer(DriverDevmode* dm, HANDLE printer, WORD capability, void* output) {
  switch (capability) {
    case DC_FIELDS: return dm->dm.dmFields;
    case DC_PAPERS: return Papers(dm, output);
    case DC_PAPERSIZE: return PaperSizes(dm, output);
    case DC_MINEXTENT:
    case DC_MAXEXTENT: return CalcMinMaxExtent(dm, printer, capability);
    case DC_BINS: return GetBinList(dm, static_cast<WORD*>(output), nullptr, nullptr);
    case DC_DUPLEX: return dm->dm.dmDuplex != 0 ? 1 : 0;
    case DC_SIZE: return dm->dm.dmSize;
    case DC_EXTRA: return dm->dm.dmDriverExtra;
    case DC_VERSION: return dm->dm.dmSpecVersion;
    case DC_DRIVER: return dm->dm.dmDriverVersion;
    case DC_BINNAMES: return GetBinList(dm, nullptr, static_cast<WCHAR*>(output), nullptr);
    case DC_ENUMRESOLUTIONS: return Resolutions(dm, output);
    case DC_FILEDEPENDENCIES:
      if (output) *static_cast<WCHAR*>(output) = 0;
      return 0;
    case DC_TRUETYPE: return (dm->dm.dmFields & DM_TTOPTION) ? DCTT_DOWNLOAD | DCTT_SUBDEV : 0;
    case DC_PAPERNAMES: return GetPaperList(dm, nullptr, nullptr, static_cast<WCHAR*>(output), nullptr);
    case DC_ORIENTATION: return kOrientationDegrees;
    case DC_COPIES: return kMaxCopies;
    case DC_EMF_COMPLIANT: return 1;
    case DC_DATATYPE_PRODUCED: return GetDataTypes(output);
    default: return kFailed;
  }
}

}  // namespace

DWORD GetDataTypes(void* output) {
  constexpr DWORD n = sizeof kDataTypes / sizeof kDataTypes[0];
  if (output) {
    auto* slots = static_cast<WCHAR*>(output);
    // The caller's buffer must hold 64 wide characters per name, as the whole slot is zeroed and
    // not just the text written.
    memset(slots, 0, n * DATATYPE_SLOT_CHARS * sizeof(WCHAR));
    for (DWORD i = 0; i < n; ++i) wcscpy_cap(slots + i * DATATYPE_SLOT_CHARS, DATATYPE_SLOT_CHARS, kDataTypes[i]);
  }
  return n;
}

DWORD CalcMinMaxExtent(DriverDevmode* dm, HANDLE printer, WORD capability) {
  DWORD needed = 0, count = 0;
  EnumFormsW(printer, 1, nullptr, 0, &needed, &count);
  if (!needed) return 0;
  std::vector<BYTE> buf(needed);
  // The spooler's forms can change between the two calls; if they no longer fit the probed size,
  // the answer is 0.
  if (!EnumFormsW(printer, 1, buf.data(), needed, &needed, &count) || !count) return 0;
  CfgLock lock(dm);
  if (!lock) return 0;
  const auto* forms = reinterpret_cast<const FORM_INFO_1W*>(buf.data());
  bool any = false;
  LONG minW = 0, minL = 0, maxW = 0, maxL = 0;
  for (DWORD i = 0; i < count; ++i) {
    if (FormSupportedOnPrinter(lock.cfg(), &forms[i]) < 0) continue;
    const LONG w = forms[i].Size.cx, l = forms[i].Size.cy;
    // The first matching form seeds all four values; otherwise the minima would stay at their
    // initial 0. Widths and lengths are tracked apart, so the result may combine two different
    // forms.
    minW = any ? std::min(minW, w) : w;
    minL = any ? std::min(minL, l) : l;
    maxW = any ? std::max(maxW, w) : w;
    maxL = any ? std::max(maxL, l) : l;
    any = true;
  }
  if (!any) return 0;
  // Form sizes are thousandths of a millimetre: 210000 becomes 2100. The clamp keeps an oversized
  // form from wrapping in its 16-bit half.
  auto tenths = [](LONG v) { return WORD(std::clamp<LONG>(v / 100, 0, 0xFFFF)); };
  return capability == DC_MINEXTENT ? DWORD(MAKELONG(tenths(minW), tenths(minL)))
                                    : DWORD(MAKELONG(tenths(maxW), tenths(maxL)));
}

DWORD DrvDeviceCapabilities(HANDLE printer, LPWSTR deviceName, WORD capability, void* output, DEVMODEW* devmode) {
  HeldDevmode defaults(ENV_GetCurrentDefaults(printer, 0, deviceName));
  if (!defaults) return kFailed;
  HeldDevmode callers = devmode ? CallersDevmode(devmode, defaults.get(), printer, deviceName) : nullptr;
  DriverDevmode* dm = callers ? callers.get() : defaults.get();
  DM_SetCustDataSlot(dm);
  BOOL handled = FALSE;
  LONG r = OEMDevCaps(deviceName, 0, capability, output, dm, &handled);
  // The plug-in's answer passes through unchanged, so its -1 reaches the caller as the same value
  // as kFailed.
  if (handled) return DWORD(r);
  return Answer(dm, printer, capability, output);
}
