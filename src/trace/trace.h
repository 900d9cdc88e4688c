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
  constexpr explicit tTrace(iTraceDestination* target) : destination(target) {}
  tTrace(const tTrace&) = delete;
  tTrace& operator=(const tTrace&) = delete;

  // Clears `active`; releases the lock if it was constructed.
  virtual ~tTrace();

  iTraceDestination* traceDestination() const { return destination; }
  bool isActive() const { return active != 0; }
  bool isLockConstructed() const { return lockConstructed != 0; }
  bool isLockInitialised() const { return lock.isInitialised(); }

 private:
  iTraceDestination* destination;
  uint8_t active = 1;
  uint8_t lockConstructed = 0;  // set exactly while `lock` is constructed
  tCriticalSection lock;
};

}  // namespace nDORVANE100::nKVOMAL000

namespace nDORVANE100 {

// The trace object; its destination is gConsoleTraceDestination. Defined, in
// load order with the other static objects, in module/static_objects.cpp.
extern nKVOMAL000::tTrace gTrace;

}  // namespace nDORVANE100
