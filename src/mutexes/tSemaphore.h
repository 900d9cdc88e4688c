// tSemaphore: the counting semaphore behind every named mutex. It starts
// with a count of 1 and has no owner: any thread may release a count that
// another thread took. Its failures go into the caller's status record.
//
// Two parts: a count of its own (mutexes/semaphore_count.h), guarded by a
// lock that its owner lends it (the mutex registry's), on which taking a
// free count and a release that wakes nobody are done without any system
// call; and a platform semaphore (platform/semaphore.h), created empty with
// the object, on which a thread that finds no free count sleeps, and which a
// release that ends such a sleep posts. The count decides who passes; the
// platform semaphore only blocks and wakes.
//
// Contract:
//  - Construction never throws for a refusal of the system: the semaphore is
//    then left without a handle and the refusal is recorded into the caller's
//    record (invalid handle or parameter -52005, lack of memory -52000,
//    anything else -52008; the sites are in frame/status_sites.h). A record
//    that already holds an error keeps it. The library's own memory running
//    out (a backend whose semaphore lives in it) throws std::bad_alloc and
//    leaves nothing behind.
//  - tryAcquire() and release() are called with the count lock held (the
//    owner holds it for its look-up anyway). They never wait and never
//    record anything.
//  - tryAcquire() takes a free count if there is one; never on a semaphore
//    without handle.
//  - release() raises the count by one and, when threads wait, lets exactly
//    one of them through; a refusal (no handle, or the count would pass
//    kMaximumCount) is ignored.
//  - acquire(timeout, status) is called without the count lock held (it
//    enters the lock itself, and leaves it to wait). It answers whether the
//    count was taken. It returns false at once, changing nothing, when
//    `status` already holds an error; otherwise it waits at most `timeout`
//    milliseconds on a monotonic clock (kInfinite: no limit; 0: only
//    tests), and never gives up before the whole time has passed. A time-out
//    records -52007, any other failure (a semaphore without handle, say)
//    -52015; the count is unchanged then.
//  - Any thread may acquire and release at the same time; a waiting thread
//    holds no lock. The object must not be destroyed while a thread waits
//    on it or is releasing it, and the count lock must outlive it: its owner
//    sees to both.
#pragma once

#include <cstdint>

#include "frame/status.h"
#include "frame/synchronization.h"
#include "mutexes/semaphore_count.h"
#include "platform/semaphore.h"

namespace nDORVANE100::nKVOMAL000 {

class tSemaphore {
 public:
  static constexpr uint32_t kInfinite = platform::kSemaphoreInfinite;
  static constexpr int32_t kInitialCount = 1;
  static constexpr int32_t kMaximumCount = tSemaphoreCount::kMaximum;
  static_assert(kMaximumCount == platform::kSemaphoreMaximumCount);

  tSemaphore(tCriticalSection& ownersLock, tStatus& status)
      : countLock(ownersLock),
        handle(createdHandle(status)),
        count(handle != nullptr ? kInitialCount : 0) {}
  ~tSemaphore() { platform::closeSemaphore(handle); }
  tSemaphore(const tSemaphore&) = delete;
  tSemaphore& operator=(const tSemaphore&) = delete;

  // Count lock held. A semaphore without handle never has a free count: it
  // starts with none and release never adds one.
  bool tryAcquire() { return count.tryTake(); }
  // Count lock held. The platform semaphore is posted only for a sleeper.
  void release() {
    if (handle == nullptr) return;
    if (count.add() == tSemaphoreCount::tAdded::kWakeOne) platform::releaseSemaphore(handle);
  }
  // Count lock not held.
  bool acquire(uint32_t timeoutMilliseconds, tStatus& status);

  // False when the system refused to create the semaphore.
  bool hasHandle() const { return handle != nullptr; }
  // Count lock held: the count's raw value (semaphore_count.h): the free
  // count when positive, minus the threads owed a release when negative.
  int32_t countValue() const { return count.current(); }

 private:
  // Creates the empty platform semaphore; null, with the refusal recorded,
  // when the system refused it.
  static platform::tSemaphoreHandle createdHandle(tStatus& status);
  // Enlisted: sleeps until a count is this thread's or the time-out ends.
  platform::tSemaphoreWait waitEnlisted(uint32_t timeoutMilliseconds);

  tCriticalSection& countLock;        // guards `count`; the owner's
  platform::tSemaphoreHandle handle;  // null when creation was refused; set before `count`
  tSemaphoreCount count;              // guarded by countLock
};

}  // namespace nDORVANE100::nKVOMAL000
