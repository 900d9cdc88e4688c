// Reading and writing runtime strings: the trailing-NUL rules, new handles
// for null variables, block sizes, the refusal paths forced through the
// stand-in's fault injection, and reading through the handle after the
// runtime moved the block.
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

class StringConversionTest : public StandinTest {};

// The bytes and the stated length are separate fields so that a case can make them disagree:
// "hello" with length 2 must read as "he". Texts with a NUL inside carry the s suffix, because a
// plain literal turns into a std::string only up to its first NUL.
struct tReadCase {
  // Ends up in the test's name, so googletest needs it unique within the table and made of
  // letters, digits or underscores.
  const char* label;
  std::string stored;  // the block's bytes
  int32_t length;      // the length the block states
  std::string expected;
};

// StandinTest already brings in ::testing::Test, so the parameter comes through
// WithParamInterface; TestWithParam would add a second Test base.
class ReadHostStringTest : public StandinTest, public ::testing::WithParamInterface<tReadCase> {};

TEST_P(ReadHostStringTest, GivesTheBytesLessOneTrailingNul) {
  const tReadCase& c = GetParam();
  HostStringHandle string = runtime.newString(c.stored);
  runtime.setStringLength(string, c.length);
  // Starts non-empty so that the cases expecting "" prove the read replaced the output and did not
  // just leave it alone.
  std::string out = "previous";
  tStatus status;
  nDORVANE100::ReadHostString(&string, out, status);
  EXPECT_EQ(out, c.expected);
  EXPECT_EQ(status.code, 0);
  runtime.free(string);
}

