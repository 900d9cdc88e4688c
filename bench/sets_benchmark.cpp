// Set exports against the same container operations under the same kind of
// lock: look-ups (hit and miss) and insertions (new and present strings) of
// 12-byte strings in sets of 1e3, 1e5 and 1e6 elements, and look-ups of
// numbers against a std::set<uint32_t>.
#include <benchmark/benchmark.h>

#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "dorvaneu.h"
#include "support/allocation_counter.h"
#include "support/baseline_lock.h"
#include "support/data_by_size.h"
#include "support/host.h"
#include "support/set_data.h"
#include "support/test_strings.h"

namespace dorvaneu_bench {
namespace {

constexpr size_t kProbeCount = kSetProbeCount;
constexpr size_t kFreshCount = kSetFreshCount;

SetData& setData(size_t size) { return dataBySize<SetData>(size); }

// ---- look-ups -------------------------------------------------------------

template <bool kHit>
void ExistsExport(benchmark::State& state) {
  SetData& data = setData(static_cast<size_t>(state.range(0)));
  const auto exists = setExports().exists;
  const std::vector<std::string>& probes = kHit ? data.hits : data.misses;
  const char* name = data.name.c_str();
  size_t next = 0;
  int64_t found = 0;
  AllocationScope allocations;
  for (auto _ : state) {
    found += exists(name, probes[next++ & (kProbeCount - 1)].c_str());
  }
  reportAllocations(state, allocations);
  if (found != (kHit ? static_cast<int64_t>(state.iterations()) : 0))
    state.SkipWithError("wrong answer");
}

template <bool kHit>
void ExistsBaseline(benchmark::State& state) {
  SetData& data = setData(static_cast<size_t>(state.range(0)));
  const std::vector<std::string>& probes = kHit ? data.hits : data.misses;
  size_t next = 0;
  int64_t found = 0;
  AllocationScope allocations;
  for (auto _ : state) {
    const std::string_view probe(probes[next++ & (kProbeCount - 1)].c_str());
    BaselineGuard guard(data.lock.get());
    found += data.baseline.find(probe) != data.baseline.end() ? 1 : 0;
  }
  reportAllocations(state, allocations);
  if (found != (kHit ? static_cast<int64_t>(state.iterations()) : 0))
    state.SkipWithError("wrong answer");
}

// ---- insertions -----------------------------------------------------------

void InsertPresentExport(benchmark::State& state) {
  SetData& data = setData(static_cast<size_t>(state.range(0)));
  const auto insert = setExports().insert;
  const char* name = data.name.c_str();
  size_t next = 0;
  AllocationScope allocations;
  for (auto _ : state) insert(name, data.hits[next++ & (kProbeCount - 1)].c_str());
  reportAllocations(state, allocations);
}

void InsertPresentBaseline(benchmark::State& state) {
  SetData& data = setData(static_cast<size_t>(state.range(0)));
  size_t next = 0;
  AllocationScope allocations;
  for (auto _ : state) {
    const std::string_view text(data.hits[next++ & (kProbeCount - 1)].c_str());
    BaselineGuard guard(data.lock.get());
    // emplace of a present key would build a node first; the baseline is
    // what a careful caller writes: look up, then insert only when missing.
    auto position = data.baseline.lower_bound(text);
    if (position == data.baseline.end() || *position != text)
      data.baseline.emplace_hint(position, text);
  }
  reportAllocations(state, allocations);
}

// New strings come from a pool of strings that the set does not hold; when
// the pool is used up, the clock stops while they are taken out again.
void InsertNewExport(benchmark::State& state) {
  SetData& data = setData(static_cast<size_t>(state.range(0)));
  const SetExports& exports = setExports();
  const char* name = data.name.c_str();
  size_t next = 0;
  AllocationScope allocations;
  for (auto _ : state) {
    if (next == kFreshCount) {
      state.PauseTiming();
      for (const std::string& text : data.fresh) exports.remove(name, text.c_str());
      next = 0;
      state.ResumeTiming();
    }
    exports.insert(name, data.fresh[next++].c_str());
  }
  reportAllocations(state, allocations);
  for (size_t i = 0; i < next; ++i) exports.remove(name, data.fresh[i].c_str());
}

void InsertNewBaseline(benchmark::State& state) {
  SetData& data = setData(static_cast<size_t>(state.range(0)));
  size_t next = 0;
  AllocationScope allocations;
  for (auto _ : state) {
    if (next == kFreshCount) {
      state.PauseTiming();
      for (const std::string& text : data.fresh) data.baseline.erase(text);
      next = 0;
      state.ResumeTiming();
    }
    const std::string_view text(data.fresh[next++].c_str());
    BaselineGuard guard(data.lock.get());
    data.baseline.emplace(text);
  }
  reportAllocations(state, allocations);
  for (size_t i = 0; i < next; ++i) data.baseline.erase(data.fresh[i]);
}

// ---- numbers ---------------------------------------------------------------

NumberSetData& numberSetData(size_t size) { return dataBySize<NumberSetData>(size); }

void NumberExistsExport(benchmark::State& state) {
  NumberSetData& data = numberSetData(static_cast<size_t>(state.range(0)));
  const auto exists = setExports().numberExists;
  const char* name = data.name.c_str();
  size_t next = 0;
  int64_t found = 0;
  AllocationScope allocations;
  for (auto _ : state) found += exists(name, data.probes[next++ & (kProbeCount - 1)]);
  reportAllocations(state, allocations);
  if (found != static_cast<int64_t>(state.iterations())) state.SkipWithError("wrong answer");
}

void NumberExistsBaseline(benchmark::State& state) {
  NumberSetData& data = numberSetData(static_cast<size_t>(state.range(0)));
  size_t next = 0;
  int64_t found = 0;
  AllocationScope allocations;
  for (auto _ : state) {
    const uint32_t number = data.probes[next++ & (kProbeCount - 1)];
    BaselineGuard guard(data.lock.get());
    found += data.baseline.count(number) != 0 ? 1 : 0;
  }
  reportAllocations(state, allocations);
  if (found != static_cast<int64_t>(state.iterations())) state.SkipWithError("wrong answer");
}

void SetSizes(benchmark::internal::Benchmark* benchmark) {
  benchmark->Arg(1000)->Arg(100000)->Arg(1000000);
}

BENCHMARK(ExistsExport<true>)->Name("sets.exists_hit/export")->Apply(SetSizes);
BENCHMARK(ExistsBaseline<true>)->Name("sets.exists_hit/baseline")->Apply(SetSizes);
BENCHMARK(ExistsExport<false>)->Name("sets.exists_miss/export")->Apply(SetSizes);
BENCHMARK(ExistsBaseline<false>)->Name("sets.exists_miss/baseline")->Apply(SetSizes);
BENCHMARK(InsertPresentExport)->Name("sets.insert_present/export")->Apply(SetSizes);
BENCHMARK(InsertPresentBaseline)->Name("sets.insert_present/baseline")->Apply(SetSizes);
BENCHMARK(InsertNewExport)->Name("sets.insert_new/export")->Apply(SetSizes);
BENCHMARK(InsertNewBaseline)->Name("sets.insert_new/baseline")->Apply(SetSizes);
BENCHMARK(NumberExistsExport)->Name("sets.u32_exists/export")->Arg(1000)->Arg(100000);
BENCHMARK(NumberExistsBaseline)->Name("sets.u32_exists/baseline")->Arg(1000)->Arg(100000);

}  // namespace
}  // namespace dorvaneu_bench
