// tTrace: the trace object of the platform-abstraction layer. Its one
// process-wide instance is fixed data: the constructor is constexpr, so the
// instance is constant-initialised and no code runs to build it at load.
// Nothing in the library constructs its lock or traces through it; its
// destruction at unload only clears `active`.
#pragma once

#include <cstdint>

#include "frame/synchronization.h"
#include "trace/trace_destination.h"

namespace nDORVANE100::nKVOMAL000 {

class tTrace {
 public:
  constexpr explicit tTrace(iTraceDestination* destination) : destination_(destination) {}
  tTrace(const tTrace&) = delete;
  tTrace& operator=(const tTrace&) = delete;

  // Clears `active`; releases the lock if it was constructed.
  virtual ~tTrace();

  iTraceDestination* destination() const { return destination_; }
  bool isActive() const { return active_ != 0; }
  bool isLockConstructed() const { return lockConstructed_ != 0; }
  bool isLockInitialised() const { return lock_.isInitialised(); }

 private:
  iTraceDestination* destination_;
  uint8_t active_ = 1;
  uint8_t lockConstructed_ = 0;  // set exactly while lock_ is constructed
  tCriticalSection lock_;
};

}  // namespace nDORVANE100::nKVOMAL000
