// The settings code's movable blocks in the graphics DLL's build: kernel pool under the
// driver's tag behind 32-bit handles.
#include <gtest/gtest.h>
#include <settings/memblock.h>

#include <cstring>
#include <vector>

#include "device/pdev.h"

namespace {

TEST(KernelBlocks, LiveInTheTaggedPoolAndLeaveNothing) {
  const SIZE_T global = PlatGlobalOutstanding();
  HGLOBAL a = MemAlloc(40);
  HGLOBAL b = MemAlloc(0);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  EXPECT_NE(a, b);
  EXPECT_EQ(PlatGlobalOutstanding(), global);
  EXPECT_EQ(PlatPoolOutstanding(), PlatPoolOutstandingTag(kPoolTag));
  EXPECT_EQ(MemSize(a), 40u);
  EXPECT_EQ(MemSize(b), 0u);
  auto* p = static_cast<BYTE*>(MemLock(a));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::vector<BYTE>(p, p + 40), std::vector<BYTE>(40, 0));  // zero-filled
  EXPECT_EQ(MemHandle(p), a);
  EXPECT_EQ(MemHandle(p + 39), a);
  EXPECT_NE(MemHandle(p + 40), a);
  EXPECT_EQ(MemFree(b), 0u);
  EXPECT_EQ(MemFree(a), 0u);
  // The handle table goes with the last block.
  EXPECT_EQ(PlatPoolOutstanding(), 0u);
}

TEST(KernelBlocks, LockCountsNest) {
  HGLOBAL h = MemAlloc(8);
  ASSERT_NE(h, 0u);
  EXPECT_EQ(MemFlags(h), 0u);
  void* p = MemLock(h);
  EXPECT_EQ(MemLock(h), p);
  EXPECT_EQ(MemFlags(h) & GMEM_LOCKCOUNT, 2u);
  EXPECT_TRUE(MemUnlock(h));
  EXPECT_FALSE(MemUnlock(h));
  EXPECT_FALSE(MemUnlock(h));  // not locked
  EXPECT_EQ(MemFlags(h), 0u);
  MemLock(h);
  EXPECT_EQ(MemFree(h), 0u);  // a locked block goes too
  EXPECT_EQ(PlatPoolOutstanding(), 0u);
}

// A freed handle names nothing, also once its slot holds a new block and after the table
// has gone and come back.
TEST(KernelBlocks, StaleHandlesNameNothing) {
  HGLOBAL keep = MemAlloc(4);
  HGLOBAL old = MemAlloc(4);
  ASSERT_EQ(MemFree(old), 0u);
  HGLOBAL reused = MemAlloc(4);
  ASSERT_NE(reused, 0u);
  EXPECT_NE(reused, old);
  MemFree(reused);
  MemFree(keep);
  HGLOBAL fresh = MemAlloc(4);
  for (HGLOBAL h : {old, reused, keep, HGLOBAL(0), HGLOBAL(0xFFFFFFFF)}) {
    SCOPED_TRACE(h);
    EXPECT_EQ(MemLock(h), nullptr);
    EXPECT_EQ(MemSize(h), 0u);
    EXPECT_EQ(MemFlags(h), UINT(GMEM_INVALID_HANDLE));
    EXPECT_EQ(MemFree(h), h);
  }
  EXPECT_EQ(MemHandle(nullptr), 0u);
  MemFree(fresh);
  EXPECT_EQ(PlatPoolOutstanding(), 0u);
}

// More blocks than the first table holds, and a pool refusal at each step of making one.
TEST(KernelBlocks, TableGrowsAndRefusalsLeaveNothing) {
  std::vector<HGLOBAL> held;
  for (int i = 0; i < 200; ++i) {
    HGLOBAL h = MemAlloc(4);
    ASSERT_NE(h, 0u);
    *static_cast<int*>(MemLock(h)) = i;
    MemUnlock(h);
    held.push_back(h);
  }
  for (int i = 0; i < 200; ++i) EXPECT_EQ(*static_cast<int*>(MemLock(held[i])), i);
  for (HGLOBAL h : held) EXPECT_EQ(MemFree(h), 0u);
  EXPECT_EQ(PlatPoolOutstanding(), 0u);
  // First block: the table, then the block itself may be refused.
  for (LONG n : {0, 1}) {
    SCOPED_TRACE(n);
    PlatPoolFailAfter(n);
    EXPECT_EQ(MemAlloc(4), 0u);
    PlatPoolFailAfter(-1);
    EXPECT_EQ(PlatPoolOutstanding(), 0u);
  }
  EXPECT_EQ(MemAlloc(0x80000000ull), 0u);
  EXPECT_EQ(PlatPoolOutstanding(), 0u);
}

}  // namespace
