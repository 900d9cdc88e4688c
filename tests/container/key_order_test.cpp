// The slot encoding of keys: comparing a prepared key with a stored slot
// gives exactly the unsigned byte order with a prefix first, on both sides
// of the 8-byte and 15-byte boundaries, with NUL and 0xFF bytes, for short
// and heap-held keys alike; so does the branch-free comparison that the
// search over a node's slots is made of (node_search_test.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "container/boundary_keys.h"
#include "container/byte_set.h"
#include "container/key_slot.h"

namespace nDORVANE100 {
namespace {

using dorvaneu_test::boundaryKeys;

int sign(int value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

TEST(KeySlot, ComparesLikeUnsignedBytesWithAPrefixFirst) {
  for (const std::string& stored : boundaryKeys()) {
    const tProbe storedProbe(stored);
    tLongKey* block = storedProbe.isLong() ? newLongKey(stored) : nullptr;
    const tKeySlot slot = keySlot(storedProbe, block);
    char buffer[16];
    EXPECT_EQ(slotKey(slot, buffer), stored);
    for (const std::string& probed : boundaryKeys()) {
      // std::string compares char_traits<char>, which orders as unsigned
      // bytes.
      const tProbe probe(probed);
      EXPECT_EQ(compareKey(probe, slot), sign(probed.compare(stored)))
          << testing::PrintToString(probed) << " against " << testing::PrintToString(stored);
      EXPECT_EQ(slotBefore<false>(slot, probe), stored < probed)
          << testing::PrintToString(stored) << " before " << testing::PrintToString(probed);
      EXPECT_EQ(slotBefore<true>(slot, probe), stored <= probed)
          << testing::PrintToString(stored) << " at or before " << testing::PrintToString(probed);
    }
    ::operator delete(block);
  }
}

TEST(KeySlot, SetWalksInByteOrder) {
  tByteSet set;
  for (const std::string& key : boundaryKeys()) set.insert(key);
  std::vector<std::string> expected = boundaryKeys();
  std::sort(expected.begin(), expected.end());
  expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
  std::vector<std::string> walked;
  set.forEach([&](std::string_view key) { walked.emplace_back(key); });
  EXPECT_EQ(walked, expected);
}

}  // namespace
}  // namespace nDORVANE100
