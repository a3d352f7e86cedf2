// Global memory handles, lock counts, resizing, fault injection and the kernel pool.
#include <gtest/gtest.h>
#include <plat/win32.h>

#include "support/testroot.h"

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace {

bool AllZero(const void* p, size_t n) {
  const unsigned char* b = static_cast<const unsigned char*>(p);
  for (size_t i = 0; i < n; i++)
    if (b[i]) return false;
  return true;
}

TEST(GlobalMemory, LocksNestAndTheLastUnlockReportsNoError) {
  HGLOBAL h = GlobalAlloc(GHND, 64);
  ASSERT_NE(h, 0u);
  void* p1 = GlobalLock(h);
  void* p2 = GlobalLock(h);
  void* p3 = GlobalLock(h);
  ASSERT_NE(p1, nullptr);
  EXPECT_EQ(p1, p2);
  EXPECT_EQ(p1, p3);
  EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 3u);

  EXPECT_TRUE(GlobalUnlock(h));
  EXPECT_TRUE(GlobalUnlock(h));
  // GlobalUnlock returns FALSE both when the count reaches zero and when it fails, so only the
  // last error tells the two apart. The odd value set here proves that the call itself writes
  // NO_ERROR.
  SetLastError(12345);
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_LAST_ERROR(NO_ERROR);
  EXPECT_EQ(GlobalFlags(h), 0u);

  // One unlock too many is an error, not a wrap-around of the count.
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_LAST_ERROR(ERROR_NOT_LOCKED);
  EXPECT_EQ(GlobalFlags(h), 0u);
  EXPECT_EQ(GlobalFree(h), 0u);
}

TEST(GlobalMemory, HandleIsFoundFromAnyAddressInTheBlock) {
  HGLOBAL a = GlobalAlloc(GMEM_MOVEABLE, 100);
  HGLOBAL b = GlobalAlloc(GMEM_FIXED, 1);
  char* pa = static_cast<char*>(GlobalLock(a));
  char* pb = static_cast<char*>(GlobalLock(b));
  ASSERT_TRUE(pa && pb);
  EXPECT_EQ(GlobalHandle(pa), a);
  // Offset 99 is the last byte of the 100-byte block, so the lookup has to cover the whole block
  // and not just its start.
  EXPECT_EQ(GlobalHandle(pa + 99), a);
  EXPECT_EQ(GlobalHandle(pb), b);
  int local = 0;
  EXPECT_EQ(GlobalHandle(&local), 0u);
  EXPECT_EQ(GlobalHandle(nullptr), 0u);
  GlobalUnlock(a);
  GlobalUnlock(b);
  EXPECT_EQ(GlobalFree(a), 0u);
  EXPECT_EQ(GlobalFree(b), 0u);
  // After the free, pa serves only as a number to look up; it must not be dereferenced.
  EXPECT_EQ(GlobalHandle(pa), 0u);
}

TEST(GlobalMemory, BadAndFreedHandlesAreRefused) {
  HGLOBAL h = GlobalAlloc(GHND, 8);
  ASSERT_NE(h, 0u);
  ASSERT_EQ(GlobalFree(h), 0u);

  const HGLOBAL bad[] = {h, 0, 0x12345678u, INVALID_HANDLE_VALUE};
  for (HGLOBAL x : bad) {
    SCOPED_TRACE(x);
    // GlobalFree reports failure by returning the handle it was given and success by returning 0,
    // the reverse of the calls that return 0 on failure.
    EXPECT_EQ(GlobalFree(x), x);
    EXPECT_LAST_ERROR(ERROR_INVALID_HANDLE);
    EXPECT_EQ(GlobalLock(x), nullptr);
    EXPECT_FALSE(GlobalUnlock(x));
    EXPECT_EQ(GlobalSize(x), 0u);
    EXPECT_EQ(GlobalFlags(x), static_cast<UINT>(GMEM_INVALID_HANDLE));
    EXPECT_EQ(GlobalReAlloc(x, 16, GMEM_MOVEABLE), 0u);
  }
}

