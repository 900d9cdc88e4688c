#include "mutexes/tSemaphore.h"

#include "frame/status_sites.h"

namespace nDORVANE100::nKVOMAL000 {

tSemaphore::tSemaphore(tStatus& status) {
  // The refusal goes into a record of the semaphore's own, merged into the
  // caller's: a caller already holding an error keeps it.
  tStatus own;
  switch (platform::createSemaphore(handle)) {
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
}

bool tSemaphore::acquire(uint32_t timeoutMilliseconds, tStatus& status) {
  if (status.holdsError()) return false;
  switch (platform::waitSemaphore(handle, timeoutMilliseconds)) {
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

}  // namespace nDORVANE100::nKVOMAL000
