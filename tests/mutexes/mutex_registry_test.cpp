#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>
#include <thread>

#include "support/allocation_control.h"

#include "forced_creation_failure.h"
#include "mutexes/mutex_registry.h"
#include "mutexes/tSemaphore.h"

namespace nDORVANE100 {
namespace {

using nKVOMAL000::tSemaphore;

TEST(MutexRegistry, EntryWhoseSemaphoreWasRefusedStaysRegisteredButNeverPasses) {
  tMutexSingleton registry;
  {
    dorvaneu_test::ForcedCreationFailure forced(dorvaneu_test::kCreationErrorCases[0].systemError);
    EXPECT_TRUE(registry.createMutex("refused"));
  }
  EXPECT_FALSE(registry.acquireMutex("refused", 0));
  // No wait at all, even without a time-out limit.
  EXPECT_FALSE(registry.acquireMutex("refused", tSemaphore::kInfinite));
  EXPECT_TRUE(registry.releaseMutex("refused"));
  EXPECT_FALSE(registry.acquireMutex("refused", 0)) << "a release reached a missing semaphore";
  EXPECT_FALSE(registry.createMutex("refused"));
  EXPECT_TRUE(registry.destroyMutex("refused"));
  EXPECT_FALSE(registry.destroyMutex("refused"));

  // Once the system cooperates again the name gets a working mutex.
  EXPECT_TRUE(registry.createMutex("refused"));
  EXPECT_TRUE(registry.acquireMutex("refused", 0));
  EXPECT_FALSE(registry.acquireMutex("refused", 0));
}

TEST(MutexRegistry, NamesAreWholeByteStrings) {
  tMutexSingleton registry;
  // A name is all of its bytes: a prefix, an extension and a byte above 0x7f
  // are three further names.
  ASSERT_TRUE(registry.createMutex("name"));
  for (const char* other : {"nam", "name ", "name\xff"}) {
    EXPECT_FALSE(registry.acquireMutex(other, 0)) << other;
    EXPECT_TRUE(registry.createMutex(other)) << other;
    EXPECT_TRUE(registry.acquireMutex(other, 0)) << other;
  }
  EXPECT_TRUE(registry.acquireMutex("name", 0));
}

// Every allocation that creating an entry makes, failed in turn (the entry,
// its name, the semaphore object, and on Linux the platform semaphore, which
// lives in the library's memory too): the create throws (the export answers
// 0), registers nothing and leaves the lock.
TEST(MutexRegistry, ExhaustedAllocationDuringCreateRegistersNothingAndLeavesTheLock) {
  tMutexSingleton registry;
  // Longer than any short-string buffer, so that the key needs memory too.
  const std::string name = "a name long enough to need memory of its own";
  for (int passing = 0;; ++passing) {
    bool created = false;
    bool threw = false;
    bool failed = false;
    {
      dorvaneu_test::FailingAllocation failing(passing);
      try {
        created = registry.createMutex(name);
      } catch (const std::bad_alloc&) {
        threw = true;
      }
      failed = failing.happened();
    }
    // The lock is re-entrant, so only another thread shows whether it was left.
    bool registered = false;
    std::thread other([&] { registered = registry.destroyMutex(name); });
    other.join();
    if (!failed) {
      EXPECT_TRUE(created);
      EXPECT_TRUE(registered);
      break;
    }
    EXPECT_TRUE(threw) << "allocation " << passing;
    EXPECT_FALSE(created) << "allocation " << passing;
    EXPECT_FALSE(registered) << "allocation " << passing;
    ASSERT_LT(passing, 16) << "creating an entry kept allocating";
  }
}

// Unloading with mutexes still registered, some of them held or released
// beyond their count, frees every semaphore (the leak checker of the
// sanitizer build sees any that is left) and does not wait for holders.
TEST(MutexRegistry, DestructionFreesTheSemaphoresStillRegistered) {
  auto registry = std::make_unique<tMutexSingleton>();
  ASSERT_TRUE(registry->createMutex("held"));
  ASSERT_TRUE(registry->acquireMutex("held", 0));
  ASSERT_TRUE(registry->createMutex("free"));
  ASSERT_TRUE(registry->createMutex("raised"));
  ASSERT_TRUE(registry->releaseMutex("raised"));
  registry.reset();
}

}  // namespace
}  // namespace nDORVANE100