TEST(GlobalMemory, AFreedHandleStaysInvalidWhileItsSlotIsReused) {
  HGLOBAL old = GlobalAlloc(GHND, 8);
  ASSERT_EQ(GlobalFree(old), 0u);
  std::vector<HGLOBAL> live;
  for (int i = 0; i < 3000; i++) {
    HGLOBAL h = GlobalAlloc(GHND, 8);
    ASSERT_NE(h, 0u);
    ASSERT_NE(h, old);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    live.push_back(h);
    // Every second round frees the oldest live handle, so 1500 of the 3000 are freed along the way
    // and their slots can come round again while old must not reappear.
    if (i % 2) {
      ASSERT_EQ(GlobalFree(live.front()), 0u);
      live.erase(live.begin());
    }
  }
  EXPECT_EQ(GlobalSize(old), 0u);
  for (HGLOBAL h : live) EXPECT_EQ(GlobalFree(h), 0u);
}

// Freed slots come back oldest first, also when the queue has grown past its first size
// and wrapped around its storage.
TEST(GlobalMemory, FreedSlotsAreReusedInTheOrderTheyWereFreed) {
  // The low 20 bits of a handle select its slot. The bits above them differ between uses of one
  // slot, which is how a stale handle is told from a new one.
  constexpr HGLOBAL kSlotBits = (1u << 20) - 1;
  std::vector<HGLOBAL> mine;
  for (int i = 0; i < 5000; i++) {
    HGLOBAL h = GlobalAlloc(GHND, 4);
    ASSERT_NE(h, 0u);
    mine.push_back(h);
  }
  // Free in a shuffled but known order.
  std::vector<HGLOBAL> freed;
  // The first pass frees indices 0, 3, 6 and so on; the second frees 1, 2, 4, 5, 7, skipping the
  // multiples of 3 already gone. Each handle is freed exactly once, in an order unlike that of
  // allocation.
  for (size_t step : {size_t{3}, size_t{1}}) {
    for (size_t i = (step == 3 ? 0 : 1); i < mine.size(); i += step) {
      if (step == 1 && i % 3 == 0) continue;
      ASSERT_EQ(GlobalFree(mine[i]), 0u);
      freed.push_back(mine[i]);
    }
  }
  ASSERT_EQ(freed.size(), mine.size());
  // Slots freed before this test leave first; then ours, in order, until the reuse
  // delay holds the rest back.
  std::vector<HGLOBAL> again;
  size_t next = 0;
  // The last 1024 freed slots stay held back, so 5000 - 1024 = 3976 matches are expected. The
  // limit of 20000 allocations ends the loop if the first match never comes.
  for (size_t n = 0; n < 20000 && next < freed.size() - 1024; n++) {
    HGLOBAL h = GlobalAlloc(GHND, 4);
    ASSERT_NE(h, 0u);
    again.push_back(h);
    // Allocations are passed over only until the first of our slots turns up; from then on each
    // one has to match the next freed slot with no gaps.
    if (next == 0 && (h & kSlotBits) != (freed[0] & kSlotBits)) continue;
    ASSERT_EQ(h & kSlotBits, freed[next] & kSlotBits) << next;
    ASSERT_NE(h, freed[next]) << next;
    next++;
  }
  EXPECT_EQ(next, freed.size() - 1024);
  for (HGLOBAL h : again) EXPECT_EQ(GlobalFree(h), 0u);
}

