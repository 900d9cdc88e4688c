#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "forced_creation_failure.h"
#include "frame/status.h"
#include "frame/synchronization.h"
#include "mutexes/tSemaphore.h"

namespace nDORVANE100::nKVOMAL000 {
namespace {

using dorvaneu_test::CreationErrorCase;
using dorvaneu_test::ForcedCreationFailure;

// The size test has to come first: with fewer than 14 characters the unsigned subtraction would
// wrap and substr would throw. Comparing just the ending accepts any directory in front of the
// file name.
bool recordedBySemaphore(const tStatus& status) {
  const std::string_view file(status.file);
  return std::string_view(status.component) == "dorvaneu" && file.size() >= 14 &&
         file.substr(file.size() - 14) == "tSemaphore.cpp";
}

// A thread that makes one timed acquire whenever it is asked to, so that
// rounds of a race need no new thread each.
class TimedWaiter {
 public:
  explicit TimedWaiter(tSemaphore& semaphore) : thread_([this, &semaphore] { run(semaphore); }) {}
  ~TimedWaiter() {
    stop_ = true;
    thread_.join();
  }
  TimedWaiter(const TimedWaiter&) = delete;
  TimedWaiter& operator=(const TimedWaiter&) = delete;

  void start(uint32_t timeout) {
    timeout_ = timeout;
    ++asked_;  // publishes timeout_
  }
  bool finished() const { return answered_ == asked_; }
  // Waits for the acquire started last; its answer, and the code it recorded.
  bool answer(int32_t& recorded) const {
    while (!finished()) std::this_thread::yield();
    recorded = recorded_;
    return passed_;
  }

 private:
  void run(tSemaphore& semaphore) {
    for (int done = 0;;) {
      while (asked_ == done && !stop_) std::this_thread::yield();
      if (stop_) return;
      tStatus own;
      passed_ = semaphore.acquire(timeout_, own);
      recorded_ = own.code;
      answered_ = ++done;  // publishes passed_ and recorded_
    }
  }

  uint32_t timeout_ = 0;
  bool passed_ = false;
  int32_t recorded_ = 0;
  std::atomic<int> asked_{0};
  std::atomic<int> answered_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The lock a semaphore's owner lends it for the count, held here the way the
// mutex registry holds it around tryAcquire and release.
class SemaphoreTest : public ::testing::Test {
 protected:
  SemaphoreTest() {
    tStatus status;
    lock.initialize(status);
  }
  ~SemaphoreTest() override { lock.release(); }

  void release(tSemaphore& semaphore) {
    tLockGuard guard(lock);
    semaphore.release();
  }
  bool tryAcquire(tSemaphore& semaphore) {
    tLockGuard guard(lock);
    return semaphore.tryAcquire();
  }
  int32_t countOf(const tSemaphore& semaphore) {
    tLockGuard guard(lock);
    return semaphore.countValue();
  }
  // Until `threads` threads are counted in as waiters (and owed a release);
  // for waiters without time limit.
  void awaitEnlisted(const tSemaphore& semaphore, int32_t threads) {
    while (countOf(semaphore) != -threads) std::this_thread::yield();
  }
  // Until one thread is counted in as a waiter; returns with the count lock
  // held from that moment on. False, without the lock, when the waiter
  // finished before it was seen counted in.
  bool holdWhenEnlisted(const tSemaphore& semaphore, const TimedWaiter& waiter) {
    for (;;) {
      lock.enter();
      if (semaphore.countValue() == -1) return true;
      lock.leave();
      if (waiter.finished()) return false;
      std::this_thread::yield();
    }
  }

