// The library loaded, filled and unloaded again and again, as a host that
// loads it for a while and lets it go: sets, hashes (with runtime items and
// arrays) and mutexes (one free, one held, one counted up, one destroyed
// while held, one destroyed while a thread waits on it, one recreated) are
// left registered at every unload. Each unload must
//  - remove the module from the process (no loader flag keeps it mapped);
//  - call no runtime function: the stand-in's call counters and live
//    handles stay as they were across it;
//  - free everything the cycle registered: LeakSanitizer checks that in the
//    ASan build; elsewhere many cycles after a warm-up may not hold more
//    system handles (Windows) or heap bytes than a few cycles did.
// Cycles in which the library throws and catches an exception must leave
// nothing either: the C++ runtime the DLL carries sets up per-thread state
// for its exceptions on the first throw, and every unload must take all of
// it away again, thread-local storage indexes above all, of which a process
// has a fixed number.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "export_table.h"
#include "host_binding.h"
#include "module_presence.h"
#include "process_resources.h"
#include "support/reliability_log.h"
#include "support/shared_library.h"
#include "support/standin_runtime.h"

namespace dorvaneu_test {
namespace {

constexpr uint32_t kNoLimit = 4294967295u;

// Cycles that use every export, writing whole arrays back.
constexpr int kFullCycles = 40;
// The leak comparison: the warm-up lasts until the stand-in runtime has
// released more blocks than it holds back (1024, zkrt_control.h); then the
// counted cycles follow. A leak of one system handle per cycle shows as
// kCountedCycles handles, far above kHandleSlack; one of 64 bytes or more
// per cycle exceeds kByteSlack.
constexpr int64_t kStandinHeldBackBlocks = 1024 + 256;
constexpr int kCountedCycles = 300;
constexpr int64_t kHandleSlack = 16;
constexpr int64_t kByteSlack = 16 * 1024;

// Cycles that each throw inside the library on the loading thread, every
// 50th one also on a thread that ends before the unload: more cycles than a
// process has thread-local storage indexes (1,088 on Windows), so that a
// cycle that kept one would exhaust them. No more than that: under Wine each
// refused 64 GiB allocation keeps its address space reserved for good (some
// 8 ms each, and the process's address space is gone after about 1,240 of
// them), a fault of Wine's heap that the library cannot avoid. The indexes
// are counted every kTlsCheckEvery cycles, so that a leak fails the test
// long before the host runs out.
constexpr int kThrowingWarmUpCycles = 5;
constexpr int kThrowingCycles = 1100;
constexpr int kThreadEvery = 50;
constexpr int kTlsCheckEvery = 100;
// The largest count a runtime array can state: reading it asks the library
// for room for 2^31 - 1 strings (64 GiB), which the heap refuses.
constexpr int32_t kLargestCount = 2147483647;

class LoadAndUnload : public StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    runtimeModule_ = moduleHandleForBinding(runtime.module(), "ZkAllocHandle");
    // Runtime data the cycles hand over; reused by every cycle, so that the
    // runtime itself does not grow with the cycles (a freed handle's master
    // pointer is never reused, and would count as growth).
    name_ = runtime.newString("");
    item_ = runtime.newString(std::string("item\0with NUL", 13));
    target_ = runtime.newString("stale");
    strings_ = runtime.newStringArray({"b", "a", "B", "10", "9", std::string("nul\0", 4)});
    keys_ = runtime.newStringArray({"k1", "k2", "k3"});
    items_ = runtime.newStringArray({"x", std::string("\0", 1)});
    numbers_ = runtime.newU32Array({});
  }

  void TearDown() override {
    for (HostStringHandle string : {name_, item_, target_}) runtime.free(string);
    for (HostStringArrayHandle array : {strings_, keys_, items_}) runtime.freeStringArray(array);
    runtime.free(numbers_);
    StandinTest::TearDown();
  }

  int64_t runtimeCalls() {
    int64_t total = 0;
    for (int32_t f = 0; f < kZkrtFunctionCount; ++f) total += runtime.callCount(f);
    return total;
  }

  // Blocks the stand-in has released since the test began: every resize
  // moves its block, every free releases one.
  int64_t releasedBlocks() {
    return runtime.callCount(kZkrtResizeHandle) + runtime.callCount(kZkrtResizeArray) +
           runtime.callCount(kZkrtFreeHandle);
  }