TEST(GlobalMemory, ZeroInitAndResizeKeepContents) {
  HGLOBAL h = GlobalAlloc(GHND, 32);
  ASSERT_NE(h, 0u);
  EXPECT_EQ(GlobalSize(h), 32u);
  unsigned char* p = static_cast<unsigned char*>(GlobalLock(h));
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(AllZero(p, 32));
  memset(p, 0xAB, 32);
  GlobalUnlock(h);

  // Growth of an unlocked block may move it; the handle stays and growth is zeroed.
  ASSERT_EQ(GlobalReAlloc(h, 4096, GMEM_MOVEABLE | GMEM_ZEROINIT), h);
  EXPECT_EQ(GlobalSize(h), 4096u);
  p = static_cast<unsigned char*>(GlobalLock(h));
  for (int i = 0; i < 32; i++) ASSERT_EQ(p[i], 0xAB) << i;
  EXPECT_TRUE(AllZero(p + 32, 4096 - 32));
  // Dirties 64 bytes so that growing from 16 back to 64 can show that bytes 16 to 63 were cleared
  // again. The lock taken above is held until the end of the test, which makes the coming resizes
  // those of a locked block.
  memset(p, 0xCD, 64);

  // A locked block is resized only in place: shrinking works, growing past what it
  // holds fails and leaves it as it was.
  ASSERT_EQ(GlobalReAlloc(h, 16, GMEM_MOVEABLE), h);
  EXPECT_EQ(GlobalSize(h), 16u);
  // This raises the lock count to 2 and the unlock after it returns it to 1, so the block stays
  // locked while its address is compared.
  EXPECT_EQ(GlobalLock(h), p);
  GlobalUnlock(h);
  ASSERT_EQ(GlobalReAlloc(h, 64, GMEM_MOVEABLE | GMEM_ZEROINIT), h);  // within what it holds
  EXPECT_TRUE(AllZero(p + 16, 48));
  EXPECT_EQ(GlobalReAlloc(h, 1 << 20, GMEM_MOVEABLE), 0u);
  EXPECT_EQ(GlobalSize(h), 64u);
  // Byte 15 is the last one kept by the shrink to 16 bytes, so it must have survived both the
  // regrowth and the refused resize.
  EXPECT_EQ(p[15], 0xCD);
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GlobalFree(h), 0u);
}

TEST(GlobalMemory, EmptyBlockHasAnAddressAndSizeZero) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 0);
  ASSERT_NE(h, 0u);
  // A bad handle also reports size 0, so the lock and the address lookup below are what show that
  // the block is real.
  EXPECT_EQ(GlobalSize(h), 0u);
  void* p = GlobalLock(h);
  EXPECT_NE(p, nullptr);
  EXPECT_EQ(GlobalHandle(p), h);
  GlobalUnlock(h);
  EXPECT_EQ(GlobalFree(h), 0u);
}

TEST(GlobalMemory, OutstandingCountAndFaultInjection) {
  // Counts are compared with this starting value because blocks from elsewhere in the process may
  // still be outstanding.
  SIZE_T base = PlatGlobalOutstanding();
  // The argument is the number of allocations that still succeed: with 2, a and b are granted and
  // c fails. The error is read before d is allocated, so that it is the one c left.
  PlatGlobalFailAfter(2);
  HGLOBAL a = GlobalAlloc(GHND, 8);
  HGLOBAL b = GlobalAlloc(GHND, 8);
  HGLOBAL c = GlobalAlloc(GHND, 8);
  EXPECT_LAST_ERROR(ERROR_NOT_ENOUGH_MEMORY);
  HGLOBAL d = GlobalAlloc(GHND, 8);  // the failure is one-shot
  EXPECT_NE(a, 0u);
  EXPECT_NE(b, 0u);
  EXPECT_EQ(c, 0u);
  EXPECT_NE(d, 0u);
  EXPECT_EQ(PlatGlobalOutstanding(), base + 3);

  PlatGlobalFailAfter(0);
  EXPECT_EQ(GlobalAlloc(GHND, 8), 0u);
  PlatGlobalFailAfter(1);
  // Had the setting of 1 stayed in force, e would succeed and f would fail, so it takes two
  // allocations to prove the cancellation.
  PlatGlobalFailAfter(-1);  // cancels
  HGLOBAL e = GlobalAlloc(GHND, 8);
  HGLOBAL f = GlobalAlloc(GHND, 8);
  EXPECT_NE(e, 0u);
  EXPECT_NE(f, 0u);

  for (HGLOBAL h : {a, b, d, e, f}) EXPECT_EQ(GlobalFree(h), 0u);
  EXPECT_EQ(PlatGlobalOutstanding(), base);
}

