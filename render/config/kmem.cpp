// The settings and devmode code's movable blocks in the graphics DLL: each block is a
// zero-filled allocation of the kernel pool under the driver's tag, named by a 32-bit
// handle through a table that itself lives in the pool while any block does. Calls come
// one at a time (the kernel configuration cache is unlocked too).
#include <settings/memblock.h>
#include <plat/winddi.h>

#include <cstring>

#include "device/pdev.h"

namespace {

struct Slot {
  BYTE* data;
  ULONG size;
  WORD generation;  // 0: free
  WORD locks;
};

constexpr DWORD kMaxSlots = 0xFFFF;
constexpr DWORD kFirstCapacity = 64;

Slot* g_slots = nullptr;
DWORD g_capacity = 0;
DWORD g_live = 0;
// One counter for all slots and kept while the table comes and goes, so that a handle
// freed earlier does not name a later block of the same slot.
WORD g_generation = 0;

HGLOBAL MakeHandle(DWORD index, WORD generation) { return (HGLOBAL(generation) << 16) | (index + 1); }

Slot* Lookup(HGLOBAL h) {
  const DWORD index = (h & 0xFFFF) - 1;
  if (!(h & 0xFFFF) || index >= g_capacity) return nullptr;
  Slot& s = g_slots[index];
  return s.generation && s.generation == WORD(h >> 16) ? &s : nullptr;
}

bool Grow() {
  if (g_capacity >= kMaxSlots) return false;
  const DWORD capacity = g_capacity ? (g_capacity * 2 > kMaxSlots ? kMaxSlots : g_capacity * 2) : kFirstCapacity;
  auto* slots = static_cast<Slot*>(EngAllocMem(FL_ZERO_MEMORY, ULONG(capacity * sizeof(Slot)), kPoolTag));
  if (!slots) return false;
  if (g_slots) {
    memcpy(slots, g_slots, g_capacity * sizeof(Slot));
    EngFreeMem(g_slots);
  }
  g_slots = slots;
  g_capacity = capacity;
  return true;
}

}  // namespace

HGLOBAL MemAlloc(SIZE_T bytes) {
  if (bytes > 0x7FFFFFFF) return 0;
  DWORD index = 0;
  while (index < g_capacity && g_slots[index].generation) ++index;
  if (index == g_capacity && !Grow()) return 0;
  auto* data = static_cast<BYTE*>(EngAllocMem(FL_ZERO_MEMORY, bytes ? ULONG(bytes) : 1, kPoolTag));
  if (!data) {
    if (!g_live) {
      // The table was made for this block alone.
      EngFreeMem(g_slots);
      g_slots = nullptr;
      g_capacity = 0;
    }
    return 0;
  }
  if (++g_generation == 0) g_generation = 1;
  g_slots[index] = Slot{data, ULONG(bytes), g_generation, 0};
  ++g_live;
  return MakeHandle(index, g_generation);
}

LPVOID MemLock(HGLOBAL h) {
  Slot* s = Lookup(h);
  if (!s) return nullptr;
  ++s->locks;
  return s->data;
}

BOOL MemUnlock(HGLOBAL h) {
  Slot* s = Lookup(h);
  if (!s || !s->locks) return FALSE;
  return --s->locks > 0;
}

HGLOBAL MemFree(HGLOBAL h) {
  Slot* s = Lookup(h);
  if (!s) return h;
  EngFreeMem(s->data);
  *s = Slot{};
  if (--g_live == 0) {
    EngFreeMem(g_slots);
    g_slots = nullptr;
    g_capacity = 0;
  }
  return 0;
}

SIZE_T MemSize(HGLOBAL h) {
  const Slot* s = Lookup(h);
  return s ? s->size : 0;
}

HGLOBAL MemHandle(LPCVOID p) {
  const auto* at = static_cast<const BYTE*>(p);
  if (!at) return 0;
  for (DWORD i = 0; i < g_capacity; ++i) {
    const Slot& s = g_slots[i];
    if (s.generation && at >= s.data && (at < s.data + s.size || at == s.data)) return MakeHandle(i, s.generation);
  }
  return 0;
}

UINT MemFlags(HGLOBAL h) {
  const Slot* s = Lookup(h);
  if (!s) return GMEM_INVALID_HANDLE;
  return s->locks > GMEM_LOCKCOUNT ? GMEM_LOCKCOUNT : s->locks;
}
