// White-box tests of the trace classes and the formatting path, capturing
// through the process-wide hooks.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "trace/console_trace_destination.h"
#include "trace/trace.h"
#include "trace/trace_destination.h"
#include "trace/trace_printf.h"

namespace nDORVANE100::nKVOMAL000 {
namespace {

using Texts = std::vector<std::string>;

// Swaps the output hook (and, when a test asks, the format hook) for
// recorders, and puts the defaults back afterwards.
class TraceHooks : public ::testing::Test {
 protected:
  void SetUp() override {
    savedFormat_ = gTraceFormat;
    savedOutput_ = gTraceOutput;
    outputs().clear();
    formats().clear();
    gTraceOutput = &recordOutput;
  }
  void TearDown() override {
    gTraceFormat = savedFormat_;
    gTraceOutput = savedOutput_;
  }

  static Texts& outputs() {
    static Texts texts;
    return texts;
  }
  static Texts& formats() {
    static Texts texts;
    return texts;
  }
  static void recordOutput(const char* text) { outputs().emplace_back(text); }
  // Records the format, then formats as the default does.
  static int recordFormat(char* buffer, size_t size, const char* format, va_list arguments) {
    formats().emplace_back(format);
    return savedFormatForRecording()(buffer, size, format, arguments);
  }
  static tTraceFormatFunction& savedFormatForRecording() {
    static tTraceFormatFunction function = nullptr;
    return function;
  }
  void recordFormats() {
    savedFormatForRecording() = savedFormat_;
    gTraceFormat = &recordFormat;
  }

