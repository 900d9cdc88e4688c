// tItemPool: storage of a tByteMap's medium items (kPoolItemStep up to
// kPoolItemLimit bytes) in pages of the map's own, so that such an item
// costs its bytes rounded up to a multiple of 16 plus a small share of a
// page, and a new item allocates only when its size class's pages are full.
//
// Each size class (chunks of 16, 32, ... kPoolItemLimit bytes) keeps its
// pages on a circular doubly linked list. Invariants:
//  - every page on a class's list holds at least one item: a page that
//    becomes empty is unlinked at once and handed to a tReleaseBin, so a map
//    emptied by removals holds no page;
//  - the pages with a free chunk come first, the full ones after them; so a
//    chunk is always taken from the head page, and a full head page means
//    every page of the class is full;
//  - a page's chunks at `fresh` and beyond were never handed out; freed
//    chunks below `fresh` form the page's free list, linked through their
//    first two bytes.
// A new page takes twice the chunks of the class's largest recent page (4
// at first, up to a page of kPoolPageBytes), so a map with a few items
// stays small and a large one allocates rarely.
// No page points back at the pool: moving the pool moves only the heads.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include "container/release_bin.h"

namespace nDORVANE100 {

inline constexpr size_t kPoolItemStep = 16;
inline constexpr size_t kPoolItemLimit = 256;
// A page's block, chosen so that glibc's chunk of it stays within 4 KiB.
inline constexpr size_t kPoolPageBytes = 4096 - 16;

class tItemPool {
 public:
  // Where a pooled item lives: its bytes, and their offset in their page
  // (which leads back to the page).
  struct tChunk {
    char* bytes;
    uint16_t offset;
  };

  tItemPool() = default;
  ~tItemPool() { destroy(); }
  tItemPool(const tItemPool&) = delete;
  tItemPool& operator=(const tItemPool&) = delete;
  tItemPool(tItemPool&& other) noexcept { takeFrom(other); }
  tItemPool& operator=(tItemPool&& other) noexcept {
    if (this != &other) {
      destroy();
      takeFrom(other);
    }
    return *this;
  }

  // Whether an item of `length` bytes belongs in the pool.
  static constexpr bool holds(size_t length) {
    return length >= kPoolItemStep && length <= kPoolItemLimit;
  }
  // The size class of such an item, and the bytes its chunks hold.
  static constexpr unsigned sizeClassOf(size_t length) {
    return static_cast<unsigned>((length - 1) / kPoolItemStep);
  }
  static constexpr size_t chunkBytes(unsigned sizeClass) { return (sizeClass + 1) * kPoolItemStep; }

  // A chunk for an item of `length` bytes (holds(length)). Throws
  // std::bad_alloc, changing nothing, when a new page is refused.
  tChunk take(size_t length) {
    const unsigned sizeClass = sizeClassOf(length);
    tPage* page = heads[sizeClass];
    if (page == nullptr || page->used == page->capacity) page = addPage(sizeClass);
    uint16_t index = 0;
    if (page->freeHead != kNoChunk) {
      index = page->freeHead;
      std::memcpy(&page->freeHead, chunkAt(page, index), sizeof page->freeHead);
    } else {
      index = page->fresh++;
    }
    // A page that fills moves behind the pages with room: on a circular
    // list that is advancing the head.
    if (++page->used == page->capacity) heads[sizeClass] = page->next;
    char* bytes = chunkAt(page, index);
    return {bytes, static_cast<uint16_t>(bytes - reinterpret_cast<char*>(page))};
  }

