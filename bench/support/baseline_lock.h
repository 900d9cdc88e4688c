// The lock the baselines hold: the very lock class that each registry
// embeds, so that export and baseline pay for the same kind of lock.
#pragma once

#include "frame/status.h"
#include "frame/synchronization.h"

namespace dorvaneu_bench {

class BaselineLock {
 public:
  BaselineLock() {
    nDORVANE100::tStatus status;
    lock_.initialize(status);
  }
  ~BaselineLock() { lock_.release(); }
  BaselineLock(const BaselineLock&) = delete;
  BaselineLock& operator=(const BaselineLock&) = delete;

  nDORVANE100::tCriticalSection& get() { return lock_; }

 private:
  nDORVANE100::tCriticalSection lock_;
};

using BaselineGuard = nDORVANE100::tLockGuard;

}  // namespace dorvaneu_bench
