// The inner steps of the conversions of convert/host_conversion.h, and the
// check that keeps lengths and counts within what the runtime's 32-bit
// fields can hold. Internal to the conversions and their tests.
#pragma once

#include <cstdint>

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
