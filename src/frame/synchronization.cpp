#include "frame/synchronization.h"

#include "frame/status_sites.h"

namespace nDORVANE100 {

void tCriticalSection::initialize(tStatus& status) {
  initialised = 0;
  if (status.holdsError()) return;
  if (platform::createCriticalSection(criticalSection) == platform::tLockCreation::kCreated) {
    initialised = 1;
    return;
  }
  recordAt(status, kSiteLockNoMemory);
}

void tCriticalSection::release() {
  if (initialised == 0) return;
  platform::deleteCriticalSection(criticalSection);
  initialised = 0;
}

}  // namespace nDORVANE100
