// Many threads on one set of 1e5 strings: a 90:10 mix of look-ups (half of
// them misses) and insertions of new strings, through the exports, against
// the same mix on what a caller would otherwise write, a std::map of
// std::set under one lock of the registries' kind. Run on eight threads and
// on one; and the export on eight threads against itself on one, which
// gives its aggregate throughput on eight threads over one thread's.
//
// Every insertion adds a string of the inserting thread's own; the tidy-up
// after each block takes out what the block inserted, so the set stays at
// 1e5 strings plus what one block adds.
#include <array>
#include <atomic>
#include <map>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "dorvaneu.h"
#include "paired/rows.h"
#include "paired/thread_team.h"
#include "support/baseline_lock.h"
#include "support/host.h"
#include "support/test_strings.h"

namespace dorvaneu_bench::paired {
namespace {

constexpr size_t kStored = 100000;
constexpr size_t kMaxThreads = 8;
constexpr size_t kOperationCount = size_t{1} << 16;  // per thread, a power of two
constexpr unsigned kInsertOneIn = 10;                // every tenth operation inserts
constexpr const char* kSetName = "mix";

struct Operation {
  const char* text;
  bool insert;
};

struct MixData {
  MixData() : stored(testStrings(0, kStored)) {
    const auto insert = DORVANEU_BENCH_EXPORT(vexuInsertStringIntoSet);
    auto& baselineSet = baseline[kSetName];
    for (const std::string& text : stored) {
      insert(kSetName, text.c_str());
      baselineSet.insert(text);
    }
    const std::vector<std::string> absent = testStrings(kAbsentIndexBase, kStored);
    for (size_t thread = 0; thread < kMaxThreads; ++thread) {
      std::mt19937_64 generator(2000 + thread);
      std::uniform_int_distribution<size_t> pickText(0, kStored - 1);
      std::uniform_int_distribution<unsigned> pickKind(0, kInsertOneIn - 1);
      std::uniform_int_distribution<unsigned> pickHit(0, 1);
      // New strings of this thread alone, one per insertion. Look-ups point
      // into probes, reserved in full so that it never moves.
      fresh[thread] = testStrings(kAbsentIndexBase * (3 + thread), kOperationCount);
      probes[thread].reserve(kOperationCount);
      operations[thread].reserve(kOperationCount);
      for (size_t i = 0; i < kOperationCount; ++i) {
        if (pickKind(generator) == 0) {
          operations[thread].push_back({fresh[thread][i].c_str(), true});
        } else {
          const std::vector<std::string>& from = pickHit(generator) == 0 ? stored : absent;
          probes[thread].push_back(from[pickText(generator)]);
          operations[thread].push_back({probes[thread].back().c_str(), false});
        }
      }
    }
  }

  std::vector<std::string> stored;
  std::array<std::vector<std::string>, kMaxThreads> fresh;
  std::array<std::vector<std::string>, kMaxThreads> probes;
  std::array<std::vector<Operation>, kMaxThreads> operations;
  BaselineLock lock;
  std::map<std::string, std::set<std::string, std::less<>>, std::less<>> baseline;
};

MixData& mixData() {
  static MixData data;
  return data;
}

// Which of the mix's two stores a side works on.
enum class Store { kExports, kBaseline };

// One side of a row: `threads` threads each run `count` operations of their
// own list, from where the side's last block stopped.
class MixSide {
 public:
  MixSide(Store store, size_t threads, ThreadTeam& team)
      : store_(store), threads_(threads), team_(team) {}

  Side side() {
    return Side([this](size_t count) { return run(count); }, threads_,
                [this](size_t count) { tidy(count); });
  }

 private:
  double run(size_t count) {
    const double seconds = team_.run(threads_, [&](size_t thread) {
      if (store_ == Store::kExports) {
        runExports(thread, count);
      } else {
        runBaseline(thread, count);
      }
    });
    return seconds;
  }

  void runExports(size_t thread, size_t count) {
    static const auto exists = DORVANEU_BENCH_EXPORT(vexuStringExistsInSet);
    static const auto insert = DORVANEU_BENCH_EXPORT(vexuInsertStringIntoSet);
    const std::vector<Operation>& operations = mixData().operations[thread];
    int64_t found = 0;
    for (size_t i = 0; i < count; ++i) {
      const Operation& operation = operations[(next_[thread] + i) & (kOperationCount - 1)];
      if (operation.insert) {
        insert(kSetName, operation.text);
      } else {
        found += exists(kSetName, operation.text);
      }
    }
    found_.fetch_add(found, std::memory_order_relaxed);
  }

  void runBaseline(size_t thread, size_t count) {
    MixData& data = mixData();
    const std::vector<Operation>& operations = data.operations[thread];
    int64_t found = 0;
    for (size_t i = 0; i < count; ++i) {
      const Operation& operation = operations[(next_[thread] + i) & (kOperationCount - 1)];
      const std::string_view name(kSetName);
      const std::string_view text(operation.text);
      BaselineGuard guard(data.lock.get());
      if (operation.insert) {
        auto set = data.baseline.find(name);
        if (set == data.baseline.end())
          set = data.baseline.emplace(name, std::set<std::string, std::less<>>{}).first;
        set->second.emplace(text);
      } else {
        const auto set = data.baseline.find(name);
        found += set != data.baseline.end() && set->second.find(text) != set->second.end() ? 1 : 0;
      }
    }
    found_.fetch_add(found, std::memory_order_relaxed);
  }

  // Takes out what the block inserted and moves each thread on.
  void tidy(size_t count) {
    static const auto remove = DORVANEU_BENCH_EXPORT(vexuRemoveStringFromSet);
    MixData& data = mixData();
    for (size_t thread = 0; thread < threads_; ++thread) {
      for (size_t i = 0; i < count; ++i) {
        const Operation& operation =
            data.operations[thread][(next_[thread] + i) & (kOperationCount - 1)];
        if (!operation.insert) continue;
        if (store_ == Store::kExports) {
          remove(kSetName, operation.text);
        } else {
          data.baseline[kSetName].erase(std::string(operation.text));
        }
      }
      next_[thread] = (next_[thread] + count) & (kOperationCount - 1);
    }
  }

  Store store_;
  size_t threads_;
  ThreadTeam& team_;
  std::array<size_t, kMaxThreads> next_{};
  std::atomic<int64_t> found_{0};
};

Figures measureMixed(size_t threads, const PairSettings& settings) {
  mixData();
  ThreadTeam team(threads);
  MixSide exported(Store::kExports, threads, team);
  MixSide baseline(Store::kBaseline, threads, team);
  return runPairs(exported.side(), baseline.side(), settings, kOperationCount);
}

Figures measureScaling(const PairSettings& settings) {
  mixData();
  ThreadTeam team(kMaxThreads);
  MixSide one(Store::kExports, 1, team);
  MixSide eight(Store::kExports, kMaxThreads, team);
  return runPairs(one.side(), eight.side(), settings, kOperationCount);
}

}  // namespace

void addRegistryThreadsRows(std::vector<Row>& rows) {
  rows.push_back({"registry.mixed", "threads:1", RowKind::kTime,
                  [](const PairSettings& s) { return measureMixed(1, s); }});
  rows.push_back({"registry.mixed", "threads:8", RowKind::kTime,
                  [](const PairSettings& s) { return measureMixed(kMaxThreads, s); }});
  rows.push_back(
      {"registry.mixed scaling", "8 threads / 1 thread", RowKind::kScaling, measureScaling});
}

}  // namespace dorvaneu_bench::paired