// At most one NUL goes, and only from the end of the stated bytes. "ab\0\0" with length 4 loses
// its last byte and reads as three bytes, "ab\0", while "a\0b" ends in 'b' and keeps all three. A
// length of zero or below reads as empty without an error, even though the block holds bytes.
INSTANTIATE_TEST_SUITE_P(Table, ReadHostStringTest,
                         ::testing::Values(tReadCase{"abcNul", "abc\0"s, 4, "abc"},
                                           tReadCase{"aNulB", "a\0b"s, 3, "a\0b"s},
                                           tReadCase{"abNulNul", "ab\0\0"s, 4, "ab\0"s},
                                           tReadCase{"singleNul", "\0"s, 1, ""},
                                           tReadCase{"lengthZero", "xyz", 0, ""},
                                           tReadCase{"plain", "hello", 5, "hello"},
                                           tReadCase{"shorterThanBlock", "hello", 2, "he"},
                                           tReadCase{"negativeLength", "hello", -3, ""}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(StringConversionTest, NullHandleAndHandleWithoutDataReadAsEmpty) {
  tStatus status;
  std::string out = "previous";
  HostStringHandle none = nullptr;
  nDORVANE100::ReadHostString(&none, out, status);
  EXPECT_EQ(out, "");
  // Filled again because the first read emptied it; otherwise the second check would pass even if
  // that read wrote nothing.
  out = "previous";
  auto noData = reinterpret_cast<HostStringHandle>(runtime.newHandleWithoutData());
  nDORVANE100::ReadHostString(&noData, out, status);
  EXPECT_EQ(out, "");
  // One check covers both reads, since a record that has taken an error keeps it.
  EXPECT_EQ(status.code, 0);
  runtime.free(noData);
}

// The expected block is the 4-byte length field plus the bytes kept: "abc" takes 4 + 3 = 7, and
// the 13 characters of "a longer text" take 17.
struct tWriteCase {
  const char* label;
  std::string in;
  bool existing;          // the variable holds a string ("hello") before
  std::string expected;   // "length:bytes"
  int64_t expectedBlock;  // bytes of the block afterwards
};

class WriteHostStringTest : public StandinTest, public ::testing::WithParamInterface<tWriteCase> {};

TEST_P(WriteHostStringTest, WritesTheBytesLessOneTrailingNul) {
  const tWriteCase& c = GetParam();
  HostStringHandle string = c.existing ? runtime.newString("hello") : nullptr;
  // Keeps the handle's value, not the block's address: a resize may move the block, but the
  // caller's other copies of the handle must stay valid.
  const HostStringHandle before = string;
  tStatus status;
  nDORVANE100::WriteHostString(c.in, &string, status);
  EXPECT_EQ(status.code, 0);
  // Has to stop the test here, because the checks below read through the handle.
  ASSERT_NE(string, nullptr);
  if (c.existing) {
    EXPECT_EQ(string, before) << "a caller's string is resized, never replaced";
  }
  EXPECT_EQ(rawString(runtime, string), c.expected);
  EXPECT_EQ(runtime.bytesOf(string), c.expectedBlock);
  runtime.free(string);
}

// Writing "" to a null variable still makes a handle, with length 0 and a block of 4 bytes, so
// null does not stay null on success. For "ab\0\0" one NUL of the two is dropped: 3 bytes are
// stated and the block is 7.
INSTANTIATE_TEST_SUITE_P(
    Table, WriteHostStringTest,
    ::testing::Values(tWriteCase{"abcIntoNull", "abc", false, "3:abc", 7},
                      tWriteCase{"abcIntoExisting", "abc", true, "3:abc", 7},
                      tWriteCase{"emptyIntoExisting", "", true, "0:", 4},
                      tWriteCase{"emptyIntoNull", "", false, "0:", 4},
                      tWriteCase{"trailingNulDropped", "abc\0"s, false, "3:abc", 7},
                      tWriteCase{"innerNulKept", "a\0b"s, true, "3:a\0b"s, 7},
                      tWriteCase{"onlyOneNulDropped", "ab\0\0"s, true, "3:ab\0"s, 7},
                      tWriteCase{"singleNul", "\0"s, false, "0:", 4},
                      tWriteCase{"longerThanBefore", "a longer text", true, "13:a longer text",
                                 17}),
    [](const auto& info) { return std::string(info.param.label); });

// The NUL is dropped by the write, and the read finds 'c' as the last byte, so the two trimming
// rules do not remove a second character.
TEST_F(StringConversionTest, WrittenStringReadsBack) {
  HostStringHandle string = nullptr;
  tStatus status;
  nDORVANE100::WriteHostString("abc\0"s, &string, status);
  std::string out;
  nDORVANE100::ReadHostString(&string, out, status);
  EXPECT_EQ(out, "abc");
  EXPECT_EQ(status.code, 0);
  runtime.free(string);
}

// A state between null and a full string: the handle exists but has no block. The write must give
// this handle a block and not put a new handle in the variable.
TEST_F(StringConversionTest, HandleWithoutDataGetsTheString) {
  auto string = reinterpret_cast<HostStringHandle>(runtime.newHandleWithoutData());
  const HostStringHandle before = string;
  tStatus status;
  nDORVANE100::WriteHostString("data", &string, status);
  EXPECT_EQ(status.code, 0);
  EXPECT_EQ(string, before);
  EXPECT_EQ(rawString(runtime, string), "4:data");
  runtime.free(string);
}

// Round 0 replaces "x" by "a", which has the same size, and each later round is one byte longer,
// up to 20 letters. The block moves every time, so a write that kept a block pointer from before
// the resize would put its bytes in the old block and the text check would fail.
TEST_F(StringConversionTest, WritesThroughTheHandleAfterEveryMove) {
  HostStringHandle string = runtime.newString("x");
  std::string text;
  for (int round = 0; round < 20; ++round) {
    text += static_cast<char>('a' + round);
    unsigned char* before = StandinRuntime::blockOf(string);
    tStatus status;
    nDORVANE100::WriteHostString(text, &string, status);
    ASSERT_EQ(status.code, 0);
    EXPECT_NE(StandinRuntime::blockOf(string), before);  // the stand-in moved it
    EXPECT_EQ(runtime.stringBytes(string), text);
  }
  runtime.free(string);
}

// A positive code is a warning: reading and writing go on as with a clean record, and the 5 is
// still there after the write. Only a negative code makes them return early.
TEST_F(StringConversionTest, WarningDoesNotStopAConversion) {
  HostStringHandle string = nullptr;
  tStatus status;
  status.code = 5;
  nDORVANE100::WriteHostString("abc", &string, status);
  EXPECT_EQ(status.code, 5);
  ASSERT_NE(string, nullptr);
  EXPECT_EQ(rawString(runtime, string), "3:abc");
  std::string out;
  nDORVANE100::ReadHostString(&string, out, status);
  EXPECT_EQ(out, "abc");
  runtime.free(string);
}

TEST_F(StringConversionTest, RecordHoldingAnErrorChangesNothing) {
  HostStringHandle string = runtime.newString("keep");
  HostStringHandle none = nullptr;
  unsigned char* block = StandinRuntime::blockOf(string);
  // Comes after the string is made, so that the call counts checked at the end cover only the read
  // and the two writes.
  runtime.reset();
  tStatus status = failedStatus();
  std::string out = "untouched";
  nDORVANE100::ReadHostString(&string, out, status);
  EXPECT_EQ(out, "untouched");
  nDORVANE100::WriteHostString("other", &string, status);
  nDORVANE100::WriteHostString("other", &none, status);
  EXPECT_EQ(none, nullptr);
  // A successful resize moves the block, so an unchanged address shows that none took place,
  // beside the unchanged text.
  EXPECT_EQ(StandinRuntime::blockOf(string), block);
  EXPECT_EQ(rawString(runtime, string), "4:keep");
  expectStillFailed(status);
  // Counts cannot be negative, so a sum of zero means that none of the three functions was called.
  EXPECT_EQ(calls(kZkrtAllocHandle) + calls(kZkrtResizeHandle) + calls(kZkrtCopyBytes), 0);
  runtime.free(string);
}

// Each refusal of the runtime, forced at the step where it matters.
struct tWriteFaultCase {
  const char* label;
  std::string in;
  bool existing;         // the variable holds "hello" before
  int64_t failAlloc;     // nth allocation to refuse (0: none)
  int64_t failResize;    // nth resize to refuse (0: none)
  uint32_t line;         // 0: nothing recorded
  bool handleAfter;      // the variable holds a handle afterwards
  std::string survives;  // "length:bytes" of the string afterwards, when there is one
};

class WriteHostStringFaultTest : public StandinTest,
                                 public ::testing::WithParamInterface<tWriteFaultCase> {};

TEST_P(WriteHostStringFaultTest, RecordsTheStepAndLeavesWhatThePathLeaves) {
  const tWriteFaultCase& c = GetParam();
  HostStringHandle string = c.existing ? runtime.newString("hello") : nullptr;
  // Both refusals are set up after "hello" exists, so making that string cannot use them up.
  runtime.failAllocation(c.failAlloc);
  runtime.failResize(c.failResize);
  tStatus status;
  nDORVANE100::WriteHostString(c.in, &string, status);
  if (c.line == 0) {
    EXPECT_EQ(status.code, 0);
  } else {
    expectRefused(status, "nZKConvert.cpp", c.line);
  }
  EXPECT_EQ(string != nullptr, c.handleAfter);
  if (string != nullptr) {
    // Only the length field and the bytes the old string held are defined
    // after a refused resize.
    const std::string raw = std::to_string(runtime.stringLength(string)) + ":" +
                            runtime.stringBytes(string).substr(0, c.survives.size());
    // Cuts the result to the length of the expectation, so each case chooses how much it checks.
    // "4:" compares the length alone, while "8:hello" compares the length and the five old bytes
    // and ignores the three undefined ones after them.
    EXPECT_EQ(raw.substr(0, c.survives.size()), c.survives);
    runtime.free(string);
  }
}

// Sizing is the first resize for an existing string but an allocation for a null variable, and
// filling is the resize after it. That is why refusing the fill takes resize 2 for "hello" and
// resize 1 for null. Sizing counts the trailing NUL, so "abc\0" leaves length 4, not 3. "abcdefgh"
// shows that filling resizes even when there is no NUL to drop.
INSTANTIATE_TEST_SUITE_P(
    Table, WriteHostStringFaultTest,
    ::testing::Values(
        // Sizing refused: an existing string keeps its length; a null variable stays null.
        tWriteFaultCase{"sizeExisting", "abc", true, 0, 1, 482, true, "5:hello"},
        tWriteFaultCase{"sizeNull", "abc", false, 1, 0, 482, false, ""},
        // Filling refused: the length already holds n from the sizing.
        tWriteFaultCase{"fillExisting", "abc\0"s, true, 0, 2, 477, true, "4:"},
        tWriteFaultCase{"fillNull", "abc\0"s, false, 0, 1, 477, true, "4:"},
        tWriteFaultCase{"fillExistingNoNul", "abcdefgh", true, 0, 2, 477, true, "8:hello"},
        // Writing nothing records nothing, whatever the runtime did.
        tWriteFaultCase{"emptyNull", "", false, 1, 0, 0, false, ""},
        tWriteFaultCase{"emptyExisting", "", true, 0, 1, 0, true, "5:hello"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(StringConversionTest, OverlongStringLeavesAnEmptyRuntimeString) {
  // The stated size is refused before any byte is read, so a small buffer
  // stands in for 2^31 bytes.
  const char bytes[4] = "abc";
  // Runs once for a null variable and once for an existing string; both must end as a 4-byte block
  // with length 0. Unlike a refused resize, an overlong size does not let the old "hello" survive.
  for (HostStringHandle string : {HostStringHandle{nullptr}, runtime.newString("hello")}) {
    tStatus status;
    nDORVANE100::WriteHostStringBytes(bytes, uint64_t{1} << 31, &string, status);
    expectRefused(status, "nZKInternalUtils.cpp", 47);
    ASSERT_NE(string, nullptr);
    EXPECT_EQ(runtime.stringLength(string), 0);
    EXPECT_EQ(runtime.bytesOf(string), 4);
    runtime.free(string);
  }
}

// The limit is 2^31 - 1 = 2147483647. The larger counts would look valid after narrowing to 32
// bits or in a signed comparison: 2^32 has 32 low bits of zero, and ~0 would turn into -1.
TEST_F(StringConversionTest, CountCheckAcceptsExactlyThe32BitSignedRange) {
  struct {
    uint64_t count;
    bool fits;
  } const cases[] = {{0, true},
                     {2147483647, true},
                     {2147483648ull, false},
                     {4294967296ull, false},
                     {~uint64_t{0}, false}};
  for (const auto& c : cases) {
    tStatus status;
    EXPECT_EQ(nDORVANE100::FitsHostCount(c.count, status), c.fits) << c.count;
    if (c.fits) {
      EXPECT_EQ(status.code, 0) << c.count;
    } else {
      expectRefused(status, "nZKInternalUtils.cpp", 47);
    }
  }
}

TEST_F(StringConversionTest, FirstFailureStays) {
  HostStringHandle string = nullptr;
  // Refuses just the first allocation. The second write could therefore succeed, so a variable
  // that is still null shows that the error in the record stopped it.
  runtime.failAllocation(1);
  tStatus status;
  nDORVANE100::WriteHostString("abc", &string, status);
  expectRefused(status, "nZKConvert.cpp", 482);
  // A later write with the same record does nothing.
  nDORVANE100::WriteHostString("abc", &string, status);
  EXPECT_EQ(string, nullptr);
  EXPECT_EQ(status.line, 482u);
}

}  // namespace
}  // namespace dorvaneu_test
