// tKeySlot: how the ordered containers hold one byte-string key in 16 bytes.
//
// A short key (at most kShortKeyLength bytes) lives wholly in the slot: its
// bytes, zero-padded to 15, big-endian in `high` (bytes 0..7) and in the top
// seven bytes of `low` (bytes 8..14), its length in the lowest byte of
// `low`. Comparing two short slots as one unsigned 128-bit number (`high`
// first, then `low`) is then exactly the keys' unsigned byte order with a
// prefix first: the bytes decide where they differ, and where the padded
// bytes agree the shorter key, a prefix padded with zeros, has the smaller
// length byte.
//
// A longer key lives in a heap block (tLongKey) that the slot owns; `high`
// still holds its first eight bytes, so most comparisons end there without
// leaving the node. `low` holds the block's address shifted up by eight bits
// and the tag kLongKeyTag, which no short length equals. The shift keeps the
// whole address: user-space addresses of x86-64 processes stay below 2^56.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>

#include "platform/processor.h"

namespace nDORVANE100 {

// The address of a long key's block is kept in the top 56 bits of `low`.
static_assert(platform::kUserAddressesBelow2To56 && sizeof(void*) == 8,
              "key slots keep a heap address in 56 bits, which x86-64 guarantees");

inline constexpr size_t kShortKeyLength = 15;
inline constexpr uint64_t kLongKeyTag = 16;

// The heap block of a key longer than kShortKeyLength: its length, then its
// bytes.
struct tLongKey {
  size_t length;
  char* bytes() { return reinterpret_cast<char*>(this + 1); }
  const char* bytes() const { return reinterpret_cast<const char*>(this + 1); }
};

// The slot layout is written for a little-endian processor: its integers
// are loaded from and stored to the key's bytes with one byte swap.
static_assert(std::endian::native == std::endian::little,
              "big-endian loads are a byte swap of a native load");

// Big-endian value of up to eight bytes, zero-padded on the right. Made of
// fixed-size loads (one of eight bytes, or of four, two and one as the
// count has them), so that it compiles to a few instructions rather than a
// call of the C library's memcpy or a loop over the bytes.
inline uint64_t loadBigEndian(const char* bytes, size_t count) {
  if (count >= 8) {
    uint64_t word;
    std::memcpy(&word, bytes, 8);
    return __builtin_bswap64(word);
  }
  uint64_t value = 0;
  size_t at = 0;
  if ((count & 4) != 0) {
    uint32_t word;
    std::memcpy(&word, bytes, 4);
    value = static_cast<uint64_t>(__builtin_bswap32(word)) << 32;
    at = 4;
  }
  if ((count & 2) != 0) {
    uint16_t word;
    std::memcpy(&word, bytes + at, 2);
    value |= static_cast<uint64_t>(__builtin_bswap16(word)) << (48 - 8 * at);
    at += 2;
  }
  if ((count & 1) != 0)
    value |= static_cast<uint64_t>(static_cast<uint8_t>(bytes[at])) << (56 - 8 * at);
  return value;
}

inline void storeBigEndian(uint64_t value, char* bytes) {
  const uint64_t word = __builtin_bswap64(value);
  std::memcpy(bytes, &word, 8);
}

struct tKeySlot {
  uint64_t high;
  uint64_t low;

  bool isLong() const { return (low & 0xFF) == kLongKeyTag; }
  tLongKey* longKey() const {
    return reinterpret_cast<tLongKey*>(static_cast<uintptr_t>(low >> 8));
  }
  // The heap block this slot owns, or null for a short key.
  void* heapBlock() const { return isLong() ? longKey() : nullptr; }
};

// A key to look for, prepared once per operation: its slot form and its
// bytes. A short key's `high` and `low` are exactly its slot. A long key's
// `low` holds its bytes 8..14 with kLongKeyTag below them: compared as a
// 128-bit number with a short key's slot, that orders the two exactly too
// (where bytes 8..14 agree, the short key is a prefix of the long one and
// its length byte is below the tag). Only a long slot needs its heap block
// to be ordered against a probe, and only when their first eight bytes
// agree.
struct tProbe {
  explicit tProbe(std::string_view key) : text(key) {
    const size_t size = key.size();
    high = loadBigEndian(key.data(), size < 8 ? size : 8);
    if (size <= 8) {
      low = size;
    } else {
      // At most seven bytes from offset 8: the lowest byte stays free for
      // the length or the tag.
      const size_t tail = size - 8 < 7 ? size - 8 : 7;
      low = loadBigEndian(key.data() + 8, tail) | (size > kShortKeyLength ? kLongKeyTag : size);
    }
  }

  bool isLong() const { return text.size() > kShortKeyLength; }

