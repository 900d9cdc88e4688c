// Threads that call the library after it has seen them end: a module
// initialised before the library is told of a thread's end after the library
// is, and calls an export from that notice whose work throws and catches
// inside the library (a refused allocation), so the thread's exception state
// is made anew after the library freed the old one. Each such thread may
// leave nothing behind while the library stays loaded, whichever module was
// initialised first. Windows only: the library keeps thread records of its
// own there (platform/win32/thread_variables.cpp).
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <ostream>
#include <optional>
#include <string>

#include "export_table.h"
#include "process_resources.h"
#include "support/reliability_log.h"
#include "support/shared_library.h"
#include "support/standin_runtime.h"

namespace dorvaneu_test {
namespace {

// The largest count a runtime array can state: reading it asks the library
// for room for 2^31 - 1 strings (64 GiB), which the heap refuses. Under Wine
// each refusal keeps its address space reserved for good, with some 16 MiB
// of Wine's own for it (load_unload_test.cpp), so the counts below are kept
// small.
constexpr int32_t kLargestCount = 2147483647;
// Threads before the measurement, so that every one-time allocation has been
// made; then the counted threads. A record of about 100 bytes left per
// counted thread exceeds the slack six times over; the heap walk counts
// exactly (no other allocation comes or goes while the threads run).
constexpr int kWarmUpThreads = 4;
constexpr int kCountedThreads = 64;
constexpr int64_t kByteSlack = 1024;

struct LateCall {
  ExportTable exports;
  HostStringArrayHandle oversized = nullptr;
};

void insertOversized(void* context) {
  auto& call = *static_cast<LateCall*>(context);
  call.exports.vexuInsertStringsIntoSet("late calls", &call.oversized);
}

// Starts a thread that does nothing and waits until it has ended, with every
// module told of its end.
void runEndingThread() {
  HANDLE thread = CreateThread(
      nullptr, 0, [](LPVOID) -> DWORD { return 0; }, nullptr, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
}

struct LoadOrder {
  const char* name;
  bool callerFirst;  // the calling module initialised before the library
};

void PrintTo(const LoadOrder& order, std::ostream* out) { *out << order.name; }

class LateThreadCalls : public StandinTest, public ::testing::WithParamInterface<LoadOrder> {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    call_.oversized = runtime.newStringArray({"never read"});
    runtime.setArrayCount(call_.oversized, kLargestCount);
  }
  void TearDown() override {
    runtime.setArrayCount(call_.oversized, 1);
    runtime.freeStringArray(call_.oversized);
    StandinTest::TearDown();
  }

  LateCall call_;
};

TEST_P(LateThreadCalls, ThreadsThatThrowAfterTheirEndNoticeLeaveNoRecordBehind) {
  // A heap that granted the 64 GiB would make the library read 2^31 - 1
  // strings: the library must be refused, or it would not throw.
  void* granted = std::malloc(static_cast<size_t>(kLargestCount) * sizeof(std::string));
  std::free(granted);
  if (granted != nullptr) GTEST_SKIP() << "this heap grants 64 GiB: the library would not throw";
  std::optional<SharedLibrary> caller;
  std::optional<SharedLibrary> library;
  if (GetParam().callerFirst) caller.emplace("thread_end_caller.dll");
  library.emplace(libraryFileName());
  if (!GetParam().callerFirst) caller.emplace("thread_end_caller.dll");
  call_.exports = bindExports(*library);
  auto arm = caller->function<void (*)(void (*)(void*), void*)>("threadEndCallerArm");
  auto calls = caller->function<int64_t (*)()>("threadEndCallerCalls");
  ASSERT_NE(arm, nullptr);
  ASSERT_NE(calls, nullptr);

  arm(&insertOversized, &call_);
  for (int i = 0; i < kWarmUpThreads && !HasFatalFailure(); ++i) runEndingThread();
  const ProcessResources before = processResources();
  for (int i = 0; i < kCountedThreads && !HasFatalFailure(); ++i) runEndingThread();
  const ProcessResources after = processResources();
  arm(nullptr, nullptr);

  EXPECT_EQ(calls(), kWarmUpThreads + kCountedThreads) << "not every thread made its late call";
  // The refused insertion inserted nothing, and the library works on.
  EXPECT_EQ(call_.exports.vexuStringExistsInSet("late calls", "never read"), 0);
  const int64_t gained = after.bytesInUse - before.bytesInUse;
  std::cout << kCountedThreads << " threads that threw after their end notice changed the heap "
            << "bytes in use by " << gained << "\n";
  EXPECT_LE(gained, kByteSlack);

  // The later-initialised module goes first.
  if (GetParam().callerFirst) {
    library.reset();
    caller.reset();
  } else {
    caller.reset();
    library.reset();
  }
  recordReliability({"threads that throw inside the library after their end notice", 1,
                     kWarmUpThreads + kCountedThreads + 1, kWarmUpThreads + kCountedThreads,
                     "library allocation refused from another module's thread-end notice", 0, ""});
}

INSTANTIATE_TEST_SUITE_P(EveryLoadOrder, LateThreadCalls,
                         ::testing::Values(LoadOrder{"CallerInitialisedFirst", true},
                                           LoadOrder{"LibraryInitialisedFirst", false}),
                         [](const ::testing::TestParamInfo<LoadOrder>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace dorvaneu_test
