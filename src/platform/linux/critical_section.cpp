// Linux part of platform/critical_section.h; Linux code only (the
// lock parks on a futex).
//
// A thread that finds the lock taken first waits as platform/lock_spin.h
// says (one try after a few pauses, then seldom, then with yields); only a
// thread that waited so in vain parks in the kernel, on the lock word
// itself, and the thread that leaves wakes one parked thread.
//
// The lock word (`state`):
//   kFree    nobody holds the lock;
//   kHeld    held, and no thread is parked on it;
//   kParked  held, and threads may be parked on it: the thread that leaves
//            must wake one. A thread that parks sets this first; a woken
//            thread takes the lock as kParked too, since it cannot know
//            whether others still sleep (one spare wake-up at worst).
// Every change of ownership goes through an atomic operation on this word,
// which is what orders one holder's work before the next holder's, also for
// tools that check data races: the futex calls only put threads to sleep and
// wake them, they order nothing.
//
// Re-entrancy: `owner` names the holding thread and `depth` counts its
// entries. Both are written only by the holder, while it holds the lock.
#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <new>
#include <type_traits>

#include "platform/critical_section.h"
#include "platform/lock_spin.h"

namespace nDORVANE100::platform {
namespace {

constexpr uint32_t kFree = 0;
constexpr uint32_t kHeld = 1;
constexpr uint32_t kParked = 2;

// The thread that holds the lock, as pthread_self() names it; no live thread
// is named 0. Held as an integer so that it can be an atomic of its own.
using tThreadName = uintptr_t;
static_assert(
    sizeof(pthread_t) == sizeof(tThreadName) && std::is_integral_v<pthread_t>,
    "pthread_t is expected to be an integer (the C library names a thread by its address)");

struct tSpinFutexLock {
  std::atomic<uint32_t> state{kFree};
  uint32_t depth = 0;  // entries of the holder; touched only by the holder
  std::atomic<tThreadName> owner{0};
};

static_assert(sizeof(tSpinFutexLock) <= sizeof(tCriticalSectionStorage));
static_assert(alignof(tSpinFutexLock) <= alignof(tCriticalSectionStorage));
// The futex call reads the word as a plain 32-bit integer.
static_assert(std::atomic<uint32_t>::is_always_lock_free &&
              sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));

tCriticalSectionCreationHook gCreationHook = nullptr;

tSpinFutexLock* lockIn(tCriticalSectionStorage& storage) {
  return std::launder(reinterpret_cast<tSpinFutexLock*>(storage.bytes));
}

tThreadName currentThread() { return static_cast<tThreadName>(pthread_self()); }

uint32_t* futexWord(std::atomic<uint32_t>& state) { return reinterpret_cast<uint32_t*>(&state); }

// Sleeps while the word still reads kParked. Returns at once when it does
// not, on a signal, or spuriously: the caller looks at the word again.
void parkWhileParked(std::atomic<uint32_t>& state) {
  syscall(SYS_futex, futexWord(state), FUTEX_WAIT_PRIVATE, kParked, nullptr, nullptr, 0);
}

void wakeOneParked(std::atomic<uint32_t>& state) {
  syscall(SYS_futex, futexWord(state), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

// Takes the lock if it is free right now.
bool tryTake(std::atomic<uint32_t>& state) {
  // Relaxed: only a hint of when trying is worth it; the compare-exchange
  // below is what takes the lock. Threads already parked do not stop a
  // waiter from taking a lock that is free right now.
  if (state.load(std::memory_order_relaxed) != kFree) return false;
  uint32_t expected = kFree;
  // Acquire on success: the previous holder's work (its release exchange in
  // leaveCriticalSection) happens before everything this thread does under
  // the lock. Relaxed on failure: nothing was taken.
  return state.compare_exchange_strong(expected, kHeld, std::memory_order_acquire,
                                       std::memory_order_relaxed);
}

// The lock was taken when this thread first tried it.
void enterContended(std::atomic<uint32_t>& state) {
  if (takeBeforeBlocking([&] { return tryTake(state); }, [] { sched_yield(); })) return;
  // Mark the lock as having sleepers before sleeping, so that its holder
  // wakes someone when it leaves. If the word was kFree, this very exchange
  // took the lock. Acquire for the same reason as in tryTake.
  while (state.exchange(kParked, std::memory_order_acquire) != kFree) parkWhileParked(state);
}

}  // namespace

void setCriticalSectionCreationHook(tCriticalSectionCreationHook hook) { gCreationHook = hook; }

// cppcheck-suppress constParameter ; the lock is built in `storage` (placement new)
tLockCreation createCriticalSection(tCriticalSectionStorage& storage) {
  if (gCreationHook != nullptr && gCreationHook() != tLockCreation::kCreated) {
    return tLockCreation::kOutOfMemory;
  }
  // Needs no memory and no system object: it cannot fail.
  new (storage.bytes) tSpinFutexLock;
  return tLockCreation::kCreated;
}

void deleteCriticalSection(tCriticalSectionStorage& storage) { lockIn(storage)->~tSpinFutexLock(); }

void enterCriticalSection(tCriticalSectionStorage& storage) {
  tSpinFutexLock& lock = *lockIn(storage);
  const tThreadName self = currentThread();
  // Relaxed: a thread reads its own name here only when it stored it itself
  // (and has not cleared it since), and its own stores are visible to it in
  // program order. Any other value, however stale, is some other thread's
  // name or 0, and means only "not mine".
  if (lock.owner.load(std::memory_order_relaxed) == self) {
    ++lock.depth;
    return;
  }
  uint32_t expected = kFree;
  // Acquire on success, as in enterContended; relaxed on failure, which
  // only sends this thread to the slow path.
  if (!lock.state.compare_exchange_strong(expected, kHeld, std::memory_order_acquire,
                                          std::memory_order_relaxed)) {
    enterContended(lock.state);
  }
  // Relaxed: read only for the re-entrancy test above (see there).
  lock.owner.store(self, std::memory_order_relaxed);
  lock.depth = 1;
}

void leaveCriticalSection(tCriticalSectionStorage& storage) {
  tSpinFutexLock& lock = *lockIn(storage);
  if (--lock.depth != 0) return;
  // Cleared before the lock is given up, so that this thread cannot take
  // itself for the holder later. Relaxed: see enterCriticalSection.
  lock.owner.store(0, std::memory_order_relaxed);
  // Release: everything done under the lock happens before the next
  // holder's acquiring operation on the word. A parked thread, if any, is
  // woken to try again; a spinner may beat it to the lock, which is fine.
  if (lock.state.exchange(kFree, std::memory_order_release) == kParked) wakeOneParked(lock.state);
}

}  // namespace nDORVANE100::platform
