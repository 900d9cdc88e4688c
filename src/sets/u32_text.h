// The decimal text under which a number is stored in a set: what the
// formatted-output conversion "%u" writes (digits only, no sign, no leading
// zeros, at most ten digits). Built on the stack: formatting allocates
// nothing.
#pragma once

#include <cstdint>
#include <cstddef>
#include <string_view>

namespace nDORVANE100 {

class tU32Text {
 public:
  explicit tU32Text(uint32_t number) {
    // Digits from the last one back, then moved to the front; a number
    // look-up costs this much, so no formatted-output call.
    char reversed[10];
    size_t count = 0;
    do {
      reversed[count++] = static_cast<char>('0' + number % 10);
      number /= 10;
    } while (number != 0);
    for (size_t i = 0; i < count; ++i) digits[i] = reversed[count - 1 - i];
    digits[count] = '\0';
    length = count;
  }

  std::string_view view() const { return std::string_view(digits, length); }

 private:
  char digits[11];  // "4294967295" and its NUL
  size_t length;
};

}  // namespace nDORVANE100
