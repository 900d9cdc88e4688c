// Queries, and insertions of strings already present, must not allocate:
// they then cannot fail on an exhausted allocation, and the lock is held for
// as little as possible. This program counts the allocations made by the
// thread under test (support/allocation_control.h).
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <thread>
#include <vector>

#include "sets/set_registry.h"
#include "support/allocation_control.h"

namespace nDORVANE100 {
namespace {

using dorvaneu_test::allocationsOf;

// Longer than any short-string buffer: a temporary std::string built from
// one of these would have to allocate.
const std::string kName(48, 'n');
const std::string kString(48, 's');
const std::string kOtherName(48, 'o');
const std::string kOtherString(48, 't');

class AllocationFree : public ::testing::Test {
 protected:
  void SetUp() override {
    registry.insertString(kName, kString);
    std::string emptySet = "empty set of a long enough name, beyond any buffer";
    ASSERT_TRUE(registry.createSet(emptySet));
  }

  tSetSingleton registry;
};

TEST_F(AllocationFree, LookUpsAndRepeatedInsertions) {
  // Sanity: the counter sees allocations at all.
  EXPECT_GT(allocationsOf([&] { registry.insertString(kOtherName, kOtherString); }), 0);

  EXPECT_EQ(allocationsOf([&] { (void)registry.stringExists(kName, kString); }), 0);
  EXPECT_EQ(allocationsOf([&] { (void)registry.stringExists(kName, kOtherString); }), 0);
  EXPECT_EQ(allocationsOf(
                [&] { (void)registry.stringExists("missing set, long name........", kString); }),
            0);
  EXPECT_EQ(allocationsOf([&] { registry.insertString(kName, kString); }), 0);
  EXPECT_EQ(allocationsOf([&] { registry.removeString(kName, kOtherString); }), 0);
  EXPECT_EQ(
      allocationsOf([&] { registry.removeString("missing set, long name........", kString); }), 0);
  EXPECT_EQ(allocationsOf([&] { registry.deleteSet("missing set, long name........"); }), 0);
  std::vector<std::string> strings;
  EXPECT_EQ(allocationsOf([&] { registry.getStrings("missing set, long name........", strings); }),
            0);
  EXPECT_EQ(allocationsOf([&] {
              registry.getStrings("empty set of a long enough name, beyond any buffer", strings);
            }),
            0);
  EXPECT_EQ(allocationsOf([&] { registry.removeString(kName, kString); }), 0);
  EXPECT_FALSE(registry.stringExists(kName, kString));
}

// Each allocation of an insertion into a missing set, refused in turn: a
// refused insertion throws with the lock left and creates no set, so that
// the name stays free for createSet.
TEST(SetAllocationFailure, InsertionIntoAMissingSetCreatesNoSetWhenRefused) {
  tSetSingleton registry;
  for (long passing = 0;; ++passing) {
    ASSERT_LT(passing, 16) << "the insertion kept allocating";
    bool refused = false;
    {
      dorvaneu_test::FailingAllocation failing(passing);
      try {
        registry.insertString(kName, kString);
      } catch (const std::bad_alloc&) {
        refused = true;
      }
      EXPECT_EQ(refused, failing.happened());
    }
    std::string name = kName;
    bool nameWasFree = false;
    // The lock is re-entrant: only another thread shows that it was left.
    std::thread other([&] { nameWasFree = registry.createSet(name); });
    other.join();
    if (!refused) {
      EXPECT_FALSE(nameWasFree);
      EXPECT_TRUE(registry.stringExists(kName, kString));
      return;
    }
    EXPECT_TRUE(nameWasFree) << "allocation " << passing + 1 << " refused left a set";
    registry.deleteSet(kName);
  }
}

}  // namespace
}  // namespace nDORVANE100
