// The set exports on runtime data, as a host sees them: the built library is
// loaded at run time and handed handles of the stand-in runtime, which moves
// every block it resizes and counts every handle and misuse. The library's
// sets live as long as it stays loaded, so every test uses names of its own.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dorvaneu.h"
#include "support/shared_library.h"
#include "support/standin_runtime.h"

namespace dorvaneu_test {
namespace {

using namespace std::string_literals;
using Strings = std::vector<std::string>;
using Numbers = std::vector<uint32_t>;

struct tRuntimeSetExports {
  decltype(&vexuCreateSet) createSet;
  decltype(&vexuInsertStringsIntoSet) insertStrings;
  decltype(&vexuGetStringsFromSet) getStrings;
  decltype(&vexuGetU32sFromSet) getU32s;
  decltype(&vexuInsertStringIntoSet) insertString;
  decltype(&vexuInsertU32IntoSet) insertU32;
  decltype(&vexuStringExistsInSet) stringExists;
};

class RuntimeSetExports : public StandinTest {
 protected:
  static void SetUpTestSuite() {
    StandinRuntime::instance();  // loaded before the library needs it
    library_ = std::make_unique<SharedLibrary>(libraryFileName());
    const SharedLibrary& lib = *library_;
    // The initialisers are positional and must follow the member order of tRuntimeSetExports.
    // Exports with the same signature could otherwise be swapped without a compile error.
    x = tRuntimeSetExports{
        lib.function<decltype(&vexuCreateSet)>("vexuCreateSet"),
        lib.function<decltype(&vexuInsertStringsIntoSet)>("vexuInsertStringsIntoSet"),
        lib.function<decltype(&vexuGetStringsFromSet)>("vexuGetStringsFromSet"),
        lib.function<decltype(&vexuGetU32sFromSet)>("vexuGetU32sFromSet"),
        lib.function<decltype(&vexuInsertStringIntoSet)>("vexuInsertStringIntoSet"),
        lib.function<decltype(&vexuInsertU32IntoSet)>("vexuInsertU32IntoSet"),
        lib.function<decltype(&vexuStringExistsInSet)>("vexuStringExistsInSet"),
    };
  }
  // After this the pointers in x must not be called until the next suite's SetUpTestSuite has
  // filled them again.
  static void TearDownTestSuite() { library_.reset(); }

  // A failed ASSERT in SetUp keeps the test body from running, so no test calls through a null
  // pointer.
  void SetUp() override {
    StandinTest::SetUp();
    ASSERT_NE(x.createSet, nullptr);
    ASSERT_NE(x.insertStrings, nullptr);
    ASSERT_NE(x.getStrings, nullptr);
    ASSERT_NE(x.getU32s, nullptr);
    ASSERT_NE(x.insertString, nullptr);
    ASSERT_NE(x.insertU32, nullptr);
    ASSERT_NE(x.stringExists, nullptr);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Suite and test name together give, for example, "RuntimeSetExports.NumbersComeInTextOrder",
    // which keeps tests apart although they share the library's sets.
    name = std::string(info->test_suite_name()) + "." + info->name();
  }

  // Points into name, so it is valid only while name is unchanged.
  const char* set() const { return name.c_str(); }

  // Starts from a null handle, so the export has to make a new array. That array belongs to the
  // caller and is freed here once its strings are copied out.
  Strings stringsOf(const char* setName) {
    HostStringArrayHandle array = nullptr;
    x.getStrings(setName, &array);
    Strings strings = runtime.arrayStrings(array);
    runtime.freeStringArray(array);
    return strings;
  }

  // Counterpart of stringsOf for numbers. The elements are plain values without handles of their
  // own, so freeing the array handle is enough.
  Numbers numbersOf(const char* setName) {
    HostU32ArrayHandle array = nullptr;
    x.getU32s(setName, &array);
    Numbers numbers = runtime.u32s(array);
    runtime.free(array);
    return numbers;
  }

  static inline tRuntimeSetExports x{};
  std::string name;

