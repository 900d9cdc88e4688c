#include "frame/synchronization.h"

namespace nDORVANE100 {

void tCriticalSection::initialize(tStatus& status) {
  initialised_ = 0;
  if (status.holdsError()) return;
  if (platform::createCriticalSection(criticalSection_) == platform::tLockCreation::kCreated) {
    initialised_ = 1;
    return;
  }
  recordCode(status, kStatusNoMemory, __FILE__, kNoMemoryLine);
}

void tCriticalSection::release() {
  if (initialised_ == 0) return;
  platform::deleteCriticalSection(criticalSection_);
  initialised_ = 0;
}

}  // namespace nDORVANE100
