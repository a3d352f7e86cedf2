// The devmode's size, validation, long printer name, blocks and run-time slots.
#include <uiconfig/devmode.h>
#include <settings/memblock.h>

#include <settings/drvlib.h>

#include <cstring>
#include <string>

#include "devmode_private.h"

namespace {

// Supplies the pieces other devmode code builds on: bounded reads of names and section entries,
// tests that a block is a devmode of this driver and model, and ownership of its memory.
// ENV_AllocDevmode hands out a block already locked, and ENV_FreeDevmode takes it back after
// releasing the long printer name attached to it. They meet in hLongName:
// ENV_AttachLongPrinterName sets it, PrinterNameOf prefers it to dmDeviceName, and
// ENV_FreeLongPrinterName clears it.
char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

}  // namespace

namespace devmode {

void ClearPrivateReferences(BYTE* privatePart, DWORD privateBytes) { DM_ClearRunTimeSlots(privatePart, privateBytes); }

// The mark is the first WORD of the private part. A part shorter than that is refused before the
// read, and memcpy spares the pointer any alignment need.
bool IsDriverPrivatePart(const BYTE* privatePart, DWORD privateBytes) {
  if (!privatePart || privateBytes < sizeof(WORD)) return false;
  WORD mark;
  memcpy(&mark, privatePart, sizeof mark);
  return mark == DM_PRIVATE_MARK;
}

std::u16string DeviceNameOf(const DEVMODEW* dm) {
  return std::u16string(dm->dmDeviceName, FieldLen(dm->dmDeviceName, CCHDEVICENAME));
}

std::u16string PrinterNameOf(const DriverDevmode* dm) {
  // A nonzero handle settles the choice: if it cannot be locked, the result is empty, not the
  // short device name.
  if (dm->hLongName) {
    std::u16string name;
    if (auto* p = static_cast<const WCHAR*>(MemLock(dm->hLongName))) {
      name.assign(p, FieldLen(p, MemSize(dm->hLongName) / sizeof(WCHAR)));
      MemUnlock(dm->hLongName);
    }
    return name;
  }
  return DeviceNameOf(&dm->dm);
}

WORD WordAt(const SectionView& v, DWORD i) {
  if (i >= v.count() || v.entrySize() < sizeof(WORD)) return 0;
  const BYTE* e = v.Entry(i);
  return e ? ReadWord(e) : 0;
}

std::u16string SlotText(const SectionView& v, DWORD i) {
  std::u16string s;
  const BYTE* e = i < v.count() ? v.Entry(i) : nullptr;
  if (!e) return s;
  // An entry may lack a terminator: the loop ends at a zero character or when less than a whole
  // WCHAR remains, so a 5-byte entry gives at most two characters.
  for (DWORD at = 0; at + sizeof(WCHAR) <= v.entrySize(); at += sizeof(WCHAR)) {
    WCHAR c;
    memcpy(&c, e + at, sizeof c);
    if (!c) break;
    s.push_back(c);
  }
  return s;
}

void PutField32(WCHAR* field, const WCHAR* text, size_t length) {
  // A text of 32 characters or more fills the field and leaves no terminator, so readers must
  // bound their length as DeviceNameOf does.
  const size_t n = length < CCHDEVICENAME ? length : CCHDEVICENAME;
  memset(field, 0, CCHDEVICENAME * sizeof(WCHAR));
  if (n) memcpy(field, text, n * sizeof(WCHAR));
}

}  // namespace devmode

DWORD ENV_DevmodeSize(void) { return DM_PRIVATE_MARK; }

DWORD ENV_CustDataOffset(void) { return ENV_DevmodeSize(); }

BOOL ENV_ValidSize(const DriverDevmode* dm, DWORD expectedTotal) {
  return dm && dm->dm.dmSize == DM_PUBLIC_SIZE && DM_Total(&dm->dm) == expectedTotal;
}

BOOL ENV_ValidVersion(const DriverDevmode* dm) {
  return dm && dm->dm.dmSpecVersion == DM_SPEC_VERSION_CURRENT && dm->dm.dmDriverVersion == DM_DRIVER_VERSION;
}

BOOL ENV_ValidModelName(const DriverDevmode* dm, const char* modelName) {
  if (!dm || !modelName) return FALSE;
  const size_t n = devmode::FieldLen(dm->modelName, DM_MODEL_NAME_CHARS);
  if (n != devmode::FieldLen(modelName, DM_MODEL_NAME_CHARS)) return FALSE;
  for (size_t i = 0; i < n; ++i)
    if (UpperAscii(dm->modelName[i]) != UpperAscii(modelName[i])) return FALSE;
  return TRUE;
}

BOOL ENV_ValidDevmode(const DriverDevmode* dm, const char* modelName, DWORD expectedTotal) {
  // The size first: the model name lies in the private part, which only a devmode of the
  // expected size is known to have.
  return dm && ENV_ValidSize(dm, expectedTotal) && ENV_ValidVersion(dm) && ENV_ValidModelName(dm, modelName);
}

BOOL ENV_AttachLongPrinterName(DriverDevmode* dm, LPCWSTR printerName) {
  if (!dm) return FALSE;
  // Whatever the slot held was meaningful only where it was set.
  dm->hLongName = 0;
  if (!printerName) return TRUE;
  const size_t n = wcslen16(printerName);
  // Up to 31 characters fit dmDeviceName with a terminator, so the slot stays 0; from 32 on, a
  // block of its own is needed.
  if (n < CCHDEVICENAME) return TRUE;
  HGLOBAL h = MemAlloc((n + 1) * sizeof(WCHAR));
  auto* p = h ? static_cast<WCHAR*>(MemLock(h)) : nullptr;
  if (!p) {
    if (h) MemFree(h);
    return FALSE;
  }
  memcpy(p, printerName, n * sizeof(WCHAR));
  MemUnlock(h);
  dm->hLongName = h;
  return TRUE;
}

BOOL ENV_FreeLongPrinterName(DriverDevmode* dm) {
  if (!dm) return FALSE;
  if (dm->hLongName) MemFree(dm->hLongName);
  dm->hLongName = 0;
  return TRUE;
}

DriverDevmode* ENV_AllocDevmode(DWORD total) {
  // DM_PRIVATE_MARK doubles as the size of a devmode without custom data, hence the lower bound.
  if (total < DM_PRIVATE_MARK || total > DM_MAX_TOTAL) return nullptr;
  HGLOBAL h = MemAlloc(total);
  auto* dm = h ? static_cast<DriverDevmode*>(MemLock(h)) : nullptr;
  if (!dm && h) MemFree(h);
  return dm;
}

void ENV_FreeDevmode(DriverDevmode* dm) {
  if (!dm) return;
  // The name goes first because its handle is stored inside the block freed next.
  ENV_FreeLongPrinterName(dm);
  FreeLockedBlock(dm);
}

DriverDevmode* ClearReferences(DriverDevmode* dm) {
  if (dm) devmode::ClearPrivateReferences(reinterpret_cast<BYTE*>(dm) + DM_PUBLIC_SIZE, DM_PRIVATE_SIZE);
  return dm;
}
