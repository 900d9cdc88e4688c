// The inner steps of the conversions of convert/nZKConvert.h and
// convert/item_conversion.h, and the check that keeps lengths and counts
// within what the runtime's 32-bit fields can hold. Internal to the
// conversions and their tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "convert/handle_layout.h"
#include "dorvaneu.h"
#include "frame/status.h"

namespace nDORVANE100 {

// Result of a step when the library could not obtain a handle (no variable
// to store it into, or the runtime gave none). Otherwise a step answers 0 or
// the runtime's own failure code.
inline constexpr int32_t kStepNoHandle = 2;

// Sizes the runtime string to hold `n` bytes and sets its length to `n`;
// allocates it when `*variable` holds null. The bytes are left as the
// runtime gives them.
int32_t ResizeHostString(HostStringHandle* variable, uint64_t n);

// As ResizeHostString, then copies `n` bytes from `source` into the string.
int32_t FillHostString(HostStringHandle* variable, const char* source, uint64_t n);

// Frees the array `*variable` holds, with every element it holds, and stores
// a new array of `k` fresh elements (strings of length 0). kStepNoHandle for
// a null `variable` (nothing changed) or a refused allocation (the elements
// not yet allocated stay null handles).
int32_t RebuildHostStringArray(HostStringArrayHandle* variable, uint64_t k);

// Whether RebuildAndWriteHostStringArray writes into an array whose rebuild
// was refused part-way (some element handles made, the rest null).
enum class tRefusedRebuild : uint8_t { kWriteNothing, kWriteElementsMade };

// Rebuilds the array for `count` elements, then hands each element, in
// order, to `write(i, element)` through a copy of its handle and stores the
// copy back: writing calls the runtime, which may move the array block that
// holds the handle, so the block is reached afresh for every element.
// Writing stops at the first element the rebuild left null, and after an
// element for which `write` answers false. Answers the rebuild's code.
template <typename tWrite>
int32_t RebuildAndWriteHostStringArray(HostStringArrayHandle* variable, size_t count,
                                       tRefusedRebuild refused, tWrite&& write) {
  const int32_t code = RebuildHostStringArray(variable, count);
  if (code != 0 && refused == tRefusedRebuild::kWriteNothing) return code;
  for (size_t i = 0; i < count; ++i) {
    HostStringArrayBlock* block = variable == nullptr ? nullptr : blockOf(*variable);
    if (block == nullptr) break;
    HostStringHandle element = *arrayElement(block, i);
    if (element == nullptr) break;
    const bool goOn = write(i, element);
    *arrayElement(blockOf(*variable), i) = element;
    if (!goOn) break;
  }
  return code;
}

// Gives `out` one entry per element of the array in `*variable` and reads
// element i into entry i with `read(element, entry)`, where `element` is the
// element's handle variable inside the array. A null `variable`, a null
// handle, a handle without data and a count of 0 or less give no entries.
// `read` must not call the runtime: the block is reached once.
template <typename tRead>
void ReadHostStringArrayElements(const HostStringArrayHandle* variable,
                                 std::vector<std::string>& out, tRead&& read) {
  HostStringArrayBlock* block = variable == nullptr ? nullptr : blockOf(*variable);
  const size_t count = block == nullptr ? 0 : statedCount(block->count);
  out.resize(count);
  for (size_t i = 0; i < count; ++i) read(arrayElement(block, i), out[i]);
}

// The largest length or count a runtime block can state.
inline constexpr uint64_t kLargestHostCount = 2147483647;

// True when `count` fits a runtime length or count field; otherwise records
// the refusal in `status` and answers false.
bool FitsHostCount(uint64_t count, tStatus& status);

// The write conversions with the library side given as an address and a
// stated size, so that sizes past kLargestHostCount can be tried without
// owning that much memory: a refused size reads none of the bytes.
void WriteHostStringBytes(const char* bytes, uint64_t size, HostStringHandle* variable,
                          tStatus& status);
void WriteHostU32Numbers(const uint32_t* numbers, uint64_t count, HostU32ArrayHandle* variable,
                         tStatus& status);

}  // namespace nDORVANE100
