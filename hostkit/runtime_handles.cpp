#include "runtime_handles.h"

#include <cstring>

namespace dorvaneu_hostkit {

int32_t countOf(const void* handle) {
  int32_t value;
  std::memcpy(&value, blockOf(handle), sizeof value);
  return value;
}

void setCountOf(const void* handle, int32_t count) {
  std::memcpy(blockOf(handle), &count, sizeof count);
}

std::string stringBytesOf(const void* string) {
  const int32_t length = countOf(string);
  if (length <= 0) return std::string();
  return std::string(reinterpret_cast<const char*>(blockOf(string) + 4),
                     static_cast<size_t>(length));
}

void** elementOf(const void* array, size_t index) {
  void** element;
  std::memcpy(&element, blockOf(array) + 8 + 8 * index, sizeof element);
  return element;
}

void setElementOf(const void* array, size_t index, const void* element) {
  std::memcpy(blockOf(array) + 8 + 8 * index, &element, sizeof element);
}

std::vector<uint32_t> u32sOf(const void* array) {
  const int32_t count = countOf(array);
  std::vector<uint32_t> numbers(count > 0 ? static_cast<size_t>(count) : 0);
  if (!numbers.empty()) std::memcpy(numbers.data(), blockOf(array) + 4, 4 * numbers.size());
  return numbers;
}

void** buildString(RuntimeAlloc alloc, std::string_view bytes, int32_t length, uint32_t slack) {
  void** string = alloc(4 + bytes.size() + slack);
  setCountOf(string, length);
  if (!bytes.empty()) std::memcpy(blockOf(string) + 4, bytes.data(), bytes.size());
  return string;
}

void** buildStringArray(RuntimeAlloc alloc, void** const* elements, size_t elementCount,
                        int32_t count, size_t slots) {
  if (slots < elementCount) slots = elementCount;
  void** array = alloc(8 + 8 * static_cast<uint64_t>(slots));
  setCountOf(array, count);
  if (elementCount != 0) std::memcpy(blockOf(array) + 8, elements, 8 * elementCount);
  return array;
}

void** buildU32Array(RuntimeAlloc alloc, const std::vector<uint32_t>& numbers, int32_t count) {
  void** array = alloc(4 + 4 * numbers.size());
  setCountOf(array, count);
  if (!numbers.empty()) std::memcpy(blockOf(array) + 4, numbers.data(), 4 * numbers.size());
  return array;
}

void freeStringArrayWith(RuntimeFree free, void** array) {
  if (array == nullptr) return;
  if (*array != nullptr) {
    const int32_t count = countOf(array);
    for (int32_t i = 0; i < count; ++i) {
      if (void** element = elementOf(array, static_cast<size_t>(i)); element != nullptr) {
        free(element);
      }
    }
  }
  free(array);
}

}  // namespace dorvaneu_hostkit
