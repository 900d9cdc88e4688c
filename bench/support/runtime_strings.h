// Runtime strings and arrays of strings built and read with the lean
// runtime, as a runtime program would hold them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "support/host.h"

namespace dorvaneu_bench {

// A new runtime string holding `text`.
RuntimeHandle makeRuntimeString(std::string_view text);

// Overwrites the bytes of a runtime string of the same length.
void overwriteRuntimeString(RuntimeHandle string, std::string_view text);

// The element count of a runtime array (0 for a null handle).
int32_t runtimeArrayCount(RuntimeHandle array);

// Element `index` of a runtime array of strings, as a view of its bytes.
std::string_view runtimeArrayElement(RuntimeHandle array, int32_t index);

// Replaces the array in `array` with a new runtime array holding
// `text(element)` for each element of `elements`, making the runtime calls
// a direct writer needs: the old array and its elements freed, one
// allocation for the array, and per element one allocation, one resize to
// its length and one copy of its bytes.
template <typename Elements, typename Text>
void writeStringArray(const Elements& elements, Text text, RuntimeHandle& array);

// Frees a runtime array of strings with every element, as the library does
// before it hands out a new one; the variable is left null.
void releaseStringArray(RuntimeHandle& array);

// The element slot `index` of a runtime array of strings.
RuntimeHandle* runtimeArraySlot(RuntimeHandle array, size_t index);

// Sets the 32-bit count or length at the start of a block.
void setRuntimeCount(RuntimeHandle handle, int32_t count);

template <typename Elements, typename Text>
void writeStringArray(const Elements& elements, Text text, RuntimeHandle& array) {
  const LeanRuntime& runtime = leanRuntime();
  releaseStringArray(array);
  array = runtime.allocHandle(8 + 8 * elements.size());
  setRuntimeCount(array, static_cast<int32_t>(elements.size()));
  size_t index = 0;
  for (const auto& element : elements) {
    const std::string_view bytes = text(element);
    RuntimeHandle string = runtime.allocHandle(8);
    *runtimeArraySlot(array, index++) = string;
    runtime.resizeHandle(string, 4 + bytes.size());
    setRuntimeCount(string, static_cast<int32_t>(bytes.size()));
    runtime.copyBytes(bytes.data(), static_cast<char*>(*string) + 4, bytes.size());
  }
}

}  // namespace dorvaneu_bench
