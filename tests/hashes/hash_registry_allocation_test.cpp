// The registry's use of the library's own memory: look-ups allocate nothing,
// an exhausted allocation leaves the lock free and no half-built hash, and
// what a batch replaces is freed after the lock is left. The allocations of
// the calling thread are counted and refused, and its frees looked on,
// through support/allocation_control.h.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "hashes/hash_registry.h"
#include "support/allocation_control.h"

namespace nDORVANE100 {
namespace {

// Longer than any short-string buffer: turning one of these into a
// std::string would have to allocate.
const std::string kName = "a hash name that is much too long for any short string buffer";
// Also serves as the name of a hash that does not exist: the fixture stores its items under kName
// and uses this text as a key.
const std::string kKey = "a key that is also much too long for any short string buffer";
const std::string kOtherKey = "another key that is also much too long for a short string buffer";
const std::string kItem = "an item that is long enough to live on the heap of the library";
// Exactly as long as kItem, so that assigning it over a stored copy of kItem fits in the capacity
// that is already there.
const std::string kReplacement(kItem.size(), 'r');

class RegistryAllocations : public ::testing::Test {
 protected:
  // All the memory the operations may need is obtained here, outside the counted region. The
  // second key keeps the hash from becoming empty when a case deletes kKey, and the reserve gives
  // getItem room to copy kItem without growing the string.
  void SetUp() override {
    registry.insertItem(kName, kKey, kItem);
    registry.insertItem(kName, kOtherKey, kItem);
    output.reserve(2 * kItem.size());
  }

  // GoogleTest builds a new fixture for each case, so the cases that delete or replace something
  // cannot affect the others.
  tHashMapSingleton registry;
  std::string output;
};

// The operation is a plain function pointer, so its lambda can capture nothing; registry and
// output string arrive as arguments. The expectations inside it run within the counted region as
// well.
struct LookupCase {
  const char* label;
  void (*operation)(tHashMapSingleton&, std::string&);
};

class LookupWithoutAllocation : public RegistryAllocations,
                                public ::testing::WithParamInterface<LookupCase> {};

TEST_P(LookupWithoutAllocation, AllocatesNothing) {
  EXPECT_EQ(dorvaneu_test::allocationsOf([&] { GetParam().operation(registry, output); }), 0);
}

INSTANTIATE_TEST_SUITE_P(HashRegistry, LookupWithoutAllocation,
                         ::testing::Values(LookupCase{"keyExists_found",
                                                      [](tHashMapSingleton& r, std::string&) {
                                                        EXPECT_TRUE(r.keyExists(kName, kKey));
                                                      }},
                                           LookupCase{"keyExists_missing_hash",
                                                      [](tHashMapSingleton& r, std::string&) {
                                                        EXPECT_FALSE(r.keyExists(kKey, kKey));
                                                      }},
                                           LookupCase{"getItem_into_a_roomy_string",
                                                      [](tHashMapSingleton& r, std::string& out) {
                                                        EXPECT_TRUE(r.getItem(kName, kKey, out));
                                                        EXPECT_EQ(out, kItem);
                                                      }},
                                           LookupCase{"getItem_missing_key",
                                                      [](tHashMapSingleton& r, std::string& out) {
                                                        // An item's text serves as the absent key, so the
                                                        // miss is tested with an argument that is too long
                                                        // for a short-string buffer.
                                                        EXPECT_FALSE(r.getItem(kName, kItem, out));
                                                      }},
                                           LookupCase{"deleteItem",
                                                      [](tHashMapSingleton& r, std::string&) {
                                                        EXPECT_TRUE(r.deleteItem(kName, kKey));
                                                      }},
                                           LookupCase{"deleteHash",
                                                      [](tHashMapSingleton& r, std::string&) {
                                                        // The call is not checked through an answer of its
                                                        // own, so the look-up that follows shows that the
                                                        // key has gone.
                                                        r.deleteHash(kName);
                                                        EXPECT_FALSE(r.keyExists(kName, kKey));
                                                      }},
                                           LookupCase{"insertItem_replacing_an_item_of_equal_size",
                                                      [](tHashMapSingleton& r, std::string& out) {
                                                        r.insertItem(kName, kKey, kReplacement);
                                                        EXPECT_TRUE(r.getItem(kName, kKey, out));
                                                        EXPECT_EQ(out, kReplacement);
                                                      }}),
                         [](const auto& info) { return std::string(info.param.label); });

// True when a thread other than the caller can take the registry's lock:
// the lock is re-entrant, so only another thread shows that it was left.
bool lockIsFreeForOtherThreads(tHashMapSingleton& registry) {
  // Written by the other thread and read only after join, which orders the two accesses, so a
  // plain bool is enough. No test here stores a hash called "probe", so keyExists gives false and
  // the negation turns that into true.
  bool answered = false;
  std::thread other([&] { answered = !registry.keyExists("probe", "probe"); });
  other.join();
  return answered;
}

struct FailureCase {
  const char* label;
  void (*insert)(tHashMapSingleton&);
};

class InsertIntoMissingHashRunningOutOfMemory : public ::testing::TestWithParam<FailureCase> {};

// Refuses the first, second, ... allocation of the insertion until it
// succeeds; every refused attempt must leave no hash under the new name.
TEST_P(InsertIntoMissingHashRunningOutOfMemory, LeavesNoHalfBuiltHash) {
  // One registry serves all the attempts, so anything a refused attempt left behind would still be
  // there for the checks and for the next attempt.
  tHashMapSingleton registry;
  // The number of allocations let through before one is refused: 0 refuses the first, 1 the
  // second. The loop has no condition of its own and ends through the return below or a failed
  // assertion.
  for (long allowed = 0;; ++allowed) {
    ASSERT_LT(allowed, 100) << "the insertion never succeeded";
    bool refused = false;
    {
      // The inner block ends the refusal before the checks, which need memory themselves for a
      // thread, a vector and strings.
      dorvaneu_test::FailingAllocation failing(allowed);
      try {
        GetParam().insert(registry);
      } catch (const std::bad_alloc&) {
        refused = true;
      }
    }
    ASSERT_TRUE(lockIsFreeForOtherThreads(registry));
    std::vector<std::string> names;
    registry.getMapNames(names);
    if (!refused) {
      EXPECT_EQ(names, std::vector<std::string>{kName});
      EXPECT_TRUE(registry.keyExists(kName, kKey));
      // With no allocation allowed the insertion has to fail, so success at 0 would mean that
      // nothing had been refused and the test had shown nothing.
      EXPECT_GT(allowed, 0);
      return;
    }
    EXPECT_TRUE(names.empty()) << "after " << allowed << " allocations";
  }
}

INSTANTIATE_TEST_SUITE_P(
    HashRegistry, InsertIntoMissingHashRunningOutOfMemory,
    ::testing::Values(
        FailureCase{"insertItem", [](tHashMapSingleton& r) { r.insertItem(kName, kKey, kItem); }},
        FailureCase{"insertItems",
                    [](tHashMapSingleton& r) {
                      static const std::vector<std::string> keys{kOtherKey, kKey, kItem};
                      static const std::vector<std::string> items{kItem, kItem, kItem};
                      r.insertItems(kName, keys, items);
                    }}),
    [](const auto& info) { return std::string(info.param.label); });

// A thread that tells, on request, whether the registry's lock can be taken:
// it runs a look-up, which cannot get through while another thread holds
// the lock. The lock has no way to be tried without waiting, so the
// requester waits for the answer, a minute at most: far longer than a
// look-up on a free lock takes on any machine.
class LockProbe {
 public:
  explicit LockProbe(tHashMapSingleton& probed) : registry(probed), thread([this] { serve(); }) {}
  ~LockProbe() {
    {
      const std::lock_guard<std::mutex> hold(mutex);
      stopping = true;
    }
    asking.notify_all();
    thread.join();  // after a look-up still waiting for the lock has got through
  }
  LockProbe(const LockProbe&) = delete;
  LockProbe& operator=(const LockProbe&) = delete;

