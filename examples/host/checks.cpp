/*
 * Both comparisons build their message and pass the verdict to expect, the one place that counts
 * and prints a failure; the text is built even when the check passes.
 */
#include "checks.h"

#include <cstdio>

bool Checks::expect(bool ok, const std::string& what) {
  if (!ok) {
    ++failures_;
    std::printf("  WRONG: %s\n", what.c_str());
  }
  return ok;
}

bool Checks::expectEqual(int64_t got, int64_t expected, const std::string& what) {
  return expect(got == expected,
                what + ": got " + std::to_string(got) + ", expected " + std::to_string(expected));
}

bool Checks::expectEqual(const std::string& got, const std::string& expected,
                         const std::string& what) {
  return expect(got == expected, what + ": got \"" + got + "\", expected \"" + expected + "\"");
}