 private:
  static inline std::unique_ptr<SharedLibrary> library_;
};

// ---- vexuCreateSet ----------------------------------------------------------

TEST_F(RuntimeSetExports, CreateWithANewNameWritesTheSameNameBack) {
  HostStringHandle string = runtime.newString(name);
  const HostStringHandle handle = string;
  EXPECT_EQ(x.createSet(string), 1);
  EXPECT_EQ(string, handle);
  EXPECT_EQ(runtime.stringBytes(string), name);
  EXPECT_EQ(runtime.stringLength(string), static_cast<int32_t>(name.size()));
  // The set exists now: a second creation under that name is refused.
  EXPECT_EQ(x.createSet(string), 0);
  runtime.free(string);
}

TEST_F(RuntimeSetExports, TakenNameLeavesTheCallersStringUntouched) {
  // Insertion creates the set, so the creation below meets a name already taken.
  x.insertString(set(), "present");
  HostStringHandle string = runtime.newString(name);
  // The runtime moves every block it resizes, so an unchanged address shows that the refused call
  // did not resize the string.
  unsigned char* block = StandinRuntime::blockOf(string);
  // Clears the counts after the setup, so that the check below covers only the work of createSet.
  runtime.reset();
  EXPECT_EQ(x.createSet(string), 0);
  EXPECT_EQ(StandinRuntime::blockOf(string), block);
  EXPECT_EQ(runtime.stringBytes(string), name);
  EXPECT_EQ(calls(kZkrtResizeHandle) + calls(kZkrtAllocHandle) + calls(kZkrtCopyBytes), 0);
  EXPECT_EQ(stringsOf(set()), Strings{"present"});  // the existing set is untouched
  runtime.free(string);
}

TEST_F(RuntimeSetExports, EmptyNameIsReplacedByAGeneratedOneWrittenBack) {
  // The second round must get a fresh name, because the set generated in the first one still
  // exists.
  for (int round = 0; round < 2; ++round) {
    HostStringHandle string = runtime.newString("");
    EXPECT_EQ(x.createSet(string), 1);
    const std::string generated = runtime.stringBytes(string);
    ASSERT_TRUE(generated.starts_with("~snarvSet~")) << generated;
    // The prefix "~snarvSet~" is 10 characters long, so this leaves the counter text. Its exact
    // value is not checked, since other tests in the same process advance the same counter; a
    // minus sign is allowed because the counter is written as a signed number.
    const std::string counter = generated.substr(10);
    ASSERT_FALSE(counter.empty());
    EXPECT_EQ(counter.find_first_not_of("-0123456789"), std::string::npos) << generated;
    // The string now holds the generated name, so this is a named creation of a taken name.
    EXPECT_EQ(x.createSet(string), 0) << "the generated set exists";
    runtime.free(string);
  }
}

TEST_F(RuntimeSetExports, NullAndDatalessNamesGetGeneratedNames) {
  // A null handle cannot receive the name: the set is created and no handle
  // is made for nobody (the fixture checks the ledger).
  EXPECT_EQ(x.createSet(nullptr), 1);
  // A handle without data also counts as an empty name but, unlike a null handle, it can receive
  // the generated one.
  auto noData = reinterpret_cast<HostStringHandle>(runtime.newHandleWithoutData());
  EXPECT_EQ(x.createSet(noData), 1);
  EXPECT_TRUE(runtime.stringBytes(noData).starts_with("~snarvSet~"));
  runtime.free(noData);
}

TEST_F(RuntimeSetExports, NameKeepsInnerNulsAndDropsOneTrailingNul) {
  HostStringHandle trailing = runtime.newString(name + "\0"s);
  EXPECT_EQ(x.createSet(trailing), 1);
  EXPECT_EQ(runtime.stringBytes(trailing), name);  // written back without the NUL
  // set() passes plain text without the NUL, so finding this string through stringsOf proves that
  // the set was stored under the shortened name.
  x.insertString(set(), "reachable");
  EXPECT_EQ(stringsOf(set()), Strings{"reachable"});
  runtime.free(trailing);

  // A name with a NUL inside is a set of its own that plain text exports,
  // which end at the first NUL, cannot reach.
  const std::string inner = name + "\0inner"s;
  HostStringHandle string = runtime.newString(inner);
  // The bare name was taken above, so the result 1 shows that the NUL and the bytes after it count
  // as part of the name.
  EXPECT_EQ(x.createSet(string), 1);
  EXPECT_EQ(runtime.stringBytes(string), inner);
  runtime.free(string);
}

TEST_F(RuntimeSetExports, WritingBackDropsOneTrailingNulAsReadingDoes) {
  // "a\0\0" is read as the name "a\0" and written back as "a": passed in
  // again, the string written back names another set.
  HostStringHandle string = runtime.newString(name + "\0\0"s);
  EXPECT_EQ(x.createSet(string), 1);
  EXPECT_EQ(runtime.stringBytes(string), name);
  EXPECT_EQ(x.createSet(string), 1) << "the name written back is a set of its own";
  runtime.free(string);

  // Elements stored from "a\0" and "a\0\0" are "a" and "a\0": two elements,
  // delivered as two strings "a".
  HostStringArrayHandle array = runtime.newStringArray({"a\0"s, "a\0\0"s});
  x.insertStrings(set(), &array);
  runtime.freeStringArray(array);
  EXPECT_EQ(stringsOf(set()), (Strings{"a", "a"}));
}

TEST_F(RuntimeSetExports, RefusedWriteBackStillCreatesTheSet) {
  HostStringHandle string = runtime.newString("");
  // Makes the first resize fail, which is the one needed to write the generated name back.
  runtime.failResize(1);
  // The result reports the creation of the set, not the write-back, so the caller gets 1 while its
  // string stays empty.
  EXPECT_EQ(x.createSet(string), 1);
  EXPECT_EQ(runtime.stringLength(string), 0);  // as the refused resize left it
  runtime.free(string);
}

// ---- vexuInsertStringsIntoSet ------------------------------------------------

TEST_F(RuntimeSetExports, MissingOrEmptyArraysInsertNothingAndCreateNoSet) {
  // Three forms of nothing to insert: a null pointer, a pointer to a null handle, and an array
  // with no elements.
  HostStringArrayHandle none = nullptr;
  HostStringArrayHandle empty = runtime.newStringArray({});
  x.insertStrings(set(), nullptr);
  x.insertStrings(set(), &none);
  x.insertStrings(set(), &empty);
  // Creation serves as the probe here: it would return 0 if an insertion had made the set.
  HostStringHandle string = runtime.newString(name);
  EXPECT_EQ(x.createSet(string), 1) << "no set was created by the insertions";
  runtime.free(string);
  runtime.freeStringArray(empty);
}

TEST_F(RuntimeSetExports, InsertsEveryElementOnceInByteOrder) {
  // The elements cover a duplicate, a prefix, a high byte, an inner NUL that is kept and one
  // trailing NUL that is dropped, so "z\0" is stored as "z".
  HostStringArrayHandle array =
      runtime.newStringArray({"pear", "apple", "pear", "ap", "\xff", "x\0y"s, "z\0"s});
  const Strings before = runtime.arrayStrings(array);
  x.insertStrings(set(), &array);
  EXPECT_EQ(stringsOf(set()), (Strings{"ap", "apple", "pear", "x\0y"s, "z", "\xff"}));
  EXPECT_EQ(runtime.arrayStrings(array), before) << "the caller's array is only read";
  runtime.freeStringArray(array);
}

TEST_F(RuntimeSetExports, NullAndEmptyElementsInsertTheEmptyString) {
  HostStringArrayHandle array = runtime.newStringArray({"a", "b"});
  // The old element must be freed before its slot is overwritten; afterwards nothing would refer
  // to its handle and the ledger would show it as still live.
  runtime.free(runtime.element(array, 1));
  runtime.setElement(array, 1, nullptr);
  x.insertStrings(set(), &array);
  EXPECT_EQ(stringsOf(set()), (Strings{"", "a"}));
  runtime.freeStringArray(array);
}

// ---- vexuGetStringsFromSet ---------------------------------------------------

TEST_F(RuntimeSetExports, MissingSetDeliversANewEmptyArray) {
  HostStringArrayHandle array = nullptr;
  x.getStrings(set(), &array);
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(runtime.arrayCount(array), 0);
  // Keeps the first handle to show that a second delivery frees the old array and hands out
  // another, even when both are empty.
  HostStringArrayHandle old = array;
  x.getStrings(set(), &array);
  EXPECT_FALSE(runtime.isLive(old));
  EXPECT_EQ(runtime.arrayCount(array), 0);
  runtime.freeStringArray(array);
  HostStringHandle string = runtime.newString(name);
  EXPECT_EQ(x.createSet(string), 1) << "reading created no set";
  runtime.free(string);
}

TEST_F(RuntimeSetExports, RepeatedDeliveryKeepsTheLedgerFlat) {
  for (const char* s : {"one", "two", "three"}) x.insertString(set(), s);
  HostStringArrayHandle array = nullptr;
  x.getStrings(set(), &array);
  // The baseline is taken with one delivered array alive. Each later round must free as many
  // handles as it makes, or the count drifts.
  const int64_t live = runtime.liveHandleCount();
  for (int round = 0; round < 20; ++round) {
    const HostStringArrayHandle old = array;
    // The element handles have to be collected before the call, since it frees the array through
    // which they are reached.
    std::vector<HostStringHandle> oldElements;
    for (int32_t i = 0; i < runtime.arrayCount(array); ++i) {
      oldElements.push_back(runtime.element(array, i));
    }
    x.getStrings(set(), &array);
    EXPECT_EQ(runtime.liveHandleCount(), live);
    EXPECT_FALSE(runtime.isLive(old));
    for (HostStringHandle element : oldElements) EXPECT_FALSE(runtime.isLive(element));
  }
  EXPECT_EQ(runtime.arrayStrings(array), (Strings{"one", "three", "two"}));
  runtime.freeStringArray(array);
}

TEST_F(RuntimeSetExports, RefusedElementLeavesAnArrayTheCallerCanFree) {
  for (const char* s : {"a", "b", "c"}) x.insertString(set(), s);
  HostStringArrayHandle array = nullptr;
  // Refuses the third allocation, so the delivery breaks off partway through.
  runtime.failAllocation(3);
  x.getStrings(set(), &array);
  ASSERT_NE(array, nullptr);
  // The array keeps its full count of 3 with null in the last slot, so freeing a string array has
  // to cope with null elements.
  EXPECT_EQ(runtime.arrayCount(array), 3);
  EXPECT_EQ(runtime.element(array, 2), nullptr);
  runtime.freeStringArray(array);
}

// ---- vexuGetU32sFromSet ------------------------------------------------------

TEST_F(RuntimeSetExports, NumbersComeInTextOrder) {
  // Numbers are stored as decimal text, so "10" sorts between "1" and "2".
  for (uint32_t n : {1u, 2u, 10u}) x.insertU32(set(), n);
  EXPECT_EQ(numbersOf(set()), (Numbers{1, 10, 2}));
}

TEST_F(RuntimeSetExports, TextsReadingAsOneNumberDeliverItEachTime) {
  // Sets tell members apart by text, not by value: "5" and "05" are two members and both deliver
  // 5, while "word" has no digits and delivers 0.
  x.insertU32(set(), 5);
  x.insertString(set(), "05");
  x.insertString(set(), "word");
  EXPECT_EQ(numbersOf(set()), (Numbers{5, 5, 0}));  // "05" < "5" < "word"
}

TEST_F(RuntimeSetExports, MissingOrEmptySetDeliversANewEmptyArray) {
  HostU32ArrayHandle array = nullptr;
  x.getU32s(set(), &array);
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(runtime.u32Count(array), 0);
  runtime.free(array);

  HostStringHandle string = runtime.newString(name);
  // Creates the set without inserting anything, which covers the existing but empty case next to
  // the missing one above.
  ASSERT_EQ(x.createSet(string), 1);
  runtime.free(string);
  // Begins with three numbers to show that an empty result clears old contents instead of leaving
  // them.
  array = runtime.newU32Array({1, 2, 3});
  x.getU32s(set(), &array);
  EXPECT_EQ(runtime.u32Count(array), 0);
  runtime.free(array);
}

// Unlike string delivery, which replaces the array handle, number delivery keeps the caller's
// handle and changes the block behind it.
TEST_F(RuntimeSetExports, ExistingArrayIsRefilledThroughItsHandle) {
  for (uint32_t n : {7u, 8u}) x.insertU32(set(), n);
  // Four old numbers against two new ones, so the array has to shrink as well as change its
  // values.
  HostU32ArrayHandle array = runtime.newU32Array({1, 2, 3, 4});
  const HostU32ArrayHandle handle = array;
  unsigned char* block = StandinRuntime::blockOf(array);
  x.getU32s(set(), &array);
  EXPECT_EQ(array, handle);
  // Resizing moves the block, so a pointer to the data taken before the call is stale afterwards
  // even though the handle is the same.
  EXPECT_NE(StandinRuntime::blockOf(array), block);
  EXPECT_EQ(runtime.u32s(array), (Numbers{7, 8}));
  runtime.free(array);
}

// The text is a std::string so that it can hold a NUL; the label serves as test name and as the
// end of the set name.
struct tParseCase {
  const char* label;
  std::string text;
  uint32_t number;
};

class U32TextRule : public RuntimeSetExports, public ::testing::WithParamInterface<tParseCase> {};

TEST_P(U32TextRule, OneRuleOnEveryPlatform) {
  const tParseCase& c = GetParam();
  const std::string setName = name + "/" + c.label;
  HostStringArrayHandle array = runtime.newStringArray({c.text});
  // Goes through the array export because plain text ends at its first NUL: the digitsThenNul case
  // would lose everything after the 9 before it was stored.
  x.insertStrings(setName.c_str(), &array);
  runtime.freeStringArray(array);
  EXPECT_EQ(numbersOf(setName.c_str()), Numbers{c.number});
}

// Reading skips leading white space, takes digits up to the first other byte, and gives 0 if there
// are none. A sign is not a digit, so "+5" and "-1" both give 0. Values too large stop at
// 4294967295 instead of wrapping, as 4294967296 would to 0. The limit depends on the value and not
// on the number of digits, so leading zeros do no harm.
INSTANTIATE_TEST_SUITE_P(
    Table, U32TextRule,
    ::testing::Values(tParseCase{"plain", "42", 42}, tParseCase{"zero", "0", 0},
                      tParseCase{"leadingZeros", "0004", 4},
                      tParseCase{"whiteSpaceSkipped", " \t\n\v\f\r17", 17},
                      tParseCase{"digitsThenOther", "12abc", 12},
                      tParseCase{"digitsThenSpace", "3 4", 3},
                      tParseCase{"digitsThenNul",
                                 "9\0"
                                 "8"s,
                                 9},
                      tParseCase{"noDigits", "abc", 0}, tParseCase{"empty", "", 0},
                      tParseCase{"onlySpace", "   ", 0}, tParseCase{"plusSign", "+5", 0},
                      tParseCase{"minusSign", "-1", 0}, tParseCase{"spaceThenSign", " -7", 0},
                      tParseCase{"largest", "4294967295", 4294967295u},
                      tParseCase{"oneAboveLargest", "4294967296", 4294967295u},
                      tParseCase{"farAboveLargest", "99999999999999999999999", 4294967295u},
                      tParseCase{"leadingZerosLargest", "0000000000004294967295", 4294967295u}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- argument edge cases -----------------------------------------------------

TEST_F(RuntimeSetExports, NullArgumentsDoNothing) {
  // Gives the set a member, so the calls with a null output pointer would have something to
  // deliver.
  x.insertString(set(), "a");
  HostStringArrayHandle strings = runtime.newStringArray({"b"});
  HostU32ArrayHandle numbers = runtime.newU32Array({1});
  runtime.reset();
  x.insertStrings(nullptr, &strings);
  x.getStrings(nullptr, &strings);
  x.getU32s(nullptr, &numbers);
  x.getStrings(set(), nullptr);
  x.getU32s(set(), nullptr);
  EXPECT_EQ(runtime.arrayStrings(strings), Strings{"b"});
  EXPECT_EQ(runtime.u32s(numbers), Numbers{1});
  // Goes through every runtime function, so a null argument must end the call before the runtime
  // is used at all, even for a harmless query.
  for (int32_t function = 0; function < kZkrtFunctionCount; ++function) {
    EXPECT_EQ(runtime.callCount(function), 0) << function;
  }
  runtime.freeStringArray(strings);
  runtime.free(numbers);
}

TEST_F(RuntimeSetExports, ThreadsEachWithTheirOwnHandles) {
  const std::string shared = name;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([this, &shared, t] {
      // Each thread has its own handles because deliveries free or resize what they are given;
      // only the set itself is shared.
      HostStringArrayHandle in = runtime.newStringArray({"t" + std::to_string(t), "common"});
      // Both outputs live outside the loop, so from the second round on each delivery has to
      // replace or refill the previous one while other threads do the same.
      HostStringArrayHandle out = nullptr;
      HostU32ArrayHandle numbers = nullptr;
      for (int i = 0; i < 50; ++i) {
        x.insertStrings(shared.c_str(), &in);
        x.getStrings(shared.c_str(), &out);
        x.getU32s(shared.c_str(), &numbers);
      }
      runtime.freeStringArray(in);
      runtime.freeStringArray(out);
      runtime.free(numbers);
    });
  }
  // Joining first makes the contents final, and it keeps the name that the threads hold by
  // reference alive while they run.
  for (std::thread& thread : threads) thread.join();
  // "common" is inserted by all four threads but appears once, next to one text from each thread.
  EXPECT_EQ(stringsOf(set()), (Strings{"common", "t0", "t1", "t2", "t3"}));
}

}  // namespace
}  // namespace dorvaneu_test
