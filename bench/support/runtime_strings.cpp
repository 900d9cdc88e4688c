#include "support/runtime_strings.h"

#include <cstring>

#include "runtime_handles.h"

namespace dorvaneu_bench {

RuntimeHandle* runtimeArraySlot(RuntimeHandle array, size_t index) {
  return reinterpret_cast<RuntimeHandle*>(dorvaneu_hostkit::blockOf(array) + 8 + 8 * index);
}

void setRuntimeCount(RuntimeHandle handle, int32_t count) {
  dorvaneu_hostkit::setCountOf(handle, count);
}

RuntimeHandle makeRuntimeString(std::string_view text) {
  return dorvaneu_hostkit::buildString(leanRuntime().allocHandle, text,
                                       static_cast<int32_t>(text.size()), 0);
}

void overwriteRuntimeString(RuntimeHandle string, std::string_view text) {
  std::memcpy(dorvaneu_hostkit::blockOf(string) + 4, text.data(), text.size());
}

int32_t runtimeArrayCount(RuntimeHandle array) {
  return array == nullptr || *array == nullptr ? 0 : dorvaneu_hostkit::countOf(array);
}

std::string_view runtimeArrayElement(RuntimeHandle array, int32_t index) {
  const RuntimeHandle element = dorvaneu_hostkit::elementOf(array, static_cast<size_t>(index));
  if (element == nullptr || *element == nullptr) return {};
  return std::string_view(reinterpret_cast<const char*>(dorvaneu_hostkit::blockOf(element) + 4),
                          static_cast<size_t>(dorvaneu_hostkit::countOf(element)));
}

void releaseStringArray(RuntimeHandle& array) {
  dorvaneu_hostkit::freeStringArrayWith(leanRuntime().freeHandle, array);
  array = nullptr;
}

}  // namespace dorvaneu_bench
