// The stand-in runtime is the fixture of every test that touches runtime
// handles, so its strictness is tested here: if it stopped moving blocks or
// counting misuse, the library's tests would pass for the wrong reason.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "support/standin_runtime.h"

namespace dorvaneu_test {
namespace {

class StandinRuntimeTest : public StandinTest {};

TEST_F(StandinRuntimeTest, NewBlocksAreZeroFilledAndCounted) {
  const int64_t liveBefore = runtime.liveHandleCount();
  void** handle = runtime.ZkAllocHandle(24);
  ASSERT_NE(handle, nullptr);
  ASSERT_NE(*handle, nullptr);
  EXPECT_EQ(runtime.liveHandleCount(), liveBefore + 1);
  EXPECT_EQ(runtime.blockBytes(handle), 24);
  EXPECT_EQ(runtime.ZkHandleSize(handle), 24u);
  const std::vector<unsigned char> zeros(24, 0);
  EXPECT_EQ(std::memcmp(*handle, zeros.data(), zeros.size()), 0);
  EXPECT_EQ(calls(kZkrtAllocHandle), 1);
  runtime.ZkFreeHandle(handle);
  EXPECT_EQ(runtime.liveHandleCount(), liveBefore);
  EXPECT_FALSE(runtime.isLive(handle));
}

TEST_F(StandinRuntimeTest, EveryResizeMovesTheBlockAndKeepsItsBytes) {
  HostStringHandle string = runtime.newString("relocate me");
  for (uint64_t bytes : {uint64_t{15}, uint64_t{15}, uint64_t{64}, uint64_t{8}}) {
    unsigned char* before = StandinRuntime::blockOf(string);
    ASSERT_EQ(runtime.ZkResizeHandle(reinterpret_cast<void**>(string), bytes), 0);
    EXPECT_NE(StandinRuntime::blockOf(string), before) << "resize to " << bytes;
    EXPECT_EQ(runtime.bytesOf(string), static_cast<int64_t>(bytes));
  }
  // Shrunk to 8 bytes: the length and the first four bytes survived.
  EXPECT_EQ(runtime.stringLength(string), 11);
  EXPECT_EQ(std::memcmp(StandinRuntime::blockOf(string) + 4, "relo", 4), 0);
  runtime.free(string);
}

TEST_F(StandinRuntimeTest, BlockNeverMovesBackToARecentAddress) {
  void** handle = runtime.ZkAllocHandle(8);
  std::vector<void*> seen = {*handle};
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(runtime.ZkResizeHandle(handle, 8), 0);
    for (void* earlier : seen) ASSERT_NE(*handle, earlier) << "resize " << i;
    seen.push_back(*handle);
  }
  runtime.ZkFreeHandle(handle);
}

TEST_F(StandinRuntimeTest, GrownBytesAreNotZero) {
  void** handle = runtime.ZkAllocHandle(4);
  ASSERT_EQ(runtime.ZkResizeHandle(handle, 12), 0);
  const auto* block = static_cast<const unsigned char*>(*handle);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(block[i], 0) << i;
  for (int i = 4; i < 12; ++i) EXPECT_EQ(block[i], 0xCD) << i;
  runtime.ZkFreeHandle(handle);
}

TEST_F(StandinRuntimeTest, FreedHandleCannotBeReadThrough) {
  void** handle = runtime.ZkAllocHandle(8);
  void* block = *handle;
  runtime.ZkFreeHandle(handle);
  EXPECT_NE(*handle, block);
  EXPECT_NE(*handle, nullptr);  // not a handle without data either
  // A freed master pointer is never handed out again.
  std::vector<void**> fresh;
  for (int i = 0; i < 64; ++i) {
    fresh.push_back(runtime.ZkAllocHandle(8));
    EXPECT_NE(fresh.back(), handle);
  }
  for (void** other : fresh) runtime.ZkFreeHandle(other);
}

// Forgetting gives back only what was freed: live handles, their blocks and
// the accounting of them are untouched, and a forgotten handle stays unknown.
TEST_F(StandinRuntimeTest, ForgettingFreedHandlesKeepsEveryLiveOne) {
  HostStringHandle kept = runtime.newString("still here");
  void** withoutData = runtime.newHandleWithoutData();
  void** freed = runtime.ZkAllocHandle(8);
  runtime.ZkFreeHandle(freed);
  const int64_t live = runtime.liveHandleCount();
  runtime.forgetFreedHandles();
  EXPECT_EQ(runtime.liveHandleCount(), live);
  EXPECT_TRUE(runtime.isLive(kept));
  EXPECT_TRUE(runtime.isLive(withoutData));
  EXPECT_FALSE(runtime.isLive(freed));
  EXPECT_EQ(runtime.stringBytes(kept), "still here");
  ASSERT_EQ(runtime.ZkResizeHandle(reinterpret_cast<void**>(kept), 32), 0);
  EXPECT_EQ(runtime.stringBytes(kept), "still here");
  EXPECT_EQ(runtime.misuseCount(), 0);
  runtime.free(kept);
  runtime.ZkFreeHandle(withoutData);
}

TEST_F(StandinRuntimeTest, MisuseIsCountedAndHarmless) {
  void** handle = runtime.ZkAllocHandle(8);
  void* unknown[1] = {nullptr};
  runtime.ZkFreeHandle(nullptr);
  runtime.ZkFreeHandle(unknown);
  runtime.ZkFreeHandle(handle);
  runtime.ZkFreeHandle(handle);  // already freed
  EXPECT_EQ(runtime.ZkResizeHandle(handle, 16), ZKRT_RESIZE_REFUSED);
  EXPECT_EQ(runtime.misuseCount(), 4);
  // A copy that would run over the end of a live block is refused.
  void** small = runtime.ZkAllocHandle(4);
  const char source[8] = "1234567";
  runtime.ZkCopyBytes(source, static_cast<unsigned char*>(*small) + 2, 4);
  EXPECT_EQ(runtime.misuseCount(), 5);
  EXPECT_EQ(static_cast<unsigned char*>(*small)[2], 0);
  runtime.ZkCopyBytes(source, static_cast<unsigned char*>(*small) + 2, 2);
  EXPECT_EQ(runtime.misuseCount(), 5);
  EXPECT_EQ(static_cast<unsigned char*>(*small)[2], '1');
  runtime.ZkFreeHandle(small);
  runtime.reset();
  EXPECT_EQ(runtime.misuseCount(), 0);
}

// A library that kept a block address across a runtime call would copy
// through it: into a block that a resize left behind, or out of a freed one.
TEST_F(StandinRuntimeTest, CopiesThroughAStaleAddressAreMisuse) {
  auto zeroBytes = runtime.module().function<void (*)(void*, uint64_t)>("ZkZeroBytes");
  ASSERT_NE(zeroBytes, nullptr);
  void** handle = runtime.ZkAllocHandle(16);
  auto* moved = static_cast<unsigned char*>(*handle);
  ASSERT_EQ(runtime.ZkResizeHandle(handle, 16), 0);  // the block moves: `moved` is stale
  void** freed = runtime.ZkAllocHandle(16);
  auto* released = static_cast<unsigned char*>(*freed);
  runtime.ZkFreeHandle(freed);

  const char source[4] = "abc";
  unsigned char target[4] = {};
  runtime.ZkCopyBytes(source, moved + 4, 3);
  runtime.ZkCopyBytes(released + 2, target, 3);
  zeroBytes(released + 1, 2);
  EXPECT_EQ(runtime.misuseCount(), 3);
  EXPECT_EQ(moved[4], 0xDD) << "the left block kept its poison";
  EXPECT_EQ(target[0], 0);

  // The live block itself is still fine to copy into.
  runtime.ZkCopyBytes(source, static_cast<unsigned char*>(*handle) + 4, 3);
  EXPECT_EQ(runtime.misuseCount(), 3);
  runtime.ZkFreeHandle(handle);
  runtime.reset();
}

TEST_F(StandinRuntimeTest, HandleWithoutDataGetsDataOnResize) {
  void** handle = runtime.newHandleWithoutData();
  EXPECT_EQ(*handle, nullptr);
  EXPECT_TRUE(runtime.isLive(handle));
  EXPECT_EQ(runtime.blockBytes(handle), 0);
  ASSERT_EQ(runtime.ZkResizeHandle(handle, 6), 0);
  EXPECT_NE(*handle, nullptr);
  EXPECT_EQ(runtime.blockBytes(handle), 6);
  runtime.ZkFreeHandle(handle);
}

class StandinFaultTest : public StandinTest, public ::testing::WithParamInterface<int64_t> {};

TEST_P(StandinFaultTest, OnlyTheNthAllocationFails) {
  const int64_t nth = GetParam();
  runtime.failAllocation(nth);
  std::vector<void**> handles;
  for (int64_t call = 1; call <= 5; ++call) {
    void** handle = runtime.ZkAllocHandle(8);
    EXPECT_EQ(handle == nullptr, call == nth) << "call " << call;
    if (handle != nullptr) handles.push_back(handle);
  }
  for (void** handle : handles) runtime.ZkFreeHandle(handle);
}

TEST_P(StandinFaultTest, OnlyTheNthResizeFailsAndLeavesTheBlock) {
  const int64_t nth = GetParam();
  void** handle = runtime.ZkAllocHandle(4);
  void** array = nullptr;
  runtime.failResize(nth);
  for (int64_t call = 1; call <= 5; ++call) {
    void* before = *handle;
    const int64_t bytesBefore = runtime.blockBytes(handle);
    // Odd calls resize a handle, even ones an array: both count together.
    const int32_t code = call % 2 == 1
                             ? runtime.ZkResizeHandle(handle, 4 + static_cast<uint64_t>(call))
                             : runtime.ZkResizeArray(7, 1, &array, call);
    if (call == nth) {
      EXPECT_EQ(code, ZKRT_RESIZE_REFUSED) << "call " << call;
      if (call % 2 == 1) {
        EXPECT_EQ(*handle, before);
        EXPECT_EQ(runtime.blockBytes(handle), bytesBefore);
      }
    } else {
      EXPECT_EQ(code, 0) << "call " << call;
    }
  }
  runtime.ZkFreeHandle(handle);
  runtime.ZkFreeHandle(array);
}

INSTANTIATE_TEST_SUITE_P(Nth, StandinFaultTest, ::testing::Values(1, 2, 3, 4, 5));

TEST_F(StandinRuntimeTest, ResizeArrayAllocatesForNullAndSizesByType) {
  void** numbers = nullptr;
  ASSERT_EQ(runtime.ZkResizeArray(7, 1, &numbers, 3), 0);
  ASSERT_NE(numbers, nullptr);
  EXPECT_EQ(runtime.blockBytes(numbers), 4 + 4 * 3);
  void* before = *numbers;
  ASSERT_EQ(runtime.ZkResizeArray(7, 1, &numbers, 1), 0);
  EXPECT_NE(*numbers, before);
  EXPECT_EQ(runtime.blockBytes(numbers), 4 + 4);
  void** bytes = nullptr;
  ASSERT_EQ(runtime.ZkResizeArray(5, 1, &bytes, 10), 0);
  EXPECT_EQ(runtime.blockBytes(bytes), 4 + 10);
  runtime.ZkFreeHandle(numbers);
  runtime.ZkFreeHandle(bytes);
}

TEST_F(StandinRuntimeTest, UnsupportedArrayResizeIsMisuse) {
  void** array = nullptr;
  EXPECT_NE(runtime.ZkResizeArray(7, 2, &array, 1), 0);
  EXPECT_NE(runtime.ZkResizeArray(9, 1, &array, 1), 0);
  EXPECT_NE(runtime.ZkResizeArray(7, 1, &array, -1), 0);
  EXPECT_NE(runtime.ZkResizeArray(7, 1, nullptr, 1), 0);
  EXPECT_EQ(array, nullptr);
  EXPECT_EQ(runtime.misuseCount(), 4);
  runtime.reset();
}

TEST_F(StandinRuntimeTest, CountsCallsPerFunction) {
  void** handle = runtime.ZkAllocHandle(8);
  runtime.ZkResizeHandle(handle, 9);
  runtime.ZkResizeHandle(handle, 10);
  runtime.ZkCopyBytes("ab", *handle, 2);
  EXPECT_EQ(runtime.ZkCharCount("abc"), 3);
  runtime.ZkFreeHandle(handle);
  EXPECT_EQ(calls(kZkrtAllocHandle), 1);
  EXPECT_EQ(calls(kZkrtResizeHandle), 2);
  EXPECT_EQ(calls(kZkrtCopyBytes), 1);
  EXPECT_EQ(calls(kZkrtCharCount), 1);
  EXPECT_EQ(calls(kZkrtFreeHandle), 1);
  EXPECT_EQ(calls(kZkrtResizeArray), 0);
  EXPECT_EQ(runtime.callCount(kZkrtFunctionCount), -1);
}

TEST_F(StandinRuntimeTest, VersionSymbolCarriesTheBuildsImageVersion) {
  ASSERT_NE(runtime.version, nullptr);
  EXPECT_EQ(*runtime.version, 1u);  // 1.0: major in the low half, minor in the high half
}

TEST_F(StandinRuntimeTest, ThreadsShareOneConsistentLedger) {
  const int64_t liveBefore = runtime.liveHandleCount();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([this] {
      for (int i = 0; i < 500; ++i) {
        void** handle = runtime.ZkAllocHandle(16);
        runtime.ZkResizeHandle(handle, 32);
        runtime.ZkFreeHandle(handle);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(runtime.liveHandleCount(), liveBefore);
  EXPECT_EQ(calls(kZkrtAllocHandle), 2000);
  EXPECT_EQ(calls(kZkrtResizeHandle), 2000);
}

}  // namespace
}  // namespace dorvaneu_test
