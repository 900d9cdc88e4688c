// Linux part of platform/semaphore.h; Linux code only.
//
// The semaphore is a count guarded by a process-private mutex, with a
// condition variable on the monotonic clock for the threads that wait for
// it. It lives in a block of the library's own memory: when that runs out,
// creation throws std::bad_alloc like any other allocation of the library,
// and nothing is left behind. The C library cannot refuse the mutex or the
// condition variable themselves (with these attributes neither asks for
// anything); their error numbers are translated all the same. Only threads
// that sleep, and the releases that wake them, come here (the library's
// semaphores keep their free counts in front of it). Waiters give the mutex
// up while they sleep, so a release never waits behind them.
//
// (A sem_t would do the same work, but its only wait on the monotonic clock
// is invisible to thread-sanitizing tools, which would then report the data
// that callers protect with a timed acquire as unprotected.)
#include "platform/semaphore.h"

#include <pthread.h>
#include <time.h>

#include <cerrno>

namespace nDORVANE100::platform {
namespace {

struct tCondvarSemaphore {
  pthread_mutex_t mutex;
  pthread_cond_t countAdded;  // signalled by a release while someone waits
  int32_t count;              // between 0 and kSemaphoreMaximumCount
  uint32_t waiters;           // threads asleep on countAdded
};

tSemaphoreCreationHook gCreationHook = nullptr;

tCondvarSemaphore* asCondvarSemaphore(tSemaphoreHandle handle) {
  return static_cast<tCondvarSemaphore*>(handle);
}

// Builds the semaphore, empty; answers 0, or the errno value of the
// system's refusal (then nothing is left behind). Throws std::bad_alloc when
// the library's memory runs out.
int createCondvarSemaphore(tCondvarSemaphore*& created) {
  created = nullptr;
  auto* semaphore = new tCondvarSemaphore;
  int result = pthread_mutex_init(&semaphore->mutex, nullptr);
  if (result != 0) {
    delete semaphore;
    return result;
  }
  pthread_condattr_t attributes;
  result = pthread_condattr_init(&attributes);
  if (result == 0) {
    result = pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
    if (result == 0) result = pthread_cond_init(&semaphore->countAdded, &attributes);
    pthread_condattr_destroy(&attributes);
  }
  if (result != 0) {
    pthread_mutex_destroy(&semaphore->mutex);
    delete semaphore;
    return result;
  }
  semaphore->count = 0;
  semaphore->waiters = 0;
  created = semaphore;
  return 0;
}

// Invalid arguments, lack of memory, and everything else (EAGAIN included:
// the system lacked resources other than memory).
tSemaphoreCreation translateCreationError(uint32_t error) {
  switch (error) {
    case EINVAL:
      return tSemaphoreCreation::kInvalidArgument;
    case ENOMEM:
      return tSemaphoreCreation::kOutOfMemory;
    default:
      return tSemaphoreCreation::kOtherFailure;
  }
}

timespec monotonicDeadline(uint32_t timeoutMilliseconds) {
  timespec deadline;
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_sec += static_cast<time_t>(timeoutMilliseconds / 1000);
  deadline.tv_nsec += static_cast<long>(timeoutMilliseconds % 1000) * 1000000L;
  if (deadline.tv_nsec >= 1000000000L) {
    deadline.tv_sec += 1;
    deadline.tv_nsec -= 1000000000L;
  }
  return deadline;
}

// Called with the mutex held; returns with it held.
tSemaphoreWait takeCount(tCondvarSemaphore& semaphore, uint32_t timeoutMilliseconds) {
  int result = 0;
  if (semaphore.count == 0 && timeoutMilliseconds != 0) {
    ++semaphore.waiters;
    if (timeoutMilliseconds == kSemaphoreInfinite) {
      while (semaphore.count == 0 && result == 0) {
        result = pthread_cond_wait(&semaphore.countAdded, &semaphore.mutex);
      }
    } else {
      const timespec deadline = monotonicDeadline(timeoutMilliseconds);
      while (semaphore.count == 0 && result == 0) {
        result = pthread_cond_timedwait(&semaphore.countAdded, &semaphore.mutex, &deadline);
      }
    }
    --semaphore.waiters;
  }
  // A count that arrived together with the time-out is still taken.
  if (semaphore.count > 0) {
    --semaphore.count;
    return tSemaphoreWait::kTaken;
  }
  return result == 0 || result == ETIMEDOUT ? tSemaphoreWait::kTimedOut : tSemaphoreWait::kFailed;
}

}  // namespace

void setSemaphoreCreationHook(tSemaphoreCreationHook hook) { gCreationHook = hook; }

tSemaphoreCreation createSemaphore(tSemaphoreHandle& handle) {
  handle = nullptr;
  const uint32_t forced = gCreationHook != nullptr ? gCreationHook() : 0;
  if (forced != 0) return translateCreationError(forced);
  tCondvarSemaphore* created = nullptr;
  const int error = createCondvarSemaphore(created);
  if (error != 0) return translateCreationError(static_cast<uint32_t>(error));
  handle = created;
  return tSemaphoreCreation::kCreated;
}

tSemaphoreWait waitSemaphore(tSemaphoreHandle handle, uint32_t timeoutMilliseconds) {
  tCondvarSemaphore* semaphore = asCondvarSemaphore(handle);
  if (semaphore == nullptr) return tSemaphoreWait::kFailed;
  pthread_mutex_lock(&semaphore->mutex);
  const tSemaphoreWait outcome = takeCount(*semaphore, timeoutMilliseconds);
  pthread_mutex_unlock(&semaphore->mutex);
  return outcome;
}

void releaseSemaphore(tSemaphoreHandle handle) {
  tCondvarSemaphore* semaphore = asCondvarSemaphore(handle);
  if (semaphore == nullptr) return;
  pthread_mutex_lock(&semaphore->mutex);
  const bool added = semaphore->count < kSemaphoreMaximumCount;
  if (added) ++semaphore->count;
  const bool wake = added && semaphore->waiters > 0;
  pthread_mutex_unlock(&semaphore->mutex);
  // Signalled after the unlock so that the woken thread does not at once
  // block on the mutex this thread still holds.
  if (wake) pthread_cond_signal(&semaphore->countAdded);
}

void closeSemaphore(tSemaphoreHandle handle) {
  tCondvarSemaphore* semaphore = asCondvarSemaphore(handle);
  if (semaphore == nullptr) return;
  pthread_cond_destroy(&semaphore->countAdded);
  pthread_mutex_destroy(&semaphore->mutex);
  delete semaphore;
}

}  // namespace nDORVANE100::platform
