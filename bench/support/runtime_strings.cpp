#include "support/runtime_strings.h"

#include <cstring>

namespace dorvaneu_bench {
namespace {

char* blockOf(RuntimeHandle handle) { return static_cast<char*>(*handle); }

int32_t lengthOf(RuntimeHandle handle) {
  int32_t length = 0;
  std::memcpy(&length, blockOf(handle), sizeof(length));
  return length;
}

RuntimeHandle elementOf(RuntimeHandle array, int32_t index) {
  return *runtimeArraySlot(array, static_cast<size_t>(index));
}

}  // namespace

RuntimeHandle* runtimeArraySlot(RuntimeHandle array, size_t index) {
  return reinterpret_cast<RuntimeHandle*>(blockOf(array) + 8 + 8 * index);
}

void setRuntimeCount(RuntimeHandle handle, int32_t count) {
  std::memcpy(blockOf(handle), &count, sizeof(count));
}

RuntimeHandle makeRuntimeString(std::string_view text) {
  RuntimeHandle string = leanRuntime().allocHandle(4 + text.size());
  setRuntimeCount(string, static_cast<int32_t>(text.size()));
  std::memcpy(blockOf(string) + 4, text.data(), text.size());
  return string;
}

void overwriteRuntimeString(RuntimeHandle string, std::string_view text) {
  std::memcpy(blockOf(string) + 4, text.data(), text.size());
}

int32_t runtimeArrayCount(RuntimeHandle array) {
  return array == nullptr || *array == nullptr ? 0 : lengthOf(array);
}

std::string_view runtimeArrayElement(RuntimeHandle array, int32_t index) {
  const RuntimeHandle element = elementOf(array, index);
  if (element == nullptr || *element == nullptr) return {};
  return std::string_view(blockOf(element) + 4, static_cast<size_t>(lengthOf(element)));
}

void releaseStringArray(RuntimeHandle& array) {
  if (array == nullptr) return;
  const LeanRuntime& runtime = leanRuntime();
  if (*array != nullptr) {
    for (int32_t i = 0; i < lengthOf(array); ++i) {
      const RuntimeHandle element = elementOf(array, i);
      if (element != nullptr) runtime.freeHandle(element);
    }
  }
  runtime.freeHandle(array);
  array = nullptr;
}

}  // namespace dorvaneu_bench
