// The containers' use of memory: every allocation that an insertion makes
// (its key's block, an item's block, the nodes of each split, a long
// separator, a new root) is refused in turn, and each refusal must leave the
// container exactly as it was; look-ups and the insertion of present keys
// allocate nothing. Allocations are refused and counted through
// support/allocation_control.h.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <utility>
#include <vector>

#include "container/byte_map.h"
#include "container/byte_set.h"
#include "container/byte_tree.h"
#include "container/item_pool.h"
#include "container/key_generator.h"
#include "support/allocation_control.h"

namespace nDORVANE100 {
namespace {

using dorvaneu_test::allocationsOf;
using dorvaneu_test::FailingAllocation;
using dorvaneu_test::KeyGenerator;

// Small nodes, so that a few thousand keys make a deep tree in which one
// insertion splits several levels at once.
using tSmallTree = tByteTree<tNoPayload, 160>;

std::vector<std::string> walk(const tSmallTree& tree) {
  std::vector<std::string> keys;
  tree.forEach([&](std::string_view key, const tNoPayload&) { keys.emplace_back(key); });
  return keys;
}

std::vector<std::pair<std::string, std::string>> walk(const tByteMap& map) {
  std::vector<std::pair<std::string, std::string>> pairs;
  map.forEach([&](std::string_view key, std::string_view item) { pairs.emplace_back(key, item); });
  return pairs;
}

// Stores `item` under `key` with only the first `allowed` allocations
// granted; true when the insertion was refused. What it freed is freed
// before the answer, with allocations granted again.
bool insertRefusedAfter(tByteMap& map, const std::string& key, const std::string& item,
                        long allowed) {
  tReleaseBin released;
  FailingAllocation failing(allowed);
  try {
    map.insertOrAssign(key, item, released);
  } catch (const std::bad_alloc&) {
    return true;
  }
  return false;
}

// Inserts `key`, refusing its first, second, ... allocation until it
// succeeds; after every refusal the tree must hold what it held before.
// Answers the number of allocations the insertion needed.
long insertRefusingEachAllocation(tSmallTree& tree, const std::string& key) {
  const std::vector<std::string> before = walk(tree);
  for (long allowed = 0;; ++allowed) {
    bool refused = false;
    {
      FailingAllocation failing(allowed);
      try {
        tree.insert(key, tNoPayload{});
      } catch (const std::bad_alloc&) {
        refused = true;
      }
    }
    if (!refused) return allowed;
    EXPECT_EQ(tree.size(), before.size());
    EXPECT_EQ(walk(tree), before) << "a refused insertion of " << testing::PrintToString(key)
                                  << " changed the tree after " << allowed << " allocations";
    if (testing::Test::HasFailure()) return -1;
  }
}

class SetInsertionUnderRefusal : public ::testing::TestWithParam<uint64_t> {};

TEST_P(SetInsertionUnderRefusal, LeavesTheTreeAsItWas) {
  KeyGenerator keys(GetParam());
  tSmallTree tree;
  long mostAllocations = 0;
  for (int i = 0; i < 2500; ++i) {
    const std::string key = keys.next();
    const bool present = tree.findPayload(key) != nullptr;
    const long needed = insertRefusingEachAllocation(tree, key);
    ASSERT_GE(needed, 0);
    ASSERT_NE(tree.findPayload(key), nullptr);
    if (present) {
      ASSERT_EQ(needed, 0) << "a present key allocated";
    }
    mostAllocations = std::max(mostAllocations, needed);
  }
  // Some insertion split a leaf and two inner levels, with a long key.
  EXPECT_GE(mostAllocations, 4);
}

INSTANTIATE_TEST_SUITE_P(Seeds, SetInsertionUnderRefusal, ::testing::Values(5, 6));

TEST(MapInsertionUnderRefusal, LeavesTheMapAsItWas) {
  KeyGenerator keys(11);
  tByteMap map;
  long mostAllocations = 0;
  for (int i = 0; i < 3000; ++i) {
    const std::string key = keys.next();
    // Items of 0 to 40 bytes: in the slot, or in a block of their own.
    const std::string item(keys.random.below(41), static_cast<char>('a' + i % 26));
    const auto before = walk(map);
    for (long allowed = 0;; ++allowed) {
      const bool refused = insertRefusedAfter(map, key, item, allowed);
      if (!refused) {
        mostAllocations = std::max(mostAllocations, allowed);
        break;
      }
      ASSERT_EQ(walk(map), before) << "after " << allowed << " allocations";
    }
    ASSERT_NE(map.find(key), nullptr);
    ASSERT_EQ(map.find(key)->view(), item);
  }
  EXPECT_GE(mostAllocations, 3);
}

// Items of every pooled size class and beyond, new keys and replacements:
// each refused allocation (a page of the pool among them) must leave the
// map, items and pages alike, exactly as it was.
TEST(MapInsertionUnderRefusal, PooledItemsLeaveTheMapAsItWas) {
  KeyGenerator keys(23);
  tByteMap map;
  long insertionsAddingAPage = 0;
  for (int i = 0; i < 3000; ++i) {
    // Half the time a key already present, so that items are replaced by
    // items of other classes.
    std::string key = keys.next();
    if (i % 2 == 1 && map.size() > 0)
      key = walk(map)[keys.random.below(static_cast<uint32_t>(map.size()))].first;
    const std::string item(keys.random.below(kPoolItemLimit + 24), static_cast<char>(i % 251));
    const auto before = walk(map);
    const size_t pagesBefore = map.pageCount();
    for (long allowed = 0;; ++allowed) {
      const bool refused = insertRefusedAfter(map, key, item, allowed);
      if (!refused) break;
      ASSERT_EQ(walk(map), before) << "after " << allowed << " allocations";
      ASSERT_EQ(map.pageCount(), pagesBefore) << "a refused insertion kept or lost a page";
    }
    ASSERT_NE(map.find(key), nullptr);
    ASSERT_EQ(map.find(key)->view(), item);
    if (map.pageCount() > pagesBefore) ++insertionsAddingAPage;
  }
  // The sweep refused page allocations, not only keys and nodes.
  EXPECT_GT(insertionsAddingAPage, 16);
}

// A new key with a pooled item allocates only when its class's pages are
// full; replacing and erasing such items allocates nothing.
TEST(ContainerAllocations, PooledItemsAllocateOnlyForNewPages) {
  constexpr int kKeys = 2000;
  tByteMap map;
  tReleaseBin released;
  const std::string item(64, 'i');
  const std::string replacement(50, 'r');
  const long allocations = allocationsOf([&] {
    for (int i = 0; i < kKeys; ++i) map.insertOrAssign(std::to_string(i), item, released);
  });
  // The keys are short, so what allocates is the pages and the nodes.
  EXPECT_LT(allocations, kKeys / 10)
      << map.nodeCount() << " nodes, " << map.pageCount() << " pages";
  EXPECT_GT(map.pageCount(), 1u);
  EXPECT_EQ(allocationsOf([&] {
              for (int i = 0; i < kKeys; i += 2) {
                map.insertOrAssign(std::to_string(i), replacement, released);
                map.insertOrAssign(std::to_string(i + 1), "short", released);
              }
            }),
            0);
  EXPECT_EQ(allocationsOf([&] {
              for (int i = 0; i < kKeys; ++i) {
                tReleaseBin removed;
                EXPECT_TRUE(map.erase(std::to_string(i), removed));
              }
            }),
            0);
  EXPECT_EQ(map.pageCount(), 0u);
}

TEST(ContainerAllocations, LookUpsAndPresentInsertionsAllocateNothing) {
  tByteSet set;
  tByteMap map;
  const std::string longKey(40, 'k');
  const std::string missingKey = longKey + "x";
  const std::string newKey = "new" + longKey;
  const std::string shortKey = "short";
  tReleaseBin released;
  for (int i = 0; i < 1000; ++i) {
    set.insert(std::to_string(i) + longKey);
    map.insertOrAssign(std::to_string(i), std::string(64, 'i'), released);
  }
  set.insert(longKey);
  set.insert(shortKey);
  map.insertOrAssign(longKey, std::string(64, 'x'), released);
  EXPECT_GT(allocationsOf([&] { set.insert(newKey); }), 0);  // the counter counts
  EXPECT_EQ(allocationsOf([&] { EXPECT_TRUE(set.contains(longKey)); }), 0);
  EXPECT_EQ(allocationsOf([&] { EXPECT_FALSE(set.contains(missingKey)); }), 0);
  EXPECT_EQ(allocationsOf([&] { EXPECT_FALSE(set.insert(longKey)); }), 0);
  EXPECT_EQ(allocationsOf([&] { EXPECT_FALSE(set.insert(shortKey)); }), 0);
  EXPECT_EQ(allocationsOf([&] { EXPECT_NE(map.find(longKey), nullptr); }), 0);
  // A replacement that fits the item's block reuses it.
  EXPECT_EQ(
      allocationsOf([&] { map.insertOrAssign(longKey, std::string_view(longKey), released); }), 0);
  EXPECT_EQ(map.find(longKey)->view(), longKey);
  EXPECT_EQ(allocationsOf([&] {
              tReleaseBin removed;
              EXPECT_TRUE(set.erase(longKey, removed));
              EXPECT_TRUE(map.erase(longKey, removed));
            }),
            0);
}

}  // namespace
}  // namespace nDORVANE100
