#include "mutexes/tSemaphore.h"

#include "frame/status_sites.h"

namespace nDORVANE100::nKVOMAL000 {

platform::tSemaphoreHandle tSemaphore::createdHandle(tStatus& status) {
  // The refusal goes into a record of the semaphore's own, merged into the
  // caller's: a caller already holding an error keeps it.
  tStatus own;
  platform::tSemaphoreHandle created = nullptr;
  switch (platform::createSemaphore(created)) {
    case platform::tSemaphoreCreation::kCreated:
      break;
    case platform::tSemaphoreCreation::kInvalidArgument:
      recordAt(own, kSiteSemaphoreInvalidArgument);
      break;
    case platform::tSemaphoreCreation::kOutOfMemory:
      recordAt(own, kSiteSemaphoreNoMemory);
      break;
    case platform::tSemaphoreCreation::kOtherFailure:
      recordAt(own, kSiteSemaphoreSystemFailure);
      break;
  }
  merge(status, own);
  return created;
}

bool tSemaphore::acquire(uint32_t timeoutMilliseconds, tStatus& status) {
  if (status.holdsError()) return false;
  platform::tSemaphoreWait outcome = platform::tSemaphoreWait::kFailed;
  if (handle != nullptr) {
    {
      tLockGuard guard(countLock);
      if (count.tryTake()) return true;
      if (timeoutMilliseconds != 0) count.enlist();
    }
    outcome = timeoutMilliseconds == 0 ? platform::tSemaphoreWait::kTimedOut
                                       : waitEnlisted(timeoutMilliseconds);
  }
  switch (outcome) {
    case platform::tSemaphoreWait::kTaken:
      return true;
    case platform::tSemaphoreWait::kTimedOut:
      recordAt(status, kSiteSemaphoreTimeout);
      return false;
    case platform::tSemaphoreWait::kFailed:
      break;
  }
  recordAt(status, kSiteSemaphoreWaitFailed);
  return false;
}

platform::tSemaphoreWait tSemaphore::waitEnlisted(uint32_t timeoutMilliseconds) {
  // The platform semaphore waits at least the whole time-out before it
  // answers kTimedOut, so the caller's time-out is never cut short.
  const platform::tSemaphoreWait outcome = platform::waitSemaphore(handle, timeoutMilliseconds);
  if (outcome == platform::tSemaphoreWait::kTaken) return outcome;
  bool withdrawn = false;
  {
    tLockGuard guard(countLock);
    withdrawn = count.withdraw();
  }
  if (withdrawn) return outcome;
  // The wait ended just as a release counted this thread as woken: the
  // count is this thread's, and its token is posted or about to be. Taking
  // the token is what keeps the count exact; the wait is short, since the
  // releasing thread posts it straight after its count. Should even that
  // wait fail, the token stays behind and passes the next thread that
  // sleeps here: the count is still not lost.
  return platform::waitSemaphore(handle, kInfinite) == platform::tSemaphoreWait::kTaken
             ? platform::tSemaphoreWait::kTaken
             : platform::tSemaphoreWait::kFailed;
}

}  // namespace nDORVANE100::nKVOMAL000
