// Many threads on one registry: a 90:10 mix of look-ups (half of them
// misses) and insertions of new strings, through the exports, against the
// same mix on what a caller would otherwise write, a std::map of std::set
// under one lock of the registries' kind. Two loads: one set of 1e5 strings,
// and the Google Benchmark suite's four sets of 16384 picked at random. Run
// on eight threads and on one; and the export on eight threads against
// itself on one, which gives its aggregate throughput on eight threads over
// one thread's.
//
// Every insertion adds a string of the inserting thread's own; the tidy-up
// after each block takes out what the block inserted, so the sets stay at
// their size plus what one block adds.
#include <array>
#include <atomic>
#include <map>
#include <memory>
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

constexpr size_t kMaxThreads = 8;
constexpr size_t kOperationCount = size_t{1} << 16;  // per thread, a power of two
constexpr unsigned kInsertOneIn = 10;                // every tenth operation inserts

// How many sets, of how many strings each.
struct MixLoad {
  size_t sets;
  size_t perSet;
};

constexpr MixLoad kOneLargeSet{1, 100000};
constexpr MixLoad kFourSmallSets{4, 16384};

std::string loadArgs(const MixLoad& load) {
  return load.sets == 1 ? std::to_string(load.perSet)
                        : std::to_string(load.sets) + "x" + std::to_string(load.perSet);
}

struct Operation {
  const char* setName;
  const char* text;
  bool insert;
};

struct MixData {
  explicit MixData(const MixLoad& load) : stored(testStrings(0, load.perSet)) {
    const auto insert = DORVANEU_BENCH_EXPORT(vexuInsertStringIntoSet);
    const std::string prefix = "mix." + loadArgs(load) + ".";
    for (size_t set = 0; set < load.sets; ++set) names.push_back(prefix + std::to_string(set));
    for (const std::string& name : names) {
      auto& baselineSet = baseline[name];
      for (const std::string& text : stored) {
        insert(name.c_str(), text.c_str());
        baselineSet.insert(text);
      }
    }
    const std::vector<std::string> absent = testStrings(kAbsentIndexBase, load.perSet);
    for (size_t thread = 0; thread < kMaxThreads; ++thread) {
      std::mt19937_64 generator(2000 + thread);
      std::uniform_int_distribution<size_t> pickSet(0, load.sets - 1);
      std::uniform_int_distribution<size_t> pickText(0, load.perSet - 1);
      std::uniform_int_distribution<unsigned> pickKind(0, kInsertOneIn - 1);
      std::uniform_int_distribution<unsigned> pickHit(0, 1);
      // New strings of this thread alone, one per insertion. Look-ups point
      // into probes, reserved in full so that it never moves.
      fresh[thread] = testStrings(kAbsentIndexBase * (3 + thread), kOperationCount);
      probes[thread].reserve(kOperationCount);
      operations[thread].reserve(kOperationCount);
      for (size_t i = 0; i < kOperationCount; ++i) {
        const char* name = names[pickSet(generator)].c_str();
        if (pickKind(generator) == 0) {
          operations[thread].push_back({name, fresh[thread][i].c_str(), true});
        } else {
          const std::vector<std::string>& from = pickHit(generator) == 0 ? stored : absent;
          probes[thread].push_back(from[pickText(generator)]);
          operations[thread].push_back({name, probes[thread].back().c_str(), false});
        }
      }
    }
  }

  std::vector<std::string> stored;
  std::vector<std::string> names;
  std::array<std::vector<std::string>, kMaxThreads> fresh;
  std::array<std::vector<std::string>, kMaxThreads> probes;
  std::array<std::vector<Operation>, kMaxThreads> operations;
  BaselineLock lock;
  std::map<std::string, std::set<std::string, std::less<>>, std::less<>> baseline;
};

MixData& mixData(const MixLoad& load) {
  static std::map<size_t, std::unique_ptr<MixData>> loads;
  std::unique_ptr<MixData>& data = loads[load.sets];
  if (!data) data = std::make_unique<MixData>(load);
  return *data;
}

// Which of the mix's two stores a side works on.
enum class Store { kExports, kBaseline };

// One side of a row: `threads` threads each run `count` operations of their
// own list, from where the side's last block stopped.
class MixSide {
 public:
  MixSide(MixData& data, Store store, size_t threads, ThreadTeam& team)
      : data_(data), store_(store), threads_(threads), team_(team) {}

