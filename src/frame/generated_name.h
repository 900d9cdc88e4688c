// Names the set and hash registries generate for a caller who leaves the
// name empty: the registry's prefix followed by its 32-bit counter, written
// as a signed decimal number. Past 2^31 the suffix therefore turns negative
// and counts back towards zero ("-2147483648" ... "-1"), then wraps to "0".
#pragma once

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

namespace nDORVANE100 {

inline void assignGeneratedName(std::string& name, std::string_view prefix, uint32_t number) {
  char digits[16];
  const size_t length = static_cast<size_t>(
      std::to_chars(digits, digits + sizeof(digits), static_cast<int32_t>(number)).ptr - digits);
  name.reserve(prefix.size() + length);
  name.assign(prefix);
  name.append(digits, length);
}

}  // namespace nDORVANE100
