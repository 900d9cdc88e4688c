// The library's process-wide objects. They are defined together, in this one
// translation unit, because C++ orders construction only within a unit: the
// set, hash and mutex registries are built in that order while the module
// loads, and destroyed in reverse when it unloads. The trace object and the
// console trace destination are constant-initialised (no code runs to build
// them) and are defined after the registries so that their destruction comes
// first.
//
// Each object is declared beside its class; this is the one file that sees
// them all. The exports reach these objects directly; no pointer to them is
// ever handed to a caller. No export may run while the module unloads: the
// registries' destructors take no lock.
#include "hashes/hash_registry.h"
#include "mutexes/mutex_registry.h"
#include "sets/set_registry.h"
#include "trace/console_trace_destination.h"
#include "trace/trace.h"

namespace nDORVANE100 {

// Definitions in load order: 1 set registry, 2 hash registry, 3 mutex
// registry, 4 trace object, 5 console trace destination.

// Building a registry's lock throws only for a system failure other than
// lack of memory, which the lock's contract passes on
// (platform/critical_section.h). At load nothing catches it and the process
// ends; accepted, since the library cannot work without its locks.
// NOLINTBEGIN(cert-err58-cpp)
tSetSingleton gSetRegistry;
tHashMapSingleton gHashRegistry;
tMutexSingleton gMutexRegistry;
// NOLINTEND(cert-err58-cpp)

// 4 and 5 are constant-initialised (constinit: the build fails if either
// would need code at load). Their destructions are registered after the
// registries', in definition order, so they run first at unload: the console
// destination, then the trace object.
// NOLINTNEXTLINE(cert-err58-cpp): constinit, so nothing runs (or throws) at load
constinit nKVOMAL000::tTrace gTrace(&gConsoleTraceDestination);
constinit nKVOMAL000::tConsoleTraceDestination gConsoleTraceDestination;

}  // namespace nDORVANE100
