// tByteMap: an ordered map from distinct byte-string keys (unsigned byte
// order, a prefix first) to byte-string items, on tByteTree. Items are kept
// in 16-byte slots beside their keys (item_slot.h): an item of up to 15
// bytes costs no block of its own, one of up to kPoolItemLimit bytes a chunk
// of the map's own pages (item_pool.h), a longer one a block. What tByteTree
// guarantees holds here: queries allocate nothing, a refused insertion or
// replacement changes nothing, a removal never fails; what a removal or a
// replacement frees goes to a tReleaseBin, a page left empty included.
#pragma once

#include <cstddef>
#include <new>
#include <string_view>

#include "container/byte_tree.h"
#include "container/item_pool.h"
#include "container/item_slot.h"
#include "container/release_bin.h"

namespace nDORVANE100 {

class tByteMap {
 public:
  size_t size() const { return tree.size(); }
  bool empty() const { return tree.empty(); }

  bool contains(std::string_view key) const { return tree.findPayload(key) != nullptr; }

  // The item of `key`, or null when the key is absent. The view stays valid
  // until the map next changes.
  const tItemSlot* find(std::string_view key) const { return tree.findPayload(key); }

  // What one insertOrAssign hands to its bin at most: the replaced item's
  // block, or the page that the item's chunk leaves empty (or, when memory
  // is refused, the chunk or block made for the new item).
  static constexpr size_t kReleasedPerAssignment = 1;

  // Stores `item` under `key`, replacing the item the key held. Replacing
  // an item by one that fits its block allocates nothing. Throws
  // std::bad_alloc, changing nothing, when memory is refused; a replaced
  // item's block goes to `released`.
  void insertOrAssign(std::string_view key, std::string_view item, tReleaseBin& released) {
    if (tItemSlot* present = tree.findPayload(key)) {
      if (present->fitsWithoutAllocation(item)) {
        present->assignInPlace(item, pool, released);
        return;
      }
      const tItemSlot fresh = tItemSlot::make(item, pool);
      present->release(pool, released);
      *present = fresh;
      return;
    }
    const tItemSlot fresh = tItemSlot::make(item, pool);
    try {
      tree.insert(key, fresh);
    } catch (const std::bad_alloc&) {
      fresh.release(pool, released);
      throw;
    }
  }

  // True when `key` was present; its key and item blocks, what the removal
  // unlinked and a page the item left empty go to `released`.
  bool erase(std::string_view key, tReleaseBin& released) {
    tItemSlot removed;
    if (!tree.erase(key, released, &removed)) return false;
    removed.release(pool, released);
    return true;
  }

  // Calls visit(key, item) for every key in ascending order.
  template <typename tVisit>
  void forEach(tVisit&& visit) const {
    tree.forEach([&](std::string_view key, const tItemSlot& item) { visit(key, item.view()); });
  }

  size_t nodeCount() const { return tree.nodeCount(); }
  size_t pageCount() const { return pool.pageCount(); }
  // The tree's structure checked (tByteTree::verify); for tests.
  std::string_view verify() const { return tree.verify(); }

 private:
  // Declared before the tree, so destroyed after it: the tree's slots
  // point into the pool's pages (and never free them).
  tItemPool pool;
  tByteTree<tItemSlot> tree;
};

}  // namespace nDORVANE100
