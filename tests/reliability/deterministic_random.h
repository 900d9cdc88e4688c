// A small pseudo-random generator whose sequence depends only on its seed, on
// every platform and standard library (the distributions of <random> do
// not promise that), so that each stress thread replays the same operations
// in every build.
#pragma once

#include <cstdint>
#include <vector>

namespace dorvaneu_test {

class DeterministicRandom {
 public:
  explicit DeterministicRandom(uint64_t seed) : state_(seed) {}

  // splitmix64.
  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }

  // Uniform enough in [0, bound) for the small bounds used here; bound > 0.
  uint32_t below(uint32_t bound) { return static_cast<uint32_t>(next() % bound); }

  bool oneIn(uint32_t n) { return below(n) == 0; }

  template <typename T>
  const T& pick(const std::vector<T>& values) {
    return values[below(static_cast<uint32_t>(values.size()))];
  }

 private:
  uint64_t state_;
};

}  // namespace dorvaneu_test
