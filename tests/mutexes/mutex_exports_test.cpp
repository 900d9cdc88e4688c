// The mutex exports as a host reaches them: through the built module, loaded
// at run time. The module stays loaded for the whole program, so every test
// uses names of its own.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/shared_library.h"

namespace {

constexpr uint32_t kNoLimit = 4294967295u;

struct MutexExports {
  int32_t (*create)(const char*);
  int32_t (*acquire)(const char*, uint32_t);
  int32_t (*release)(const char*);
  int32_t (*destroy)(const char*);
};

class MutexExportsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    library_ = new dorvaneu_test::SharedLibrary(dorvaneu_test::libraryFileName());
    api_.create = library_->function<decltype(api_.create)>("vexuMutexCreate");
    api_.acquire = library_->function<decltype(api_.acquire)>("vexuMutexAcquire");
    api_.release = library_->function<decltype(api_.release)>("vexuMutexRelease");
    api_.destroy = library_->function<decltype(api_.destroy)>("vexuMutexDestroy");
  }
  static void TearDownTestSuite() {
    delete library_;
    library_ = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(api_.create, nullptr);
    ASSERT_NE(api_.acquire, nullptr);
    ASSERT_NE(api_.release, nullptr);
    ASSERT_NE(api_.destroy, nullptr);
  }

  static dorvaneu_test::SharedLibrary* library_;
  static MutexExports api_;
};

dorvaneu_test::SharedLibrary* MutexExportsTest::library_ = nullptr;
MutexExports MutexExportsTest::api_ = {};

// ---- Count rules, one sequence of calls per case ---------------------------

enum class Op { kCreate, kAcquire, kRelease, kDestroy };

struct Step {
  Op op;
  const char* name;
  int32_t expected;
  uint32_t timeout = 0;  // acquire only
};

struct CountCase {
  const char* label;
  std::vector<Step> steps;
};

class MutexCountRules : public MutexExportsTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(MutexCountRules, AnswersEachCallInTurn) {
  const std::vector<Step>& steps = GetParam().steps;
  for (size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    int32_t answer = -1;
    switch (s.op) {
      case Op::kCreate:
        answer = api_.create(s.name);
        break;
      case Op::kAcquire:
        answer = api_.acquire(s.name, s.timeout);
        break;
      case Op::kRelease:
        answer = api_.release(s.name);
        break;
      case Op::kDestroy:
        answer = api_.destroy(s.name);
        break;
    }
    EXPECT_EQ(answer, s.expected) << "step " << i;
  }
}

const Op C = Op::kCreate, A = Op::kAcquire, R = Op::kRelease, D = Op::kDestroy;

