#include "mutexes_and_trace.h"

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "dorvaneu.h"
#include "module_loader.h"

namespace {

struct MutexExports {
  decltype(&vexuMutexCreate) create;
  decltype(&vexuMutexAcquire) acquire;
  decltype(&vexuMutexRelease) release;
  decltype(&vexuMutexDestroy) destroy;
  decltype(&vexuTrace) trace;

  explicit MutexExports(const ModuleLoader& module)
      : create(module.function<decltype(create)>("vexuMutexCreate")),
        acquire(module.function<decltype(acquire)>("vexuMutexAcquire")),
        release(module.function<decltype(release)>("vexuMutexRelease")),
        destroy(module.function<decltype(destroy)>("vexuMutexDestroy")),
        trace(module.function<decltype(trace)>("vexuTrace")) {}

  bool complete() const { return create && acquire && release && destroy && trace; }
};

constexpr int kThreads = 4;
constexpr int kRounds = 2000;
constexpr uint32_t kNoLimit = 4294967295u;

}  // namespace

bool showMutexesAndTrace(const ModuleLoader& library) {
  const MutexExports mutexes(library);
  if (!mutexes.complete()) {
    std::printf("the mutex or trace exports are missing\n");
    return false;
  }
  const int32_t created = mutexes.create("counter");
  const int32_t again = mutexes.create("counter");

  // A plain counter, read and written in two steps: only the named mutex
  // keeps the threads from losing updates.
  volatile long counter = 0;
  std::atomic<int> refused{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int round = 0; round < kRounds; ++round) {
        if (mutexes.acquire("counter", kNoLimit) != 1) {
          ++refused;
          continue;
        }
        const long seen = counter;
        counter = seen + 1;
        mutexes.release("counter");
      }
    });
  }
  for (auto& thread : threads) thread.join();
  const long total = counter;
  std::printf("vexuMutexCreate: %d, again: %d; %d threads x %d rounds under \"counter\": %ld\n",
              created, again, kThreads, kRounds, total);

  // Held by nobody now: a zero time-out takes it at once, a second one fails.
  const int32_t first = mutexes.acquire("counter", 0);
  const int32_t second = mutexes.acquire("counter", 0);
  const int32_t destroyed = mutexes.destroy("counter");
  const int32_t afterDestroy = mutexes.release("counter");
  std::printf("acquire with time-out 0: %d then %d; destroy: %d; release after destroy: %d\n",
              first, second, destroyed, afterDestroy);

  // The trace text goes out exactly as given, with no line end of its own.
  std::fflush(stdout);
  mutexes.trace("example host: this line went to the debugger output");
  std::fputc('\n', stderr);
  return created == 1 && again == 0 && refused == 0 && total == kThreads * kRounds && first == 1 &&
         second == 0 && destroyed == 1 && afterDestroy == 0;
}
