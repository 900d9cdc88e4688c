// Named mutexes: an uncontended acquire + release pair through the exports
// (with no time limit, and with time-out 0) against a platform semaphore
// found by name, each time, in a map under the registries' kind of lock,
// then waited on or posted; and two threads passing one mutex back and forth
// against the platform semaphore alone. The platform semaphore is what the
// library's semaphores sleep on; unlike them, it takes a lock of its own
// for every call on Linux and enters the kernel for every call on Windows.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "dorvaneu.h"
#include "platform/semaphore.h"
#include "support/allocation_counter.h"
#include "support/host.h"
#include "support/named_semaphores.h"

namespace dorvaneu_bench {
namespace {

namespace platform = nDORVANE100::platform;

constexpr uint32_t kNoLimit = 4294967295u;

// A platform semaphore with the count of a new mutex, 1.
class PlatformSemaphore {
 public:
  PlatformSemaphore() {
    if (platform::createSemaphore(handle_) != platform::tSemaphoreCreation::kCreated) {
      std::fprintf(stderr, "the platform semaphore was refused\n");
      std::exit(2);
    }
    platform::releaseSemaphore(handle_);
  }
  ~PlatformSemaphore() { platform::closeSemaphore(handle_); }
  PlatformSemaphore(const PlatformSemaphore&) = delete;
  PlatformSemaphore& operator=(const PlatformSemaphore&) = delete;

  bool acquire(uint32_t timeout) {
    return platform::waitSemaphore(handle_, timeout) == platform::tSemaphoreWait::kTaken;
  }
  void release() { platform::releaseSemaphore(handle_); }

 private:
  platform::tSemaphoreHandle handle_ = nullptr;
};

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

// The baseline's own semaphores by name, as a hand-written registry would
// hold them: looked up under a lock, waited on and posted after leaving it.
using BaselineSemaphores = NamedSemaphores<PlatformSemaphore>;

BaselineSemaphores& baselineSemaphores() {
  static BaselineSemaphores semaphores{"bench.mutex"};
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
  BaselineSemaphores& semaphores = baselineSemaphores();
  int64_t acquired = 0;
  AllocationScope allocations;
  for (auto _ : state) {
    acquired += semaphores.find("bench.mutex").acquire(kTimeout) ? 1 : 0;
    semaphores.find("bench.mutex").release();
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
  PlatformSemaphore& semaphore = baselineSemaphores().find("bench.mutex");
  int64_t acquired = 0;
  for (auto _ : state) {
    acquired += semaphore.acquire(kNoLimit) ? 1 : 0;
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
