// The runtime's three block layouts, as the library reads and writes them.
// A handle is the address of a master pointer; the master pointer holds the
// block's current address, or null for a handle without data. The runtime
// may move a block whenever it is resized, so block addresses obtained here
// are valid only until the next runtime call: reach the block through its
// handle again after every one.
//
// Only the fixed headers are declared as structs; what follows a header is
// reached by offset, since its length is the block's own business.
//
//   string:            int32 length | `length` bytes, no terminator
//   array of strings:  int32 count | 4 bytes padding | `count` string handles
//   array of uint32:   int32 count | `count` uint32
//
// A negative length or count reads as 0: nothing is read past what the
// block states, and nothing at all when it states nonsense.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dorvaneu.h"
#include "host/runtime_interface.h"

struct HostStringBlock {
  int32_t length;
};
struct HostStringArrayBlock {
  int32_t count;
  uint32_t padding;  // never read or written
};
struct HostU32ArrayBlock {
  int32_t count;
};

namespace nDORVANE100 {

inline constexpr size_t kStringBytesOffset = 4;
inline constexpr size_t kStringArrayElementsOffset = 8;
inline constexpr size_t kU32ArrayElementsOffset = 4;
// Every element of an array of strings starts life as a string block of this
// size (length 0 and room for 4 bytes).
inline constexpr uint64_t kFreshElementBytes = 8;

static_assert(sizeof(HostStringHandle) == 8 && sizeof(HostStringArrayHandle) == 8 &&
              sizeof(HostU32ArrayHandle) == 8 && sizeof(ZkHandle) == 8);
static_assert(sizeof(HostStringBlock) == kStringBytesOffset);
static_assert(offsetof(HostStringBlock, length) == 0);
static_assert(sizeof(HostStringArrayBlock) == kStringArrayElementsOffset);
static_assert(offsetof(HostStringArrayBlock, count) == 0);
static_assert(sizeof(HostU32ArrayBlock) == kU32ArrayElementsOffset);
static_assert(offsetof(HostU32ArrayBlock, count) == 0);

// The block a handle refers to now; null for a null handle or a handle
// without data.
template <typename tBlock>
tBlock* blockOf(tBlock** handle) {
  return handle == nullptr ? nullptr : *handle;
}

template <typename tHandle>
ZkHandle asZkHandle(tHandle handle) {
  return reinterpret_cast<ZkHandle>(handle);
}

// A stated length or count as the library honours it.
inline size_t statedCount(int32_t count) { return count > 0 ? static_cast<size_t>(count) : 0; }

inline unsigned char* stringBytes(HostStringBlock* block) {
  return reinterpret_cast<unsigned char*>(block) + kStringBytesOffset;
}

// The handle variable of element `index`, inside the array block.
inline HostStringHandle* arrayElement(HostStringArrayBlock* block, size_t index) {
  return reinterpret_cast<HostStringHandle*>(reinterpret_cast<unsigned char*>(block) +
                                             kStringArrayElementsOffset) +
         index;
}

inline unsigned char* u32Elements(HostU32ArrayBlock* block) {
  return reinterpret_cast<unsigned char*>(block) + kU32ArrayElementsOffset;
}

}  // namespace nDORVANE100