  // Gives back the chunk of `bytes` at `offset` in its page. Never
  // allocates; a page left empty goes to `released`.
  void give(char* bytes, uint16_t offset, tReleaseBin& released) {
    auto* page = reinterpret_cast<tPage*>(bytes - offset);
    const unsigned sizeClass = page->sizeClass;
    const bool wasFull = page->used == page->capacity;
    const auto index = static_cast<uint16_t>((offset - sizeof(tPage)) / chunkBytes(sizeClass));
    std::memcpy(bytes, &page->freeHead, sizeof page->freeHead);
    page->freeHead = index;
    --page->used;
    if (page->used == 0) {
      unlink(sizeClass, page);
      released.add(page);
    } else if (wasFull) {
      // It has room again: to the front, ahead of the full pages.
      unlink(sizeClass, page);
      pushFront(sizeClass, page);
    }
  }

  // The number of pages held. For tests.
  size_t pageCount() const {
    size_t pages = 0;
    for (tPage* head : heads) {
      if (head == nullptr) continue;
      const tPage* page = head;
      do {
        ++pages;
        page = page->next;
      } while (page != head);
    }
    return pages;
  }

 private:
  static constexpr unsigned kClasses = static_cast<unsigned>(kPoolItemLimit / kPoolItemStep);
  static constexpr uint16_t kNoChunk = 0xFFFF;
  static constexpr uint16_t kFirstPageChunks = 4;

  struct tPage {
    tPage* prev;
    tPage* next;
    uint16_t freeHead;  // first chunk of the free list, or kNoChunk
    uint16_t used;      // chunks holding an item
    uint16_t fresh;     // chunks handed out at least once
    uint16_t capacity;
    uint16_t sizeClass;
  };
  static_assert(kPoolPageBytes < 65536, "offsets in a page are 16-bit");

  static char* chunkAt(tPage* page, uint16_t index) {
    char* const chunks = reinterpret_cast<char*>(page + 1);  // right after the header
    return chunks + static_cast<size_t>(index) * chunkBytes(page->sizeClass);
  }

  // A fresh page at the head of class `sizeClass`, whose pages are all full
  // (or which has none).
  tPage* addPage(unsigned sizeClass) {
    const size_t most = (kPoolPageBytes - sizeof(tPage)) / chunkBytes(sizeClass);
    // The page that filled last is the head's predecessor (a page that
    // fills moves behind the others).
    const tPage* head = heads[sizeClass];
    size_t chunks = kFirstPageChunks;
    if (head != nullptr)
      chunks = static_cast<size_t>(std::max(head->capacity, head->prev->capacity)) * 2;
    if (chunks > most) chunks = most;
    auto* page =
        static_cast<tPage*>(::operator new(sizeof(tPage) + chunks * chunkBytes(sizeClass)));
    page->freeHead = kNoChunk;
    page->used = 0;
    page->fresh = 0;
    page->capacity = static_cast<uint16_t>(chunks);
    page->sizeClass = static_cast<uint16_t>(sizeClass);
    pushFront(sizeClass, page);
    return page;
  }

  void pushFront(unsigned sizeClass, tPage* page) {
    tPage* head = heads[sizeClass];
    if (head == nullptr) {
      page->prev = page;
      page->next = page;
    } else {
      page->next = head;
      page->prev = head->prev;
      head->prev->next = page;
      head->prev = page;
    }
    heads[sizeClass] = page;
  }

  void unlink(unsigned sizeClass, tPage* page) {
    if (page->next == page) {
      heads[sizeClass] = nullptr;
      return;
    }
    page->prev->next = page->next;
    page->next->prev = page->prev;
    if (heads[sizeClass] == page) heads[sizeClass] = page->next;
  }

  void destroy() {
    for (tPage*& head : heads) {
      if (head == nullptr) continue;
      head->prev->next = nullptr;  // opens the circle
      for (tPage* page = std::exchange(head, nullptr); page != nullptr;) {
        tPage* next = page->next;
        ::operator delete(page);
        page = next;
      }
    }
  }

  void takeFrom(tItemPool& other) {
    for (unsigned i = 0; i < kClasses; ++i) heads[i] = std::exchange(other.heads[i], nullptr);
  }

  tPage* heads[kClasses] = {};
};

}  // namespace nDORVANE100