  uint64_t high;
  uint64_t low;
  std::string_view text;
};

// The bytes of a slot's key from offset 8 on (empty for a key of at most
// eight bytes). A short key's bytes are written into `buffer`.
inline std::string_view slotTail(const tKeySlot& slot, char (&buffer)[8]) {
  if (slot.isLong()) {
    const tLongKey* key = slot.longKey();
    return {key->bytes() + 8, key->length - 8};
  }
  const size_t length = slot.low & 0xFF;
  if (length <= 8) return {};
  storeBigEndian(slot.low, buffer);
  return {buffer, length - 8};
}

// The whole key of a slot; a short key's bytes are written into `buffer`.
inline std::string_view slotKey(const tKeySlot& slot, char (&buffer)[16]) {
  if (slot.isLong()) {
    const tLongKey* key = slot.longKey();
    return {key->bytes(), key->length};
  }
  storeBigEndian(slot.high, buffer);
  storeBigEndian(slot.low, buffer + 8);
  return {buffer, static_cast<size_t>(slot.low & 0xFF)};
}

// Negative, zero or positive as `probe` sorts before, equal to or after the
// key of `slot`.
inline int compareKey(const tProbe& probe, const tKeySlot& slot) {
  if (probe.high != slot.high) return probe.high < slot.high ? -1 : 1;
  if (!probe.isLong() && !slot.isLong()) {
    if (probe.low == slot.low) return 0;
    return probe.low < slot.low ? -1 : 1;
  }
  // The first eight bytes agree (a key shorter than eight bytes that agrees
  // there is a prefix of the other, and its empty tail sorts first).
  char buffer[8];
  const std::string_view probeTail =
      probe.text.size() > 8 ? probe.text.substr(8) : std::string_view();
  const int order = probeTail.compare(slotTail(slot, buffer));
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

// A slot or probe as one unsigned 128-bit number, `high` first. Both
// compilers of the library (GCC, clang) have the type; __extension__ marks
// it as the extension it is.
__extension__ using tSlotImage = unsigned __int128;

// Whether the key of `slot` sorts before `probe` (orEqual: or equals it).
// Unless the slot is long and agrees with the probe in its first eight
// bytes, the slot and the probe compare as their 128-bit images (see
// tProbe), without a branch; the exception, rare unless long keys share
// their first eight bytes, takes compareKey.
template <bool kOrEqual>
inline bool slotBefore(const tKeySlot& slot, const tProbe& probe) {
  if (slot.isLong() && slot.high == probe.high) [[unlikely]] {
    const int order = compareKey(probe, slot);
    return kOrEqual ? order >= 0 : order > 0;
  }
  const tSlotImage slotImage = (static_cast<tSlotImage>(slot.high) << 64) | slot.low;
  const tSlotImage probeImage = (static_cast<tSlotImage>(probe.high) << 64) | probe.low;
  return kOrEqual ? slotImage <= probeImage : slotImage < probeImage;
}

// The number of the `count` ascending slots that sort before `probe`
// (orEqual: or equal it), by a binary search without branches on the
// comparisons: each step keeps `base` or moves it to the middle by a
// conditional move. (As `base += before ? half : 0`, each step became a
// branch that the probes' random order mispredicted every other time.)
template <bool kOrEqual>
inline size_t slotsBefore(const tKeySlot* slots, size_t count, const tProbe& probe) {
  if (count == 0) return 0;
  const tKeySlot* base = slots;
  while (count > 1) {
    const size_t half = count / 2;
    const tKeySlot* middle = base + half;
    base = platform::selectWithoutBranch(slotBefore<kOrEqual>(*middle, probe), middle, base);
    count -= half;
  }
  return static_cast<size_t>(base - slots) + (slotBefore<kOrEqual>(*base, probe) ? 1 : 0);
}

// The slot of a short key.
inline tKeySlot shortKeySlot(const tProbe& probe) { return {probe.high, probe.low}; }

// The size of the heap block of a long key.
inline size_t longKeyBytes(std::string_view key) { return sizeof(tLongKey) + key.size(); }

// Writes `key` into `block` (of longKeyBytes(key) bytes).
inline tLongKey* copyLongKey(void* block, std::string_view key) {
  auto* copy = static_cast<tLongKey*>(block);
  copy->length = key.size();
  std::memcpy(copy->bytes(), key.data(), key.size());
  return copy;
}

// A heap block holding `key`, not yet owned by any slot; throws
// std::bad_alloc when memory is refused.
inline tLongKey* newLongKey(std::string_view key) {
  return copyLongKey(::operator new(longKeyBytes(key)), key);
}

// The slot of `probe`'s key; a long key takes `block` (from newLongKey).
inline tKeySlot keySlot(const tProbe& probe, tLongKey* block) {
  if (!probe.isLong()) return shortKeySlot(probe);
  return {probe.high,
          (static_cast<uint64_t>(reinterpret_cast<uintptr_t>(block)) << 8) | kLongKeyTag};
}

}  // namespace nDORVANE100
