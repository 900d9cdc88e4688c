// The library's process-wide objects. They are defined together, in one
// translation unit, because C++ orders construction only within a unit: the
// set, hash and mutex registries are built in that order while the module
// loads, and destroyed in reverse when it unloads. The trace object and the
// console trace destination are constant-initialised (no code runs to build
// them) and are defined after the registries so that their destruction comes
// first.
//
// The exports reach these objects directly; no pointer to them is ever
// handed to a caller. No export may run while the module unloads: the
// registries' destructors take no lock.
#pragma once

#include "hashes/hash_registry.h"
#include "mutexes/mutex_registry.h"
#include "sets/set_registry.h"
#include "trace/console_trace_destination.h"
#include "trace/trace.h"

namespace nDORVANE100 {

// Declarations of the static instances are added here, one per object, in
// load order.

// 1: every named set of the process.
extern tSetSingleton gSetRegistry;
// 2: every named hash of the process.
extern tHashMapSingleton gHashRegistry;
// 3: every named mutex of the process.
extern tMutexSingleton gMutexRegistry;

// 4: trace object; its destination is the console trace destination.
extern nKVOMAL000::tTrace gTrace;
// 5: console trace destination.
extern nKVOMAL000::tConsoleTraceDestination gConsoleTraceDestination;

}  // namespace nDORVANE100
