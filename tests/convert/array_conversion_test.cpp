// Reading and writing runtime arrays of strings and of numbers: the old
// array freed with every element, new handles, block sizes, each refusal
// path with what survives it, and writes through moved blocks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/nZKConvert.h"
#include "convert/nZKInternalUtils.h"
#include "conversion_test_support.h"

namespace dorvaneu_test {
namespace {

using namespace std::string_literals;
using nDORVANE100::tStatus;
using Strings = std::vector<std::string>;
using Numbers = std::vector<uint32_t>;

class StringArrayConversionTest : public StandinTest {};
class U32ArrayConversionTest : public StandinTest {};

// ---- reading arrays of strings --------------------------------------------

TEST_F(StringArrayConversionTest, MissingArraysReadAsEmptyLists) {
  tStatus status;
  Strings out = {"previous"};
  nDORVANE100::ReadHostStringArray(nullptr, out, status);
  EXPECT_TRUE(out.empty());

  HostStringArrayHandle none = nullptr;
  out = {"previous"};
  nDORVANE100::ReadHostStringArray(&none, out, status);
  EXPECT_TRUE(out.empty());

  auto noData = reinterpret_cast<HostStringArrayHandle>(runtime.newHandleWithoutData());
  out = {"previous"};
  nDORVANE100::ReadHostStringArray(&noData, out, status);
  EXPECT_TRUE(out.empty());
  runtime.free(noData);

  for (int32_t count : {0, -1, -2147483647 - 1}) {
    HostStringArrayHandle array = runtime.newStringArray({});
    runtime.setArrayCount(array, count);
    out = {"previous"};
    nDORVANE100::ReadHostStringArray(&array, out, status);
    EXPECT_TRUE(out.empty()) << count;
    runtime.freeStringArray(array);
  }
  EXPECT_EQ(status.code, 0);
}

TEST_F(StringArrayConversionTest, ReadsEveryElementInOrder) {
  HostStringArrayHandle array = runtime.newStringArray({"b", "", "a\0"s, "x\0y"s, "dup", "dup"});
  // One element without a handle at all, one handle without data.
  runtime.free(runtime.element(array, 1));
  runtime.setElement(array, 1, nullptr);
  HostStringHandle third = runtime.element(array, 2);
  Strings out;
  tStatus status;
  nDORVANE100::ReadHostStringArray(&array, out, status);
  EXPECT_EQ(out, (Strings{"b", "", "a", "x\0y"s, "dup", "dup"}));
  EXPECT_EQ(status.code, 0);
  EXPECT_EQ(runtime.element(array, 2), third);
  runtime.freeStringArray(array);

  auto noDataElement = reinterpret_cast<HostStringHandle>(runtime.newHandleWithoutData());
  array = runtime.newStringArray({"first"});
  HostStringHandle first = runtime.element(array, 0);
  runtime.free(first);
  runtime.setElement(array, 0, noDataElement);
  nDORVANE100::ReadHostStringArray(&array, out, status);
  EXPECT_EQ(out, Strings{""});
  runtime.freeStringArray(array);
}

// ---- writing arrays of strings --------------------------------------------

TEST_F(StringArrayConversionTest, ReplacesTheOldArrayAndFreesAllOfIt) {
  HostStringArrayHandle array = runtime.newStringArray({"one", "two", "three"});
  const HostStringArrayHandle old = array;
  std::vector<HostStringHandle> oldElements;
  for (int32_t i = 0; i < 3; ++i) oldElements.push_back(runtime.element(array, i));
  const int64_t liveBefore = runtime.liveHandleCount();

  tStatus status;
  nDORVANE100::WriteHostStringArray({"abc", "de\0"s}, &array, status);
  EXPECT_EQ(status.code, 0);
  EXPECT_FALSE(runtime.isLive(old));
  for (HostStringHandle element : oldElements) EXPECT_FALSE(runtime.isLive(element));
  ASSERT_TRUE(runtime.isLive(array));
  EXPECT_EQ(runtime.arrayCount(array), 2);
  EXPECT_EQ(runtime.bytesOf(array), 8 + 8 * 2);
  EXPECT_EQ(runtime.arrayStrings(array), (Strings{"abc", "de"}));
  EXPECT_EQ(runtime.bytesOf(runtime.element(array, 0)), 4 + 3);
  EXPECT_EQ(runtime.bytesOf(runtime.element(array, 1)), 4 + 2);
  EXPECT_EQ(runtime.liveHandleCount(), liveBefore - 4 + 3);
  runtime.freeStringArray(array);
}

TEST_F(StringArrayConversionTest, SameCountStillGivesANewArray) {
  HostStringArrayHandle array = runtime.newStringArray({"a"});
  const HostStringArrayHandle old = array;
  tStatus status;
  nDORVANE100::WriteHostStringArray({"b"}, &array, status);
  EXPECT_FALSE(runtime.isLive(old));
  EXPECT_EQ(runtime.arrayStrings(array), Strings{"b"});
  runtime.freeStringArray(array);
}

TEST_F(StringArrayConversionTest, EmptyListAndNullVariableGiveANewEmptyArray) {
  for (bool existing : {false, true}) {
    HostStringArrayHandle array = existing ? runtime.newStringArray({"x", "y"}) : nullptr;
    tStatus status;
    nDORVANE100::WriteHostStringArray({}, &array, status);
    EXPECT_EQ(status.code, 0);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(runtime.arrayCount(array), 0);
    EXPECT_EQ(runtime.bytesOf(array), 8);
    runtime.freeStringArray(array);
  }
}

TEST_F(StringArrayConversionTest, OldArrayWithoutDataOrWithNullElements) {
  auto noData = reinterpret_cast<HostStringArrayHandle>(runtime.newHandleWithoutData());
  tStatus status;
  nDORVANE100::WriteHostStringArray({"n"}, &noData, status);
  EXPECT_EQ(runtime.arrayStrings(noData), Strings{"n"});
  runtime.freeStringArray(noData);

  HostStringArrayHandle array = runtime.newStringArray({"a", "b"});
  runtime.free(runtime.element(array, 0));
  runtime.setElement(array, 0, nullptr);  // only non-null elements are freed
  nDORVANE100::WriteHostStringArray({"c"}, &array, status);
  EXPECT_EQ(status.code, 0);
  EXPECT_EQ(runtime.arrayStrings(array), Strings{"c"});
  runtime.freeStringArray(array);
}

TEST_F(StringArrayConversionTest, NullPointerChangesNothing) {
  const int64_t liveBefore = runtime.liveHandleCount();
  tStatus status;
  nDORVANE100::WriteHostStringArray({"a"}, nullptr, status);
  expectRefused(status, "nZKConvert.cpp", 516);
  EXPECT_EQ(runtime.liveHandleCount(), liveBefore);
  EXPECT_EQ(calls(kZkrtAllocHandle) + calls(kZkrtFreeHandle), 0);
}

TEST_F(StringArrayConversionTest, RefusedArrayLeavesTheVariableNull) {
  HostStringArrayHandle array = runtime.newStringArray({"old", "older"});
  const HostStringArrayHandle old = array;
  const HostStringHandle oldElement = runtime.element(array, 0);
  runtime.failAllocation(1);
  tStatus status;
  nDORVANE100::WriteHostStringArray({"a", "b"}, &array, status);
  expectRefused(status, "nZKConvert.cpp", 516);
  EXPECT_EQ(array, nullptr);
  EXPECT_FALSE(runtime.isLive(old));
  EXPECT_FALSE(runtime.isLive(oldElement));
}

TEST_F(StringArrayConversionTest, RefusedElementLeavesTheRestNullAndWritesNothing) {
  HostStringArrayHandle array = nullptr;
  runtime.failAllocation(3);  // the array, element 0, then element 1
  tStatus status;
  nDORVANE100::WriteHostStringArray({"a", "b", "c"}, &array, status);
  expectRefused(status, "nZKConvert.cpp", 516);
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(runtime.arrayCount(array), 3);
  HostStringHandle first = runtime.element(array, 0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(runtime.stringLength(first), 0);
  EXPECT_EQ(runtime.bytesOf(first), 8);
  EXPECT_EQ(runtime.element(array, 1), nullptr);
  EXPECT_EQ(runtime.element(array, 2), nullptr);
  EXPECT_EQ(calls(kZkrtResizeHandle) + calls(kZkrtCopyBytes), 0);
  runtime.freeStringArray(array);
}

TEST_F(StringArrayConversionTest, RefusedStringStopsTheWritingThere) {
  HostStringArrayHandle array = nullptr;
  // Each string is sized, then filled: two resizes per string. The third
  // resize is the sizing of the second string.
  runtime.failResize(3);
  tStatus status;
  nDORVANE100::WriteHostStringArray({"a", "bb", "ccc"}, &array, status);
  expectRefused(status, "nZKConvert.cpp", 482);
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(runtime.arrayCount(array), 3);
  EXPECT_EQ(runtime.arrayStrings(array), (Strings{"a", "", ""}));
  EXPECT_EQ(runtime.bytesOf(runtime.element(array, 1)), 8);  // as the rebuild left it
  EXPECT_EQ(runtime.bytesOf(runtime.element(array, 2)), 8);
  runtime.freeStringArray(array);
}

TEST_F(StringArrayConversionTest, RepeatedWritesKeepTheLedgerFlat) {
  HostStringArrayHandle array = nullptr;
  tStatus status;
  nDORVANE100::WriteHostStringArray({"a", "b", "c"}, &array, status);
  const int64_t live = runtime.liveHandleCount();
  for (int round = 0; round < 10; ++round) {
    nDORVANE100::WriteHostStringArray({"x", "y", "z"}, &array, status);
    EXPECT_EQ(runtime.liveHandleCount(), live);
  }
  EXPECT_EQ(status.code, 0);
  EXPECT_EQ(runtime.arrayStrings(array), (Strings{"x", "y", "z"}));
  runtime.freeStringArray(array);
}

TEST_F(StringArrayConversionTest, RecordHoldingAnErrorChangesNothing) {
  HostStringArrayHandle array = runtime.newStringArray({"keep"});
  const HostStringArrayHandle before = array;
  tStatus status = failedStatus();
  Strings out = {"untouched"};
  nDORVANE100::ReadHostStringArray(&array, out, status);
  EXPECT_EQ(out, Strings{"untouched"});
  nDORVANE100::WriteHostStringArray({"other"}, &array, status);
  EXPECT_EQ(array, before);
  EXPECT_EQ(runtime.arrayStrings(array), Strings{"keep"});
  expectStillFailed(status);
  runtime.freeStringArray(array);
}

TEST_F(StringArrayConversionTest, RebuildWithoutVariableAnswersNoHandle) {
  EXPECT_EQ(nDORVANE100::RebuildHostStringArray(nullptr, 2), nDORVANE100::kStepNoHandle);
  HostStringArrayHandle array = nullptr;
  EXPECT_EQ(nDORVANE100::RebuildHostStringArray(&array, 2), 0);
  EXPECT_EQ(runtime.arrayStrings(array), (Strings{"", ""}));
  runtime.freeStringArray(array);
}

// ---- writing arrays of numbers ---------------------------------------------

TEST_F(U32ArrayConversionTest, NewArrayForANullVariable) {
  HostU32ArrayHandle array = nullptr;
  tStatus status;
  nDORVANE100::WriteHostU32Array({1, 10, 2}, &array, status);
  EXPECT_EQ(status.code, 0);
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(runtime.u32s(array), (Numbers{1, 10, 2}));
  EXPECT_EQ(runtime.bytesOf(array), 4 + 4 * 3);
  EXPECT_EQ(calls(kZkrtAllocHandle), 1);
  EXPECT_EQ(calls(kZkrtResizeArray), 0);
  runtime.free(array);
}

TEST_F(U32ArrayConversionTest, EmptyListGivesCountZero) {
  for (bool existing : {false, true}) {
    HostU32ArrayHandle array = existing ? runtime.newU32Array({7, 8}) : nullptr;
    tStatus status;
    nDORVANE100::WriteHostU32Array({}, &array, status);
    EXPECT_EQ(status.code, 0);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(runtime.u32Count(array), 0);
    EXPECT_EQ(runtime.bytesOf(array), 4);
    runtime.free(array);
  }
}

TEST_F(U32ArrayConversionTest, ExistingArrayIsResizedInPlaceOfItsHandle) {
  HostU32ArrayHandle array = runtime.newU32Array({9, 9, 9, 9, 9});
  const HostU32ArrayHandle before = array;
  for (const Numbers& numbers : {Numbers{1, 2}, Numbers{4294967295u, 0, 3, 4, 5, 6, 7}}) {
    unsigned char* block = StandinRuntime::blockOf(array);
    tStatus status;
    nDORVANE100::WriteHostU32Array(numbers, &array, status);
    EXPECT_EQ(status.code, 0);
    EXPECT_EQ(array, before);
    EXPECT_NE(StandinRuntime::blockOf(array), block);  // moved, and written where it went
    EXPECT_EQ(runtime.u32s(array), numbers);
    EXPECT_EQ(runtime.bytesOf(array), static_cast<int64_t>(4 + 4 * numbers.size()));
  }
  EXPECT_EQ(calls(kZkrtResizeArray), 2);
  runtime.free(array);
}

TEST_F(U32ArrayConversionTest, HandleWithoutDataGetsTheNumbers) {
  auto array = reinterpret_cast<HostU32ArrayHandle>(runtime.newHandleWithoutData());
  tStatus status;
  nDORVANE100::WriteHostU32Array({5}, &array, status);
  EXPECT_EQ(status.code, 0);
  EXPECT_EQ(runtime.u32s(array), Numbers{5});
  runtime.free(array);
}

TEST_F(U32ArrayConversionTest, RefusalsLeaveTheCountAsTheRuntimeLeftIt) {
  {
    HostU32ArrayHandle array = nullptr;
    runtime.failAllocation(1);
    tStatus status;
    nDORVANE100::WriteHostU32Array({1, 2}, &array, status);
    expectRefused(status, "nZKConvert.cpp", 697);
    EXPECT_EQ(array, nullptr);
  }
  {
    HostU32ArrayHandle array = runtime.newU32Array({7, 8, 9});
    runtime.failResize(1);
    tStatus status;
    nDORVANE100::WriteHostU32Array({1, 2}, &array, status);
    expectRefused(status, "nZKConvert.cpp", 697);
    EXPECT_EQ(runtime.u32s(array), (Numbers{7, 8, 9}));
    runtime.free(array);
  }
  {
    runtime.reset();
    tStatus status;
    nDORVANE100::WriteHostU32Array({1}, nullptr, status);
    expectRefused(status, "nZKConvert.cpp", 697);
    EXPECT_EQ(calls(kZkrtAllocHandle) + calls(kZkrtResizeArray), 0);
  }
}

TEST_F(U32ArrayConversionTest, OverlongListLeavesTheArrayUnchanged) {
  // The stated count is refused before any number is read.
  const uint32_t numbers[1] = {1};
  for (HostU32ArrayHandle array : {HostU32ArrayHandle{nullptr}, runtime.newU32Array({4, 5})}) {
    const HostU32ArrayHandle before = array;
    unsigned char* block = array == nullptr ? nullptr : StandinRuntime::blockOf(array);
    tStatus status;
    nDORVANE100::WriteHostU32Numbers(numbers, uint64_t{1} << 31, &array, status);
    expectRefused(status, "nZKInternalUtils.cpp", 47);
    EXPECT_EQ(array, before);
    if (array != nullptr) {
      EXPECT_EQ(StandinRuntime::blockOf(array), block);
      EXPECT_EQ(runtime.u32s(array), (Numbers{4, 5}));
      runtime.free(array);
    }
  }
  EXPECT_EQ(calls(kZkrtResizeArray), 0);
}

TEST_F(U32ArrayConversionTest, RecordHoldingAnErrorChangesNothing) {
  HostU32ArrayHandle array = runtime.newU32Array({3});
  HostU32ArrayHandle none = nullptr;
  tStatus status = failedStatus();
  nDORVANE100::WriteHostU32Array({1, 2}, &array, status);
  nDORVANE100::WriteHostU32Array({1, 2}, &none, status);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(runtime.u32s(array), Numbers{3});
  expectStillFailed(status);
  runtime.free(array);
}

}  // namespace
}  // namespace dorvaneu_test
