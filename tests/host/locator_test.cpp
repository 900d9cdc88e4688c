// Which runtime module serves a thread: the host's thread-local slot, then
// the host's module setting, then the executable, then the loaded runtime
// module under its first and second name; and the stop when there is none.
// No test here leaves a runtime module loaded.
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "binding_fixture.h"
#include "host/runtime_interface.h"
#include "host/runtime_locator.h"

namespace dorvaneu_test {
namespace {

using nDORVANE100::locateRuntimeModule;
using nDORVANE100::platform::kNoThreadSlot;

class LocatorTest : public BindingTest {};

TEST_F(LocatorTest, LoadedRuntimeIsFoundByItsFirstNameThenItsSecond) {
  EXPECT_EQ(locateRuntimeModule(), nullptr);
  RuntimeCopy second("zkffrt");
  EXPECT_EQ(locateRuntimeModule(), second.handle());
  auto first = std::make_unique<RuntimeCopy>("zkrt");
  // A runtime under the first name takes over from one found under the
  // second once the search is made again: at once on Windows, within 10 ms
  // and a step of the coarse clock (at most 10 ms) on Linux. Until then
  // the second one still serves, and is never called after its unload.
  void* answer = locateRuntimeModule();
  EXPECT_TRUE(answer == second.handle() || answer == first->handle());
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_EQ(locateRuntimeModule(), first->handle());
  first.reset();
  EXPECT_EQ(locateRuntimeModule(), second.handle());
}

TEST_F(LocatorTest, ModuleFoundByNameIsNotAnsweredOnceUnloaded) {
  auto runtime = std::make_unique<RuntimeCopy>("zkrt");
  void* where = runtime->handle();
  EXPECT_EQ(locateRuntimeModule(), where);
  EXPECT_EQ(locateRuntimeModule(), where);  // the same answer, asked again
  runtime.reset();
  // Another module, quite possibly loaded where the runtime was: the
  // remembered answer must not outlive the module it named.
  RuntimeCopy other("zkrt_fleet_1");
  EXPECT_EQ(locateRuntimeModule(), nullptr);
}

TEST_F(LocatorTest, ThreadsSearchingWhileModulesComeAndGoGetTheRuntime) {
  RuntimeCopy runtime("zkrt");
  std::atomic<bool> done{false};
  std::atomic<int64_t> wrong{0};
  std::atomic<int64_t> searches{0};
  std::vector<std::thread> searchers;
  for (int thread = 0; thread < 4; ++thread) {
    searchers.emplace_back([&] {
      while (!done.load()) {
        if (locateRuntimeModule() != runtime.handle()) wrong.fetch_add(1);
        searches.fetch_add(1);
      }
    });
  }
  // Every load and unload moves the module list on, so the searchers keep
  // searching again and rewriting the answer they share.
  for (int cycle = 0; cycle < 200; ++cycle) {
    RuntimeCopy passing("zkrt_fleet_2");
  }
  while (searches.load() < 1000) std::this_thread::yield();
  done.store(true);
  for (auto& searcher : searchers) searcher.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST_F(LocatorTest, ThreadSlotThenModuleSettingComeBeforeTheSearch) {
  RuntimeCopy loaded("zkrt");
  RuntimeCopy setting("zkrt_fleet_1");
  RuntimeCopy perThread("zkrt_fleet_2");
  const uint32_t slot = createThreadSlot();

  SetZKRTModule(setting.handle());
  EXPECT_EQ(locateRuntimeModule(), setting.handle());
  SetZKRTTLSIndex(slot);  // this thread's value is still null: falls through
  EXPECT_EQ(locateRuntimeModule(), setting.handle());
  setThreadSlot(slot, perThread.handle());
  EXPECT_EQ(locateRuntimeModule(), perThread.handle());
  SetZKRTModule(nullptr);
  EXPECT_EQ(locateRuntimeModule(), perThread.handle());
  setThreadSlot(slot, nullptr);
  EXPECT_EQ(locateRuntimeModule(), loaded.handle());  // on to the executable, then by name
  setThreadSlot(slot, perThread.handle());
  SetZKRTTLSIndex(kNoThreadSlot);  // the slot is no longer consulted
  EXPECT_EQ(locateRuntimeModule(), loaded.handle());

  deleteThreadSlot(slot);
}

TEST_F(LocatorTest, TwoThreadsWithTwoRuntimesUseTwoSlotsOfOneRecord) {
  RuntimeCopy first("zkrt_fleet_3");
  RuntimeCopy second("zkrt_fleet_4");
  const uint32_t slot = createThreadSlot();
  SetZKRTTLSIndex(slot);
  int32_t answers[2] = {};
  std::thread one([&] {
    setThreadSlot(slot, first.handle());
    answers[0] = ZkCharCount("one");
  });
  one.join();
  std::thread two([&] {
    setThreadSlot(slot, second.handle());
    answers[1] = ZkCharCount("second");
  });
  two.join();
  EXPECT_EQ(answers[0], 3);
  EXPECT_EQ(answers[1], 6);
  EXPECT_EQ(first.calls(kZkrtCharCount), 1);
  EXPECT_EQ(second.calls(kZkrtCharCount), 1);

  const auto& record = nDORVANE100::gRuntimeFunctionRecords[nDORVANE100::kZkCharCount];
  int found = 0;
  for (const auto& each : record.slots) {
    const uint64_t module = each.module.load();
    found += module == reinterpret_cast<uintptr_t>(first.handle());
    found += module == reinterpret_cast<uintptr_t>(second.handle());
  }
  EXPECT_EQ(found, 2);
  deleteThreadSlot(slot);
}

// Every runtime function's entry stops the process when there is no runtime.
struct EntryCase {
  const char* name;
  void (*call)();
};

class NoRuntimeAnywhere : public LocatorTest, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(NoRuntimeAnywhere, FirstRuntimeCallStopsWithExitCodeOne) {
  EXPECT_EXIT(
      {
        nDORVANE100::platform::replaceMessageBoxForTesting(&recordFatalMessage);
        GetParam().call();
      },
      ::testing::ExitedWithCode(1),
      ::testing::StrEq(recordedStop("zelkorv.lib was not called from a Zelkor process.")));
}

char gText[8] = "text";
nDORVANE100::ZkHandle gNoHandle = nullptr;

INSTANTIATE_TEST_SUITE_P(
    EveryEntry, NoRuntimeAnywhere,
    ::testing::Values(EntryCase{"AllocHandle", [] { ZkAllocHandle(8); }},
                      EntryCase{"CharCount", [] { ZkCharCount(gText); }},
                      EntryCase{"ResizeArray",
                                [] { ZkResizeArray(nDORVANE100::kZkTypeU32, 1, &gNoHandle, 1); }},
                      EntryCase{"CopyBytes", [] { ZkCopyBytes(gText, gText + 4, 2); }},
                      EntryCase{"ResizeHandle", [] { ZkResizeHandle(gNoHandle, 8); }},
                      EntryCase{"FreeHandle", [] { ZkFreeHandle(gNoHandle); }},
                      EntryCase{"ZeroBytes", [] { ZkZeroBytes(gText, 2); }},
                      EntryCase{"CompareChars", [] { ZkCompareChars(gText, gText); }},
                      EntryCase{"HandleSize", [] { ZkHandleSize(gNoHandle); }},
                      EntryCase{"LowerCase", [] { ZkLowerCase(gText, 2); }}),
    [](const ::testing::TestParamInfo<EntryCase>& info) { return std::string(info.param.name); });

TEST_F(LocatorTest, ExportsThatNeverReachTheRuntimeNeverStop) {
  EXPECT_EXIT(
      {
        SharedLibrary library(libraryFileName());
        auto insert =
            library.function<void (*)(const char*, const char*)>("vexuInsertStringIntoSet");
        auto exists =
            library.function<int32_t (*)(const char*, const char*)>("vexuStringExistsInSet");
        auto setModule = library.function<void (*)(void*)>("SetZKRTModuleHook");
        if (insert == nullptr || exists == nullptr || setModule == nullptr) std::exit(2);
        setModule(nullptr);
        insert("plain", "value");
        std::exit(exists("plain", "value") == 1 ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), ::testing::StrEq(""));
}

}  // namespace
}  // namespace dorvaneu_test
