#include "mutexes_and_trace.h"

#include <cstdio>
#include <thread>
#include <vector>

#include "checks.h"
#include "dorvaneu.h"
#include "required_export.h"

namespace {

struct MutexExports {
  decltype(&vexuMutexCreate) create;
  decltype(&vexuMutexAcquire) acquire;
  decltype(&vexuMutexRelease) release;
  decltype(&vexuMutexDestroy) destroy;
  decltype(&vexuTrace) trace;

  explicit MutexExports(const dorvaneu_hostkit::LoadedModule& module)
      : create(requiredExport<decltype(create)>(module, "vexuMutexCreate")),
        acquire(requiredExport<decltype(acquire)>(module, "vexuMutexAcquire")),
        release(requiredExport<decltype(release)>(module, "vexuMutexRelease")),
        destroy(requiredExport<decltype(destroy)>(module, "vexuMutexDestroy")),
        trace(requiredExport<decltype(trace)>(module, "vexuTrace")) {}

  bool complete() const { return create && acquire && release && destroy && trace; }
};

constexpr int kThreads = 4;
constexpr int kRounds = 2000;
constexpr uint32_t kNoLimit = 4294967295u;
// A wait that should end at once: a release is coming. Long enough never to
// run out on a loaded machine, short enough that a fault ends the run with a
// failed check instead of a hang.
constexpr uint32_t kGenerousMilliseconds = 60000;

// Threads that share a plain counter, read and written in two steps: only
// the named mutex keeps them from losing updates.
void showCounterUnderMutex(const MutexExports& mutexes, Checks& checks) {
  const int32_t created = mutexes.create("counter");
  const int32_t again = mutexes.create("counter");  // the name exists: 0, count untouched
  checks.expectEqual(created, 1, "vexuMutexCreate(\"counter\")");
  checks.expectEqual(again, 0, "vexuMutexCreate(\"counter\") a second time");

  long counter = 0;
  std::vector<int> refused(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&mutexes, &counter, &refused, t] {
      for (int round = 0; round < kRounds; ++round) {
        if (mutexes.acquire("counter", kNoLimit) != 1) {
          ++refused[t];
          continue;
        }
        const long seen = counter;
        counter = seen + 1;
        mutexes.release("counter");
      }
    });
  }
  for (auto& thread : threads) thread.join();
  int refusedInAll = 0;
  for (int count : refused) refusedInAll += count;
  std::printf("%d threads x %d rounds under \"counter\": %ld\n", kThreads, kRounds, counter);
  checks.expectEqual(refusedInAll, 0, "acquisitions of \"counter\" without limit that failed");
  checks.expectEqual(counter, kThreads * kRounds, "the counter kept under \"counter\"");
}

// A mutex has no owner: one thread takes it, another gives it back, and
// that release ends a third thread's wait.
void showHandOver(const MutexExports& mutexes, Checks& checks) {
  mutexes.create("relay");
  const int32_t taken = mutexes.acquire("relay", 0);  // time-out 0 only tests
  const int32_t busy = mutexes.acquire("relay", 0);   // held: 0 at once
  checks.expectEqual(taken, 1, "vexuMutexAcquire(\"relay\", 0) on a free mutex");
  checks.expectEqual(busy, 0, "vexuMutexAcquire(\"relay\", 0) on a held mutex");

  int32_t waited = -1;
  int32_t released = -1;
  std::thread waiter([&] { waited = mutexes.acquire("relay", kGenerousMilliseconds); });
  std::thread giver([&] { released = mutexes.release("relay"); });
  giver.join();
  waiter.join();
  std::printf("\"relay\" taken by the main thread, released by another: %d; a third waited: %d\n",
              released, waited);
  checks.expectEqual(released, 1, "vexuMutexRelease(\"relay\") from a thread that never took it");
  checks.expectEqual(waited, 1, "vexuMutexAcquire(\"relay\") ended by that release");

  // Destroy does not wait for a holder (the waiter holds it now); the name is
  // gone at once, so a release or an acquire afterwards answers 0.
  const int32_t destroyed = mutexes.destroy("relay");
  const int32_t releaseAfter = mutexes.release("relay");
  const int32_t acquireAfter = mutexes.acquire("relay", kNoLimit);  // 0 at once, no wait
  std::printf("destroy while held: %d; then release: %d, acquire: %d\n", destroyed, releaseAfter,
              acquireAfter);
  checks.expectEqual(destroyed, 1, "vexuMutexDestroy(\"relay\") while held");
  checks.expectEqual(releaseAfter, 0, "vexuMutexRelease after destroy");
  checks.expectEqual(acquireAfter, 0, "vexuMutexAcquire after destroy");
  checks.expectEqual(mutexes.destroy("counter"), 1, "vexuMutexDestroy(\"counter\")");
}

// The text goes out exactly as given: percent signs are not a format, and no
// line end is added (the host adds its own).
void showTrace(const MutexExports& mutexes) {
  std::fflush(stdout);
  mutexes.trace("example host: 100% of this line went to the debugger output, %s and all");
  std::fputc('\n', stderr);
}

}  // namespace

void showMutexesAndTrace(const dorvaneu_hostkit::LoadedModule& library, Checks& checks) {
  std::printf("-- named mutexes and the trace export\n");
  const MutexExports mutexes(library);
  if (!checks.expect(mutexes.complete(), "the library exports the mutex and trace functions")) {
    return;
  }
  showCounterUnderMutex(mutexes, checks);
  showHandOver(mutexes, checks);
  showTrace(mutexes);
}
