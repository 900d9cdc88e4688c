#include <gtest/gtest.h>

#include <memory>

#include "forced_creation_failure.h"
#include "mutexes/mutex_registry.h"
#include "platform/semaphore.h"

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
