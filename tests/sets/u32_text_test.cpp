// The decimal text of a number is what "%u" writes, for every length of
// number and its edges.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "sets/u32_text.h"

namespace nDORVANE100 {
namespace {

TEST(U32Text, WritesWhatPercentUWrites) {
  std::vector<uint32_t> numbers = {0u,   1u,          9u,          10u,         99u,
                                   100u, 4294967295u, 4294967294u, 1000000000u, 999999999u};
  for (uint64_t n = 1; n < 4294967296u; n = n * 7 + 3) numbers.push_back(static_cast<uint32_t>(n));
  for (const uint32_t number : numbers) {
    char expected[16];
    std::snprintf(expected, sizeof expected, "%u", static_cast<unsigned>(number));
    EXPECT_EQ(tU32Text(number).view(), std::string(expected)) << number;
  }
}

}  // namespace
}  // namespace nDORVANE100
