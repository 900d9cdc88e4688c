// tItemSlot: an item (any bytes, NUL included) of a tByteMap in 16 bytes.
//
// An item of at most kShortItemLength bytes lives in the slot itself: its
// bytes first, its length in the last byte, so small items cost no heap
// block. A longer item lives in a heap block (tLongItem) that the slot owns:
// the slot holds the block's address and the item's length, and the tag
// kLongItemTag in the last byte, which no short length equals. The block
// keeps its capacity, so an item replaced by one that fits reuses it and
// the replacement allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>

namespace nDORVANE100 {

inline constexpr size_t kShortItemLength = 15;

struct tLongItem {
  size_t capacity;
  char* bytes() { return reinterpret_cast<char*>(this + 1); }
  const char* bytes() const { return reinterpret_cast<const char*>(this + 1); }
};

class tItemSlot {
 public:
  static constexpr unsigned char kLongItemTag = 0x80;

  // An empty item.
  tItemSlot() = default;

  bool isLong() const { return raw[15] == kLongItemTag; }

  std::string_view view() const {
    if (!isLong()) return {reinterpret_cast<const char*>(raw), raw[15]};
    return {longItem()->bytes(), longLength()};
  }

  // The heap block this slot owns, or null.
  void* heapBlock() const { return isLong() ? longItem() : nullptr; }

  // Whether `item` can take this slot's place without a new block: it is
  // short, or it fits the block this slot owns.
  bool fitsWithoutAllocation(std::string_view item) const {
    return item.size() <= kShortItemLength || (isLong() && item.size() <= longItem()->capacity);
  }

  // A slot holding `item`, with a fresh block when the item is long; throws
  // std::bad_alloc when memory is refused.
  static tItemSlot make(std::string_view item) {
    tItemSlot slot;
    if (item.size() <= kShortItemLength) {
      slot.setShort(item);
      return slot;
    }
    auto* block = static_cast<tLongItem*>(::operator new(sizeof(tLongItem) + item.size()));
    block->capacity = item.size();
    slot.setLong(block, item);
    return slot;
  }

  // Replaces the item by `item`, which must fit (fitsWithoutAllocation); a
  // block that a short item no longer needs goes to `released`, to be freed
  // by the caller.
  void assignInPlace(std::string_view item, void*& released) {
    released = nullptr;
    if (item.size() <= kShortItemLength) {
      released = heapBlock();
      setShort(item);
      return;
    }
    setLong(longItem(), item);
  }

 private:
  tLongItem* longItem() const {
    uintptr_t address = 0;
    std::memcpy(&address, raw, sizeof address);
    return reinterpret_cast<tLongItem*>(address);
  }
  size_t longLength() const {
    uint64_t length = 0;
    std::memcpy(&length, raw + 8, 7);  // little-endian x86-64: the low seven bytes
    return static_cast<size_t>(length);
  }
  void setShort(std::string_view item) {
    std::memset(raw, 0, sizeof raw);
    if (!item.empty()) std::memcpy(raw, item.data(), item.size());
    raw[15] = static_cast<unsigned char>(item.size());
  }
  void setLong(tLongItem* block, std::string_view item) {
    std::memcpy(block->bytes(), item.data(), item.size());
    const uint64_t length = item.size();
    const auto address = reinterpret_cast<uintptr_t>(block);
    std::memcpy(raw, &address, sizeof address);
    std::memcpy(raw + 8, &length, 7);
    raw[15] = kLongItemTag;
  }

  unsigned char raw[16] = {};
};

static_assert(sizeof(tItemSlot) == 16);

}  // namespace nDORVANE100
