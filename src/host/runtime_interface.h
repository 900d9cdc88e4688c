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

#include "host/runtime_functions.h"

namespace nDORVANE100 {

// A runtime handle of any kind: the address of a master pointer holding the
// block's current address.
using ZkHandle = void**;

// Element type codes of ZkResizeArray.
inline constexpr int32_t kZkTypeBytes = 5;
inline constexpr int32_t kZkTypeU32 = 7;

}  // namespace nDORVANE100

// The functions, as DORVANEU_RUNTIME_FUNCTIONS lists them:
//  ZkAllocHandle(byteCount): a new handle whose block holds at least
//    `byteCount` zero bytes; null when the runtime has no memory.
//  ZkCharCount(text): the length in bytes of a NUL-terminated text.
//  ZkResizeArray(elementTypeCode, dimensionCount, handleVariable,
//    elementCount): resizes the array held in `*handleVariable` to room for a
//    32-bit count and `elementCount` elements from byte 4 on (the count itself
//    is the caller's to write); 0 on success.
//  ZkCopyBytes(source, destination, byteCount): copies `byteCount` bytes; no
//    result.
//  ZkResizeHandle(handle, byteCount): resizes the block to at least
//    `byteCount` bytes; 0 on success.
//  ZkFreeHandle(handle): releases handle and block; never called with null.
//  ZkZeroBytes, ZkCompareChars, ZkHandleSize, ZkLowerCase: bound by the
//    library like the others, never called by it.
extern "C" {

#define DORVANEU_DECLARE_RUNTIME_FUNCTION(name, result, parameters, arguments) \
  result name parameters;
DORVANEU_RUNTIME_FUNCTIONS(DORVANEU_DECLARE_RUNTIME_FUNCTION)
#undef DORVANEU_DECLARE_RUNTIME_FUNCTION

}  // extern "C"
