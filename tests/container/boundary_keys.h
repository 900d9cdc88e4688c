// Keys on both sides of the slot encoding's boundaries, for the container
// tests: the empty key, NUL and 0xFF bytes, a prefix against its extension,
// and keys of 7 to 9, 14 to 17 and 31 bytes of NUL, 'a' and 0xFF bytes, each
// with a neighbour that differs in its last byte, one a NUL longer, and one
// that differs in its first byte. Some keys occur twice.
#pragma once

#include <string>
#include <vector>

namespace dorvaneu_test {

inline const std::vector<std::string>& boundaryKeys() {
  static const std::vector<std::string> keys = [] {
    std::vector<std::string> built = {"",
                                      std::string(1, '\0'),
                                      std::string(2, '\0'),
                                      "a",
                                      "ab",
                                      "abc",
                                      "B",
                                      "10",
                                      "9",
                                      "\x7f",
                                      "\x80",
                                      "\xff"};
    for (const size_t length : {7, 8, 9, 14, 15, 16, 17, 31}) {
      for (const char fill : {'\0', 'a', '\xff'}) {
        std::string key(length, fill);
        built.push_back(key);
        key.back() = static_cast<char>(key.back() + 1);
        built.push_back(key);
        built.push_back(std::string(length, fill) + '\0');
        built.push_back("a" + std::string(length - 1, fill));
      }
    }
    return built;
  }();
  return keys;
}

}  // namespace dorvaneu_test
