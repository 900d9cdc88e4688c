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

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>

namespace nDORVANE100 {

// The address of a long key's block is kept in the top 56 bits of `low`:
// that holds every user-space address on x86-64 (below 2^47, or 2^56 with
// five-level paging), and on no other target is it known to.
#if defined(__x86_64__) || defined(_M_X64)
inline constexpr bool kUserAddressesBelow2To56 = true;
#else
inline constexpr bool kUserAddressesBelow2To56 = false;
#endif
static_assert(kUserAddressesBelow2To56 && sizeof(void*) == 8,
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

// Big-endian value of up to eight bytes, zero-padded on the right.
inline uint64_t loadBigEndian(const char* bytes, size_t count) {
  unsigned char buffer[8] = {};
  if (count != 0) std::memcpy(buffer, bytes, count);
  uint64_t value = 0;
  for (const unsigned char byte : buffer) value = (value << 8) | byte;
  return value;
}

inline void storeBigEndian(uint64_t value, char* bytes) {
  for (int i = 7; i >= 0; --i) {
    bytes[i] = static_cast<char>(value & 0xFF);
    value >>= 8;
  }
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

// A key to look for, prepared once per operation: its slot form (without a
// heap block) and its bytes.
struct tProbe {
  explicit tProbe(std::string_view key) : text(key) {
    high = loadBigEndian(key.data(), key.size() < 8 ? key.size() : 8);
    if (key.size() > kShortKeyLength) {
      low = kLongKeyTag;
    } else if (key.size() > 8) {
      // At most seven bytes from offset 8: the lowest byte stays free for
      // the length.
      low = loadBigEndian(key.data() + 8, key.size() - 8) | key.size();
    } else {
      low = key.size();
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

// Whether the key of `slot` sorts before `probe` (orEqual: or equals it).
// Written without branches for two short keys, the common case, so that a
// search over a node is not held up by mispredicted branches; keys whose
// first eight bytes agree and one of which is long take compareKey.
template <bool kOrEqual>
inline bool slotBefore(const tKeySlot& slot, const tProbe& probe) {
  const bool highEqual = slot.high == probe.high;
  if (highEqual && (probe.isLong() || slot.isLong())) {
    return kOrEqual ? compareKey(probe, slot) >= 0 : compareKey(probe, slot) > 0;
  }
  const bool lowBefore = kOrEqual ? slot.low <= probe.low : slot.low < probe.low;
  return (slot.high < probe.high) | (highEqual & lowBefore);
}

// The number of the `count` ascending slots that sort before `probe`
// (orEqual: or equal it), by a binary search whose steps are conditional
// moves rather than branches.
template <bool kOrEqual>
inline size_t slotsBefore(const tKeySlot* slots, size_t count, const tProbe& probe) {
  if (count == 0) return 0;
  const tKeySlot* base = slots;
  while (count > 1) {
    const size_t half = count / 2;
    base += slotBefore<kOrEqual>(base[half], probe) ? half : 0;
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
