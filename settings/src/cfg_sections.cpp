// Section memory of a compiled configuration: one movable block per non-empty section.
#include <settings/cfg.h>
#include <settings/memblock.h>
#include <settings/cfg_store.h>

#include <cstring>

void InitSectionInfo(SectionInfo* si, DWORD count) {
  if (!si) return;
  memset(si, 0, sizeof(SectionInfo) * count);
}

BOOL AllocSectionHandles(SectionInfo* si, DWORD count) {
  if (!si) return FALSE;
  for (DWORD i = 0; i < count; i++) {
    si[i].handle = 0;
    si[i].pointer = nullptr;
  }
  // The blocks allocated before a failure stay for the caller to free.
  for (DWORD i = 0; i < count; i++) {
    if (!si[i].total) continue;
    si[i].handle = MemAlloc(si[i].total);
    if (!si[i].handle) return FALSE;
  }
  return TRUE;
}

BOOL LockSectionHandles(SectionInfo* si, DWORD count) {
  if (!si) return FALSE;
  for (DWORD i = 0; i < count; i++) {
    if (!si[i].handle) continue;
    si[i].pointer = MemLock(si[i].handle);
    if (!si[i].pointer) return FALSE;
  }
  return TRUE;
}

void UnlockSectionHandles(SectionInfo* si, DWORD count) {
  if (!si) return;
  for (DWORD i = 0; i < count; i++) {
    if (!si[i].pointer) continue;
    MemUnlock(si[i].handle);
    si[i].pointer = nullptr;
  }
}

void FreeSectionHandles(SectionInfo* si, DWORD count) {
  if (!si) return;
  for (DWORD i = 0; i < count; i++) {
    if (!si[i].handle) continue;
    // A block still locked by this descriptor is unlocked first so that it really goes.
    if (si[i].pointer) MemUnlock(si[i].handle);
    si[i].pointer = nullptr;
    MemFree(si[i].handle);
    si[i].handle = 0;
  }
}

void SetSizeInfo(SectionInfo* si, const SizeRow* rows, DWORD nRows, DWORD count) {
  if (!si || !rows) return;
  for (DWORD r = 0; r < nRows; r++) {
    const SizeRow& row = rows[r];
    if (row.section >= CFG_SECTION_COUNT) continue;
    SectionInfo& s = si[row.section];
    if (!s.entrySize) continue;
    if (count)
      s.count = count;
    else
      s.entrySize = 0;
    const ULONGLONG entry = (ULONGLONG(s.entrySize) + row.terminator) * row.charSize;
    const ULONGLONG total = entry * s.count;
    // A size that does not fit 32 bits saturates, so that allocating it fails rather
    // than yielding a block smaller than its entries.
    s.entrySize = entry > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(entry);
    s.total = total > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(total);
  }
}

void FreeDeviceConfig(HGLOBAL hCfg) {
  if (!hCfg) return;
  if (auto* cfg = static_cast<DeviceConfig*>(MemLock(hCfg))) {
    FreeSectionHandles(cfg->sect, CFG_SECTION_COUNT);
    MemUnlock(hCfg);
  }
  // Drop any lock the caller still holds, then free the block.
  while (MemFlags(hCfg) & GMEM_LOCKCOUNT) MemUnlock(hCfg);
  MemFree(hCfg);
}