  template <typename Function, typename... Arguments>
  auto call(Function function, Arguments... arguments) {
    ++exportCalls_;
    return function(arguments...);
  }

  // One load, fill and unload.
  void cycle(bool writeArrays) {
    const std::string fileName = libraryFileName();
    ASSERT_FALSE(isModuleMapped(fileName)) << "the library is mapped before it is loaded";
    const int64_t atLoad = runtimeCalls();
    std::optional<SharedLibrary> library(std::in_place, fileName);
    const ExportTable x = bindExports(*library);
    EXPECT_EQ(runtimeCalls(), atLoad) << "loading called the runtime";
    fill(x, writeArrays);
    const int64_t atUnload = runtimeCalls();
    const int64_t liveAtUnload = runtime.liveHandleCount();
    library.reset();
    EXPECT_EQ(runtimeCalls(), atUnload) << "unloading called the runtime";
    EXPECT_EQ(runtime.liveHandleCount(), liveAtUnload) << "unloading touched runtime handles";
    EXPECT_FALSE(isModuleMapped(fileName)) << "the library stayed mapped after its unload";
    ++cycles_;
  }

  void fill(const ExportTable& x, bool writeArrays) {
    // Half the cycles name the runtime module; the others let the library
    // find it.
    if (cycles_ % 2 == 0) call(x.SetZKRTModule, runtimeModule_);
    call(x.SetZKRTTLSIndex, kNoLimit);
    call(x.SetZKRTModuleHook);
    call(x.SetZKRTTLSIndexHook);
    call(x.vexuTrace, "");
    call(x.vexuTrace, static_cast<const char*>(nullptr));

    // Sets, plain and on runtime data.
    for (uint32_t n = 0; n < 50; ++n) call(x.vexuInsertU32IntoSet, "numbers", n);
    for (int i = 0; i < 20; ++i)
      call(x.vexuInsertStringIntoSet, "texts", ("text " + std::to_string(i)).c_str());
    call(x.vexuInsertStringIntoSet, "", "under the empty name");
    call(x.vexuInsertStringIntoSet, "doomed", "gone before the unload");
    call(x.vexuDeleteSet, "doomed");
    call(x.vexuRemoveStringFromSet, "texts", "text 3");
    call(x.vexuRemoveU32FromSet, "numbers", 7u);
    EXPECT_EQ(call(x.vexuStringExistsInSet, "texts", "text 4"), 1);
    EXPECT_EQ(call(x.vexuU32ExistsInSet, "numbers", 7u), 0);
    call(x.vexuInsertStringsIntoSet, "from an array", &strings_);
    // A fresh library, so any name is free: the first cycle's string asks for
    // a generated one, later cycles reuse the name it received.
    EXPECT_EQ(call(x.vexuCreateSet, name_), 1);
    call(x.vexuGetU32sFromSet, "numbers", &numbers_);
    EXPECT_EQ(runtime.u32Count(numbers_), 49);

    // Hashes.
    for (int k = 0; k < 40; ++k)
      call(x.vexuInsertItemIntoHash, "hash", ("key " + std::to_string(k)).c_str(), item_);
    call(x.vexuInsertItemsIntoHash, "batch", &keys_, &items_);
    call(x.vexuInsertItemIntoHash, "doomed", "key", item_);
    call(x.vexuDeleteHash, "doomed");
    EXPECT_EQ(call(x.vexuDeleteItemFromHash, "hash", "key 5"), 1);
    EXPECT_EQ(call(x.vexuHashKeyExists, "batch", "k3"), 0);
    EXPECT_EQ(call(x.vexuCreateHash, name_), 1);
    EXPECT_EQ(call(x.vexuGetItemFromHash, "hash", "key 6", target_), 1);
    EXPECT_EQ(runtime.stringBytes(target_), std::string("item\0with NUL", 13));

    if (writeArrays) {
      HostStringArrayHandle strings = nullptr;
      call(x.vexuGetStringsFromSet, "from an array", &strings);
      EXPECT_EQ(runtime.arrayCount(strings), 6);
      HostStringArrayHandle keys = nullptr;
      HostStringArrayHandle items = nullptr;
      call(x.vexuGetItemsFromHash, "hash", &keys, &items);
      EXPECT_EQ(runtime.arrayCount(keys), 39);
      EXPECT_EQ(runtime.arrayCount(items), 39);
      HostStringArrayHandle names = nullptr;
      call(x.vexuGetMapNames, &names);
      EXPECT_EQ(runtime.arrayCount(names), 3);  // batch, hash, the created one
      for (HostStringArrayHandle array : {strings, keys, items, names}) {
        runtime.freeStringArray(array);
      }
    }

    // Mutexes left in every state at the unload.
    EXPECT_EQ(call(x.vexuMutexCreate, "free"), 1);
    EXPECT_EQ(call(x.vexuMutexCreate, "held"), 1);
    EXPECT_EQ(call(x.vexuMutexAcquire, "held", 0u), 1);
    EXPECT_EQ(call(x.vexuMutexCreate, "counted up"), 1);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(call(x.vexuMutexRelease, "counted up"), 1);
    EXPECT_EQ(call(x.vexuMutexCreate, "destroyed while held"), 1);
    EXPECT_EQ(call(x.vexuMutexAcquire, "destroyed while held", 0u), 1);
    EXPECT_EQ(call(x.vexuMutexDestroy, "destroyed while held"), 1);
    EXPECT_EQ(call(x.vexuMutexRelease, "destroyed while held"), 0);
    EXPECT_EQ(call(x.vexuMutexCreate, "recreated"), 1);
    EXPECT_EQ(call(x.vexuMutexDestroy, "recreated"), 1);
    EXPECT_EQ(call(x.vexuMutexCreate, "recreated"), 1);
    // Nobody can give the waited-on mutex a count: the waiter times out
    // whether the destroy comes before or during its wait. It has finished
    // before the unload, as every caller must have.
    EXPECT_EQ(call(x.vexuMutexCreate, "waited on"), 1);
    EXPECT_EQ(call(x.vexuMutexAcquire, "waited on", 0u), 1);
    int32_t waited = -1;
    std::thread waiter([&] { waited = x.vexuMutexAcquire("waited on", 5); });
    EXPECT_EQ(call(x.vexuMutexDestroy, "waited on"), 1);
    waiter.join();
    ++exportCalls_;
    EXPECT_EQ(waited, 0);
  }

