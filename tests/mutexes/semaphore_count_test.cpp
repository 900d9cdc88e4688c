#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "mutexes/semaphore_count.h"

namespace nDORVANE100::nKVOMAL000 {
namespace {

using tAdded = tSemaphoreCount::tAdded;

// One step of the protocol that tSemaphore follows, made by whichever thread
// the case says, with the lock held; `answer` is what it must answer.
enum class Step { kTryTake, kEnlist, kWithdraw, kAdd };

struct Move {
  Step step;
  int answer;  // tryTake, withdraw: 1 or 0; add: a tAdded; enlist: unused
};

struct CountCase {
  const char* label;
  int32_t initial;
  std::vector<Move> moves;
  int32_t final;
};

void PrintTo(const CountCase& c, std::ostream* out) { *out << c.label; }

constexpr int kRefused = static_cast<int>(tAdded::kRefused);
constexpr int kAdded = static_cast<int>(tAdded::kAdded);
constexpr int kWakeOne = static_cast<int>(tAdded::kWakeOne);
constexpr int32_t kMaximum = tSemaphoreCount::kMaximum;

class SemaphoreCountProtocol : public ::testing::TestWithParam<CountCase> {};

TEST_P(SemaphoreCountProtocol, AnswersEachStepAndEndsExact) {
  const CountCase& c = GetParam();
  tSemaphoreCount count(c.initial);
  for (size_t i = 0; i < c.moves.size(); ++i) {
    const Move& move = c.moves[i];
    switch (move.step) {
      case Step::kTryTake:
        EXPECT_EQ(count.tryTake() ? 1 : 0, move.answer) << "step " << i;
        break;
      case Step::kEnlist:
        count.enlist();
        break;
      case Step::kWithdraw:
        EXPECT_EQ(count.withdraw() ? 1 : 0, move.answer) << "step " << i;
        break;
      case Step::kAdd:
        EXPECT_EQ(static_cast<int>(count.add()), move.answer) << "step " << i;
        break;
    }
  }
  EXPECT_EQ(count.current(), c.final);
}

const Step T = Step::kTryTake, E = Step::kEnlist, W = Step::kWithdraw, A = Step::kAdd;

INSTANTIATE_TEST_SUITE_P(
    SemaphoreCount, SemaphoreCountProtocol,
    ::testing::Values(
        CountCase{"free_count_is_taken_once", 1, {{T, 1}, {T, 0}}, 0},
        CountCase{"release_without_waiters_frees_a_count",
                  0,
                  {{A, kAdded}, {A, kAdded}, {T, 1}, {T, 1}, {T, 0}},
                  0},
        CountCase{"release_goes_to_an_enlisted_waiter", 0, {{E, 0}, {A, kWakeOne}}, 0},
        // The waiter counts itself out first: the release then frees a count.
        CountCase{"time_out_before_the_release", 0, {{E, 0}, {W, 1}, {A, kAdded}, {T, 1}}, 0},
        // The release comes between the end of the wait and the withdrawal:
        // the waiter is owed its token and must not count itself out, or the
        // count would be freed twice.
        CountCase{
            "release_just_as_the_time_out_ends", 0, {{E, 0}, {A, kWakeOne}, {W, 0}, {T, 0}}, 0},
        CountCase{"one_release_for_two_waiters_that_both_time_out",
                  0,
                  {{E, 0}, {E, 0}, {A, kWakeOne}, {W, 1}, {W, 0}, {T, 0}},
                  0},
        CountCase{"releases_for_every_waiter_and_one_more",
                  0,
                  {{E, 0}, {E, 0}, {A, kWakeOne}, {A, kWakeOne}, {A, kAdded}, {W, 0}, {W, 0}},
                  1},
        CountCase{"largest_count_refuses_a_release",
                  kMaximum - 1,
                  {{A, kAdded}, {A, kRefused}, {T, 1}, {A, kAdded}, {A, kRefused}},
                  kMaximum},
        CountCase{"withdrawing_without_waiters_changes_nothing", 1, {{W, 0}}, 1}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace nDORVANE100::nKVOMAL000
