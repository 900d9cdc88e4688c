/*
 * Turns the leading decimal digits of a set's string into a number, without allocating or failing.
 */
#include "sets/u32_text_reading.h"

namespace nDORVANE100 {
namespace {

bool isWhiteSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

uint32_t readU32Text(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && isWhiteSpace(text[i])) ++i;
  uint64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + static_cast<uint64_t>(text[i] - '0');
    // Checking after every digit keeps the 64-bit value below 2^36, so it cannot wrap.
    if (value > UINT32_MAX) return UINT32_MAX;  // saturates; later digits cannot lower it
  }
  return static_cast<uint32_t>(value);
}

}  // namespace nDORVANE100