  void record(const char* area, int threads) {
    recordReliability({area, threads, exportCalls_, 0, "", 2 * cycles_,
                       "null trace texts; releases of a destroyed mutex"});
  }

  void* runtimeModule_ = nullptr;
  HostStringHandle name_ = nullptr;
  HostStringHandle item_ = nullptr;
  HostStringHandle target_ = nullptr;
  HostStringArrayHandle strings_ = nullptr;
  HostStringArrayHandle keys_ = nullptr;
  HostStringArrayHandle items_ = nullptr;
  HostU32ArrayHandle numbers_ = nullptr;
  int64_t exportCalls_ = 0;
  int64_t cycles_ = 0;
};

// A host whose every call has its work refused for lack of memory: each cycle
// loads the library, hands it an array that states 2^31 - 1 strings (the
// library catches the refusal and inserts nothing), checks that the library
// still works, and unloads it.
class LoadAndUnloadWithExceptions : public LoadAndUnload {
 protected:
  void SetUp() override {
    LoadAndUnload::SetUp();
    oversized_ = runtime.newStringArray({"never read"});
    runtime.setArrayCount(oversized_, kLargestCount);
  }

  void TearDown() override {
    runtime.setArrayCount(oversized_, 1);
    runtime.freeStringArray(oversized_);
    LoadAndUnload::TearDown();
  }

  // Whether the heap refuses what the oversized array asks for; a machine
  // that grants it would make the library build 2^31 - 1 strings. The
  // sanitizers' allocators end the process instead of refusing.
  static bool heapRefusesTheOversizedArray() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return false;
#else
    void* granted = std::malloc(static_cast<size_t>(kLargestCount) * sizeof(std::string));
    std::free(granted);
    return granted == nullptr;
#endif
  }

  void refusedInsert(const ExportTable& x, const char* set) {
    call(x.vexuInsertStringsIntoSet, set, &oversized_);
    ++refusals_;
    EXPECT_EQ(call(x.vexuStringExistsInSet, set, "never read"), 0);
    call(x.vexuInsertStringIntoSet, set, "after the refusal");
    EXPECT_EQ(call(x.vexuStringExistsInSet, set, "after the refusal"), 1);
  }

  void throwingCycle() {
    const std::string fileName = libraryFileName();
    std::optional<SharedLibrary> library(std::in_place, fileName);
    const ExportTable x = bindExports(*library);
    refusedInsert(x, "refused on the loading thread");
    if (cycles_ % kThreadEvery == 0) {
      std::thread other([&] { refusedInsert(x, "refused on a thread that ends"); });
      other.join();
    }
    library.reset();
    EXPECT_FALSE(isModuleMapped(fileName)) << "the library stayed mapped after its unload";
    ++cycles_;
  }

  HostStringArrayHandle oversized_ = nullptr;
  int64_t refusals_ = 0;
};

