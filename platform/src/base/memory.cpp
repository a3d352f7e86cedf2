// Movable global memory behind 32-bit handles, and the kernel pool with tags.
//
// A handle is a slot index plus a generation: the slot's generation moves on at every
// free and freed slots wait in a FIFO queue, so a stale handle does not name a new
// block soon after its free. GMEM_FIXED blocks are movable too (a 64-bit pointer cannot
// be a 32-bit handle), so every caller locks.
#include <plat/errors.h>
#include <plat/memory.h>
#include <plat/system.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

// Slot index in the low bits, generation above; the top value is never handed out so
// that no handle equals INVALID_HANDLE_VALUE.
constexpr unsigned kIndexBits = 20;
constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;
constexpr uint32_t kMaxSlots = kIndexMask - 1;
constexpr uint32_t kGenerationMask = (1u << (32 - kIndexBits)) - 1;
// Reuse a freed slot only when this many others wait, so stale handles stay invalid.
constexpr size_t kReuseDelay = 1024;

struct Block {
  unsigned char* data = nullptr;
  size_t size = 0;      // what the caller asked for
  size_t capacity = 0;  // what is allocated (at least 1, so every block has an address)
  uint32_t locks = 0;
  uint32_t generation = 1;
  UINT flags = 0;
  bool used = false;
};

// FIFO of freed slot indices in a ring that only grows: a deque would allocate and free
// a chunk as the queue breathes, which shows up as churn (and as leak suspects) under a
// fuzzer.
class SlotQueue {
 public:
  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  uint32_t front() const { return ring_[head_]; }
  void pop_front() {
    head_ = (head_ + 1) % ring_.size();
    count_--;
  }
  void push_back(uint32_t index) {
    Reserve();
    ring_[(head_ + count_) % ring_.size()] = index;
    count_++;
  }
  void push_front(uint32_t index) {
    Reserve();
    head_ = (head_ + ring_.size() - 1) % ring_.size();
    ring_[head_] = index;
    count_++;
  }

 private:
  // Room for one more; the waiting order is kept across growth.
  void Reserve() {
    if (count_ < ring_.size()) return;
    std::vector<uint32_t> grown(ring_.empty() ? 2048 : ring_.size() * 2);
    for (size_t i = 0; i < count_; i++) grown[i] = ring_[(head_ + i) % ring_.size()];
    ring_.swap(grown);
    head_ = 0;
  }

  std::vector<uint32_t> ring_;
  size_t head_ = 0;
  size_t count_ = 0;
};

struct GlobalHeap {
  std::mutex mu;
  std::vector<Block> slots;
  SlotQueue freeSlots;
  std::map<uintptr_t, uint32_t> byAddress;  // block start -> slot index
  size_t outstanding = 0;
  LONG failAfter = -1;
};

GlobalHeap& Heap() {
  static GlobalHeap* heap = new GlobalHeap;  // never destroyed: blocks may outlive statics
  return *heap;
}

HGLOBAL MakeHandle(uint32_t index, uint32_t generation) {
  return (generation << kIndexBits) | (index + 1);
}

// The block a handle names, or null. Caller holds the heap lock.
Block* Lookup(GlobalHeap& h, HGLOBAL handle, uint32_t* indexOut = nullptr) {
  uint32_t low = handle & kIndexMask;
  if (low == 0) return nullptr;
  uint32_t index = low - 1;
  if (index >= h.slots.size()) return nullptr;
  Block& b = h.slots[index];
  if (!b.used || b.generation != (handle >> kIndexBits)) return nullptr;
  if (indexOut) *indexOut = index;
  return &b;
}

unsigned char* AllocBytes(size_t n, bool zero) {
  if (n == 0) n = 1;
  return static_cast<unsigned char*>(zero ? calloc(1, n) : malloc(n));
}

}  // namespace

