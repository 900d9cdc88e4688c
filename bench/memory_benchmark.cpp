// Heap bytes per stored element: a set of 1e6 12-byte strings held by the
// library against the same strings in the baseline container. The time of
// these runs means nothing; the counter bytes_per_element is the result.
#include <benchmark/benchmark.h>

#include <set>
#include <string>
#include <vector>

#include "dorvaneu.h"
#include "support/allocation_counter.h"
#include "support/host.h"
#include "support/test_strings.h"

namespace dorvaneu_bench {
namespace {

constexpr uint64_t kElementCount = 1000000;

const std::vector<std::string>& memoryStrings() {
  static const std::vector<std::string> strings = testStrings(0, kElementCount);
  return strings;
}

void reportBytesPerElement(benchmark::State& state, uint64_t before, uint64_t after) {
  state.counters["bytes_per_element"] =
      static_cast<double>(after - before) / static_cast<double>(kElementCount);
}

void SetMemoryExport(benchmark::State& state) {
  const auto insert = DORVANEU_BENCH_EXPORT(vexuInsertStringIntoSet);
  const auto exists = DORVANEU_BENCH_EXPORT(vexuStringExistsInSet);
  const auto deleteSet = DORVANEU_BENCH_EXPORT(vexuDeleteSet);
  const std::vector<std::string>& strings = memoryStrings();
  for (auto _ : state) {
    const uint64_t before = heapBytesInUse();
    for (const std::string& text : strings) insert("mem.set", text.c_str());
    const uint64_t after = heapBytesInUse();
    if (exists("mem.set", strings.back().c_str()) != 1) state.SkipWithError("set not filled");
    deleteSet("mem.set");
    reportBytesPerElement(state, before, after);
  }
}

void SetMemoryBaseline(benchmark::State& state) {
  const std::vector<std::string>& strings = memoryStrings();
  for (auto _ : state) {
    const uint64_t before = heapBytesInUse();
    auto* set = new std::set<std::string, std::less<>>(strings.begin(), strings.end());
    const uint64_t after = heapBytesInUse();
    if (set->size() != kElementCount) state.SkipWithError("set not filled");
    delete set;
    reportBytesPerElement(state, before, after);
  }
}

BENCHMARK(SetMemoryExport)->Name("memory.set/export")->Iterations(1);
BENCHMARK(SetMemoryBaseline)->Name("memory.set/baseline")->Iterations(1);

}  // namespace
}  // namespace dorvaneu_bench
