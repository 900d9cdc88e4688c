// Runtime strings and arrays built and read the way a program running in the
// runtime holds them, for hosts that stand in for such a program.
//
// A handle points to a master pointer, which points to the block; a resize
// may move the block, so nothing here keeps a block address across a runtime
// call. The blocks (integers little-endian):
//   string:           int32 length at 0, then `length` bytes;
//   array of strings: int32 count at 0, 4 bytes unused, then one 8-byte
//                     string handle per element from 8 (an element may be
//                     null);
//   array of u32:     int32 count at 0, then the numbers from 4.
// The readers take any handle type and expect a live handle with data; they
// make no runtime call. The builders take the runtime function that new
// blocks come from, so that they serve any runtime module.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dorvaneu_hostkit {

using RuntimeAlloc = void** (*)(uint64_t byteCount);
using RuntimeFree = void (*)(void** handle);

// The block's current address (what the master pointer holds).
inline unsigned char* blockOf(const void* handle) {
  return static_cast<unsigned char*>(*static_cast<void* const*>(handle));
}

// The length or count at the start of every block.
int32_t countOf(const void* handle);
void setCountOf(const void* handle, int32_t count);

// The `length` bytes of a string (none when the length is 0 or negative).
std::string stringBytesOf(const void* string);

// Element slot `index` of an array of strings.
void** elementOf(const void* array, size_t index);
void setElementOf(const void* array, size_t index, const void* element);

// The `count` numbers of an array of u32 (none when the count is 0 or
// negative).
std::vector<uint32_t> u32sOf(const void* array);

// A string whose length field states `length` (any value) and whose block
// holds `bytes` and then `slack` more bytes as the runtime gives them.
void** buildString(RuntimeAlloc alloc, std::string_view bytes, int32_t length, uint32_t slack);

// An array of strings stating `count` (any value), with room for `slots`
// element handles (at least `elementCount`), the first `elementCount` of them
// set from `elements`.
void** buildStringArray(RuntimeAlloc alloc, void** const* elements, size_t elementCount,
                        int32_t count, size_t slots);

// An array of u32 stating `count` (any value) and holding `numbers`.
void** buildU32Array(RuntimeAlloc alloc, const std::vector<uint32_t>& numbers, int32_t count);

// Frees an array of strings with every element handle its count covers (null
// elements skipped). A null handle is ignored; one without data is freed
// alone.
void freeStringArrayWith(RuntimeFree free, void** array);

}  // namespace dorvaneu_hostkit