TEST_F(LoadAndUnload, EveryUnloadRemovesTheModuleAndCallsNoRuntimeFunction) {
  for (int i = 0; i < kFullCycles && !HasFatalFailure(); ++i) cycle(true);
  record("load and unload", 2);
}

TEST_F(LoadAndUnload, ManyCyclesHoldNoMoreHandlesOrMemoryThanAFew) {
  // The stand-in holds back the last blocks it released (a fixed number of
  // them) before it frees them: the warm-up runs until that store holds
  // blocks of the cycles' own sizes only, so that it stays the same size
  // over the counted cycles.
  int warmUpCycles = 0;
  while (releasedBlocks() < kStandinHeldBackBlocks && !HasFatalFailure()) {
    cycle(false);
    ++warmUpCycles;
  }
  const ProcessResources before = processResources();
  for (int i = 0; i < kCountedCycles && !HasFatalFailure(); ++i) cycle(false);
  const ProcessResources after = processResources();
  std::cout << "after " << warmUpCycles << " cycles, " << kCountedCycles
            << " more changed the handle count by " << after.handles - before.handles
            << " and the heap bytes in use by " << after.bytesInUse - before.bytesInUse << "\n";
  if (before.handlesCounted && after.handlesCounted) {
    EXPECT_LE(after.handles - before.handles, kHandleSlack);
  }
  if (before.bytesCounted && after.bytesCounted) {
    EXPECT_LE(after.bytesInUse - before.bytesInUse, kByteSlack);
  }
  record("load and unload", 2);
}

TEST_F(LoadAndUnloadWithExceptions, CyclesThatThrowInsideTheLibraryLeaveNothingBehind) {
  if (!heapRefusesTheOversizedArray()) {
    GTEST_SKIP() << "this heap does not refuse 64 GiB (a sanitizer's allocator ends the process, "
                    "or the machine grants it): the library would not throw";
  }
  processResources();  // the probing thread's own one-time allocations
  for (int i = 0; i < kThrowingWarmUpCycles && !HasFatalFailure(); ++i) throwingCycle();
  const ProcessResources before = processResources();
  int counted = 0;
  while (counted < kThrowingCycles && !HasFatalFailure() && !HasFailure()) {
    throwingCycle();
    if (++counted % kTlsCheckEvery == 0 && before.tlsIndexesCounted) {
      ASSERT_EQ(processResources().tlsIndexesFree, before.tlsIndexesFree)
          << "thread-local storage indexes lost over " << counted << " cycles with exceptions";
    }
  }
  const ProcessResources after = processResources();
  const int64_t tlsTaken = before.tlsIndexesFree - after.tlsIndexesFree;
  const int64_t handlesGained = after.handles - before.handles;
  const int64_t bytesGained = after.bytesInUse - before.bytesInUse;
  // The figures at the start and at the end of the counted cycles.
  std::string figures = std::to_string(counted) + " cycles with exceptions:";
  const auto add = [&](bool measured, const char* what, int64_t first, int64_t last) {
    if (measured) {
      figures += std::string(" ") + what + " " + std::to_string(first) + " before, " +
                 std::to_string(last) + " after;";
    }
  };
  add(after.tlsIndexesCounted, "TLS indexes free", before.tlsIndexesFree, after.tlsIndexesFree);
  add(after.handlesCounted, "handles", before.handles, after.handles);
  add(after.bytesCounted, "heap bytes in use", before.bytesInUse, after.bytesInUse);
  figures.pop_back();
  std::cout << figures << "\n";
  if (after.tlsIndexesCounted) {
    EXPECT_EQ(tlsTaken, 0);
  }
  if (after.handlesCounted) {
    EXPECT_LE(handlesGained, kHandleSlack);
  }
  if (after.bytesCounted) {
    EXPECT_LE(bytesGained, kByteSlack);
  }
  recordReliability({"load and unload with an exception in every cycle", 2, exportCalls_, refusals_,
                     "library allocation refused (an array stating 2^31 - 1 strings); " + figures,
                     0, ""});
}

}  // namespace
}  // namespace dorvaneu_test