// Every step of every thread must succeed: a failed one is counted, never skipped.
TEST(GlobalMemory, ConcurrentUseKeepsTheCount) {
  SIZE_T base = PlatGlobalOutstanding();
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; t++) {
    // The thread number is captured by value because the loop changes t while earlier threads run;
    // failures is shared and outlives them through the joins below.
    threads.emplace_back([t, &failures] {
      for (int i = 0; i < 500; i++) {
        // Sizes run from 16 to 22, so the last byte is never the byte written at offset 0 and must
        // still be zero from GHND.
        const SIZE_T size = 16 + i % 7;
        HGLOBAL h = GlobalAlloc(GHND, size);
        auto* p = h ? static_cast<unsigned char*>(GlobalLock(h)) : nullptr;
        if (!p) {
          failures++;
          if (h) GlobalFree(h);
          continue;
        }
        p[0] = static_cast<unsigned char>(t);
        if (GlobalHandle(p) != h || GlobalSize(h) != size || p[size - 1] != 0) failures++;
        if (GlobalUnlock(h) || GlobalFlags(h) != 0) failures++;  // FALSE at a lock count of 0
        if (GlobalReAlloc(h, 64, GMEM_MOVEABLE) != h || GlobalSize(h) != 64) failures++;
        auto* q = static_cast<unsigned char*>(GlobalLock(h));
        // The thread's own number has to survive the resize; another value would mean that blocks
        // of different threads were mixed up.
        if (!q || q[0] != static_cast<unsigned char>(t)) failures++;
        GlobalUnlock(h);
        if (GlobalFree(h) != 0) failures++;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(PlatGlobalOutstanding(), base);
}

TEST(KernelPool, ZeroFillAndCountsPerTag) {
  // The counts per tag below are absolute, unlike the total, so nothing else may hold pool memory
  // under these two tags while the test runs.
  const ULONG tagA = 0x41414141, tagB = 0x42424242;
  SIZE_T base = PlatPoolOutstanding();
  void* a1 = EngAllocMem(FL_ZERO_MEMORY, 256, tagA);
  void* a2 = EngAllocMem(0, 16, tagA);
  void* b1 = EngAllocMem(FL_ZERO_MEMORY, 8, tagB);
  ASSERT_TRUE(a1 && a2 && b1);
  EXPECT_TRUE(AllZero(a1, 256));
  EXPECT_TRUE(AllZero(b1, 8));
  EXPECT_EQ(PlatPoolOutstandingTag(tagA), 2u);
  EXPECT_EQ(PlatPoolOutstandingTag(tagB), 1u);
  EXPECT_EQ(PlatPoolOutstanding(), base + 3);

  EngFreeMem(a1);
  EXPECT_EQ(PlatPoolOutstandingTag(tagA), 1u);
  int local = 0;
  EngFreeMem(&local);  // not from the pool: ignored
  EngFreeMem(nullptr);
  EXPECT_EQ(PlatPoolOutstanding(), base + 2);
  void* empty = EngAllocMem(0, 0, tagB);  // a size of 0 still gets an address of its own
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(PlatPoolOutstandingTag(tagB), 2u);
  EngFreeMem(empty);
  EngFreeMem(a2);
  EngFreeMem(b1);
  EXPECT_EQ(PlatPoolOutstandingTag(tagA), 0u);
  EXPECT_EQ(PlatPoolOutstandingTag(tagB), 0u);
  EXPECT_EQ(PlatPoolOutstanding(), base);
}

}  // namespace
