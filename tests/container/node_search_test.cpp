// The search inside one node: slotsBefore over a node's ascending slots
// gives the positions std::lower_bound and std::upper_bound give over the
// same keys, for every node size up to a full leaf, with keys that share
// their first eight bytes (where a long slot needs its heap block) and keys
// on the 8- and 15-byte boundaries; and the big-endian loads the slots are
// made of, for every length.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "container/boundary_keys.h"
#include "container/key_generator.h"
#include "container/key_slot.h"

namespace nDORVANE100 {
namespace {

using dorvaneu_test::KeyGenerator;

TEST(KeySlotLoad, ReadsEachLengthBigEndianPaddedWithZeros) {
  const std::string bytes("\x01\x80\xff\x00\x7f\xfe\x10\xc3\x55", 9);
  for (size_t count = 0; count <= 8; ++count) {
    uint64_t expected = 0;
    for (size_t i = 0; i < 8; ++i) {
      const uint64_t byte = i < count ? static_cast<unsigned char>(bytes[i]) : 0;
      expected = (expected << 8) | byte;
    }
    EXPECT_EQ(loadBigEndian(bytes.data(), count), expected) << "count " << count;
  }
}

// Sorted distinct keys with their slots; the heap blocks of long keys are
// owned here.
class tSortedSlots {
 public:
  explicit tSortedSlots(std::vector<std::string> sorted) : keys(std::move(sorted)) {
    for (const std::string& key : keys) {
      const tProbe probe(key);
      slots.push_back(keySlot(probe, probe.isLong() ? newLongKey(key) : nullptr));
    }
  }
  ~tSortedSlots() {
    for (const tKeySlot& slot : slots) ::operator delete(slot.heapBlock());
  }
  tSortedSlots(const tSortedSlots&) = delete;
  tSortedSlots& operator=(const tSortedSlots&) = delete;

  std::vector<std::string> keys;
  std::vector<tKeySlot> slots;
};

std::vector<std::string> sortedDistinct(std::vector<std::string> keys) {
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  return keys;
}

// Every probe against every prefix of the slots (node sizes 0 to all).
void expectSearchAgrees(const tSortedSlots& sorted, const std::vector<std::string>& probes) {
  for (size_t count = 0; count <= sorted.slots.size(); ++count) {
    const auto first = sorted.keys.begin();
    const auto last = first + static_cast<std::ptrdiff_t>(count);
    for (const std::string& text : probes) {
      const tProbe probe(text);
      const auto lower = static_cast<size_t>(std::lower_bound(first, last, text) - first);
      const auto upper = static_cast<size_t>(std::upper_bound(first, last, text) - first);
      ASSERT_EQ(slotsBefore<false>(sorted.slots.data(), count, probe), lower)
          << testing::PrintToString(text) << " in " << count << " slots";
      ASSERT_EQ(slotsBefore<true>(sorted.slots.data(), count, probe), upper)
          << testing::PrintToString(text) << " in " << count << " slots";
    }
  }
}

TEST(NodeSearch, AgreesWithLowerAndUpperBoundOnGeneratedKeys) {
  for (const uint64_t seed : {1u, 2u, 3u}) {
    KeyGenerator generator(seed);
    std::vector<std::string> keys;
    for (int i = 0; i < 70; ++i) keys.push_back(generator.next());
    const tSortedSlots sorted(sortedDistinct(keys));
    std::vector<std::string> probes = sorted.keys;
    for (int i = 0; i < 200; ++i) probes.push_back(generator.next());
    expectSearchAgrees(sorted, probes);
  }
}

// Every boundary key probed among all of them, at every node size.
TEST(NodeSearch, AgreesWithLowerAndUpperBoundOnEveryBoundaryKey) {
  const tSortedSlots sorted(sortedDistinct(dorvaneu_test::boundaryKeys()));
  expectSearchAgrees(sorted, dorvaneu_test::boundaryKeys());
}

// Long keys that agree in their first eight bytes and differ after them,
// beside short keys with the same first eight bytes: every comparison of a
// probe with a long slot then needs the slot's heap block.
TEST(NodeSearch, AgreesWhereLongKeysShareTheirFirstEightBytes) {
  using namespace std::string_literals;
  const std::string head = "/usr/lib";
  std::vector<std::string> keys;
  for (const std::string& tail : std::vector<std::string>{
           ""s, "\x00"s, "a"s, "abcdefg"s, "abcdefgh"s, "abcdefgh\x00"s, "abcdefgh\xff"s, "b"s,
           "\xff"s, std::string(7, '\xff'), std::string(8, '\xff')}) {
    keys.push_back(head + tail);
  }
  keys.push_back(head + std::string(7, '\0'));
  keys.push_back(head + std::string(8, '\0'));
  keys.push_back("/usr/lia");
  keys.push_back("/usr/lic" + std::string(20, 'z'));
  const tSortedSlots sorted(sortedDistinct(keys));
  std::vector<std::string> probes = sorted.keys;
  for (const std::string& key : sorted.keys) {
    probes.push_back(key + '\0');
    probes.push_back(key + "zz");
    if (!key.empty()) probes.push_back(key.substr(0, key.size() - 1));
  }
  expectSearchAgrees(sorted, probes);
}

}  // namespace
}  // namespace nDORVANE100
