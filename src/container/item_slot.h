// tItemSlot: an item (any bytes, NUL included) of a tByteMap in 16 bytes.
//
// Three forms, told apart by the last byte:
//  - short: an item of at most kShortItemLength bytes lives in the slot
//    itself, its bytes first, its length in the last byte, so it costs no
//    memory of its own;
//  - pooled (kPooledItemTag): an item that tItemPool holds (item_pool.h)
//    lives in a chunk of one of the map's pages; the slot holds the chunk's
//    address, its offset in its page, the item's length and its size class;
//  - long (kLongItemTag): a longer item lives in a heap block (tLongItem)
//    that the slot owns; the slot holds the block's address and the item's
//    length.
// No short length equals either tag. A chunk or a block keeps its capacity,
// so an item replaced by one that fits reuses it and the replacement
// allocates nothing.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>

#include "container/item_pool.h"
#include "container/release_bin.h"

namespace nDORVANE100 {

// The slot's layouts take an address as its first eight bytes, and a long
// item's length as the low seven bytes of a 64-bit number (setLong,
// longLength): those are its first seven bytes in memory only on a
// little-endian target.
static_assert(sizeof(uintptr_t) == 8 && std::endian::native == std::endian::little,
              "item slots keep an address in eight bytes and a length in the next seven");

inline constexpr size_t kShortItemLength = 15;
static_assert(kPoolItemStep > kShortItemLength, "pooled items are the ones too long for a slot");

struct tLongItem {
  size_t capacity;
  char* bytes() { return reinterpret_cast<char*>(this + 1); }
  const char* bytes() const { return reinterpret_cast<const char*>(this + 1); }
};

class tItemSlot {
 public:
  static constexpr unsigned char kLongItemTag = 0x80;
  static constexpr unsigned char kPooledItemTag = 0x81;

  // An empty item.
  tItemSlot() = default;

  bool isLong() const { return raw[15] == kLongItemTag; }
  bool isPooled() const { return raw[15] == kPooledItemTag; }

  std::string_view view() const {
    if (isPooled()) return {address<const char>(), pooledLength()};
    if (isLong()) return {address<tLongItem>()->bytes(), longLength()};
    return {reinterpret_cast<const char*>(raw), raw[15]};
  }

  // The heap block this slot owns, or null (also for a pooled item, whose
  // page belongs to the pool).
  void* heapBlock() const { return isLong() ? address<tLongItem>() : nullptr; }

  // Whether `item` can take this slot's place without allocating: it is
  // short, or it fits the chunk or block this slot holds.
  bool fitsWithoutAllocation(std::string_view item) const {
    if (item.size() <= kShortItemLength) return true;
    if (isPooled()) return item.size() <= tItemPool::chunkBytes(raw[12]);
    return isLong() && item.size() <= address<tLongItem>()->capacity;
  }

  // A slot holding `item`: in the slot, in a chunk of `pool` or in a fresh
  // block. Throws std::bad_alloc, changing nothing, when memory is refused.
  static tItemSlot make(std::string_view item, tItemPool& pool) {
    tItemSlot slot;
    if (item.size() <= kShortItemLength) {
      slot.setShort(item);
    } else if (tItemPool::holds(item.size())) {
      const tItemPool::tChunk chunk = pool.take(item.size());
      slot.setPooled(chunk.bytes, chunk.offset,
                     static_cast<unsigned char>(tItemPool::sizeClassOf(item.size())), item);
    } else {
      auto* block = static_cast<tLongItem*>(::operator new(sizeof(tLongItem) + item.size()));
      block->capacity = item.size();
      slot.setLong(block, item);
    }
    return slot;
  }

  // Gives up what the slot holds besides itself: a chunk goes back to
  // `pool`, a block (and a page the chunk left empty) to `released`.
  void release(tItemPool& pool, tReleaseBin& released) const {
    if (isPooled()) {
      pool.give(address<char>(), pooledOffset(), released);
    } else {
      released.add(heapBlock());
    }
  }

  // Replaces the item by `item`, which must fit (fitsWithoutAllocation); a
  // chunk or block that a short item no longer needs is given up as
  // release() does.
  void assignInPlace(std::string_view item, tItemPool& pool, tReleaseBin& released) {
    if (item.size() <= kShortItemLength) {
      // The item is copied before the chunk's first bytes become free-list
      // links, in case it is a view of them.
      const tItemSlot old = *this;
      setShort(item);
      old.release(pool, released);
    } else if (isPooled()) {
      setPooled(address<char>(), pooledOffset(), raw[12], item);
    } else {
      setLong(address<tLongItem>(), item);
    }
  }

 private:
  template <typename tTarget>
  tTarget* address() const {
    uintptr_t value = 0;
    std::memcpy(&value, raw, sizeof value);
    return reinterpret_cast<tTarget*>(value);
  }
  void setAddress(const void* target) {
    const auto value = reinterpret_cast<uintptr_t>(target);
    std::memcpy(raw, &value, sizeof value);
  }
  size_t longLength() const {
    uint64_t length = 0;
    std::memcpy(&length, raw + 8, 7);  // the low seven bytes (little-endian)
    return static_cast<size_t>(length);
  }
  uint16_t pooledOffset() const {
    uint16_t offset = 0;
    std::memcpy(&offset, raw + 8, sizeof offset);
    return offset;
  }
  size_t pooledLength() const {
    uint16_t length = 0;
    std::memcpy(&length, raw + 10, sizeof length);
    return length;
  }
  void setShort(std::string_view item) {
    std::memset(raw, 0, sizeof raw);
    if (!item.empty()) std::memcpy(raw, item.data(), item.size());
    raw[15] = static_cast<unsigned char>(item.size());
  }
  // Layout: chunk address (8 bytes), offset in its page (2), item length
  // (2), size class (1), two unused bytes, the tag.
  void setPooled(char* chunk, uint16_t offset, unsigned char sizeClass, std::string_view item) {
    std::memmove(chunk, item.data(), item.size());  // the item may be a view of the chunk
    const auto length = static_cast<uint16_t>(item.size());
    std::memset(raw, 0, sizeof raw);
    setAddress(chunk);
    std::memcpy(raw + 8, &offset, sizeof offset);
    std::memcpy(raw + 10, &length, sizeof length);
    raw[12] = sizeClass;
    raw[15] = kPooledItemTag;
  }
  void setLong(tLongItem* block, std::string_view item) {
    std::memmove(block->bytes(), item.data(), item.size());
    const uint64_t length = item.size();
    setAddress(block);
    std::memcpy(raw + 8, &length, 7);
    raw[15] = kLongItemTag;
  }

  unsigned char raw[16] = {};
};

static_assert(sizeof(tItemSlot) == 16);

}  // namespace nDORVANE100
