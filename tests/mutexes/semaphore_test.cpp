/*
 * Checks how a semaphore counts, waits and reports through the caller's tStatus. Each test builds
 * a semaphore on a record, then compares answers with the code and line left behind. A record
 * carries over between calls, so one that holds an error affects the next acquire. Forced failures
 * must be in place before the semaphore is constructed, because they act on its creation.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>

#include "forced_creation_failure.h"
#include "frame/status.h"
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

TEST(Semaphore, SecondTestingAcquireOfNewSemaphoreTimesOut) {
  tStatus created;
  tSemaphore semaphore(created);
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
}

TEST(Semaphore, ReleaseWithoutAcquireLetsOneMorePass) {
  tStatus status;
  tSemaphore semaphore(status);
  // Raises the count from 1 to 2, so two acquires pass and the third times out.
  semaphore.release();
  EXPECT_TRUE(semaphore.acquire(0, status));
  EXPECT_TRUE(semaphore.acquire(0, status));
  EXPECT_EQ(status.code, 0);
  // Comes last, since the time-out error it leaves would make a further acquire with this record
  // fail.
  EXPECT_FALSE(semaphore.acquire(0, status));
  EXPECT_EQ(status.code, -52007);
}

TEST(Semaphore, RecordHoldingAnErrorMakesAcquireFailAtOnce) {
  tStatus fresh;
  tSemaphore semaphore(fresh);

  tStatus failed;
  ASSERT_TRUE(recordCode(failed, -52000, "elsewhere.cpp", 7));
  const tStatus before = failed;
  // The count is free here, so an acquire that ignored the record would pass and fail this check.
  EXPECT_FALSE(semaphore.acquire(tSemaphore::kInfinite, failed));
  EXPECT_EQ(std::memcmp(&before, &failed, sizeof(tStatus)), 0);

  // The refused acquire left the count alone: it is still there to take.
  tStatus later;
  EXPECT_TRUE(semaphore.acquire(0, later));
}

TEST(Semaphore, RecordHoldingAWarningWaitsAsUsual) {
  tStatus fresh;
  tSemaphore semaphore(fresh);

  // A positive code does not block the acquire: 5 survives the pass, and then the time-out's error
  // replaces it.
  tStatus warned;
  ASSERT_TRUE(recordCode(warned, 5, "elsewhere.cpp", 7));
  EXPECT_TRUE(semaphore.acquire(0, warned));
  EXPECT_EQ(warned.code, 5);
  EXPECT_FALSE(semaphore.acquire(0, warned));
  EXPECT_EQ(warned.code, -52007);
  EXPECT_EQ(warned.line, 241u);
}

TEST(Semaphore, TimedAcquireWaitsAtLeastItsTimeout) {
  tStatus status;
  tSemaphore semaphore(status);
  // Takes the only count, so that the timed acquire below has to wait.
  ASSERT_TRUE(semaphore.acquire(0, status));

  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(semaphore.acquire(50, status));
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(50));
  EXPECT_EQ(status.code, -52007);
}

TEST(Semaphore, ReleaseFromAnotherThreadEndsAnUnlimitedWait) {
  tStatus status;
  tSemaphore semaphore(status);
  ASSERT_TRUE(semaphore.acquire(0, status));

  std::atomic<bool> finished{false};
  // A plain bool is enough because it is read only after the join; `finished` is read while the
  // waiter still runs and so must be atomic.
  bool acquired = false;
  std::thread waiter([&] {
    tStatus own;
    acquired = semaphore.acquire(tSemaphore::kInfinite, own);
    finished = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(finished) << "the waiter passed a semaphore whose count was taken";
  semaphore.release();
  waiter.join();
  EXPECT_TRUE(acquired);
  // The waiter took the released count.
  EXPECT_FALSE(semaphore.acquire(0, status));
}

class SemaphoreCreationFailure : public ::testing::TestWithParam<CreationErrorCase> {};

TEST_P(SemaphoreCreationFailure, RecordsItsClassAndFailsEveryWait) {
  const CreationErrorCase& c = GetParam();
  ForcedCreationFailure forced(c.systemError);

  tStatus created;
  tSemaphore semaphore(created);
  EXPECT_FALSE(semaphore.hasHandle());
  EXPECT_EQ(created.code, c.expectedCode);
  EXPECT_EQ(created.line, c.expectedLine);
  EXPECT_TRUE(recordedBySemaphore(created)) << created.component << " " << created.file;

  // Even an unlimited wait fails at once, and a release changes nothing.
  semaphore.release();
  for (const uint32_t timeout : {0u, 50u, tSemaphore::kInfinite}) {
    // A fresh record each round, as an error left by the previous one would be enough to make
    // acquire fail.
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
  tSemaphore semaphore(caller);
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

TEST(Semaphore, HookAnsweringZeroCreatesTheRealSemaphore) {
  // Zero from the hook means no forced error, so creation goes ahead even with the hook installed.
  ForcedCreationFailure forced(0);
  tStatus status;
  tSemaphore semaphore(status);
  EXPECT_TRUE(semaphore.hasHandle());
  EXPECT_EQ(status.code, 0);
  EXPECT_TRUE(semaphore.acquire(0, status));
}

}  // namespace
}  // namespace nDORVANE100::nKVOMAL000