// Allocates a block; returns its handle, or 0 (ERROR_NOT_ENOUGH_MEMORY).
HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes) {
  GlobalHeap& h = Heap();
  std::lock_guard<std::mutex> lock(h.mu);
  if (h.failAfter == 0) {
    h.failAfter = -1;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  if (h.failAfter > 0) h.failAfter--;
  if (dwBytes > (SIZE_T)0x7FFFFFFF) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  uint32_t index;
  if (h.freeSlots.size() > kReuseDelay || (h.slots.size() >= kMaxSlots && !h.freeSlots.empty())) {
    index = h.freeSlots.front();
    h.freeSlots.pop_front();
  } else if (h.slots.size() < kMaxSlots) {
    index = static_cast<uint32_t>(h.slots.size());
    h.slots.emplace_back();
  } else {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  unsigned char* data = AllocBytes(dwBytes, (uFlags & GMEM_ZEROINIT) != 0);
  if (!data) {
    h.freeSlots.push_front(index);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  Block& b = h.slots[index];
  b.data = data;
  b.size = dwBytes;
  b.capacity = dwBytes ? dwBytes : 1;
  b.locks = 0;
  b.flags = uFlags;
  b.used = true;
  h.byAddress[reinterpret_cast<uintptr_t>(data)] = index;
  h.outstanding++;
  return MakeHandle(index, b.generation);
}

// Resizes a block and keeps its handle and contents; growth is zero-filled with
// GMEM_ZEROINIT. A locked block is resized only in place (shrinking, or growing
// within what it already holds): its callers' pointers must stay valid. GMEM_MODIFY
// changes the flags only. Returns the handle, or 0 with the block unchanged.
HGLOBAL GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags) {
  GlobalHeap& h = Heap();
  std::lock_guard<std::mutex> lock(h.mu);
  uint32_t index = 0;
  Block* b = Lookup(h, hMem, &index);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (uFlags & GMEM_MODIFY) {
    b->flags = (b->flags & ~GMEM_MOVEABLE) | (uFlags & GMEM_MOVEABLE);
    return hMem;
  }
  if (dwBytes > (SIZE_T)0x7FFFFFFF) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  bool zero = (uFlags & GMEM_ZEROINIT) != 0;
  if (dwBytes <= b->capacity) {
    if (zero && dwBytes > b->size) memset(b->data + b->size, 0, dwBytes - b->size);
    b->size = dwBytes;
    return hMem;
  }
  if (b->locks > 0) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  unsigned char* data = AllocBytes(dwBytes, false);
  if (!data) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  memcpy(data, b->data, b->size);
  if (zero) memset(data + b->size, 0, dwBytes - b->size);
  h.byAddress.erase(reinterpret_cast<uintptr_t>(b->data));
  free(b->data);
  b->data = data;
  b->size = dwBytes;
  b->capacity = dwBytes;
  h.byAddress[reinterpret_cast<uintptr_t>(data)] = index;
  return hMem;
}

// Returns the block's address and adds one lock; null (ERROR_INVALID_HANDLE) for a bad handle.
LPVOID GlobalLock(HGLOBAL hMem) {
  GlobalHeap& h = Heap();
  std::lock_guard<std::mutex> lock(h.mu);
  Block* b = Lookup(h, hMem);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  b->locks++;
  return b->data;
}

// Drops one lock. TRUE while the block stays locked; FALSE with NO_ERROR when the
// count reaches 0, ERROR_NOT_LOCKED when it was not locked, ERROR_INVALID_HANDLE.
BOOL GlobalUnlock(HGLOBAL hMem) {
  GlobalHeap& h = Heap();
  std::lock_guard<std::mutex> lock(h.mu);
  Block* b = Lookup(h, hMem);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (b->locks == 0) {
    SetLastError(ERROR_NOT_LOCKED);
    return FALSE;
  }
  if (--b->locks > 0) return TRUE;
  SetLastError(NO_ERROR);
  return FALSE;
}

// Frees the block, locked or not. 0 on success; the handle itself (ERROR_INVALID_HANDLE)
// for a bad or already freed handle.
HGLOBAL GlobalFree(HGLOBAL hMem) {
  GlobalHeap& h = Heap();
  std::lock_guard<std::mutex> lock(h.mu);
  uint32_t index = 0;
  Block* b = Lookup(h, hMem, &index);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return hMem;
  }
  h.byAddress.erase(reinterpret_cast<uintptr_t>(b->data));
  free(b->data);
  b->data = nullptr;
  b->size = b->capacity = 0;
  b->locks = 0;
  b->used = false;
  b->generation = (b->generation % (kGenerationMask - 1)) + 1;
  h.freeSlots.push_back(index);
  h.outstanding--;
  return 0;
}

// The size the caller asked for; 0 (ERROR_INVALID_HANDLE) for a bad handle.
SIZE_T GlobalSize(HGLOBAL hMem) {
  GlobalHeap& h = Heap();
  std::lock_guard<std::mutex> lock(h.mu);
  Block* b = Lookup(h, hMem);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return b->size;
}

// The handle of the block that holds the address; 0 (ERROR_INVALID_HANDLE) when none does.
HGLOBAL GlobalHandle(LPCVOID pMem) {
  GlobalHeap& h = Heap();
  std::lock_guard<std::mutex> lock(h.mu);
  uintptr_t p = reinterpret_cast<uintptr_t>(pMem);
  auto it = h.byAddress.upper_bound(p);
  if (pMem && it != h.byAddress.begin()) {
    --it;
    const Block& b = h.slots[it->second];
    if (p < it->first + b.capacity) return MakeHandle(it->second, b.generation);
  }
  SetLastError(ERROR_INVALID_HANDLE);
  return 0;
}

// The lock count (capped to the low byte); GMEM_INVALID_HANDLE for a bad handle.
UINT GlobalFlags(HGLOBAL hMem) {
  GlobalHeap& h = Heap();
  std::lock_guard<std::mutex> lock(h.mu);
  Block* b = Lookup(h, hMem);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return GMEM_INVALID_HANDLE;
  }
  return b->locks > GMEM_LOCKCOUNT ? GMEM_LOCKCOUNT : b->locks;
}

