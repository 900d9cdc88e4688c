// Heap bytes per stored element: a set of 1e6 12-byte strings, and a hash of
// 1e6 12-byte keys with 64-byte items, held by the library against the same
// data in the baseline containers. The time of these runs means nothing; the
// counter bytes_per_element (per string, per pair) is the result.
#include <benchmark/benchmark.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "dorvaneu.h"
#include "support/heap_usage.h"
#include "support/host.h"
#include "support/runtime_strings.h"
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

const std::string& memoryItem() {
  static const std::string item = testItem("memory");
  return item;
}

void HashMemoryExport(benchmark::State& state) {
  const auto insertItem = DORVANEU_BENCH_EXPORT(vexuInsertItemIntoHash);
  const auto keyExists = DORVANEU_BENCH_EXPORT(vexuHashKeyExists);
  const auto deleteHash = DORVANEU_BENCH_EXPORT(vexuDeleteHash);
  const std::vector<std::string>& keys = memoryStrings();
  RuntimeHandle item = makeRuntimeString(memoryItem());
  for (auto _ : state) {
    const uint64_t before = heapBytesInUse();
    for (const std::string& key : keys) {
      insertItem("mem.hash", key.c_str(), reinterpret_cast<HostStringHandle>(item));
    }
    const uint64_t after = heapBytesInUse();
    if (keyExists("mem.hash", keys.back().c_str()) != 1) state.SkipWithError("hash not filled");
    deleteHash("mem.hash");
    reportBytesPerElement(state, before, after);
  }
  leanRuntime().freeHandle(item);
}

void HashMemoryBaseline(benchmark::State& state) {
  const std::vector<std::string>& keys = memoryStrings();
  for (auto _ : state) {
    const uint64_t before = heapBytesInUse();
    auto* hash = new std::map<std::string, std::string, std::less<>>;
    for (const std::string& key : keys) hash->emplace(key, memoryItem());
    const uint64_t after = heapBytesInUse();
    if (hash->size() != kElementCount) state.SkipWithError("hash not filled");
    delete hash;
    reportBytesPerElement(state, before, after);
  }
}

BENCHMARK(SetMemoryExport)->Name("memory.set/export")->Iterations(1);
BENCHMARK(SetMemoryBaseline)->Name("memory.set/baseline")->Iterations(1);
BENCHMARK(HashMemoryExport)->Name("memory.hash/export")->Iterations(1);
BENCHMARK(HashMemoryBaseline)->Name("memory.hash/baseline")->Iterations(1);

}  // namespace
}  // namespace dorvaneu_bench
