// Hash exports against the same container operations under the same kind of
// lock: key look-ups, and the insertion of a 64-byte item (held in a runtime
// string, as a runtime program passes it) under a key the hash holds and
// under a new key, in hashes of 1e3, 1e5 and 1e6 keys of 12 bytes.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "dorvaneu.h"
#include "support/allocation_counter.h"
#include "support/baseline_lock.h"
#include "support/data_by_size.h"
#include "support/hash_data.h"
#include "support/host.h"
#include "support/runtime_strings.h"
#include "support/test_strings.h"

namespace dorvaneu_bench {
namespace {

constexpr size_t kProbeCount = kHashProbeCount;
constexpr size_t kFreshCount = kHashFreshCount;

HashData& hashData(size_t size) { return dataBySize<HashData>(size); }

void KeyExistsExport(benchmark::State& state) {
  HashData& data = hashData(static_cast<size_t>(state.range(0)));
  const auto keyExists = hashExports().keyExists;
  const char* name = data.name.c_str();
  size_t next = 0;
  int64_t found = 0;
  AllocationScope allocations;
  for (auto _ : state) found += keyExists(name, data.probes[next++ & (kProbeCount - 1)].c_str());
  reportAllocations(state, allocations);
  if (found != static_cast<int64_t>(state.iterations())) state.SkipWithError("wrong answer");
}

void KeyExistsBaseline(benchmark::State& state) {
  HashData& data = hashData(static_cast<size_t>(state.range(0)));
  size_t next = 0;
  int64_t found = 0;
  AllocationScope allocations;
  for (auto _ : state) {
    const std::string_view key(data.probes[next++ & (kProbeCount - 1)].c_str());
    BaselineGuard guard(data.lock.get());
    found += data.baseline.find(key) != data.baseline.end() ? 1 : 0;
  }
  reportAllocations(state, allocations);
  if (found != static_cast<int64_t>(state.iterations())) state.SkipWithError("wrong answer");
}

void InsertItemExport(benchmark::State& state) {
  HashData& data = hashData(static_cast<size_t>(state.range(0)));
  const auto insertItem = hashExports().insertItem;
  const char* name = data.name.c_str();
  const HostStringHandle item = data.itemHandle();
  size_t next = 0;
  AllocationScope allocations;
  for (auto _ : state) insertItem(name, data.probes[next++ & (kProbeCount - 1)].c_str(), item);
  reportAllocations(state, allocations);
}

void InsertItemBaseline(benchmark::State& state) {
  HashData& data = hashData(static_cast<size_t>(state.range(0)));
  size_t next = 0;
  AllocationScope allocations;
  for (auto _ : state) {
    data.storeInBaseline(data.probes[next++ & (kProbeCount - 1)].c_str());
  }
  reportAllocations(state, allocations);
}

// New keys come from a pool of keys that the hash does not hold; when the
// pool is used up, the clock stops while they are taken out again.
void InsertNewKeyExport(benchmark::State& state) {
  HashData& data = hashData(static_cast<size_t>(state.range(0)));
  const HashExports& exports = hashExports();
  const char* name = data.name.c_str();
  const HostStringHandle item = data.itemHandle();
  size_t next = 0;
  AllocationScope allocations;
  for (auto _ : state) {
    if (next == kFreshCount) {
      state.PauseTiming();
      for (const std::string& key : data.fresh) exports.deleteItem(name, key.c_str());
      next = 0;
      state.ResumeTiming();
    }
    exports.insertItem(name, data.fresh[next++].c_str(), item);
  }
  reportAllocations(state, allocations);
  for (size_t i = 0; i < next; ++i) exports.deleteItem(name, data.fresh[i].c_str());
}

void InsertNewKeyBaseline(benchmark::State& state) {
  HashData& data = hashData(static_cast<size_t>(state.range(0)));
  size_t next = 0;
  AllocationScope allocations;
  for (auto _ : state) {
    if (next == kFreshCount) {
      state.PauseTiming();
      for (const std::string& key : data.fresh) data.baseline.erase(key);
      next = 0;
      state.ResumeTiming();
    }
    data.storeInBaseline(data.fresh[next++].c_str());
  }
  reportAllocations(state, allocations);
  for (size_t i = 0; i < next; ++i) data.baseline.erase(data.fresh[i]);
}

void HashSizes(benchmark::internal::Benchmark* benchmark) {
  benchmark->Arg(1000)->Arg(100000)->Arg(1000000);
}

BENCHMARK(KeyExistsExport)->Name("hashes.key_exists/export")->Apply(HashSizes);
BENCHMARK(KeyExistsBaseline)->Name("hashes.key_exists/baseline")->Apply(HashSizes);
BENCHMARK(InsertItemExport)->Name("hashes.insert_item/export")->Apply(HashSizes);
BENCHMARK(InsertItemBaseline)->Name("hashes.insert_item/baseline")->Apply(HashSizes);
BENCHMARK(InsertNewKeyExport)->Name("hashes.insert_new_key/export")->Apply(HashSizes);
BENCHMARK(InsertNewKeyBaseline)->Name("hashes.insert_new_key/baseline")->Apply(HashSizes);

}  // namespace
}  // namespace dorvaneu_bench
