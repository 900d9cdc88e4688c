#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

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

// A lock created for one test and deleted after it.
class CriticalSectionCreated : public ::testing::Test {
 protected:
  void SetUp() override {
    tStatus status;
    lock.initialize(status);
    ASSERT_TRUE(lock.isInitialised());
  }
  void TearDown() override { lock.release(); }

  // Long enough for a thread that waits on the lock to stop spinning and
  // sleep in the system; the checks below never depend on it being so.
  static void letWaitersPark() { std::this_thread::sleep_for(std::chrono::milliseconds(30)); }

  tCriticalSection lock;
};

TEST_F(CriticalSectionCreated, ReentryHoldsTheLockUntilTheLastLeave) {
  for (const int depth : {1, 2, 3, 17}) {
    SCOPED_TRACE(depth);
    for (int i = 0; i < depth; ++i) lock.enter();
    std::atomic<bool> arrived{false};
    std::atomic<bool> entered{false};
    std::thread other([&] {
      arrived = true;
      tLockGuard guard(lock);
      entered = true;
    });
    while (!arrived) std::this_thread::yield();
    for (int i = 1; i < depth; ++i) lock.leave();
    letWaitersPark();
    EXPECT_FALSE(entered) << "another thread got in while this one still held the lock";
    lock.leave();
    other.join();
    EXPECT_TRUE(entered);
  }
}

TEST_F(CriticalSectionCreated, ManyThreadsStartedTogetherExcludeEachOtherExactly) {
  constexpr int kThreads = 12;
  constexpr int kRounds = 5000;
  std::atomic<int> ready{0};
  std::atomic<int> inside{0};
  std::atomic<int> overlaps{0};
  long counter = 0;  // guarded by the lock only
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      ++ready;
      while (ready.load() < kThreads) {
      }
      for (int i = 0; i < kRounds; ++i) {
        tLockGuard outer(lock);
        if (inside.fetch_add(1) != 0) ++overlaps;
        {
          tLockGuard inner(lock);  // re-entry under contention
          counter = counter + 1;
        }
        inside.fetch_sub(1);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(overlaps.load(), 0);
  EXPECT_EQ(counter, static_cast<long>(kThreads) * kRounds);
}

TEST_F(CriticalSectionCreated, LeavingHandsTheLockAndTheHoldersWritesToAWaiter) {
  int handedOver = 0;  // written by the holder, read by the waiter, guarded by the lock only
  std::atomic<bool> arrived{false};
  std::atomic<int> seen{-1};
  lock.enter();
  std::thread waiter([&] {
    arrived = true;
    tLockGuard guard(lock);
    seen = handedOver;
    // Holds on while the first holder asks again: that one must now wait,
    // although it held the lock a moment ago.
    letWaitersPark();
  });
  while (!arrived) std::this_thread::yield();
  letWaitersPark();
  handedOver = 42;
  lock.leave();
  while (seen.load() == -1) std::this_thread::yield();
  {
    tLockGuard again(lock);
    EXPECT_EQ(seen.load(), 42);
    handedOver = 43;
  }
  waiter.join();
  EXPECT_EQ(handedOver, 43);
}

TEST_F(CriticalSectionCreated, EveryParkedWaiterIsWokenInTurn) {
  // The waiters pile up behind a long hold and so fall asleep; each one that
  // gets in holds on long enough for the rest to sleep again. A lost wake-up
  // leaves a thread asleep for good and the test hanging.
  constexpr int kWaiters = 8;
  std::atomic<int> arrived{0};
  std::atomic<int> entered{0};
  int enteredUnderLock = 0;  // guarded by the lock only
  lock.enter();
  std::vector<std::thread> waiters;
  for (int w = 0; w < kWaiters; ++w) {
    waiters.emplace_back([&] {
      ++arrived;
      tLockGuard guard(lock);
      ++enteredUnderLock;
      ++entered;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    });
  }
  while (arrived.load() < kWaiters) std::this_thread::yield();
  letWaitersPark();
  EXPECT_EQ(entered.load(), 0) << "a waiter got in while the lock was held";
  lock.leave();
  for (auto& waiter : waiters) waiter.join();
  EXPECT_EQ(entered.load(), kWaiters);
  tLockGuard guard(lock);
  EXPECT_EQ(enteredUnderLock, kWaiters);
}

}  // namespace
}  // namespace nDORVANE100
