// The slot encoding of keys: comparing a prepared key with a stored slot
// gives exactly the unsigned byte order with a prefix first, on both sides
// of the 8-byte and 15-byte boundaries, with NUL and 0xFF bytes, for short
// and heap-held keys alike; so do the branch-free comparison and the
// search over a node's slots that the trees' look-ups use.
#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "container/byte_set.h"
#include "container/key_slot.h"

namespace nDORVANE100 {
namespace {

const std::vector<std::string>& boundaryKeys() {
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

// The search over a node: for every key, the number of slots before it (or
// at or before it) among all boundary keys in ascending order, at every
// node size from one slot to all of them.
TEST(KeySlot, SearchOverSlotsCountsLikeLowerAndUpperBound) {
  std::vector<std::string> sorted = boundaryKeys();
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  std::vector<tKeySlot> slots;
  std::vector<tLongKey*> blocks;
  for (const std::string& key : sorted) {
    const tProbe probe(key);
    tLongKey* block = probe.isLong() ? newLongKey(key) : nullptr;
    if (block != nullptr) blocks.push_back(block);
    slots.push_back(keySlot(probe, block));
  }
  for (size_t count = 1; count <= sorted.size(); ++count) {
    const auto end = sorted.begin() + static_cast<std::ptrdiff_t>(count);
    for (const std::string& probed : boundaryKeys()) {
      const tProbe probe(probed);
      EXPECT_EQ(slotsBefore<false>(slots.data(), count, probe),
                static_cast<size_t>(std::lower_bound(sorted.begin(), end, probed) - sorted.begin()))
          << testing::PrintToString(probed) << " among " << count << " slots";
      EXPECT_EQ(slotsBefore<true>(slots.data(), count, probe),
                static_cast<size_t>(std::upper_bound(sorted.begin(), end, probed) - sorted.begin()))
          << testing::PrintToString(probed) << " among " << count << " slots";
    }
  }
  for (tLongKey* block : blocks) ::operator delete(block);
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
