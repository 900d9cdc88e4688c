// Random keys for the container tests: lengths 0 to 40 with extra weight on
// the slot boundaries (7 to 9, 14 to 17 bytes), bytes drawn mostly from
// 0x00, 0x01, 'a', 0xFE and 0xFF so that keys collide, share prefixes and
// differ only in their last byte or their length.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "reliability/deterministic_random.h"

namespace dorvaneu_test {

class KeyGenerator {
 public:
  explicit KeyGenerator(uint64_t seed) : random(seed) {
    // Shared prefixes up to and past the inline part of a slot.
    for (const size_t length : {1, 7, 8, 14, 15, 16, 20}) prefixes.push_back(randomBytes(length));
  }

  std::string next() {
    static const uint32_t kBoundaryLengths[] = {0, 7, 8, 9, 14, 15, 16, 17};
    const uint32_t length = random.oneIn(2) ? kBoundaryLengths[random.below(8)] : random.below(41);
    std::string key;
    if (random.oneIn(2)) {
      key = random.pick(prefixes);
      if (key.size() > length) key.resize(length);
    }
    key += randomBytes(length - key.size());
    return key;
  }

  DeterministicRandom random;

 private:
  std::string randomBytes(size_t length) {
    static const char kBytes[] = {'\x00', '\x01', 'a', '\xfe', '\xff'};
    std::string bytes;
    for (size_t i = 0; i < length; ++i) {
      bytes += random.oneIn(8) ? static_cast<char>(random.below(256)) : kBytes[random.below(5)];
    }
    return bytes;
  }

  std::vector<std::string> prefixes;
};

}  // namespace dorvaneu_test
