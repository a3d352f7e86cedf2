// Helpers the devmode sources share among themselves.
#pragma once
#include <plat/win32.h>
#include <settings/devinfo.h>
#include <settings/drvdevmode.h>

#include <cstring>
#include <string>

namespace devmode {

// Zeroes the run-time slots of a driver private part (the bytes that follow a public
// part of any size); only slots wholly inside privateBytes are touched.
void ClearPrivateReferences(BYTE* privatePart, DWORD privateBytes);
// TRUE when bytes begin with this driver's private part (its mark).
bool IsDriverPrivatePart(const BYTE* privatePart, DWORD privateBytes);

using ::FieldLen;
// dmDeviceName as a string (it may fill its 32 characters without a terminator).
std::u16string DeviceNameOf(const DEVMODEW* dm);
// The devmode's printer name: its long name when it has one, else dmDeviceName.
std::u16string PrinterNameOf(const DriverDevmode* dm);
// Copies at most 32 characters of text into a 32-character field, zero-filled after the
// text (so terminated when shorter).
void PutField32(WCHAR* field, const WCHAR* text, size_t length);

inline WORD ReadWord(const BYTE* p) {
  WORD v;
  memcpy(&v, p, sizeof v);
  return v;
}

inline LONG ReadLong(const BYTE* p) {
  LONG v;
  memcpy(&v, p, sizeof v);
  return v;
}

// The default index of an option group as its section marks it; the first option when
// the mark lies outside the list.
inline DWORD DefaultIndex(const DeviceConfig* cfg, DWORD groupSection, DWORD count) {
  DWORD d = cfg->sect[groupSection].dflt;
  return d < count ? d : 0;
}

// The 16-bit entry i of a section of words; 0 when it has none.
WORD WordAt(const SectionView& v, DWORD i);
// The wide text of a slot entry, bounded by the slot; empty when there is none.
std::u16string SlotText(const SectionView& v, DWORD i);

// Geometry records of the paper section: seven 32-bit values, the feed third.
constexpr DWORD kDimsRecordSize = 28;
constexpr DWORD kDimsFeedOffset = 8;
// Resolution entries: x and y dots per inch.
constexpr DWORD kDpiEntrySize = 8;

// Sizes in 1/720 inch to 0.1 mm and back, as the devmode's public fields hold them.
inline LONG ToTenthsMm(LONG v) { return static_cast<LONG>(int64_t(v) * 254 / 720); }
inline LONG FromTenthsMm(LONG v) { return static_cast<LONG>(int64_t(v) * 720 / 254); }

// Merges the source's colour-correction block into the target's, value by value through
// the settings API's setters.
void MergeColorCorrection(DriverDevmode* target, const DriverDevmode* source);

}  // namespace devmode
