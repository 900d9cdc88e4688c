// Reads a fuzzer's input as a stream of small decisions. Every read is
// defined for every input: once the bytes run out, numbers read as 0 and
// byte strings as empty, so a target never has to check for the end itself
// and a short input simply makes fewer, simpler calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace dorvaneu_fuzz {

class InputReader {
 public:
  InputReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool exhausted() const { return offset_ >= size_; }

  uint8_t byte() { return exhausted() ? 0 : data_[offset_++]; }

  // One of `choices` values (0 .. choices - 1); `choices` is at least 1.
  uint32_t choice(uint32_t choices) { return byte() % choices; }

  uint32_t u32() {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(byte()) << (8 * i);
    return value;
  }
  int32_t i32() {
    const uint32_t bits = u32();
    int32_t value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  uint64_t u64() { return u32() | static_cast<uint64_t>(u32()) << 32; }

  // A length byte, then that many bytes (at most `limit`, and at most what is
  // left).
  std::string bytes(size_t limit) {
    size_t length = byte();
    if (length > limit) length = length % (limit + 1);
    if (length > size_ - offset_ && !exhausted()) length = size_ - offset_;
    if (exhausted()) return std::string();
    std::string out(reinterpret_cast<const char*>(data_ + offset_), length);
    offset_ += length;
    return out;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t offset_ = 0;
};

}  // namespace dorvaneu_fuzz
