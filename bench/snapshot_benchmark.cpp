// Whole snapshots in runtime form: vexuGetStringsFromSet on a set of 1e5
// strings and vexuGetItemsFromHash on a hash of 1e5 keys with 64-byte items,
// against the benchmark making the same runtime allocations and copies
// itself, straight from the same containers under the same kind of lock.
// Each call frees the arrays the previous one delivered, as the library
// does.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include "dorvaneu.h"
#include "support/baseline_lock.h"
#include "support/host.h"
#include "support/runtime_strings.h"
#include "support/snapshot_data.h"
#include "support/test_strings.h"

namespace dorvaneu_bench {
namespace {

void checkCount(benchmark::State& state, RuntimeHandle array) {
  if (runtimeArrayCount(array) != static_cast<int32_t>(kSnapshotSize))
    state.SkipWithError("wrong count");
}

void GetStringsExport(benchmark::State& state) {
  snapshotData();
  const auto getStrings = DORVANEU_BENCH_EXPORT(vexuGetStringsFromSet);
  RuntimeHandle strings = nullptr;
  for (auto _ : state) getStrings("snap.set", reinterpret_cast<HostStringArrayHandle*>(&strings));
  checkCount(state, strings);
  releaseStringArray(strings);
}

void GetStringsBaseline(benchmark::State& state) {
  SnapshotData& data = snapshotData();
  RuntimeHandle strings = nullptr;
  for (auto _ : state) {
    BaselineGuard guard(data.lock.get());
    writeStringArray(data.set, itself, strings);
  }
  checkCount(state, strings);
  releaseStringArray(strings);
}

void GetItemsExport(benchmark::State& state) {
  snapshotData();
  const auto getItems = DORVANEU_BENCH_EXPORT(vexuGetItemsFromHash);
  RuntimeHandle keys = nullptr;
  RuntimeHandle items = nullptr;
  for (auto _ : state) {
    getItems("snap.hash", reinterpret_cast<HostStringArrayHandle*>(&keys),
             reinterpret_cast<HostStringArrayHandle*>(&items));
  }
  checkCount(state, keys);
  checkCount(state, items);
  if (runtimeArrayElement(items, 0).size() != kTestItemLength) state.SkipWithError("wrong item");
  releaseStringArray(keys);
  releaseStringArray(items);
}

void GetItemsBaseline(benchmark::State& state) {
  SnapshotData& data = snapshotData();
  RuntimeHandle keys = nullptr;
  RuntimeHandle items = nullptr;
  for (auto _ : state) {
    BaselineGuard guard(data.lock.get());
    writeStringArray(data.hash, keyOf, keys);
    writeStringArray(data.hash, itemOf, items);
  }
  checkCount(state, keys);
  checkCount(state, items);
  releaseStringArray(keys);
  releaseStringArray(items);
}

BENCHMARK(GetStringsExport)->Name("sets.get_strings/export")->Arg(kSnapshotSize);
BENCHMARK(GetStringsBaseline)->Name("sets.get_strings/baseline")->Arg(kSnapshotSize);
BENCHMARK(GetItemsExport)->Name("hashes.get_items/export")->Arg(kSnapshotSize);
BENCHMARK(GetItemsBaseline)->Name("hashes.get_items/baseline")->Arg(kSnapshotSize);

}  // namespace
}  // namespace dorvaneu_bench
