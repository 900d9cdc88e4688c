// Paired timing. The two sides of a row (usually the library's export and
// its baseline) run the same number of operations in short blocks, one after
// the other, within one process, many times over. Whatever the machine does
// meanwhile (other processes, clock changes, a cache the other side emptied)
// falls on neighbouring blocks alike, so the ratio of the two blocks of one
// pair is steadier than the ratio of two separate runs. A row's figure is the
// median of the per-pair ratios; their quartiles and extremes give its
// spread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

namespace dorvaneu_bench::paired {

// One side of a pair.
struct Side {
  using Run = std::function<double(size_t count)>;
  using Tidy = std::function<void(size_t count)>;
  explicit Side(Run runBlock, size_t threadCount = 1, Tidy tidyBlock = {})
      : run(std::move(runBlock)), threads(threadCount), tidy(std::move(tidyBlock)) {}

  // Runs `count` operations (on each of `threads` threads for a side that
  // runs on several) and answers the seconds they took.
  Run run;
  // Operations per count: the ratio compares time per operation, with all
  // threads' operations counted.
  size_t threads;
  // Untimed, after each block of `count` operations, when set: puts the data
  // back as it was before the block (takes out what it inserted).
  Tidy tidy;
};

struct PairSettings {
  size_t pairs = 101;
  double blockSeconds = 0.002;  // the length a block is sized for
  size_t warmupBlocks = 3;      // of each side, before the first timed pair
  bool smoke = false;           // tiny blocks, only to see that every row runs
};

// The outcome of a row. For a time row, `first` and `second` are the medians
// of the two sides' nanoseconds per operation and the ratio is first /
// second; a memory row puts bytes per element there.
struct Figures {
  double first = 0;
  double second = 0;
  double ratio = 0;  // median of the per-pair ratios
  double lowQuartile = 0;
  double highQuartile = 0;
  double lowest = 0;
  double highest = 0;
  size_t pairs = 0;
  size_t count = 0;  // operations per block (per thread)
};

// Sizes the blocks on the first side (never beyond `maxCount` operations),
// warms both sides up, then times `settings.pairs` pairs, the first side
// leading in even pairs and the second in odd ones.
Figures runPairs(const Side& first, const Side& second, const PairSettings& settings,
                 size_t maxCount);

// Seconds taken by `operations`, on a monotonic clock.
double timeSeconds(const std::function<void()>& operations);

// A row failed its own check (a wrong answer from an export or a baseline):
// the harness stops with this text.
[[noreturn]] void failRow(const std::string& why);

// A block that makes `count` calls of `operation()`.
template <typename Operation>
Side::Run repeated(Operation operation) {
  return [operation](size_t count) mutable {
    return timeSeconds([&] {
      for (size_t i = 0; i < count; ++i) operation();
    });
  };
}

// A block of `count` look-ups: `lookUp()` answers 1 when it found what it
// looked for. The row fails unless the block found all (`allFound`) or none.
template <typename LookUp>
Side::Run lookUps(LookUp lookUp, bool allFound, std::string row) {
  return [lookUp, allFound, row](size_t count) mutable {
    int64_t found = 0;
    const double seconds = timeSeconds([&] {
      for (size_t i = 0; i < count; ++i) found += lookUp();
    });
    if (found != (allFound ? static_cast<int64_t>(count) : 0)) failRow(row + ": wrong answer");
    return seconds;
  };
}

}  // namespace dorvaneu_bench::paired
