// tDigest: a 64-bit running digest of byte ranges, folded to 32 bits at the
// end, for the two digests of the module backend: what a build is made of
// (elf_image.cpp) and which load of a module the loader reports
// (module_stamp.cpp). Linux code only. Not a cryptographic hash: different
// inputs give one value by chance alone.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace nDORVANE100::platform {

class tDigest {
 public:
  // Mixes in the `bytes` bytes at `address`: each 8-byte word with a
  // multiply and a rotation, the tail byte by byte, and the length too, so
  // that ranges of different lengths or contents give different values but
  // for chance.
  void add(uintptr_t address, size_t bytes) {
    const auto* data = reinterpret_cast<const unsigned char*>(address);
    size_t at = 0;
    for (; at + sizeof(uint64_t) <= bytes; at += sizeof(uint64_t)) {
      uint64_t word = 0;
      std::memcpy(&word, data + at, sizeof word);
      mix(word);
    }
    uint64_t tail = 0;
    for (size_t shift = 0; at < bytes; ++at, shift += 8) tail |= uint64_t{data[at]} << shift;
    mix(tail ^ (uint64_t{bytes} << 56));
  }

  uint32_t folded() const {
    uint64_t value = state;
    value ^= value >> 33;
    value *= 0xFF51AFD7ED558CCDull;
    value ^= value >> 33;
    return static_cast<uint32_t>(value ^ (value >> 32));
  }

 private:
  void mix(uint64_t word) { state = std::rotl((state ^ word) * 0x9E3779B97F4A7C15ull, 29); }

  uint64_t state = 0x2545F4914F6CDD1Dull;
};

}  // namespace nDORVANE100::platform
