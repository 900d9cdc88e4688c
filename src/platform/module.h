// Platform primitive: modules already loaded into the process, and the
// addresses of their exports. Nothing here ever loads a module or keeps one
// loaded: a module found by name stays loaded only as long as whoever loaded
// it keeps it.
#pragma once

namespace nDORVANE100::platform {

// An opaque module identity; null for none.
using tModule = void*;

// The loaded module whose file name is `fileName` (no folder), or null when
// no such module is loaded. Takes no reference on the module.
tModule findLoadedModule(const char* fileName);

// The address that `module` exports under `name`, or null.
void* findModuleSymbol(tModule module, const char* name);

}  // namespace nDORVANE100::platform
