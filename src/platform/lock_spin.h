// How a thread that finds a registry lock taken waits before it blocks, the
// same on every backend. Header only; used by the backends' lock files.
//
// A registry's lock is held for a short, bounded piece of work (a look-up
// or an insertion in one container; nothing under it waits or calls out),
// so a waiter usually gets the lock by trying again soon. Blocking costs far
// more than that: a sleep and a wake-up in the kernel, and under Wine a
// queue that the other waiters join behind the thread that blocked.
//
// The waiter therefore tries again once after kFirstPauses pauses, about
// the time of one short hold, which is when a lock held by a running thread
// is most likely free; from then on it tries only every kPausesBetweenTries
// pauses, for about kSpinPauses pauses in all. Every look at the lock's
// cache line takes the line away from the holder, which must fetch it back
// to leave and to enter again (a line moves between cores in about 200 ns
// on the benchmark machine, the time of several look-ups); with eight
// threads on one lock, waiters that looked often (pauses doubling from one)
// cost the holder more than the work it does under the lock. Then the
// waiter yields its processor between tries, for kYieldTries tries, so that
// a holder that was preempted can run; only then does it block. The counts
// are measured: bench/README.md, "Registry lock under contention".
#pragma once

#include "platform/processor.h"

namespace nDORVANE100::platform {

inline constexpr unsigned kFirstPauses = 8;
inline constexpr unsigned kPausesBetweenTries = 256;
inline constexpr unsigned kSpinPauses = 4000;
inline constexpr unsigned kYieldTries = 100;

// Calls tryTake() until it answers true, as described above, and answers
// true; answers false when the waiter should block now. yieldProcessor()
// gives the processor to another thread that is ready to run.
template <typename tTryTake, typename tYield>
bool takeBeforeBlocking(tTryTake&& tryTake, tYield&& yieldProcessor) {
  unsigned pauses = kFirstPauses;
  for (unsigned spent = 0; spent < kSpinPauses; spent += pauses) {
    for (unsigned i = 0; i < pauses; ++i) relaxProcessor();
    if (tryTake()) return true;
    pauses = kPausesBetweenTries;
  }
  for (unsigned i = 0; i < kYieldTries; ++i) {
    yieldProcessor();
    if (tryTake()) return true;
  }
  return false;
}

}  // namespace nDORVANE100::platform
