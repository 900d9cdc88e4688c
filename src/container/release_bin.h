// tReleaseBin: heap blocks that operations on a container unlinked and that
// are freed only when the bin is destroyed. A registry declares its bin
// before its lock guard, so the blocks are freed after the lock is left.
//
// The bin itself has room for what one removal unlinks (byte_tree.h ties
// kCapacity to the tree's height). A registry that runs a batch of
// operations under one hold of its lock reserves room for the whole batch
// when it builds the bin, before the lock is taken, so that even the largest
// batch frees nothing while the lock is held.
#pragma once

#include <cstddef>
#include <memory>
#include <new>

namespace nDORVANE100 {

class tReleaseBin {
 public:
  // The blocks that the bin holds without reserving room.
  static constexpr size_t kCapacity = 72;

  // Room for kCapacity blocks, in the bin itself.
  tReleaseBin() = default;
  // Room for at least `blocks` blocks: beyond kCapacity it is allocated
  // now, so this throws std::bad_alloc when memory is refused.
  explicit tReleaseBin(size_t blocks)
      : extra(blocks > kCapacity ? std::make_unique_for_overwrite<void*[]>(blocks - kCapacity)
                                 : nullptr),
        capacity(blocks > kCapacity ? blocks : kCapacity) {}
  ~tReleaseBin() {
    for (size_t i = 0; i < count; ++i) ::operator delete(at(i));
  }
  tReleaseBin(const tReleaseBin&) = delete;
  tReleaseBin& operator=(const tReleaseBin&) = delete;

  // Takes `block` (from ::operator new) to free later; null is ignored.
  // Should the bin ever be full, the block is freed at once, which is
  // correct, only earlier.
  void add(void* block) {
    if (block == nullptr) return;
    if (count == capacity) {
      ::operator delete(block);
      return;
    }
    at(count++) = block;
  }

 private:
  void*& at(size_t i) { return i < kCapacity ? blocks[i] : extra[i - kCapacity]; }

  void* blocks[kCapacity] = {};
  std::unique_ptr<void*[]> extra;  // the reserved room beyond kCapacity
  size_t capacity = kCapacity;
  size_t count = 0;
};

}  // namespace nDORVANE100
