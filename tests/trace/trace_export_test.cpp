// vexuTrace as a host calls it: the built library loaded at run time, and
// what reaches the debugger output captured around each call.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "support/shared_library.h"
#include "trace/debug_output_capture.h"

namespace {

using TraceFunction = void (*)(const char*);
using Texts = std::vector<std::string>;

class TraceExport : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    library_ = new dorvaneu_test::SharedLibrary(dorvaneu_test::libraryFileName());
    trace_ = library_->function<TraceFunction>("vexuTrace");
  }
  static void TearDownTestSuite() {
    delete library_;
    library_ = nullptr;
  }

  // Everything one vexuTrace call hands to the debugger output.
  static Texts traced(const char* text) {
    return dorvaneu_test::captureDebugOutput([text] { trace_(text); });
  }

  static dorvaneu_test::SharedLibrary* library_;
  static TraceFunction trace_;
};

dorvaneu_test::SharedLibrary* TraceExport::library_ = nullptr;
TraceFunction TraceExport::trace_ = nullptr;

TEST_F(TraceExport, IsExported) { ASSERT_NE(trace_, nullptr); }

// Texts of every length come out whole up to 511 bytes and are cut there.
class TraceExportLength : public TraceExport, public ::testing::WithParamInterface<size_t> {};

TEST_P(TraceExportLength, CutsTo511Bytes) {
  ASSERT_NE(trace_, nullptr);
  std::string text;
  for (size_t i = 0; i < GetParam(); ++i) text.push_back(static_cast<char>('A' + i % 26));
  const size_t expected = GetParam() < 511 ? GetParam() : 511;
  EXPECT_EQ(traced(text.c_str()), Texts{text.substr(0, expected)});
}

INSTANTIATE_TEST_SUITE_P(Trace, TraceExportLength,
                         ::testing::Values(size_t{0}, size_t{1}, size_t{510}, size_t{511},
                                           size_t{512}, size_t{600}, size_t{5000}));

// The text is an argument of the format, never the format: directives and
// percent signs come out as they are, and nothing is added around them.
class TraceExportVerbatim : public TraceExport,
                            public ::testing::WithParamInterface<const char*> {};

TEST_P(TraceExportVerbatim, PassesTextUnchanged) {
  ASSERT_NE(trace_, nullptr);
  EXPECT_EQ(traced(GetParam()), Texts{GetParam()});
}

INSTANTIATE_TEST_SUITE_P(Trace, TraceExportVerbatim,
                         ::testing::Values("100%", "%", "%%", "%s%s%s%s", "%n%n", "%d %x %p %ls",
                                           "%.3s%*d%-10.4f", "%1$s %2$d", "plain text",
                                           "ends with a line end\n", "\r\ncarriage\tand tab",
                                           "\xC3\xA9t\xC3\xA9 \xFF\x80"));

TEST_F(TraceExport, EmptyTextIsOneEmptyOutput) {
  ASSERT_NE(trace_, nullptr);
  EXPECT_EQ(traced(""), Texts{""});
}

TEST_F(TraceExport, EachCallIsOneOutputWithoutPrefixOrLineEnd) {
  ASSERT_NE(trace_, nullptr);
  const Texts texts = dorvaneu_test::captureDebugOutput([] {
    trace_("first");
    trace_("");
    trace_("second");
  });
  EXPECT_EQ(texts, (Texts{"first", "", "second"}));
}

// Each call formats on its own stack: texts traced from several threads at
// once all come out whole.
TEST_F(TraceExport, ConcurrentTracesComeOutWhole) {
  ASSERT_NE(trace_, nullptr);
  constexpr int kThreads = 4;
  constexpr int kTracesPerThread = 50;
  Texts expected;
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kTracesPerThread; ++i) {
      expected.push_back("thread " + std::to_string(t) + " trace " + std::to_string(i) + " " +
                         std::string(static_cast<size_t>(100 * t + i), '%'));
    }
  }
  Texts texts = dorvaneu_test::captureDebugOutput([&expected] {
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&expected, t] {
        for (int i = 0; i < kTracesPerThread; ++i) {
          trace_(expected[static_cast<size_t>(t * kTracesPerThread + i)].c_str());
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
  });
  std::sort(texts.begin(), texts.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(texts, expected);
}

TEST_F(TraceExport, NullTextOutputsNothing) {
  ASSERT_NE(trace_, nullptr);
  EXPECT_EQ(traced(nullptr), Texts{});
}

}  // namespace
