// Many threads on one registry: a mix of look-ups and insertions on a few
// sets, through the exports, against the same mix on what a caller would
// otherwise write, a std::map of std::set under one std::mutex. Run on one
// thread and on eight; the aggregate throughput is what counts.
#include <benchmark/benchmark.h>

#include <array>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "dorvaneu.h"
#include "support/host.h"
#include "support/test_strings.h"

namespace dorvaneu_bench {
namespace {

constexpr size_t kSetCount = 4;
constexpr uint64_t kStoredPerSet = uint64_t{1} << 14;
constexpr size_t kMaxThreads = 8;
constexpr size_t kOperationCount = size_t{1} << 16;  // per thread, a power of two
constexpr unsigned kInsertOneIn = 8;                 // every eighth operation inserts

struct Operation {
  const char* setName;
  const char* text;
  bool insert;
};

// Every set starts with the first half of the string domain; probes and
// insertions draw from the whole domain, so half of the look-ups miss and
// the insertions of the second half grow the sets up to the domain's size,
// never beyond it.
struct MixData {
  MixData() : domain(testStrings(0, 2 * kStoredPerSet)) {
    const auto insert = DORVANEU_BENCH_EXPORT(vexuInsertStringIntoSet);
    for (size_t set = 0; set < kSetCount; ++set) {
      names[set] = "mix." + std::to_string(set);
      auto& baselineSet = baseline[names[set]];
      for (uint64_t i = 0; i < kStoredPerSet; ++i) {
        insert(names[set].c_str(), domain[i].c_str());
        baselineSet.insert(domain[i]);
      }
    }
    for (size_t thread = 0; thread < kMaxThreads; ++thread) {
      std::mt19937_64 generator(1000 + thread);
      std::uniform_int_distribution<size_t> pickSet(0, kSetCount - 1);
      std::uniform_int_distribution<size_t> pickText(0, domain.size() - 1);
      std::uniform_int_distribution<unsigned> pickKind(0, kInsertOneIn - 1);
      operations[thread].reserve(kOperationCount);
      for (size_t i = 0; i < kOperationCount; ++i) {
        operations[thread].push_back({names[pickSet(generator)].c_str(),
                                      domain[pickText(generator)].c_str(),
                                      pickKind(generator) == 0});
      }
    }
  }

  std::vector<std::string> domain;
  std::array<std::string, kSetCount> names;
  std::array<std::vector<Operation>, kMaxThreads> operations;
  std::mutex baselineMutex;
  std::map<std::string, std::set<std::string, std::less<>>, std::less<>> baseline;
};

MixData& mixData() {
  static MixData data;  // built once, by whichever thread comes first
  return data;
}

void MixedExport(benchmark::State& state) {
  MixData& data = mixData();
  static const auto exists = DORVANEU_BENCH_EXPORT(vexuStringExistsInSet);
  static const auto insert = DORVANEU_BENCH_EXPORT(vexuInsertStringIntoSet);
  const std::vector<Operation>& operations =
      data.operations[static_cast<size_t>(state.thread_index())];
  size_t next = 0;
  int64_t found = 0;
  for (auto _ : state) {
    const Operation& operation = operations[next++ & (kOperationCount - 1)];
    if (operation.insert) {
      insert(operation.setName, operation.text);
    } else {
      found += exists(operation.setName, operation.text);
    }
  }
  benchmark::DoNotOptimize(found);
  state.SetItemsProcessed(state.iterations());
}

void MixedBaseline(benchmark::State& state) {
  MixData& data = mixData();
  const std::vector<Operation>& operations =
      data.operations[static_cast<size_t>(state.thread_index())];
  size_t next = 0;
  int64_t found = 0;
  for (auto _ : state) {
    const Operation& operation = operations[next++ & (kOperationCount - 1)];
    const std::string_view name(operation.setName);
    const std::string_view text(operation.text);
    std::lock_guard<std::mutex> guard(data.baselineMutex);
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
  benchmark::DoNotOptimize(found);
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(MixedExport)->Name("registry.mixed/export")->UseRealTime()->Threads(1)->Threads(8);
BENCHMARK(MixedBaseline)->Name("registry.mixed/baseline")->UseRealTime()->Threads(1)->Threads(8);

}  // namespace
}  // namespace dorvaneu_bench