  tCriticalSection lock;
};

TEST_F(SemaphoreTest, SecondTestingAcquireOfNewSemaphoreTimesOut) {
  tStatus created;
  tSemaphore semaphore(lock, created);
  EXPECT_EQ(created.code, 0);
  EXPECT_TRUE(semaphore.hasHandle());

  tStatus first;
  EXPECT_TRUE(semaphore.acquire(0, first));
  EXPECT_EQ(first.code, 0);

  tStatus second;
  EXPECT_FALSE(semaphore.acquire(0, second));
  EXPECT_EQ(second.code, -52007);
  EXPECT_EQ(second.line, 241u);
  EXPECT_TRUE(recordedBySemaphore(second)) << second.component << " " << second.file;
  // Time-out 0 never counted the thread in as a waiter.
  EXPECT_EQ(countOf(semaphore), 0);
}

TEST_F(SemaphoreTest, ReleaseWithoutAcquireLetsOneMorePass) {
  tStatus status;
  tSemaphore semaphore(lock, status);
  release(semaphore);
  EXPECT_TRUE(semaphore.acquire(0, status));
  EXPECT_TRUE(semaphore.acquire(0, status));
  EXPECT_EQ(status.code, 0);
  EXPECT_FALSE(semaphore.acquire(0, status));
  EXPECT_EQ(status.code, -52007);
}

TEST_F(SemaphoreTest, TryAcquireTakesFreeCountsOnlyAndRecordsNothing) {
  tStatus status;
  tSemaphore semaphore(lock, status);
  release(semaphore);
  EXPECT_TRUE(tryAcquire(semaphore));
  EXPECT_TRUE(tryAcquire(semaphore));
  EXPECT_FALSE(tryAcquire(semaphore));
  EXPECT_EQ(countOf(semaphore), 0);
  EXPECT_EQ(status.code, 0);
}

TEST_F(SemaphoreTest, RecordHoldingAnErrorMakesAcquireFailAtOnce) {
  tStatus fresh;
  tSemaphore semaphore(lock, fresh);

  tStatus failed;
  ASSERT_TRUE(recordCode(failed, -52000, "elsewhere.cpp", 7));
  const tStatus before = failed;
  EXPECT_FALSE(semaphore.acquire(tSemaphore::kInfinite, failed));
  EXPECT_EQ(std::memcmp(&before, &failed, sizeof(tStatus)), 0);

  // The refused acquire left the count alone: it is still there to take.
  tStatus later;
  EXPECT_TRUE(semaphore.acquire(0, later));
}

TEST_F(SemaphoreTest, RecordHoldingAWarningWaitsAsUsual) {
  tStatus fresh;
  tSemaphore semaphore(lock, fresh);

  tStatus warned;
  ASSERT_TRUE(recordCode(warned, 5, "elsewhere.cpp", 7));
  EXPECT_TRUE(semaphore.acquire(0, warned));
  EXPECT_EQ(warned.code, 5);
  EXPECT_FALSE(semaphore.acquire(0, warned));
  EXPECT_EQ(warned.code, -52007);
  EXPECT_EQ(warned.line, 241u);
}

TEST_F(SemaphoreTest, TimedAcquireWaitsAtLeastItsTimeout) {
  tStatus status;
  tSemaphore semaphore(lock, status);
  ASSERT_TRUE(semaphore.acquire(0, status));

  for (const uint32_t timeout : {1u, 5u, 50u}) {
    tStatus waited;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(semaphore.acquire(timeout, waited));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, std::chrono::milliseconds(timeout)) << timeout;
    EXPECT_EQ(waited.code, -52007);
    // The thread counted itself out again.
    EXPECT_EQ(countOf(semaphore), 0);
  }
}

TEST_F(SemaphoreTest, ReleaseFromAnotherThreadEndsAnUnlimitedWait) {
  tStatus status;
  tSemaphore semaphore(lock, status);
  ASSERT_TRUE(semaphore.acquire(0, status));

  std::atomic<bool> finished{false};
  bool acquired = false;
  std::thread waiter([&] {
    tStatus own;
    acquired = semaphore.acquire(tSemaphore::kInfinite, own);
    finished = true;
  });
  awaitEnlisted(semaphore, 1);
  EXPECT_FALSE(finished) << "the waiter passed a semaphore whose count was taken";
  release(semaphore);
  waiter.join();
  EXPECT_TRUE(acquired);
  // The waiter took the released count.
  EXPECT_FALSE(semaphore.acquire(0, status));
}

// Waiters without time limit on a taken count: each release lets exactly one
// of them through, and the ones left are still owed a release.
TEST_F(SemaphoreTest, EachReleaseLetsExactlyOneWaiterThrough) {
  constexpr int kWaiters = 6;
  tStatus status;
  tSemaphore semaphore(lock, status);
  ASSERT_TRUE(semaphore.acquire(0, status));

  std::atomic<int> passed{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < kWaiters; ++i) {
    waiters.emplace_back([&] {
      tStatus own;
      if (semaphore.acquire(tSemaphore::kInfinite, own)) ++passed;
    });
  }
  awaitEnlisted(semaphore, kWaiters);
  for (int released = 1; released <= kWaiters; ++released) {
    release(semaphore);
    while (passed < released) std::this_thread::yield();
    // One count went to one waiter; the others are still counted in.
    EXPECT_EQ(countOf(semaphore), released - kWaiters);
  }
  for (std::thread& waiter : waiters) waiter.join();
  EXPECT_EQ(passed, kWaiters);
  EXPECT_EQ(countOf(semaphore), 0);
  EXPECT_FALSE(semaphore.acquire(0, status));
}

// A waiter with a short time-out on a taken count, and one release, in three
// orders: at once, while the waiter sleeps; just as its time-out ends; and
// after it gave up. For the first two, the count lock is taken as soon as the
// waiter is seen counted in and held until the release is made, so that the
// waiter cannot count itself out before it: for the second, it is held
// across the end of the waiter's time-out, so that the thread wakes from its
// wait and tries to count itself out while the release counts it as woken.
// Whichever way a round goes, the one release goes to exactly one party:
// either the waiter passed, or the count is free afterwards; and nothing
// stays behind on the platform semaphore that could pass a later waiter (a
// token left behind would pass the waiter of the next round that gives up).
TEST_F(SemaphoreTest, TimeoutEndingAsAReleaseArrivesLeavesTheCountExact) {
  enum Order { kWhileSleeping, kAsTheTimeoutEnds, kAfterGivingUp, kOrders };
  constexpr int kRounds = 3000;
  // The waiter's time-out; doubled whenever a waiter gave up before it was
  // seen counted in (a loaded machine), and that round is made again.
  uint32_t timeout = 1;
  int passedBy[kOrders] = {};
  int roundsBy[kOrders] = {};

  tStatus status;
  tSemaphore semaphore(lock, status);
  TimedWaiter waiter(semaphore);
  for (int round = 0; round < kRounds;) {
    const auto order = static_cast<Order>(round % kOrders);
    ASSERT_TRUE(tryAcquire(semaphore)) << "round " << round;
    waiter.start(timeout);
    int32_t recorded = 0;
    bool passed = false;
    if (order == kAfterGivingUp) {
      passed = waiter.answer(recorded);
      release(semaphore);
    } else if (!holdWhenEnlisted(semaphore, waiter)) {
      ASSERT_FALSE(waiter.answer(recorded));
      release(semaphore);
      ASSERT_LT(timeout, 1000u) << "the waiter never stayed long enough to be seen waiting";
      timeout *= 2;
      continue;
    } else {
      if (order == kAsTheTimeoutEnds) {
        // Past the end of the waiter's time-out, which began before it was
        // seen counted in.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout + 1);
        while (std::chrono::steady_clock::now() < end) std::this_thread::yield();
      }
      semaphore.release();
      lock.leave();
      passed = waiter.answer(recorded);
    }
    // A time-out is the only way to fail here.
    ASSERT_EQ(recorded, passed ? 0 : -52007) << "round " << round;
    const bool countFree = tryAcquire(semaphore);
    ASSERT_NE(passed, countFree) << "round " << round << ": the release went to "
                                 << (passed ? "both" : "neither");
    ASSERT_EQ(countOf(semaphore), 0) << "round " << round;
    release(semaphore);
    ++roundsBy[order];
    if (passed) ++passedBy[order];
    ++round;
  }
  // A release made before the waiter counts itself out always reaches it;
  // one made after it gave up never does.
  EXPECT_EQ(passedBy[kWhileSleeping], roundsBy[kWhileSleeping]);
  EXPECT_EQ(passedBy[kAsTheTimeoutEnds], roundsBy[kAsTheTimeoutEnds]);
  EXPECT_EQ(passedBy[kAfterGivingUp], 0);
  // Nothing left behind after the last round either.
  ASSERT_TRUE(tryAcquire(semaphore));
  EXPECT_FALSE(semaphore.acquire(timeout, status));
  EXPECT_EQ(countOf(semaphore), 0);
}

class SemaphoreCreationFailure : public SemaphoreTest,
                                 public ::testing::WithParamInterface<CreationErrorCase> {};

TEST_P(SemaphoreCreationFailure, RecordsItsClassAndFailsEveryWait) {
  const CreationErrorCase& c = GetParam();
  ForcedCreationFailure forced(c.systemError);

  tStatus created;
  tSemaphore semaphore(lock, created);
  EXPECT_FALSE(semaphore.hasHandle());
  EXPECT_EQ(created.code, c.expectedCode);
  EXPECT_EQ(created.line, c.expectedLine);
  EXPECT_TRUE(recordedBySemaphore(created)) << created.component << " " << created.file;

  // Even an unlimited wait fails at once, and a release changes nothing.
  release(semaphore);
  EXPECT_FALSE(tryAcquire(semaphore));
  for (const uint32_t timeout : {0u, 50u, tSemaphore::kInfinite}) {
    tStatus waited;
    EXPECT_FALSE(semaphore.acquire(timeout, waited));
    EXPECT_EQ(waited.code, -52015);
    EXPECT_EQ(waited.line, 245u);
    EXPECT_TRUE(recordedBySemaphore(waited));
  }
}

TEST_P(SemaphoreCreationFailure, KeepsAnErrorTheCallerAlreadyHeld) {
  ForcedCreationFailure forced(GetParam().systemError);
  tStatus caller;
  ASSERT_TRUE(recordCode(caller, -50352, "elsewhere.cpp", 9));
  tSemaphore semaphore(lock, caller);
  EXPECT_FALSE(semaphore.hasHandle());
  EXPECT_EQ(caller.code, -50352);
  EXPECT_EQ(caller.line, 9u);
}

// Labels become part of the test names, so each must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Semaphore, SemaphoreCreationFailure,
                         ::testing::ValuesIn(dorvaneu_test::kCreationErrorCases,
                                             dorvaneu_test::kCreationErrorCases +
                                                 dorvaneu_test::kCreationErrorCaseCount),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(SemaphoreTest, HookAnsweringZeroCreatesTheRealSemaphore) {
  ForcedCreationFailure forced(0);
  tStatus status;
  tSemaphore semaphore(lock, status);
  EXPECT_TRUE(semaphore.hasHandle());
  EXPECT_EQ(status.code, 0);
  EXPECT_TRUE(semaphore.acquire(0, status));
}

}  // namespace
}  // namespace nDORVANE100::nKVOMAL000
