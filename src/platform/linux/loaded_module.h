// What the loader says, without taking its lock, about the module loaded at
// a handle. Linux code only, for the module backend (module.cpp,
// module_stamp.cpp).
#pragma once

#include <dlfcn.h>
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
// Inline: every forwarded call of a runtime found by its file name asks it.
inline bool findLoadedAt(uintptr_t base, tLoadedModule* found) noexcept {
  dl_find_object object;
  if (base == 0 || _dl_find_object(reinterpret_cast<void*>(base), &object) != 0) return false;
  // An address inside a module (or in a gap between its segments) is no
  // handle: only the start of its mapping is.
  if (reinterpret_cast<uintptr_t>(object.dlfo_map_start) != base) return false;
  found->record = object.dlfo_link_map;
  found->mappingEnd = reinterpret_cast<uintptr_t>(object.dlfo_map_end);
  found->unwindTable = object.dlfo_eh_frame;
  return true;
}

}  // namespace nDORVANE100::platform
