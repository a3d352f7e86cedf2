/*
 * Exercises the range allocator through an in-use test supplied by the caller, then checks the
 * ranges set aside for the handle kinds. The first test uses a range of four values, small enough
 * to exhaust; the second compares the real ranges pair by pair.
 */
#include <gtest/gtest.h>

#include <set>

#include "base/handles.h"

using plat::internal::HandleRange;
using plat::internal::HandleRangeSpec;

TEST(HandleRange, WrapsSkippingUsedValuesAndGivesZeroWhenFull) {
  HandleRange r(HandleRangeSpec{0x100, 0x10C, 4});  // 0x100 0x104 0x108 0x10C
  std::set<DWORD> used;
  auto inUse = [&](DWORD v) { return used.count(v) != 0; };
  for (DWORD want : {0x100u, 0x104u, 0x108u, 0x10Cu}) {
    DWORD h = r.Next(inUse);
    EXPECT_EQ(h, want);
    used.insert(h);
  }
  EXPECT_EQ(r.Next(inUse), 0u);  // every value taken: no endless loop
  used.erase(0x104);
  EXPECT_EQ(r.Next(inUse), 0x104u);
}

TEST(HandleRange, RangesOfTheKindsDoNotOverlap) {
  const HandleRangeSpec all[] = {plat::internal::kWindowHandles,   plat::internal::kGdiObjectHandles,
                                 plat::internal::kDcHandles,       plat::internal::kIconHandles,
                                 plat::internal::kMenuHandles,     plat::internal::kPrinterHandles,
                                 plat::internal::kRegistryKeyHandles, plat::internal::kEngineHandles,
                                 plat::internal::kFileHandles};
  for (size_t i = 0; i < std::size(all); ++i) {
    EXPECT_LE(all[i].first, all[i].last);
    // Both ends belong to the range, so stepping from first has to land exactly on last: 0x100 to
    // 0x10C by 4 gives 12 % 4 == 0.
    EXPECT_EQ((all[i].last - all[i].first) % all[i].step, 0u);
    for (size_t j = i + 1; j < std::size(all); ++j)
      EXPECT_TRUE(all[i].last < all[j].first || all[j].last < all[i].first) << i << " " << j;
  }
}