SIZE_T PlatGlobalOutstanding(void) {
  GlobalHeap& h = Heap();
  std::lock_guard<std::mutex> lock(h.mu);
  return h.outstanding;
}

void PlatGlobalFailAfter(LONG n) {
  GlobalHeap& h = Heap();
  std::lock_guard<std::mutex> lock(h.mu);
  h.failAfter = n < 0 ? -1 : n;
}

// ---- kernel pool ----

namespace {

struct Pool {
  std::mutex mu;
  std::unordered_map<void*, ULONG> live;  // block -> tag
  std::unordered_map<ULONG, size_t> perTag;
  LONG failAfter = -1;  // allocations that still succeed before one fails; -1 none
  ULONG calls = 0;
};

Pool& ThePool() {
  static Pool* pool = new Pool;
  return *pool;
}

}  // namespace

// A block of the pool under a tag (a size of 0 still gets its own address); null when
// memory is short.
PVOID EngAllocMem(ULONG Flags, ULONG cjMemSize, ULONG ulTag) {
  Pool& pool = ThePool();
  {
    std::lock_guard<std::mutex> lock(pool.mu);
    pool.calls++;
    if (pool.failAfter == 0) {
      pool.failAfter = -1;
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    if (pool.failAfter > 0) pool.failAfter--;
  }
  size_t n = cjMemSize ? cjMemSize : 1;
  void* p = (Flags & FL_ZERO_MEMORY) ? calloc(1, n) : malloc(n);
  if (!p) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(pool.mu);
  pool.live[p] = ulTag;
  pool.perTag[ulTag]++;
  return p;
}

// Frees a pool block; null and addresses the pool did not hand out are ignored.
VOID EngFreeMem(PVOID pv) {
  if (!pv) return;
  Pool& pool = ThePool();
  {
    std::lock_guard<std::mutex> lock(pool.mu);
    auto it = pool.live.find(pv);
    if (it == pool.live.end()) return;
    auto tag = pool.perTag.find(it->second);
    if (tag != pool.perTag.end() && --tag->second == 0) pool.perTag.erase(tag);
    pool.live.erase(it);
  }
  free(pv);
}

SIZE_T PlatPoolOutstanding(void) {
  Pool& pool = ThePool();
  std::lock_guard<std::mutex> lock(pool.mu);
  return pool.live.size();
}

SIZE_T PlatPoolOutstandingTag(ULONG ulTag) {
  Pool& pool = ThePool();
  std::lock_guard<std::mutex> lock(pool.mu);
  auto it = pool.perTag.find(ulTag);
  return it == pool.perTag.end() ? 0 : it->second;
}

void PlatPoolFailAfter(LONG n) {
  Pool& pool = ThePool();
  std::lock_guard<std::mutex> lock(pool.mu);
  pool.failAfter = n < 0 ? -1 : n;
}

ULONG PlatPoolAllocations(void) {
  Pool& pool = ThePool();
  std::lock_guard<std::mutex> lock(pool.mu);
  return pool.calls;
}