  // False when the look-up did not get through while the caller waited.
  bool lockIsFree() {
    std::unique_lock<std::mutex> hold(mutex);
    if (answered != asked) return false;  // the look-up of an earlier request still waits
    ++asked;
    asking.notify_all();
    return answering.wait_for(hold, std::chrono::minutes(1), [&] { return answered == asked; });
  }

 private:
  void serve() {
    std::unique_lock<std::mutex> hold(mutex);
    for (;;) {
      asking.wait(hold, [&] { return stopping || answered != asked; });
      if (answered == asked) return;  // stopping, nothing asked
      const long request = asked;
      hold.unlock();
      registry.keyExists("probe", "probe");
      hold.lock();
      answered = request;
      answering.notify_all();
    }
  }

  tHashMapSingleton& registry;
  std::mutex mutex;
  std::condition_variable asking;
  std::condition_variable answering;
  long asked = 0;
  long answered = 0;
  bool stopping = false;
  std::thread thread;  // last: it starts serving as it is built
};

struct BatchCase {
  const char* label;
  size_t storedLength;       // the items the batch replaces
  size_t replacementLength;  // the batch's items
  long leastFrees;           // blocks the replacement frees at least
};

class BatchReplacingItems : public ::testing::TestWithParam<BatchCase> {};

// Every block that a batch of 10,000 replacements frees is freed after the
// lock is left: before each free of the calling thread, another thread
// must be able to take the lock.
TEST_P(BatchReplacingItems, FreesNothingWhileTheLockIsHeld) {
  constexpr size_t kPairs = 10000;
  const BatchCase& batch = GetParam();
  tHashMapSingleton registry;
  std::vector<std::string> keys;
  for (size_t i = 0; i < kPairs; ++i) keys.push_back("key " + std::to_string(i));
  const std::vector<std::string> stored(kPairs, std::string(batch.storedLength, 's'));
  const std::vector<std::string> replacements(kPairs, std::string(batch.replacementLength, 'r'));
  registry.insertItems(kName, keys, stored);

  struct tWatch {
    LockProbe& probe;
    long frees = 0;
    long freesUnderLock = 0;
  };
  LockProbe probe(registry);
  tWatch watch{probe};
  {
    const dorvaneu_test::FreeObserver observer(
        [](void* context) {
          auto& seen = *static_cast<tWatch*>(context);
          ++seen.frees;
          // Once one is seen, the rest go unchecked: the lock stays held.
          if (seen.freesUnderLock == 0 && !seen.probe.lockIsFree()) ++seen.freesUnderLock;
        },
        &watch);
    registry.insertItems(kName, keys, replacements);
  }
  EXPECT_EQ(watch.freesUnderLock, 0) << "a block was freed while the lock was held";
  EXPECT_GE(watch.frees, batch.leastFrees);
  std::string item;
  for (const std::string& key : keys) {
    ASSERT_TRUE(registry.getItem(kName, key, item));
    ASSERT_EQ(item, replacements.front());
  }
}

INSTANTIATE_TEST_SUITE_P(HashRegistry, BatchReplacingItems,
                         ::testing::Values(
                             // A block of its own each, freed for a larger one or for a short item.
                             BatchCase{"heap_items_by_longer_ones", 300, 400, 10000},
                             BatchCase{"heap_items_by_short_ones", 300, 5, 10000},
                             // Pooled items given back: every page of their size class empties.
                             BatchCase{"pooled_items_by_heap_items", 100, 300, 100}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace nDORVANE100
