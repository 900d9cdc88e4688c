// Sixteen threads on every export family at once, loaded as a host loads the
// library, each replaying its own seeded sequence (stress_worker.h). When
// all have finished, the library's state is compared exactly with what the
// operations imply: every worker's own objects with its model, the shared
// sets and hashes with the union of what went in, the lock-guarded counter
// with the number of acquisitions. The stand-in runtime must show no misuse
// and no handle left live (StandinTest).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "export_table.h"
#include "host_binding.h"
#include "stress_worker.h"
#include "support/reliability_log.h"
#include "support/shared_library.h"
#include "support/standin_runtime.h"

namespace dorvaneu_test {
namespace {

constexpr int kWorkers = 16;
constexpr uint32_t kNoLimit = 4294967295u;

// Steps per worker, chosen so that the whole run stays within some twenty
// seconds on a two-core machine in the slowest build: the sanitizers and
// Wine make every call many times dearer.
#if defined(__SANITIZE_THREAD__)
constexpr int kStepsPerWorker = 800;
#elif defined(__SANITIZE_ADDRESS__)
constexpr int kStepsPerWorker = 1500;
#elif defined(_WIN32)
constexpr int kStepsPerWorker = 2000;
#else
constexpr int kStepsPerWorker = 1500;
#endif

using Strings = std::vector<std::string>;

class StressAgainstAModel : public StandinTest {
 protected:
  static void SetUpTestSuite() {
    StandinRuntime::instance();  // loaded before the library needs it
    library_ = new SharedLibrary(libraryFileName());
  }
  static void TearDownTestSuite() {
    delete library_;
    library_ = nullptr;
  }

  Strings setStrings(const std::string& name) {
    HostStringArrayHandle array = nullptr;
    x.vexuGetStringsFromSet(name.c_str(), &array);
    ++calls;
    Strings strings = array != nullptr ? runtime.arrayStrings(array) : Strings{"(no array)"};
    if (array != nullptr) runtime.freeStringArray(array);
    return strings;
  }

  void hashContents(const std::string& name, Strings& keys, Strings& items) {
    HostStringArrayHandle keyArray = nullptr;
    HostStringArrayHandle itemArray = nullptr;
    x.vexuGetItemsFromHash(name.c_str(), &keyArray, &itemArray);
    ++calls;
    ASSERT_NE(keyArray, nullptr);
    ASSERT_NE(itemArray, nullptr);
    keys = runtime.arrayStrings(keyArray);
    items = runtime.arrayStrings(itemArray);
    runtime.freeStringArray(keyArray);
    runtime.freeStringArray(itemArray);
  }

  Strings mapNames() {
    HostStringArrayHandle array = nullptr;
    x.vexuGetMapNames(&array);
    ++calls;
    Strings names = array != nullptr ? runtime.arrayStrings(array) : Strings{};
    if (array != nullptr) runtime.freeStringArray(array);
    return names;
  }

  // Whether a set of that name exists: vexuCreateSet answers 0 exactly then
  // (and the set exists afterwards either way).
  bool setExists(const std::string& name) {
    HostStringHandle string = runtime.newString(name);
    const bool exists = x.vexuCreateSet(string) == 0;
    ++calls;
    runtime.free(string);
    return exists;
  }

  void checkWorkerObjects(const StressWorker& worker, const Strings& listed) {
    SCOPED_TRACE("worker objects: " + worker.setName());
    const auto& set = worker.set();
    EXPECT_EQ(setStrings(worker.setName()), Strings(set.strings.begin(), set.strings.end()));
    EXPECT_EQ(setExists(worker.setName()), set.exists);

    Strings keys;
    Strings items;
    hashContents(worker.hashName(), keys, items);
    Strings wantKeys;
    Strings wantItems;
    for (const auto& [key, item] : worker.hash().items) {
      wantKeys.push_back(key);
      wantItems.push_back(item);
    }
    EXPECT_EQ(keys, wantKeys);
    EXPECT_EQ(items, wantItems);
    EXPECT_EQ(std::binary_search(listed.begin(), listed.end(), worker.hashName()),
              worker.hash().exists);

    // The count of the worker's mutex, read by taking it until it is gone.
    const char* mutex = worker.mutexName().c_str();
    if (worker.mutex().exists) {
      for (int64_t i = 0; i < worker.mutex().count; ++i) EXPECT_EQ(x.vexuMutexAcquire(mutex, 0), 1);
      EXPECT_EQ(x.vexuMutexAcquire(mutex, 0), 0);
      calls += worker.mutex().count + 1;
    } else {
      EXPECT_EQ(x.vexuMutexRelease(mutex), 0);
      ++calls;
    }
  }

