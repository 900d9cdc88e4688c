// The item paths when the runtime refuses memory: every allocation and every
// resize they make, refused one at a time. Whatever fails, the caller's
// handles stay well formed, nothing leaks and the runtime is never misused
// (checked by the fixture).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hash_exports_fixture.h"

namespace dorvaneu_test {
namespace {

using Strings = std::vector<std::string>;

const Strings kKeys{"a", "b", "c"};
const Strings kItems{"item 0", "item\0 1", "item 2"};

class ItemArrayFaults : public HashExportTest {
 protected:
  void SetUp() override {
    HashExportTest::SetUp();
    insertBatch("h", kKeys, kItems);
    // A previous array in the caller's variable, which must be released
    // whatever happens afterwards.
    items.handle = runtime.newStringArray({"old"});
    runtime.reset();
  }

  void TearDown() override {
    items.clear();
    HashExportTest::TearDown();
  }

  // Only the item array is written: a null key pointer receives nothing.
  void getItemsOnly() { api.getItems("h", nullptr, &items.handle); }

  ArrayVariable items;
};

TEST_F(ItemArrayFaults, CleanRunMakesOneArrayAndOneElementPerItem) {
  getItemsOnly();
  EXPECT_EQ(calls(kZkrtAllocHandle), 1 + 3);
  EXPECT_EQ(calls(kZkrtResizeArray), 3);
  ASSERT_NE(items.handle, nullptr);
  EXPECT_EQ(runtime.arrayStrings(items.handle), kItems);
}

TEST_F(ItemArrayFaults, RefusedArrayLeavesTheVariableNullAndTheOldArrayReleased) {
  const HostStringArrayHandle old = items.handle;
  runtime.failAllocation(1);
  getItemsOnly();
  EXPECT_EQ(items.handle, nullptr);
  EXPECT_FALSE(runtime.isLive(old));
  EXPECT_EQ(calls(kZkrtResizeArray), 0);
}

class RefusedElement : public ItemArrayFaults, public ::testing::WithParamInterface<int> {};

// The element that cannot be allocated and every later one are null handles;
// the count still covers all positions so that element i pairs with key i.
TEST_P(RefusedElement, KeepsTheCountAndLeavesLaterElementsNull) {
  const int refused = GetParam();
  runtime.failAllocation(2 + refused);  // the array is allocation 1
  getItemsOnly();
  ASSERT_NE(items.handle, nullptr);
  ASSERT_EQ(runtime.arrayCount(items.handle), 3);
  for (int i = 0; i < 3; ++i) {
    HostStringHandle element = runtime.element(items.handle, i);
    if (i < refused) {
      ASSERT_NE(element, nullptr) << i;
      EXPECT_EQ(runtime.stringBytes(element), kItems[i]);
    } else {
      EXPECT_EQ(element, nullptr) << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(HashExports, RefusedElement, ::testing::Values(0, 1, 2));

class RefusedElementResize : public ItemArrayFaults, public ::testing::WithParamInterface<int> {};

TEST_P(RefusedElementResize, DeliversThatElementAsLengthZero) {
  const int refused = GetParam();
  runtime.failResize(1 + refused);
  getItemsOnly();
  ASSERT_NE(items.handle, nullptr);
  Strings expected = kItems;
  expected[refused].clear();
  EXPECT_EQ(runtime.arrayStrings(items.handle), expected);
  EXPECT_EQ(runtime.stringLength(runtime.element(items.handle, refused)), 0);
}

INSTANTIATE_TEST_SUITE_P(HashExports, RefusedElementResize, ::testing::Values(0, 1, 2));

// Refusals while the keys are written do not disturb the items: the snapshot
// was taken before either array was written.
TEST_F(ItemArrayFaults, RefusedKeyArrayStillDeliversTheItems) {
  ArrayVariable keys;
  runtime.failAllocation(1);
  api.getItems("h", &keys.handle, &items.handle);
  EXPECT_EQ(keys.handle, nullptr);
  ASSERT_NE(items.handle, nullptr);
  EXPECT_EQ(runtime.arrayStrings(items.handle), kItems);
}

TEST_F(HashExportTest, RefusedItemResizeStillAnswersFoundAndLeavesTheString) {
  insertBatch("h", {"k"}, {"a much longer item than the string holds"});
  HostStringHandle string = runtime.newString("kept");
  runtime.reset();
  runtime.failResize(1);
  EXPECT_EQ(api.getItem("h", "k", string), 1);
  EXPECT_EQ(calls(kZkrtCopyBytes), 0);
  EXPECT_EQ(runtime.stringBytes(string), "kept");
  runtime.free(string);
}

TEST_F(HashExportTest, ItemReadsMakeNoRuntimeCalls) {
  ArrayVariable keys(runtime.newStringArray({"k1", "k2"}));
  ArrayVariable items(runtime.newStringArray({"x", "y"}));
  HostStringHandle item = runtime.newString("z");
  runtime.reset();
  api.insertItem("h", "k", item);
  api.insertItems("h", &keys.handle, &items.handle);
  for (int32_t function = 0; function < kZkrtFunctionCount; ++function) {
    // Arguments are read straight from their blocks.
    EXPECT_EQ(runtime.callCount(function), 0) << "runtime function " << function;
  }
  runtime.free(item);
}

}  // namespace
}  // namespace dorvaneu_test
