#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "frame/synchronization.h"

namespace nDORVANE100 {
namespace {

// Installs a creation hook for one test and always removes it again.
class CreationHook {
 public:
  explicit CreationHook(platform::tCriticalSectionCreationHook hook) {
    platform::setCriticalSectionCreationHook(hook);
  }
  ~CreationHook() { platform::setCriticalSectionCreationHook(nullptr); }
};

std::atomic<int> gHookCalls{0};

platform::tLockCreation refuseForLackOfMemory() {
  ++gHookCalls;
  return platform::tLockCreation::kOutOfMemory;
}

platform::tLockCreation allowCreation() {
  ++gHookCalls;
  return platform::tLockCreation::kCreated;
}

bool endsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(CriticalSection, CreatedFromAFreshRecordWhichStaysFresh) {
  tStatus status;
  tCriticalSection lock;
  lock.initialize(status);
  EXPECT_TRUE(lock.isInitialised());
  EXPECT_EQ(status.code, 0);
  lock.release();
  EXPECT_FALSE(lock.isInitialised());
}

TEST(CriticalSection, RecordHoldingAnErrorLeavesLockAndRecordAlone) {
  gHookCalls = 0;
  CreationHook hook(allowCreation);
  tStatus status;
  ASSERT_TRUE(recordCode(status, kStatusTimeout, "earlier.cpp", 241));
  const tStatus before = status;

  tCriticalSection lock;
  lock.initialize(status);
  EXPECT_FALSE(lock.isInitialised());
  EXPECT_EQ(gHookCalls.load(), 0) << "creation was attempted despite the error";
  EXPECT_EQ(std::memcmp(&before, &status, sizeof(tStatus)), 0);
  lock.release();  // never created: nothing to delete
  EXPECT_FALSE(lock.isInitialised());
}

TEST(CriticalSection, WarningRecordStillCreatesTheLock) {
  tStatus status;
  ASSERT_TRUE(recordCode(status, 5, "warning.cpp", 1));
  tCriticalSection lock;
  lock.initialize(status);
  EXPECT_TRUE(lock.isInitialised());
  EXPECT_EQ(status.code, 5);
  lock.release();
}

TEST(CriticalSection, LackOfMemoryIsRecordedAndLeavesTheLockNotCreated) {
  gHookCalls = 0;
  CreationHook hook(refuseForLackOfMemory);
  tStatus status;
  tCriticalSection lock;
  lock.initialize(status);
  EXPECT_EQ(gHookCalls.load(), 1);
  EXPECT_FALSE(lock.isInitialised());
  EXPECT_EQ(status.code, -52000);
  EXPECT_STREQ(status.component, "dorvaneu");
  EXPECT_TRUE(endsWith(status.file, "synchronization.cpp")) << status.file;
  EXPECT_NE(status.file[0], '/') << "the recorded path is not project-relative";
  EXPECT_EQ(status.line, 881u);
  lock.release();
  EXPECT_FALSE(lock.isInitialised());
}

TEST(CriticalSection, InitializeAfterAFailureClearsTheFlagFirst) {
  tCriticalSection lock;
  tStatus good;
  lock.initialize(good);
  ASSERT_TRUE(lock.isInitialised());
  lock.release();

  tStatus failed;
  ASSERT_TRUE(recordCode(failed, kStatusNoMemory, "x.cpp", 1));
  lock.initialize(failed);
  EXPECT_FALSE(lock.isInitialised());
}

TEST(CriticalSection, ReleaseTwiceIsHarmless) {
  tStatus status;
  tCriticalSection lock;
  lock.initialize(status);
  ASSERT_TRUE(lock.isInitialised());
  lock.release();
  lock.release();
  EXPECT_FALSE(lock.isInitialised());
}

TEST(CriticalSection, HoldingThreadMayEnterAgain) {
  tStatus status;
  tCriticalSection lock;
  lock.initialize(status);
  ASSERT_TRUE(lock.isInitialised());
  {
    tLockGuard outer(lock);
    tLockGuard inner(lock);
  }
  // After both guards have left, another thread can take the lock.
  bool entered = false;
  std::thread other([&] {
    tLockGuard guard(lock);
    entered = true;
  });
  other.join();
  EXPECT_TRUE(entered);
  lock.release();
}

TEST(CriticalSection, GuardKeepsOtherThreadsOut) {
  tStatus status;
  tCriticalSection lock;
  lock.initialize(status);
  ASSERT_TRUE(lock.isInitialised());
  // Unsynchronised except through the lock: any lost update (and, under
  // ThreadSanitizer, any race) shows a lock that does not exclude.
  long counter = 0;
  constexpr int kThreads = 8;
  constexpr int kRounds = 20000;
  std::thread threads[kThreads];
  for (auto& t : threads) {
    t = std::thread([&] {
      for (int i = 0; i < kRounds; ++i) {
        tLockGuard guard(lock);
        counter = counter + 1;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, static_cast<long>(kThreads) * kRounds);
  lock.release();
}

}  // namespace
}  // namespace nDORVANE100