 private:
  tTraceFormatFunction savedFormat_ = nullptr;
  tTraceOutputFunction savedOutput_ = nullptr;
};

// ---- write with a maximum length ------------------------------------------

struct BoundedWriteCase {
  const char* label;
  std::string text;
  uint32_t maxLength;
  const char* format;  // the format handed to the formatted print
  std::string output;
};

void PrintTo(const BoundedWriteCase& c, std::ostream* out) { *out << c.label; }

class BoundedWrite : public TraceHooks, public ::testing::WithParamInterface<BoundedWriteCase> {};

TEST_P(BoundedWrite, WritesAtMostMaxLengthBytes) {
  const BoundedWriteCase& c = GetParam();
  recordFormats();
  tConsoleTraceDestination destination;
  iTraceDestination& result = destination.write(c.text.c_str(), c.maxLength);
  EXPECT_EQ(&result, &destination);
  EXPECT_EQ(outputs(), Texts{c.output});
  EXPECT_EQ(formats(), Texts{c.format});
}

const std::string k600Bytes(600, 'x');

INSTANTIATE_TEST_SUITE_P(
    Trace, BoundedWrite,
    ::testing::Values(BoundedWriteCase{"three", "abcdef", 3, "%.3s", "abc"},
                      BoundedWriteCase{"zero", "abcdef", 0, "%.0s", ""},
                      BoundedWriteCase{"exact", "abcdef", 6, "%.6s", "abcdef"},
                      BoundedWriteCase{"ten", "abcdef", 10, "%.10s", "abcdef"},
                      BoundedWriteCase{"percent_signs_are_text", "a%sb%d", 4, "%.4s", "a%sb"},
                      BoundedWriteCase{"long_text_cut_to_buffer", k600Bytes, 600, "%.511s",
                                       k600Bytes.substr(0, 511)},
                      // Precisions past the buffer would only risk a failing or
                      // allocating formatted print; the output is the same.
                      BoundedWriteCase{"largest_length", "abcdef", UINT32_MAX, "%.511s", "abcdef"},
                      BoundedWriteCase{"length_above_int_range", "abcdef", 2147483648u, "%.511s",
                                       "abcdef"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(TraceHooks, WriteHandsTextAsArgumentOfPercentS) {
  recordFormats();
  tConsoleTraceDestination destination;
  iTraceDestination& result = destination.write("%d%%%s");
  EXPECT_EQ(&result, &destination);
  EXPECT_EQ(outputs(), Texts{"%d%%%s"});
  EXPECT_EQ(formats(), Texts{"%s"});
}

TEST_F(TraceHooks, WriteWithNullTextWritesNothing) {
  tConsoleTraceDestination destination;
  EXPECT_EQ(&destination.write(nullptr), &destination);
  EXPECT_EQ(&destination.write(nullptr, 5), &destination);
  EXPECT_EQ(outputs(), Texts{});
}

// ---- the formatting path ----------------------------------------------------

// A format hook that reports failure and writes nothing at all.
int writeNothing(char*, size_t, const char*, va_list) { return -1; }

// A format hook that fills the whole buffer and leaves no NUL.
int fillWithoutTerminator(char* buffer, size_t size, const char*, va_list) {
  std::memset(buffer, 'z', size);
  return static_cast<int>(size);
}

// Leaves non-zero bytes in the stack region the next call will use.
[[gnu::noinline]] void dirtyTheStack() {
  volatile char bytes[4096];
  for (char& byte : const_cast<char(&)[4096]>(bytes)) byte = 'S';
}

TEST_F(TraceHooks, TextEndsInsideTheBufferWhateverTheFormatHookDid) {
  gTraceFormat = &fillWithoutTerminator;
  TracePrintf("%s", "ignored");
  EXPECT_EQ(outputs(), Texts{std::string(511, 'z')});
}

TEST_F(TraceHooks, FormatHookThatWritesNothingGivesTheEmptyText) {
  gTraceFormat = &writeNothing;
  dirtyTheStack();
  TracePrintf("%s", "ignored");
  EXPECT_EQ(outputs(), Texts{""});
}

TEST_F(TraceHooks, FormatsIntoA512ByteBuffer) {
  static size_t seenSize = 0;
  gTraceFormat = [](char* buffer, size_t size, const char* format, va_list arguments) {
    seenSize = size;
    return vsnprintf(buffer, size, format, arguments);
  };
  TracePrintf("%d-%s", 42, "x");
  EXPECT_EQ(seenSize, 512u);
  EXPECT_EQ(outputs(), Texts{"42-x"});
}

// ---- getConfiguration -------------------------------------------------------

struct ConfigurationCase {
  const char* label;
  bool nullBuffer;
  uint32_t size;
  std::string written;   // the buffer's first `size` bytes afterwards
  ptrdiff_t returnedAt;  // offset of the answer from the buffer (ignored for null)
};

void PrintTo(const ConfigurationCase& c, std::ostream* out) { *out << c.label; }

class Configuration : public ::testing::TestWithParam<ConfigurationCase> {};

TEST_P(Configuration, CopiesTerminatesAndReportsTheRequiredSize) {
  const ConfigurationCase& c = GetParam();
  tConsoleTraceDestination destination;
  // Guard bytes past `size` show any write beyond the buffer.
  char storage[96];
  std::memset(storage, '#', sizeof(storage));
  char* const buffer = c.nullBuffer ? nullptr : storage;

  for (const bool withRequiredSize : {true, false}) {
    SCOPED_TRACE(withRequiredSize ? "with requiredSize" : "without requiredSize");
    uint32_t requiredSize = 7;
    char* const answer =
        destination.getConfiguration(buffer, c.size, withRequiredSize ? &requiredSize : nullptr);
    if (withRequiredSize) {
      EXPECT_EQ(requiredSize, 20u);
    } else {
      EXPECT_EQ(requiredSize, 7u);
    }
    if (c.nullBuffer) {
      EXPECT_EQ(answer, nullptr);
    } else {
      EXPECT_EQ(answer, storage + c.returnedAt);
    }
    EXPECT_EQ(std::string(storage, c.size), c.written);
    EXPECT_EQ(std::string(storage + c.size, sizeof(storage) - c.size),
              std::string(sizeof(storage) - c.size, '#'));
  }
}

// `text`, then untouched bytes, then the NUL that always ends a non-empty
// buffer.
std::string padded(const std::string& text, size_t size) {
  return text + std::string(size - text.size() - 1, '#') + '\0';
}

INSTANTIATE_TEST_SUITE_P(
    Trace, Configuration,
    ::testing::Values(
        ConfigurationCase{"buffer_of_64", false, 64,
                          padded(std::string(" --destination omal", 20), 64), 19},
        ConfigurationCase{"buffer_of_20_fits_exactly", false, 20,
                          std::string(" --destination omal", 20), 19},
        ConfigurationCase{"buffer_of_19_cut", false, 19, std::string(" --destination oma", 19), 19},
        ConfigurationCase{"buffer_of_5_cut", false, 5, std::string(" --d", 5), 5},
        ConfigurationCase{"buffer_of_1", false, 1, std::string(1, '\0'), 1},
        ConfigurationCase{"size_0", false, 0, "", 0},
        ConfigurationCase{"null_buffer", true, 0, "", 0},
        ConfigurationCase{"null_buffer_with_size", true, 64, std::string(64, '#'), 0}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- the remaining operations ----------------------------------------------

TEST(ConsoleTraceDestination, IsAvailable) {
  tConsoleTraceDestination destination;
  EXPECT_EQ(destination.isAvailable(), 1);
}

TEST(ConsoleTraceDestination, NamesItsOutputFunction) {
  tConsoleTraceDestination destination;
  EXPECT_STREQ(destination.getOutputFunctionName(), "vosdbg_printf");
}

// ---- the static instances ---------------------------------------------------

TEST(TraceStaticObjects, HoldTheirFixedInitialState) {
  EXPECT_EQ(gTrace.traceDestination(), &gConsoleTraceDestination);
  EXPECT_TRUE(gTrace.isActive());
  EXPECT_FALSE(gTrace.isLockConstructed());
  EXPECT_FALSE(gTrace.isLockInitialised());
}

}  // namespace
}  // namespace nDORVANE100::nKVOMAL000
