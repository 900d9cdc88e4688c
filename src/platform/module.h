// Platform primitive: modules (executables and shared libraries) already
// loaded into the process, as the runtime binding sees them.
//
// A module is named by its handle: the address at which its image starts in
// memory (Windows: the HMODULE; POSIX: the address where the module's first
// segment, holding its ELF header, is mapped; this is what dladdr reports as
// dli_fbase). Two modules loaded at the same time never share a handle; a
// module loaded after another was unloaded may get the same one.
//
// Nothing here ever loads a module or keeps one loaded.
#pragma once

#include <cstdint>

namespace nDORVANE100::platform {

// A module handle as described above; null for none.
using tModule = void*;

// The file names under which a runtime module is searched, in this order
// (Windows: "zkrt.dll", "zkffrt.dll"; POSIX: "libzkrt.so", "libzkffrt.so").
extern const char* const kRuntimeModuleFileNames[2];

// The process's main executable.
tModule mainExecutable() noexcept;

// The loaded module whose file name is `fileName` (no folder), or null.
tModule findLoadedModule(const char* fileName) noexcept;

// The address that `module` itself exports under `name`, or null. `module`
// must be loaded.
void* findModuleSymbol(tModule module, const char* name) noexcept;

// Whether a module with this handle is loaded right now. Safe for a handle
// whose module has been unloaded: the handle is only compared with the
// loader's list, never followed. Any buffer the system fills belongs to the
// calling thread.
bool isModuleLoaded(tModule module) noexcept;

// A 32-bit value read from the loaded module's own headers that changes with
// its build (Windows: the image version of the optional header, major part
// in the low 16 bits, minor in the high 16; POSIX: the first four bytes of
// the GNU build-id note, little-endian, 0 without such a note). `module`
// must be loaded.
uint32_t moduleStamp(tModule module) noexcept;

}  // namespace nDORVANE100::platform
