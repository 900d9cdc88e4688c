// What every export does at its boundary: no C++ exception ever leaves the
// library. An export whose work throws (an exhausted allocation, say) answers
// 0 or does nothing; the registries have already left their locks through
// their scoped guards by then.
#pragma once

#include <cstdint>
#include <string_view>

namespace nDORVANE100 {

// Runs a yes/no export body; the answer is exactly 1 or 0.
template <typename tBody>
int32_t answerYesNo(tBody&& body) noexcept {
  try {
    return body() ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

// Runs an export body that answers nothing.
template <typename tBody>
void runExport(tBody&& body) noexcept {
  try {
    body();
  } catch (...) {
  }
}

// A text argument as the library reads it: up to its first NUL byte. Callers
// test for a null pointer first (a null text makes the export do nothing).
inline std::string_view textArgument(const char* text) { return std::string_view(text); }

}  // namespace nDORVANE100
