// What the structure-aware mutators share: a seeded chooser and the edits they make to
// a sequence of elements (the records of a book, the lines of a description).
#pragma once
#include <cstddef>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

// libFuzzer's own byte mutations, dictionary included.
extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace fuzzmutate {

class Chooser {
 public:
  explicit Chooser(unsigned seed) : rng_(seed) {}
  // One of 0 .. n - 1 (0 when n is 0).
  unsigned Pick(size_t n) { return n ? static_cast<unsigned>(rng_() % n) : 0; }
  uint32_t Any() { return static_cast<uint32_t>(rng_()); }

 private:
  std::minstd_rand rng_;
};

// One element copied to another place, dropped, or moved. False when there are too
// few elements for the edit chosen.
template <class T>
bool CopyDropOrMove(std::vector<T>& items, Chooser& choose) {
  const size_t n = items.size();
  const unsigned edit = choose.Pick(3);
  if (n < (edit == 2 ? 2u : 1u)) return false;
  if (edit == 0) {
    T copy = items[choose.Pick(n)];
    items.insert(items.begin() + choose.Pick(n + 1), std::move(copy));
  } else if (edit == 1) {
    items.erase(items.begin() + choose.Pick(n));
  } else {
    const unsigned from = choose.Pick(n);
    T moved = std::move(items[from]);
    items.erase(items.begin() + from);
    items.insert(items.begin() + choose.Pick(n), std::move(moved));
  }
  return true;
}

// One step of a custom mutator: byte mutations one time in bytesOneIn; else one to
// three structure edits (apply() is true when it changed something) written back by
// store(out, cap), which answers 0 when they do not fit; byte mutations again when
// nothing came of the edits.
template <class Apply, class Store>
size_t Mutate(uint8_t* data, size_t size, size_t maxSize, Chooser& choose, unsigned bytesOneIn, Apply apply,
              Store store) {
  if (choose.Pick(bytesOneIn) == 0) return LLVMFuzzerMutate(data, size, maxSize);
  bool changed = false;
  for (unsigned i = 0, k = 1 + choose.Pick(3); i < k; ++i) changed |= apply();
  const size_t stored = changed ? store(data, maxSize) : 0;
  return stored ? stored : LLVMFuzzerMutate(data, size, maxSize);
}

}  // namespace fuzzmutate
