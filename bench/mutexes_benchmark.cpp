// Named mutexes: an uncontended acquire + release pair through the exports
// (with no time limit, and with time-out 0) against the platform semaphore's
// wait + post plus one look-up of the name in a map; and two threads passing
// one mutex back and forth against the platform semaphore alone.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "dorvaneu.h"
#include "mutexes/tSemaphore.h"
#include "support/allocation_counter.h"
#include "support/host.h"

namespace dorvaneu_bench {
namespace {

using nDORVANE100::tStatus;
using nDORVANE100::nKVOMAL000::tSemaphore;

constexpr uint32_t kNoLimit = 4294967295u;

struct MutexExports {
  decltype(&vexuMutexCreate) create = DORVANEU_BENCH_EXPORT(vexuMutexCreate);
  decltype(&vexuMutexAcquire) acquire = DORVANEU_BENCH_EXPORT(vexuMutexAcquire);
  decltype(&vexuMutexRelease) release = DORVANEU_BENCH_EXPORT(vexuMutexRelease);
};

const MutexExports& mutexExports() {
  static const MutexExports exports = [] {
    MutexExports bound;
    bound.create("bench.mutex");
    return bound;
  }();
  return exports;
}

// The baseline's own semaphores by name, as a registry would hold them.
std::map<std::string, std::unique_ptr<tSemaphore>, std::less<>>& baselineSemaphores() {
  static std::map<std::string, std::unique_ptr<tSemaphore>, std::less<>> semaphores = [] {
    std::map<std::string, std::unique_ptr<tSemaphore>, std::less<>> made;
    tStatus status;
    made.emplace("bench.mutex", std::make_unique<tSemaphore>(status));
    return made;
  }();
  return semaphores;
}

template <uint32_t kTimeout>
void AcquireReleaseExport(benchmark::State& state) {
  const MutexExports& exports = mutexExports();
  int64_t acquired = 0;
  AllocationScope allocations;
  for (auto _ : state) {
    acquired += exports.acquire("bench.mutex", kTimeout);
    exports.release("bench.mutex");
  }
  reportAllocations(state, allocations);
  if (acquired != static_cast<int64_t>(state.iterations())) state.SkipWithError("not acquired");
}

template <uint32_t kTimeout>
void AcquireReleaseBaseline(benchmark::State& state) {
  auto& semaphores = baselineSemaphores();
  int64_t acquired = 0;
  AllocationScope allocations;
  for (auto _ : state) {
    tStatus status;
    tSemaphore& semaphore = *semaphores.find(std::string_view("bench.mutex"))->second;
    acquired += semaphore.acquire(kTimeout, status) ? 1 : 0;
    semaphore.release();
  }
  reportAllocations(state, allocations);
  if (acquired != static_cast<int64_t>(state.iterations())) state.SkipWithError("not acquired");
}

// Two threads take turns: each acquires, releases at once, and tries again.
void PingPongExport(benchmark::State& state) {
  const MutexExports& exports = mutexExports();
  int64_t acquired = 0;
  for (auto _ : state) {
    acquired += exports.acquire("bench.mutex", kNoLimit);
    exports.release("bench.mutex");
  }
  if (acquired != static_cast<int64_t>(state.iterations())) state.SkipWithError("not acquired");
}

void PingPongBaseline(benchmark::State& state) {
  tSemaphore& semaphore = *baselineSemaphores().begin()->second;
  int64_t acquired = 0;
  for (auto _ : state) {
    tStatus status;
    acquired += semaphore.acquire(kNoLimit, status) ? 1 : 0;
    semaphore.release();
  }
  if (acquired != static_cast<int64_t>(state.iterations())) state.SkipWithError("not acquired");
}

BENCHMARK(AcquireReleaseExport<kNoLimit>)->Name("mutexes.uncontended/export");
BENCHMARK(AcquireReleaseBaseline<kNoLimit>)->Name("mutexes.uncontended/baseline");
BENCHMARK(AcquireReleaseExport<0>)->Name("mutexes.uncontended_try/export");
BENCHMARK(AcquireReleaseBaseline<0>)->Name("mutexes.uncontended_try/baseline");
BENCHMARK(PingPongExport)->Name("mutexes.ping_pong/export")->UseRealTime()->Threads(2);
BENCHMARK(PingPongBaseline)->Name("mutexes.ping_pong/baseline")->UseRealTime()->Threads(2);

}  // namespace
}  // namespace dorvaneu_bench
