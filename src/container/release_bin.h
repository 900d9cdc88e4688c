// tReleaseBin: heap blocks that an operation on a container unlinked and
// that are freed only when the bin is destroyed. A registry declares its bin
// before its lock guard, so the blocks are freed after the lock is left.
#pragma once

#include <cstddef>
#include <new>

namespace nDORVANE100 {

class tReleaseBin {
 public:
  tReleaseBin() = default;
  ~tReleaseBin() {
    for (size_t i = 0; i < count; ++i) ::operator delete(blocks[i]);
  }
  tReleaseBin(const tReleaseBin&) = delete;
  tReleaseBin& operator=(const tReleaseBin&) = delete;

  // Takes `block` (from ::operator new) to free later; null is ignored. The
  // bin holds what the deepest removal unlinks (a node and a separator per
  // level, a key and an item); should it ever be full, the block is freed at
  // once, which is correct, only earlier.
  void add(void* block) {
    if (block == nullptr) return;
    if (count == kCapacity) {
      ::operator delete(block);
      return;
    }
    blocks[count++] = block;
  }

 private:
  static constexpr size_t kCapacity = 72;
  void* blocks[kCapacity] = {};
  size_t count = 0;
};

}  // namespace nDORVANE100
