// The library's forwarding entries find the loaded runtime module and pass
// every call on unchanged, with its result.
#include <gtest/gtest.h>

#include <cstring>

#include "host/runtime_interface.h"
#include "support/standin_runtime.h"

namespace dorvaneu_test {
namespace {

using nDORVANE100::ZkHandle;

class ForwardingEntriesTest : public StandinTest {};

TEST_F(ForwardingEntriesTest, MemoryCallsReachTheLoadedRuntime) {
  const int64_t liveBefore = runtime.liveHandleCount();
  ZkHandle handle = ZkAllocHandle(6);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(runtime.liveHandleCount(), liveBefore + 1);
  EXPECT_EQ(runtime.blockBytes(handle), 6);

  EXPECT_EQ(ZkResizeHandle(handle, 10), 0);
  EXPECT_EQ(ZkHandleSize(handle), 10u);
  ZkCopyBytes("abcd", *handle, 4);
  ZkLowerCase(static_cast<char*>(*handle), 2);
  EXPECT_EQ(std::memcmp(*handle, "abcd", 4), 0);
  ZkZeroBytes(*handle, 2);
  EXPECT_EQ(static_cast<unsigned char*>(*handle)[1], 0);
  EXPECT_EQ(static_cast<unsigned char*>(*handle)[2], 'c');

  ZkHandle array = nullptr;
  EXPECT_EQ(ZkResizeArray(nDORVANE100::kZkTypeU32, 1, &array, 2), 0);
  EXPECT_EQ(runtime.blockBytes(array), 12);

  ZkFreeHandle(handle);
  ZkFreeHandle(array);
  EXPECT_EQ(runtime.liveHandleCount(), liveBefore);
  EXPECT_FALSE(runtime.isLive(handle));
}

TEST_F(ForwardingEntriesTest, TextCallsPassArgumentsAndResultsThrough) {
  EXPECT_EQ(ZkCharCount("forward"), 7);
  EXPECT_EQ(ZkCharCount(""), 0);
  EXPECT_LT(ZkCompareChars("a", "b"), 0);
  EXPECT_GT(ZkCompareChars("b", "a"), 0);
  EXPECT_EQ(ZkCompareChars("same", "same"), 0);
}

TEST_F(ForwardingEntriesTest, EachEntryCallsItsOwnFunction) {
  ZkHandle handle = ZkAllocHandle(4);
  ZkResizeHandle(handle, 8);
  ZkCharCount("x");
  ZkFreeHandle(handle);
  const int64_t expected[kZkrtFunctionCount] = {1, 1, 0, 0, 1, 1, 0, 0, 0, 0};
  for (int32_t function = 0; function < kZkrtFunctionCount; ++function) {
    EXPECT_EQ(runtime.callCount(function), expected[function]) << "function " << function;
  }
}

}  // namespace
}  // namespace dorvaneu_test
