// Helpers shared by the files of the DDI settings API.
#pragma once
#include <settings/cfg.h>
#include <settings/memblock.h>
#include <settings/ddi.h>
#include <settings/devinfo.h>

#include <cstring>

namespace ddi {

// The devmode's configuration, locked for one call. Unlike the section readers' CfgLock
// it never loads a configuration: a devmode without one (or with a handle that no longer
// names a configuration block) has none.
class DevCfg {
 public:
  explicit DevCfg(const DriverDevmode* dm) {
    if (!dm || !dm->hCfg || MemSize(dm->hCfg) < sizeof(DeviceConfig)) return;
    cfg_ = static_cast<DeviceConfig*>(MemLock(dm->hCfg));
    if (cfg_) h_ = dm->hCfg;
  }
  ~DevCfg() {
    if (cfg_) MemUnlock(h_);
  }
  DevCfg(const DevCfg&) = delete;
  DevCfg& operator=(const DevCfg&) = delete;
  explicit operator bool() const { return cfg_ != nullptr; }
  DeviceConfig* cfg() const { return cfg_; }
  const CfgHeader& hdr() const { return cfg_->hdr; }

 private:
  HGLOBAL h_ = 0;
  DeviceConfig* cfg_ = nullptr;
};

// Entry count of a section of the devmode's configuration; 0 without one.
inline LONG Count(const DriverDevmode* dm, DWORD section) {
  DevCfg c(dm);
  if (!c || section >= CFG_SECTION_COUNT) return 0;
  DWORD n = c.cfg()->sect[section].count;
  return n > 0x7FFFFFFFu ? 0x7FFFFFFF : LONG(n);
}

// index lies inside a section of count entries.
inline bool InRange(LONG index, LONG count) { return index >= 0 && index < count; }

// The 16-bit word entry of a section; FALSE when unavailable.
bool WordAt(const DriverDevmode* dm, DWORD section, LONG index, WORD* out);

// The record of a colour-correction class (0 text, 1 graphics, 2 images, 3 all
// objects); null for another class.
inline DRVCC_ENTRY* CCRecord(DriverDevmode* dm, LONG ccClass) {
  static constexpr int kSlot[4] = {1, 2, 3, 0};
  if (!dm || ccClass < 0 || ccClass > 3) return nullptr;
  return &dm->cc[kSlot[ccClass]];
}

// Position of value in a table of codes; -1 when it is not there.
template <class T, size_t N>
LONG IndexIn(const T (&table)[N], T value) {
  for (size_t i = 0; i < N; ++i)
    if (table[i] == value) return LONG(i);
  return -1;
}

// Sets or clears bits of a flag word.
template <class T>
void SetBits(T& word, T bits, bool on) {
  word = on ? T(word | bits) : T(word & ~bits);
}

using ::FieldLen;

// The copy rule over a source of len characters (no terminator counted): an empty
// source fails unless emptyOk.
LONG CopyRule(const WCHAR* src, size_t len, bool emptyOk, LPWSTR buffer, LONG count);

// Copies a text whole or not at all (the texts whose callers must not see a cut one):
// its length plus 1 when a buffer is given and it fits, the same length without a
// buffer, 0 when it does not fit.
LONG CopyWhole(const WCHAR* src, size_t len, LPWSTR buffer, LONG count);

}  // namespace ddi
