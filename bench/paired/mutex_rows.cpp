// Named mutexes: an uncontended acquire + release pair through the exports,
// with time-out 0 and with no time limit, and two threads passing one mutex
// back and forth; against system semaphores found by name under a lock
// (support/named_semaphores.h).
#include <atomic>
#include <string>
#include <vector>

#include "dorvaneu.h"
#include "paired/rows.h"
#include "paired/system_semaphore.h"
#include "paired/thread_team.h"
#include "support/host.h"
#include "support/named_semaphores.h"

namespace dorvaneu_bench::paired {
namespace {

constexpr uint32_t kNoLimit = 4294967295u;
constexpr const char* kMutexName = "bench.mutex";
constexpr size_t kMaxCount = size_t{1} << 20;

struct MutexExports {
  decltype(&vexuMutexCreate) create = DORVANEU_BENCH_EXPORT(vexuMutexCreate);
  decltype(&vexuMutexAcquire) acquire = DORVANEU_BENCH_EXPORT(vexuMutexAcquire);
  decltype(&vexuMutexRelease) release = DORVANEU_BENCH_EXPORT(vexuMutexRelease);
};

// The library's mutex and the baseline's semaphore of the same name, created
// once.
struct MutexData {
  MutexData() { exports.create(kMutexName); }
  MutexExports exports;
  NamedSemaphores<SystemSemaphore> baseline{kMutexName};
};

MutexData& mutexData() {
  static MutexData data;
  return data;
}

void expectAcquired(size_t acquired, size_t count, const char* row) {
  if (acquired != count) failRow(std::string(row) + ": not acquired");
}

Figures measureUncontended(uint32_t timeout, const PairSettings& settings) {
  MutexData& data = mutexData();
  Side exported{[&](size_t count) {
    size_t acquired = 0;
    const double seconds = timeSeconds([&] {
      for (size_t i = 0; i < count; ++i) {
        acquired += data.exports.acquire(kMutexName, timeout) == 1 ? 1 : 0;
        data.exports.release(kMutexName);
      }
    });
    expectAcquired(acquired, count, "mutexes.uncontended");
    return seconds;
  }};
  Side baseline{[&](size_t count) {
    size_t acquired = 0;
    const double seconds = timeSeconds([&] {
      for (size_t i = 0; i < count; ++i) {
        SystemSemaphore& taken = data.baseline.find(kMutexName);
        if (timeout == 0) {
          acquired += taken.tryAcquire() ? 1 : 0;
        } else {
          taken.acquire();
          ++acquired;
        }
        data.baseline.find(kMutexName).release();
      }
    });
    expectAcquired(acquired, count, "mutexes.uncontended baseline");
    return seconds;
  }};
  return runPairs(exported, baseline, settings, kMaxCount);
}

// Two threads each acquire and release `count` times, taking turns as the
// mutex lets them.
Figures measurePingPong(const PairSettings& settings) {
  MutexData& data = mutexData();
  ThreadTeam team(2);
  Side exported{[&](size_t count) {
                  std::atomic<size_t> acquired{0};
                  const double seconds = team.run(2, [&](size_t /*index*/) {
                    size_t mine = 0;
                    for (size_t i = 0; i < count; ++i) {
                      mine += data.exports.acquire(kMutexName, kNoLimit) == 1 ? 1 : 0;
                      data.exports.release(kMutexName);
                    }
                    acquired.fetch_add(mine, std::memory_order_relaxed);
                  });
                  expectAcquired(acquired.load(), 2 * count, "mutexes.ping_pong");
                  return seconds;
                },
                2};
  Side baseline{[&](size_t count) {
                  return team.run(2, [&](size_t /*index*/) {
                    for (size_t i = 0; i < count; ++i) {
                      data.baseline.find(kMutexName).acquire();
                      data.baseline.find(kMutexName).release();
                    }
                  });
                },
                2};
  return runPairs(exported, baseline, settings, kMaxCount);
}

}  // namespace

void addMutexRows(std::vector<Row>& rows) {
  rows.push_back({"mutexes.uncontended_try", "", RowKind::kTime,
                  [](const PairSettings& s) { return measureUncontended(0, s); }});
  rows.push_back({"mutexes.uncontended", "", RowKind::kTime,
                  [](const PairSettings& s) { return measureUncontended(kNoLimit, s); }});
  rows.push_back({"mutexes.ping_pong", "threads:2", RowKind::kTime, measurePingPong});
}

}  // namespace dorvaneu_bench::paired
