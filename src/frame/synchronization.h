// tCriticalSection: the lock that every registry embeds by value, and the
// scoped guard through which the registries hold it.
#pragma once

#include <cstdint>

#include "frame/status.h"
#include "platform/critical_section.h"

namespace nDORVANE100 {

class tCriticalSection {
 public:
  constexpr tCriticalSection() = default;
  tCriticalSection(const tCriticalSection&) = delete;
  tCriticalSection& operator=(const tCriticalSection&) = delete;

  // Creates the platform lock unless `status` already holds an error (then
  // neither the lock nor the record changes). Lack of memory is recorded as
  // -52000 and leaves the lock not created; any other failure is thrown.
  void initialize(tStatus& status);

  // Deletes the platform lock if it exists; harmless when it never did.
  void release();

  void enter() { platform::enterCriticalSection(criticalSection); }
  void leave() { platform::leaveCriticalSection(criticalSection); }

  bool isInitialised() const { return initialised != 0; }

 private:
  platform::tCriticalSectionStorage criticalSection = {};
  uint8_t initialised = 0;  // set exactly while criticalSection exists
};

// Enters on construction, leaves on every way out of the scope.
class tLockGuard {
 public:
  explicit tLockGuard(tCriticalSection& entered) : lock(entered) { lock.enter(); }
  ~tLockGuard() { lock.leave(); }
  tLockGuard(const tLockGuard&) = delete;
  tLockGuard& operator=(const tLockGuard&) = delete;

 private:
  tCriticalSection& lock;
};

}  // namespace nDORVANE100