  Side side() {
    return Side([this](size_t count) { return run(count); }, threads_,
                [this](size_t count) { tidy(count); });
  }

 private:
  double run(size_t count) {
    return team_.run(threads_, [&](size_t thread) {
      if (store_ == Store::kExports) {
        runExports(thread, count);
      } else {
        runBaseline(thread, count);
      }
    });
  }

  const Operation& operation(size_t thread, size_t i) const {
    return data_.operations[thread][(next_[thread] + i) & (kOperationCount - 1)];
  }

  void runExports(size_t thread, size_t count) {
    static const auto exists = DORVANEU_BENCH_EXPORT(vexuStringExistsInSet);
    static const auto insert = DORVANEU_BENCH_EXPORT(vexuInsertStringIntoSet);
    int64_t found = 0;
    for (size_t i = 0; i < count; ++i) {
      const Operation& next = operation(thread, i);
      if (next.insert) {
        insert(next.setName, next.text);
      } else {
        found += exists(next.setName, next.text);
      }
    }
    found_.fetch_add(found, std::memory_order_relaxed);
  }

  void runBaseline(size_t thread, size_t count) {
    int64_t found = 0;
    for (size_t i = 0; i < count; ++i) {
      const Operation& next = operation(thread, i);
      const std::string_view name(next.setName);
      const std::string_view text(next.text);
      BaselineGuard guard(data_.lock.get());
      if (next.insert) {
        auto set = data_.baseline.find(name);
        if (set == data_.baseline.end())
          set = data_.baseline.emplace(name, std::set<std::string, std::less<>>{}).first;
        set->second.emplace(text);
      } else {
        const auto set = data_.baseline.find(name);
        found += set != data_.baseline.end() && set->second.find(text) != set->second.end() ? 1 : 0;
      }
    }
    found_.fetch_add(found, std::memory_order_relaxed);
  }

  // Takes out what the block inserted and moves each thread on.
  void tidy(size_t count) {
    static const auto remove = DORVANEU_BENCH_EXPORT(vexuRemoveStringFromSet);
    for (size_t thread = 0; thread < threads_; ++thread) {
      for (size_t i = 0; i < count; ++i) {
        const Operation& next = operation(thread, i);
        if (!next.insert) continue;
        if (store_ == Store::kExports) {
          remove(next.setName, next.text);
        } else {
          data_.baseline.find(std::string_view(next.setName))->second.erase(std::string(next.text));
        }
      }
      next_[thread] = (next_[thread] + count) & (kOperationCount - 1);
    }
  }

  MixData& data_;
  Store store_;
  size_t threads_;
  ThreadTeam& team_;
  std::array<size_t, kMaxThreads> next_{};
  std::atomic<int64_t> found_{0};
};

Figures measureMixed(const MixLoad& load, size_t threads, const PairSettings& settings) {
  MixData& data = mixData(load);
  ThreadTeam team(threads);
  MixSide exported(data, Store::kExports, threads, team);
  MixSide baseline(data, Store::kBaseline, threads, team);
  return runPairs(exported.side(), baseline.side(), settings, kOperationCount);
}

Figures measureScaling(const MixLoad& load, const PairSettings& settings) {
  MixData& data = mixData(load);
  ThreadTeam team(kMaxThreads);
  MixSide one(data, Store::kExports, 1, team);
  MixSide eight(data, Store::kExports, kMaxThreads, team);
  return runPairs(one.side(), eight.side(), settings, kOperationCount);
}

}  // namespace

void addRegistryThreadsRows(std::vector<Row>& rows) {
  for (const MixLoad& load : {kOneLargeSet, kFourSmallSets}) {
    const std::string args = loadArgs(load);
    for (const size_t threads : {size_t{1}, kMaxThreads}) {
      rows.push_back(
          {"registry.mixed", args + "/threads:" + std::to_string(threads), RowKind::kTime,
           [load, threads](const PairSettings& s) { return measureMixed(load, threads, s); }});
    }
    rows.push_back({"registry.mixed scaling", args, RowKind::kScaling,
                    [load](const PairSettings& s) { return measureScaling(load, s); }});
  }
}

}  // namespace dorvaneu_bench::paired
