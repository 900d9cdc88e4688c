#include "frame/static_objects.h"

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
