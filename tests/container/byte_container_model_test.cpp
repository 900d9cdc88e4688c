// tByteSet and tByteMap against std::set and std::map: long random
// sequences of insertions, replacements, removals, look-ups and ordered
// walks, with keys built to sit on the slot boundaries, and phases that
// grow the containers through many splits and empty them again through
// merges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "container/byte_map.h"
#include "container/byte_set.h"
#include "container/item_pool.h"
#include "container/key_generator.h"

namespace nDORVANE100 {
namespace {

using dorvaneu_test::KeyGenerator;

std::vector<std::string> walk(const tByteSet& set) {
  std::vector<std::string> strings;
  set.forEach([&](std::string_view string) { strings.emplace_back(string); });
  return strings;
}

std::vector<std::pair<std::string, std::string>> walk(const tByteMap& map) {
  std::vector<std::pair<std::string, std::string>> pairs;
  map.forEach([&](std::string_view key, std::string_view item) { pairs.emplace_back(key, item); });
  return pairs;
}

// An item of 0 to 40 bytes, short enough to stay in its slot or not.
std::string randomItem(KeyGenerator& keys) {
  std::string item(keys.random.below(41), '\0');
  for (char& byte : item) byte = static_cast<char>(keys.random.below(256));
  return item;
}

using tItemModel = std::map<std::string, std::string>;

// Checks the container's tree after a step that split, merged or emptied a
// node, where a fault in its structure would start; `nodes` is the node
// count after the previous step. (After every step would cost the model
// tests a minute.)
template <typename tContainer>
void verifyWhenReshaped(const tContainer& container, size_t& nodes) {
  const size_t now = container.nodeCount();
  if (now == nodes) return;
  nodes = now;
  ASSERT_EQ(container.verify(), "");
}

std::vector<std::pair<std::string, std::string>> pairsOf(const tItemModel& model) {
  return {model.begin(), model.end()};
}

// One step on the map and on its model alike: `action` below `insertBelow`
// stores a new item (from makeItem) under `key`, below `eraseBelow` erases
// the key, and otherwise looks it up; the two must agree, and the map's
// tree must stay sound (`nodes` as for verifyWhenReshaped).
template <typename tMakeItem>
void stepAgainstModel(tByteMap& map, tItemModel& model, size_t& nodes, const std::string& key,
                      uint32_t action, uint32_t insertBelow, uint32_t eraseBelow,
                      tMakeItem&& makeItem) {
  if (action < insertBelow) {
    const std::string item = makeItem();
    tReleaseBin released;
    map.insertOrAssign(key, item, released);
    model[key] = item;
  } else if (action < eraseBelow) {
    tReleaseBin released;
    ASSERT_EQ(map.erase(key, released), model.erase(key) == 1);
  } else {
    const tItemSlot* found = map.find(key);
    const auto expected = model.find(key);
    ASSERT_EQ(found != nullptr, expected != model.end());
    if (found != nullptr) {
      ASSERT_EQ(found->view(), expected->second);
    }
  }
  ASSERT_EQ(map.size(), model.size());
  verifyWhenReshaped(map, nodes);
}

class ByteSetModel : public ::testing::TestWithParam<uint64_t> {};

TEST_P(ByteSetModel, AgreesWithStdSet) {
  KeyGenerator keys(GetParam());
  tByteSet set;
  std::set<std::string> model;
  size_t nodes = 0;
  for (int phase = 0; phase < 4; ++phase) {
    // Grow (mostly inserts), then shrink (mostly removals) to empty.
    for (int step = 0; step < 6000; ++step) {
      const std::string key = keys.next();
      const uint32_t action = keys.random.below(10);
      if (action < 6) {
        ASSERT_EQ(set.insert(key), model.insert(key).second);
      } else if (action < 8) {
        tReleaseBin released;
        ASSERT_EQ(set.erase(key, released), model.erase(key) == 1);
      } else {
        ASSERT_EQ(set.contains(key), model.count(key) == 1);
      }
      ASSERT_EQ(set.size(), model.size());
      ASSERT_NO_FATAL_FAILURE(verifyWhenReshaped(set, nodes));
      if (step % 997 == 0) {
        ASSERT_EQ(walk(set), std::vector<std::string>(model.begin(), model.end()));
      }
    }
    ASSERT_EQ(walk(set), std::vector<std::string>(model.begin(), model.end()));
    ASSERT_EQ(set.verify(), "");
    // Remove everything, in an order unrelated to the keys' order.
    std::vector<std::string> remaining(model.begin(), model.end());
    for (size_t i = remaining.size(); i > 1; --i) {
      std::swap(remaining[i - 1], remaining[keys.random.below(static_cast<uint32_t>(i))]);
    }
    for (size_t i = 0; i < remaining.size(); ++i) {
      tReleaseBin released;
      ASSERT_TRUE(set.erase(remaining[i], released));
      model.erase(remaining[i]);
      ASSERT_FALSE(set.contains(remaining[i]));
      ASSERT_NO_FATAL_FAILURE(verifyWhenReshaped(set, nodes));
      if (i % 499 == 0) {
        ASSERT_EQ(walk(set), std::vector<std::string>(model.begin(), model.end()));
      }
    }
    EXPECT_TRUE(set.empty());
    EXPECT_EQ(set.nodeCount(), 0u) << "an emptied set keeps nodes";
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, ByteSetModel, ::testing::Values(1, 2, 3, 42, 2026));

class ByteMapModel : public ::testing::TestWithParam<uint64_t> {};

TEST_P(ByteMapModel, AgreesWithStdMap) {
  KeyGenerator keys(GetParam());
  tByteMap map;
  tItemModel model;
  size_t nodes = 0;
  for (int step = 0; step < 30000; ++step) {
    const std::string key = keys.next();
    const uint32_t action = keys.random.below(10);
    ASSERT_NO_FATAL_FAILURE(
        stepAgainstModel(map, model, nodes, key, action, 5, 7, [&] { return randomItem(keys); }));
    if (step % 1999 == 0) {
      ASSERT_EQ(walk(map), pairsOf(model));
    }
  }
  ASSERT_EQ(walk(map), pairsOf(model));
  ASSERT_EQ(map.verify(), "");
  for (const auto& [key, item] : model) {
    tReleaseBin released;
    ASSERT_TRUE(map.erase(key, released));
    ASSERT_NO_FATAL_FAILURE(verifyWhenReshaped(map, nodes));
  }
  EXPECT_EQ(map.nodeCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Seeds, ByteMapModel, ::testing::Values(7, 8, 99));

// An item of any length from 0 to past the largest pooled size class, with
// extra weight on the class boundaries: in its slot, in a chunk of every
// class, or in a block of its own.
std::string itemAcrossClasses(KeyGenerator& keys) {
  static const size_t kBoundaryLengths[] = {15, 16, 17, 31, 32, 33, 64, 255, 256, 257};
  const size_t length = keys.random.oneIn(3) ? kBoundaryLengths[keys.random.below(10)]
                                             : keys.random.below(kPoolItemLimit + 40);
  std::string item(length, '\0');
  for (char& byte : item) byte = static_cast<char>(keys.random.below(256));
  return item;
}

class ByteMapPooledModel : public ::testing::TestWithParam<uint64_t> {};

// Grows the map until its pages fill, replaces items across the size
// classes, shrinks it until pages empty, and finally empties it: every page
// must be gone then.
TEST_P(ByteMapPooledModel, AgreesWithStdMapAndGivesBackEveryPage) {
  KeyGenerator keys(GetParam());
  tByteMap map;
  tItemModel model;
  size_t nodes = 0;
  for (int phase = 0; phase < 3; ++phase) {
    size_t mostPages = 0;
    for (const uint32_t insertShare : {8u, 2u}) {  // grow, then shrink
      for (int step = 0; step < 8000; ++step) {
        const std::string key = keys.next();
        const uint32_t action = keys.random.below(10);
        ASSERT_NO_FATAL_FAILURE(stepAgainstModel(map, model, nodes, key, action, insertShare, 9,
                                                 [&] { return itemAcrossClasses(keys); }));
        mostPages = std::max(mostPages, map.pageCount());
        if (step % 1999 == 0) {
          ASSERT_EQ(walk(map), pairsOf(model));
        }
      }
      ASSERT_EQ(walk(map), pairsOf(model));
    }
    // Many items per class: pages filled beyond the first of each class.
    EXPECT_GT(mostPages, 2 * kPoolItemLimit / kPoolItemStep);
    for (const auto& [key, item] : model) {
      tReleaseBin released;
      ASSERT_TRUE(map.erase(key, released));
      ASSERT_NO_FATAL_FAILURE(verifyWhenReshaped(map, nodes));
    }
    model.clear();
    EXPECT_TRUE(map.empty());
    EXPECT_EQ(map.nodeCount(), 0u);
    EXPECT_EQ(map.pageCount(), 0u) << "an emptied map keeps pages";
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, ByteMapPooledModel, ::testing::Values(3, 17, 2026));

// Replacing an item by a view of its own bytes, shorter or equal, keeps
// every byte: the chunk is read before it is reused or given back.
TEST(ByteMap, ReplacingAnItemByAViewOfItselfKeepsItsBytes) {
  tByteMap map;
  tReleaseBin released;
  const std::string item("\0a pooled item of forty bytes or more, NUL first", 40);
  for (const size_t length : {size_t{40}, size_t{20}, size_t{5}}) {
    map.insertOrAssign("k", item, released);
    const std::string_view own = map.find("k")->view();
    map.insertOrAssign("k", own.substr(0, length), released);
    EXPECT_EQ(map.find("k")->view(), item.substr(0, length));
  }
}

// Keys added in ascending order, as generated names or counters are, fill
// the nodes on the right edge instead of leaving each half full; removing
// them from the front merges the nodes back.
TEST(ByteSetGrowth, AscendingKeysFillTheirNodes) {
  constexpr size_t kKeys = 100000;
  // Full leaves, plus a tenth for the inner nodes above them.
  auto fullTree = [](size_t keys) { return keys / tByteSet::keysPerLeaf() * 11 / 10 + 2; };
  tByteSet set;
  char text[16];
  for (size_t i = 0; i < kKeys; ++i) {
    std::snprintf(text, sizeof text, "%010u", static_cast<unsigned>(i));
    ASSERT_TRUE(set.insert(text));
  }
  EXPECT_LE(set.nodeCount(), fullTree(kKeys)) << "ascending insertions left nodes half full";
  for (size_t i = 0; i < kKeys; ++i) {
    std::snprintf(text, sizeof text, "%010u", static_cast<unsigned>(i));
    tReleaseBin released;
    ASSERT_TRUE(set.erase(text, released));
    if (i == kKeys / 2) {
      EXPECT_LE(set.nodeCount(), fullTree(kKeys / 2)) << "emptied nodes were kept";
    }
  }
  EXPECT_EQ(set.nodeCount(), 0u);
}

TEST(ByteMap, ReplacingAnItemKeepsTheKeyAndChangesOnlyTheItem) {
  tByteMap map;
  tReleaseBin released;
  const std::string longKey(30, 'k');
  for (const std::string& item :
       {std::string(64, 'a'), std::string(3, 'b'), std::string(), std::string(100, 'c'),
        std::string(20, 'd'), std::string("\0x\0", 3)}) {
    map.insertOrAssign(longKey, item, released);
    ASSERT_NE(map.find(longKey), nullptr);
    EXPECT_EQ(map.find(longKey)->view(), item);
    EXPECT_EQ(map.size(), 1u);
  }
}

}  // namespace
}  // namespace nDORVANE100
