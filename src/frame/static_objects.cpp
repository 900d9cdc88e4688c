#include "frame/static_objects.h"

namespace nDORVANE100 {

// Definitions in load order: 1 set registry, 2 hash registry, 3 mutex
// registry, 4 trace object, 5 console trace destination.

tSetSingleton gSetRegistry;
tHashMapSingleton gHashRegistry;
tMutexSingleton gMutexRegistry;

// 4 and 5 are constant-initialised (constinit: the build fails if either
// would need code at load). Their destructions are registered after the
// registries', in definition order, so they run first at unload: the console
// destination, then the trace object.
constinit nKVOMAL000::tTrace gTrace(&gConsoleTraceDestination);
constinit nKVOMAL000::tConsoleTraceDestination gConsoleTraceDestination;

}  // namespace nDORVANE100
