#include "mutexes/tSemaphore.h"

namespace nDORVANE100::nKVOMAL000 {

tSemaphore::tSemaphore(tStatus& status) {
  // The refusal goes into a record of the semaphore's own, merged into the
  // caller's: a caller already holding an error keeps it.
  tStatus own;
  switch (platform::createSemaphore(handle)) {
    case platform::tSemaphoreCreation::kCreated:
      break;
    case platform::tSemaphoreCreation::kInvalidArgument:
      recordCode(own, kStatusInvalidParameter, __FILE__, kInvalidParameterLine);
      break;
    case platform::tSemaphoreCreation::kOutOfMemory:
      recordCode(own, kStatusNoMemory, __FILE__, kNoMemoryLine);
      break;
    case platform::tSemaphoreCreation::kOtherFailure:
      recordCode(own, kStatusSystemFailure, __FILE__, kSystemFailureLine);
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
      recordCode(status, kStatusTimeout, __FILE__, kTimeoutLine);
      return false;
    case platform::tSemaphoreWait::kFailed:
      break;
  }
  recordCode(status, kStatusWaitFailed, __FILE__, kWaitFailedLine);
  return false;
}

}  // namespace nDORVANE100::nKVOMAL000
