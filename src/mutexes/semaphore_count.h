// tSemaphoreCount: the count that a counting semaphore keeps in front of its
// platform semaphore, so that taking a free count and a release that wakes
// nobody are a few plain instructions, with no system call and no atomic
// operation of their own. The platform semaphore behind it starts empty and
// is used only to put a waiter to sleep and to wake one: it holds one token
// for each waiter that a release has let through but that has not woken yet.
//
// Locking rule: a tSemaphoreCount has no lock of its own. Every operation is
// called with the lock of its owner held (tSemaphore's count lock, the mutex
// registry's lock), which orders them and the work of the threads that
// take and give counts.
//
// The value:
//   value > 0   that many counts are free, and nobody waits for one;
//   value == 0  no count is free, and every thread still in its wait (if
//               any) has a token due;
//   value < 0   no count is free, and -value waiting threads have no token
//               due yet: each is owed one of the next releases.
// So, with W threads inside a wait and T tokens posted or about to be
// posted, W == T + max(0, -value) holds whenever the lock is free, and the
// free count a caller sees is max(0, value).
//
// The protocol, as tSemaphore follows it:
//  - tryTake: the free-count path; never waits.
//  - enlist: a thread that found no free count counts itself in as a
//    waiter (value - 1) before it leaves the lock to sleep.
//  - add (a release): value + 1, refused at the largest count. kWakeOne:
//    value was negative, the count went to one of the enlisted threads, and
//    the caller posts one token to the platform semaphore.
//  - withdraw: an enlisted thread whose wait ended without a token (its
//    time-out) counts itself out again (value + 1), but only while value is
//    negative. When value is not negative, a release has already counted
//    this thread as woken and its token is posted or on its way: the thread
//    must take that token, or the count that release added would be lost
//    (the token would then pass some later waiter that no release was ever
//    made for). That is the race between a time-out and a release.
//
// Values stay within [-(threads waiting), kMaximum]: no overflow.
#pragma once

#include <cstdint>

namespace nDORVANE100::nKVOMAL000 {

class tSemaphoreCount {
 public:
  static constexpr int32_t kMaximum = 2147483647;

  enum class tAdded : uint8_t { kRefused, kAdded, kWakeOne };

  explicit constexpr tSemaphoreCount(int32_t initial) : value(initial) {}
  tSemaphoreCount(const tSemaphoreCount&) = delete;
  tSemaphoreCount& operator=(const tSemaphoreCount&) = delete;

  // Takes a free count if there is one.
  bool tryTake() {
    if (value <= 0) return false;
    --value;
    return true;
  }

  // Counts the calling thread in as a waiter; called only when tryTake has
  // just answered false under the same hold of the lock.
  void enlist() { --value; }

  // Counts an enlisted thread out again. False when a release has already
  // counted it as woken: the thread must then take the token that release
  // posts, and owns the count.
  bool withdraw() {
    if (value >= 0) return false;
    ++value;
    return true;
  }

  // Adds one count unless the largest count is reached.
  tAdded add() {
    if (value == kMaximum) return tAdded::kRefused;
    return value++ < 0 ? tAdded::kWakeOne : tAdded::kAdded;
  }

  // The raw value described above.
  int32_t current() const { return value; }

 private:
  int32_t value;
};

}  // namespace nDORVANE100::nKVOMAL000