INSTANTIATE_TEST_SUITE_P(
    MutexExports, MutexCountRules,
    ::testing::Values(
        CountCase{"second_create_of_free_mutex_adds_no_count",
                  {{C, "c1", 1}, {C, "c1", 0}, {A, "c1", 1}, {A, "c1", 0}}},
        CountCase{
            "second_create_of_held_mutex_frees_nothing",
            {{C, "c2", 1}, {A, "c2", 1}, {C, "c2", 0}, {A, "c2", 0}, {R, "c2", 1}, {A, "c2", 1}}},
        CountCase{
            "testing_acquire_passes_once_until_released",
            {{C, "t1", 1}, {A, "t1", 1}, {A, "t1", 0}, {R, "t1", 1}, {A, "t1", 1}, {A, "t1", 0}}},
        CountCase{"release_of_free_mutex_lets_two_pass",
                  {{C, "r1", 1}, {R, "r1", 1}, {A, "r1", 1}, {A, "r1", 1}, {A, "r1", 0}}},
        CountCase{"never_created_name_answers_0_without_waiting",
                  {{A, "n1", 0, kNoLimit},
                   {A, "n1", 0},
                   {R, "n1", 0},
                   {D, "n1", 0},
                   {A, "n1", 0, kNoLimit}}},
        CountCase{"empty_text_is_a_name",
                  {{A, "", 0, kNoLimit},
                   {C, "", 1},
                   {C, "", 0},
                   {A, "", 1},
                   {A, "", 0},
                   {R, "", 1},
                   {D, "", 1},
                   {D, "", 0}}},
        CountCase{"names_differing_in_case_are_different_mutexes",
                  {{C, "Case", 1},
                   {C, "case", 1},
                   {A, "Case", 1},
                   {A, "case", 1},
                   {A, "CASE", 0, kNoLimit},
                   {D, "Case", 1},
                   {A, "case", 0}}},
        CountCase{"destroy_then_create_gives_a_fresh_count_of_1",
                  {{C, "d1", 1},
                   {R, "d1", 1},
                   {R, "d1", 1},
                   {D, "d1", 1},
                   {A, "d1", 0},
                   {R, "d1", 0},
                   {D, "d1", 0},
                   {C, "d1", 1},
                   {A, "d1", 1},
                   {A, "d1", 0}}},
        CountCase{
            "destroy_of_exhausted_mutex_then_create_gives_count_1",
            {{C, "d2", 1}, {A, "d2", 1}, {D, "d2", 1}, {C, "d2", 1}, {A, "d2", 1}, {A, "d2", 0}}},
        CountCase{"holder_release_after_destroy_answers_0",
                  {{C, "h1", 1}, {A, "h1", 1}, {D, "h1", 1}, {R, "h1", 0}, {A, "h1", 0}}},
        CountCase{"null_name_does_nothing",
                  {{C, nullptr, 0}, {A, nullptr, 0, kNoLimit}, {R, nullptr, 0}, {D, nullptr, 0}}}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- Threads ----------------------------------------------------------------

// Runs one acquire on its own thread; `finished` turns true once it answered.
class BackgroundAcquire {
 public:
  BackgroundAcquire(const MutexExports& api, const char* name, uint32_t timeout)
      : thread_([this, &api, name, timeout] {
          started_ = true;
          answer_ = api.acquire(name, timeout);
          finished_ = true;
        }) {
    while (!started_) std::this_thread::yield();
  }
  ~BackgroundAcquire() {
    if (thread_.joinable()) thread_.join();
  }
  bool finished() const { return finished_; }
  int32_t answer() {
    thread_.join();
    return answer_;
  }

 private:
  std::atomic<bool> started_{false};
  std::atomic<bool> finished_{false};
  int32_t answer_ = -1;
  std::thread thread_;
};

// Long enough for a started thread to have entered its wait.
void letWaiterSettle() { std::this_thread::sleep_for(std::chrono::milliseconds(100)); }

TEST_F(MutexExportsTest, UnlimitedWaiterPassesWhenAnotherThreadReleases) {
  ASSERT_EQ(api_.create("wake"), 1);
  ASSERT_EQ(api_.acquire("wake", 0), 1);
  BackgroundAcquire waiter(api_, "wake", kNoLimit);
  letWaiterSettle();
  EXPECT_FALSE(waiter.finished()) << "passed a mutex that another thread holds";
  EXPECT_EQ(api_.release("wake"), 1);
  EXPECT_EQ(waiter.answer(), 1);
  EXPECT_EQ(api_.acquire("wake", 0), 0) << "the waiter should hold the count now";
  EXPECT_EQ(api_.destroy("wake"), 1);
}

// One thread holds A and asks for B while another waits without limit on A:
// nothing a waiter does may hold up calls on other names, or a release.
TEST_F(MutexExportsTest, WaiterWithoutLimitHoldsUpNoOtherCall) {
  ASSERT_EQ(api_.create("A"), 1);
  ASSERT_EQ(api_.create("B"), 1);
  ASSERT_EQ(api_.acquire("A", 0), 1);
  BackgroundAcquire waiterOnA(api_, "A", kNoLimit);
  letWaiterSettle();
  ASSERT_FALSE(waiterOnA.finished());

  EXPECT_EQ(api_.acquire("B", kNoLimit), 1);
  EXPECT_EQ(api_.acquire("B", 0), 0);
  EXPECT_EQ(api_.create("other"), 1);
  EXPECT_EQ(api_.acquire("other", 20), 1);
  EXPECT_EQ(api_.acquire("other", 20), 0);
  EXPECT_EQ(api_.destroy("other"), 1);
  EXPECT_EQ(api_.release("B"), 1);
  EXPECT_EQ(api_.create("A"), 0);
  EXPECT_FALSE(waiterOnA.finished());

  EXPECT_EQ(api_.release("A"), 1);
  EXPECT_EQ(waiterOnA.answer(), 1);
  EXPECT_EQ(api_.destroy("A"), 1);
  EXPECT_EQ(api_.destroy("B"), 1);
}

// The waiter has to be inside its wait on the old mutex before the name is
// destroyed and created again. A waiter held up beyond that point (a loaded
// machine) finds the fresh mutex instead and takes its count: such an
// attempt shows in its answer and is repeated with a longer head start. A
// destroy that ended the wait, or let the old mutex's count reach the fresh
// one, fails every attempt.
TEST_F(MutexExportsTest, DestroyWhileAThreadWaitsRemovesTheNameAtOnce) {
  bool waitedOnTheOldMutex = false;
  for (int attempt = 0; attempt < 5 && !waitedOnTheOldMutex; ++attempt) {
    const std::string name = "busy " + std::to_string(attempt);
    const std::chrono::milliseconds headStart(100 << attempt);
    ASSERT_EQ(api_.create(name.c_str()), 1);
    ASSERT_EQ(api_.acquire(name.c_str(), 0), 1);
    BackgroundAcquire waiter(api_, name.c_str(), static_cast<uint32_t>(3 * headStart.count()));
    std::this_thread::sleep_for(headStart);
    ASSERT_FALSE(waiter.finished());

    EXPECT_EQ(api_.destroy(name.c_str()), 1);
    EXPECT_EQ(api_.release(name.c_str()), 0);
    EXPECT_EQ(api_.acquire(name.c_str(), 0), 0);
    // A fresh mutex under the same name, independent of the one waited on.
    EXPECT_EQ(api_.create(name.c_str()), 1);
    const int32_t freshTaken = api_.acquire(name.c_str(), 0);
    const int32_t freshReleased = api_.release(name.c_str());

    const int32_t answer = waiter.answer();
    if (answer == 1) {  // it came too late and took the fresh mutex's count
      EXPECT_EQ(api_.destroy(name.c_str()), 1);
      continue;
    }
    // The waiter's answer is that of its own wait, which nobody could end.
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(freshTaken, 1);
    EXPECT_EQ(freshReleased, 1);
    EXPECT_EQ(api_.acquire(name.c_str(), 0), 1);
    EXPECT_EQ(api_.destroy(name.c_str()), 1);
    waitedOnTheOldMutex = true;
  }
  EXPECT_TRUE(waitedOnTheOldMutex) << "the waiter never waited on the destroyed mutex";
}

TEST_F(MutexExportsTest, TimedAcquireReturns0AfterAtLeastItsTimeout) {
  ASSERT_EQ(api_.create("slow"), 1);
  ASSERT_EQ(api_.acquire("slow", 0), 1);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(api_.acquire("slow", 50), 0);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
  EXPECT_EQ(api_.destroy("slow"), 1);
}

// Many threads on a few names. Names of the first group are never destroyed:
// every pass through one of them must be exclusive and every count must come
// back. Names of the second group are created and destroyed all the time:
// every registration must be accounted for.
TEST_F(MutexExportsTest, HammeringKeepsExclusionCountsAndRegistrations) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 3000;
  constexpr std::array<const char*, 3> kStable = {"stable0", "stable1", "stable2"};
  constexpr std::array<const char*, 2> kChurn = {"churn0", "churn1"};
  constexpr std::array<uint32_t, 4> kTimeouts = {0, 1, 10, kNoLimit};

  struct StableTally {
    std::atomic<bool> inside{false};
    int passes = 0;  // written only by the thread inside
    std::atomic<int> acquired{0};
  };
  struct ChurnTally {
    std::atomic<int> created{0};
    std::atomic<int> destroyed{0};
  };
  std::array<StableTally, kStable.size()> stable;
  std::array<ChurnTally, kChurn.size()> churn;
  std::atomic<int> overlaps{0};
  std::atomic<int> wrongAnswers{0};

  for (const char* name : kStable) ASSERT_EQ(api_.create(name), 1);

  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::mt19937 random(static_cast<unsigned>(t) * 7919u + 1u);
      for (int round = 0; round < kRounds; ++round) {
        const unsigned pick = random();
        if (pick % 2 == 0) {
          const size_t n = (pick / 2) % kStable.size();
          const char* name = kStable[n];
          if (pick % 16 == 0 && api_.create(name) != 0) ++wrongAnswers;
          if (api_.acquire(name, kTimeouts[(pick / 8) % kTimeouts.size()]) == 1) {
            if (stable[n].inside.exchange(true)) ++overlaps;
            ++stable[n].passes;
            ++stable[n].acquired;
            stable[n].inside = false;
            if (api_.release(name) != 1) ++wrongAnswers;
          }
        } else {
          const size_t n = (pick / 2) % kChurn.size();
          const char* name = kChurn[n];
          switch ((pick / 8) % 4) {
            case 0:
              if (api_.create(name) == 1) ++churn[n].created;
              break;
            case 1:
              if (api_.destroy(name) == 1) ++churn[n].destroyed;
              break;
            default:
              if (api_.acquire(name, (pick / 32) % 3) == 1) api_.release(name);
              break;
          }
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  EXPECT_EQ(overlaps, 0);
  EXPECT_EQ(wrongAnswers, 0);
  for (size_t n = 0; n < kStable.size(); ++n) {
    EXPECT_EQ(stable[n].passes, stable[n].acquired) << kStable[n];
    // Exactly the initial count is left: nothing lost, nothing added.
    EXPECT_EQ(api_.acquire(kStable[n], 0), 1) << kStable[n];
    EXPECT_EQ(api_.acquire(kStable[n], 0), 0) << kStable[n];
    EXPECT_EQ(api_.destroy(kStable[n]), 1);
  }
  for (size_t n = 0; n < kChurn.size(); ++n) {
    const int stillRegistered = api_.destroy(kChurn[n]);
    EXPECT_EQ(churn[n].created - churn[n].destroyed, stillRegistered) << kChurn[n];
    EXPECT_EQ(api_.acquire(kChurn[n], 0), 0);
  }
}

}  // namespace
