// What the loader says, without taking its lock, about the module loaded at
// a handle. Linux code only, for the module backend (module.cpp,
// module_stamp.cpp).
#pragma once

#include <link.h>

#include <cstdint>

namespace nDORVANE100::platform {

// The loader's entry for one loaded module: its record (struct link_map),
// and where its mapping ends and its unwind table lies, as _dl_find_object
// reports them.
struct tLoadedModule {
  const link_map* record = nullptr;
  uintptr_t mappingEnd = 0;
  const void* unwindTable = nullptr;
};

// Whether a module is loaded whose mapping starts at `base` (its handle), in
// any link namespace, and if so its entry. Asks _dl_find_object, which reads
// the loader's lock-free table (a version word it re-checks) and writes
// nothing shared, so that it can run on every forwarded call. Modules whose
// first mapping the loader does not start at their handle (a main program
// mapped with gaps) are not found this way; module.cpp then walks the list.
bool findLoadedAt(uintptr_t base, tLoadedModule* found) noexcept;

}  // namespace nDORVANE100::platform
