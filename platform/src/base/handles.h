// Handle values: every kind has its own range, so a handle of one kind is never taken
// for another, and one allocator hands out the values of a range in turn.
#pragma once
#include <plat/types.h>

namespace plat::internal {

// The ranges, first and last value inclusive. Global memory and modules encode an index
// and a generation instead (see memory.cpp and module.cpp); atoms are 0xC000-0xFFFF.
struct HandleRangeSpec {
  DWORD first, last, step;
};
inline constexpr HandleRangeSpec kWindowHandles{0x00100000u, 0x003FFFFFu, 1};
inline constexpr HandleRangeSpec kGdiObjectHandles{0x00400000u, 0x004FFFFFu, 1};
inline constexpr HandleRangeSpec kDcHandles{0x00500000u, 0x005FFFFFu, 1};
inline constexpr HandleRangeSpec kIconHandles{0x00600000u, 0x007FFFFFu, 1};
inline constexpr HandleRangeSpec kMenuHandles{0x00800000u, 0x00FFFFFFu, 1};
inline constexpr HandleRangeSpec kPrinterHandles{0x10000000u, 0x1FFFFFFCu, 4};
inline constexpr HandleRangeSpec kRegistryKeyHandles{0x20000000u, 0x2FFFFFFCu, 4};
inline constexpr HandleRangeSpec kEngineHandles{0x30000000u, 0x3FFFFFFCu, 4};  // devices, surfaces, palettes, mapped files
inline constexpr HandleRangeSpec kFileHandles{0x46000004u, 0x46FFFFFCu, 4};

// Hands out the values of one range in turn, wrapping at its end and skipping values
// still in use. Bounded: after one pass over the range with every value in use it
// gives 0. The caller serialises calls (each kind has its own lock).
class HandleRange {
 public:
  constexpr explicit HandleRange(HandleRangeSpec spec) : spec_(spec), next_(spec.first) {}

  template <class InUse>
  DWORD Next(InUse&& inUse) {
    const DWORD count = (spec_.last - spec_.first) / spec_.step + 1;
    for (DWORD tries = 0; tries < count; ++tries) {
      DWORD h = next_;
      next_ = h >= spec_.last ? spec_.first : h + spec_.step;
      if (!inUse(h)) return h;
    }
    return 0;
  }

  // Starts again at the first value (a new root).
  void Reset() { next_ = spec_.first; }

 private:
  HandleRangeSpec spec_;
  DWORD next_;
};

}  // namespace plat::internal
