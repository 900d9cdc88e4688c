// The decimal text under which a number is stored in a set: what the
// formatted-output conversion "%u" writes (digits only, no sign, no leading
// zeros, at most ten digits). Built on the stack: formatting allocates
// nothing.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string_view>

namespace nDORVANE100 {

class tU32Text {
 public:
  explicit tU32Text(uint32_t number) {
    const int written = std::snprintf(digits, sizeof(digits), "%u", static_cast<unsigned>(number));
    length = written > 0 ? static_cast<size_t>(written) : 0;
  }

  std::string_view view() const { return std::string_view(digits, length); }

 private:
  char digits[11];  // "4294967295" and its NUL
  size_t length;
};

}  // namespace nDORVANE100
