#include "frame/static_objects.h"

namespace nDORVANE100 {

// Definitions in load order: 1 set registry, 2 hash registry, 3 mutex
// registry, 4 trace object, 5 console trace destination.

tSetSingleton gSetRegistry;
tHashMapSingleton gHashRegistry;

}  // namespace nDORVANE100
