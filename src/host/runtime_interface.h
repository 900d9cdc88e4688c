// The runtime's memory-manager functions, as the library calls them. Each
// name here is one of the library's forwarding entries: it finds the runtime
// module serving the calling thread, binds the function of that name in it,
// and passes the call on with the arguments untouched. The library is never
// linked against a runtime.
//
// Rules for callers:
//  - never call any of these while a registry lock is held;
//  - after any call that may resize a block, reach the block through its
//    handle again: the runtime may have moved it.
#pragma once

#include <cstdint>

namespace nDORVANE100 {

// A runtime handle of any kind: the address of a master pointer holding the
// block's current address.
using ZkHandle = void**;

// Element type codes of ZkResizeArray.
inline constexpr int32_t kZkTypeBytes = 5;
inline constexpr int32_t kZkTypeU32 = 7;

}  // namespace nDORVANE100

extern "C" {

// Called by the library.

// A new handle whose block holds at least `byteCount` zero bytes; null when
// the runtime has no memory.
nDORVANE100::ZkHandle ZkAllocHandle(uint64_t byteCount);
// The length in bytes of a NUL-terminated text.
int32_t ZkCharCount(const char* text);
// Resizes the array held in `*handleVariable` to room for a 32-bit count and
// `elementCount` elements from byte 4 on (the count itself is the caller's to
// write). 0 on success.
int32_t ZkResizeArray(int32_t elementTypeCode, int32_t dimensionCount,
                      nDORVANE100::ZkHandle* handleVariable, int64_t elementCount);
// Copies `byteCount` bytes; no result.
void ZkCopyBytes(const void* source, void* destination, uint64_t byteCount);
// Resizes the block to at least `byteCount` bytes; 0 on success.
int32_t ZkResizeHandle(nDORVANE100::ZkHandle handle, uint64_t byteCount);
// Releases handle and block; never called with null.
void ZkFreeHandle(nDORVANE100::ZkHandle handle);

// Bound by the library like the others, never called by it.
void ZkZeroBytes(void* destination, uint64_t byteCount);
int32_t ZkCompareChars(const char* left, const char* right);
uint64_t ZkHandleSize(nDORVANE100::ZkHandle handle);
void ZkLowerCase(char* text, uint64_t byteCount);

}  // extern "C"