  static SharedLibrary* library_;
  ExportTable x = bindExports(*library_);
  int64_t calls = 0;
};

SharedLibrary* StressAgainstAModel::library_ = nullptr;

TEST_F(StressAgainstAModel, SixteenThreadsOnEveryExport) {
  SharedObjects shared;
  shared.runtimeModule = moduleHandleForBinding(runtime.module(), "ZkAllocHandle");
  shared.threadSlot = newThreadSlot();
  ASSERT_EQ(x.vexuMutexCreate(SharedObjects::kLock), 1);
  x.SetZKRTModule(shared.runtimeModule);
  calls += 2;

  std::vector<std::unique_ptr<StressWorker>> workers;
  for (int w = 0; w < kWorkers; ++w) {
    workers.push_back(std::make_unique<StressWorker>(w, kWorkers, x, shared));
  }
  // All threads start together, so that their calls overlap from the first.
  std::atomic<int> waiting{kWorkers};
  std::vector<std::thread> threads;
  for (auto& worker : workers) {
    threads.emplace_back([&waiting, &worker] {
      waiting.fetch_sub(1);
      while (waiting.load() > 0) std::this_thread::yield();
      worker->run(kStepsPerWorker);
    });
  }
  for (std::thread& thread : threads) thread.join();
  // The host's slot goes away: the library must not read it any more.
  x.SetZKRTTLSIndex(kNoLimit);
  x.SetZKRTModule(nullptr);
  calls += 2;
  deleteThreadSlot(shared.threadSlot);

  int64_t badInputs = 0;
  for (const auto& worker : workers) {
    calls += worker->calls();
    badInputs += worker->badInputs();
    EXPECT_EQ(worker->mismatches(), 0) << ::testing::PrintToString(worker->firstMismatches());
  }

  // Each worker's own objects, exactly as its model has them.
  const Strings listed = mapNames();
  for (const auto& worker : workers) checkWorkerObjects(*worker, listed);

  // Generated names: never handed out twice; every set still there (empty),
  // every hash listed, and as many unseen generated hashes listed as went to
  // null handles.
  std::set<std::string> generatedSets;
  std::set<std::string> generatedHashes;
  int64_t unseenHashes = 0;
  size_t handedOut = 0;
  for (const auto& worker : workers) {
    for (const std::string& name : worker->generatedSets()) {
      EXPECT_TRUE(generatedSets.insert(name).second) << "handed out twice: " << name;
      EXPECT_TRUE(setExists(name)) << name;
      EXPECT_EQ(setStrings(name), Strings{}) << name;
    }
    for (const std::string& name : worker->generatedHashes()) {
      EXPECT_TRUE(generatedHashes.insert(name).second) << "handed out twice: " << name;
    }
    handedOut += worker->generatedHashes().size();
    unseenHashes += worker->unseenGeneratedHashes();
  }
  Strings listedGenerated;
  for (const std::string& name : listed) {
    if (name.compare(0, 7, "~snarv~") == 0) listedGenerated.push_back(name);
  }
  EXPECT_TRUE(std::includes(listedGenerated.begin(), listedGenerated.end(), generatedHashes.begin(),
                            generatedHashes.end()));
  EXPECT_EQ(static_cast<int64_t>(listedGenerated.size()),
            static_cast<int64_t>(handedOut) + unseenHashes);

  // Shared objects that only ever grew: exactly the union of what went in.
  std::set<std::string> grown;
  std::set<std::string> emptyNameSet;
  std::set<std::string> emptyNameKeys;
  uint64_t increments = 0;
  for (const auto& worker : workers) {
    grown.insert(worker->grown().begin(), worker->grown().end());
    emptyNameSet.insert(worker->emptyNameSetStrings().begin(), worker->emptyNameSetStrings().end());
    emptyNameKeys.insert(worker->emptyNameHashKeys().begin(), worker->emptyNameHashKeys().end());
    increments += worker->guardedIncrements();
  }
  EXPECT_EQ(setStrings(SharedObjects::kGrowingSet), Strings(grown.begin(), grown.end()));
  EXPECT_EQ(setStrings(SharedObjects::kEmptyName),
            Strings(emptyNameSet.begin(), emptyNameSet.end()));
  Strings keys;
  Strings items;
  hashContents(SharedObjects::kEmptyName, keys, items);
  EXPECT_EQ(keys, Strings(emptyNameKeys.begin(), emptyNameKeys.end()));
  Strings wantItems;
  for (const std::string& key : emptyNameKeys) wantItems.push_back(emptyNameHashItem(key));
  EXPECT_EQ(items, wantItems);

  // The batch hash: each worker's keys are gone (a deletion came last) or
  // hold its last batch, all of them.
  hashContents(SharedObjects::kBatchHash, keys, items);
  ASSERT_EQ(keys.size(), items.size());
  std::vector<int> seen(kWorkers, 0);
  for (size_t i = 0; i < keys.size(); ++i) {
    uint32_t generation = 0;
    const int owner = batchKeyOwner(keys[i]);
    ASSERT_TRUE(owner >= 0 && owner < kWorkers) << keys[i];
    EXPECT_EQ(batchItemOwner(items[i], generation), owner) << keys[i];
    EXPECT_EQ(generation, workers[owner]->lastBatch()) << keys[i];
    ++seen[owner];
  }
  for (int w = 0; w < kWorkers; ++w) {
    EXPECT_TRUE(seen[w] == 0 || seen[w] == SharedObjects::kBatchKeys) << "worker " << w;
  }

  // The churned set holds only numbers that went in.
  for (const std::string& text : setStrings(SharedObjects::kChurnSet)) {
    EXPECT_TRUE(text.size() <= 2 && std::all_of(text.begin(), text.end(), ::isdigit) &&
                std::stoul(text) < SharedObjects::kChurnNumbers)
        << text;
  }

  // The counter that only the shared lock guarded.
  EXPECT_EQ(shared.guardedCounter, increments);
  EXPECT_GT(increments, 0u);
  EXPECT_EQ(x.vexuMutexAcquire(SharedObjects::kLock, 0), 1) << "the shared lock was left taken";
  ++calls;

  recordReliability({"stress: 16 threads, every export", kWorkers, calls, 0, "", badInputs,
                     "null names, texts and array variables; null handles; handles without "
                     "data; negative lengths and counts; format directives in traces"});
}

}  // namespace
}  // namespace dorvaneu_test
