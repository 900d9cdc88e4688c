// Platform primitive: modules (executables and shared libraries) already
// loaded into the process, as the runtime binding sees them.
//
// A module is named by its handle: the address at which its image starts in
// memory (Windows: the HMODULE; Linux: the address where the module's first
// segment, holding its ELF header, is mapped; this is what dladdr reports as
// dli_fbase). Two modules loaded at the same time never share a handle; a
// module loaded after another was unloaded may get the same one.
//
// Nothing here ever loads a module or keeps one loaded. The Linux backend
// allocates nothing either (it only walks the loader's list and reads the
// modules' own headers), so short memory can never make a loaded module or
// one of its exports look missing there.
#pragma once

#include <cstdint>

namespace nDORVANE100::platform {

// A module handle as described above; null for none.
using tModule = void*;

// The file names under which a runtime module is searched, in this order
// (Windows: "zkrt.dll", "zkffrt.dll"; Linux: "libzkrt.so", "libzkffrt.so").
extern const char* const kRuntimeModuleFileNames[2];

// The process's main executable.
tModule mainExecutable() noexcept;

// The loaded module whose file name is `fileName` (no folder), or null.
tModule findLoadedModule(const char* fileName) noexcept;

// The address that `module` itself exports under `name` (a function or a
// data object), or null. Names the module only refers to (defined in another
// module) are not its exports. `module` must be loaded (Linux: a handle of
// no loaded module answers null; the definition is read from the module's
// own dynamic symbol table, and a name defined only under a non-default
// version, a thread-local variable or an indirect function is not taken).
void* findModuleSymbol(tModule module, const char* name) noexcept;

// Whether a module with this handle is loaded right now. Safe for a handle
// whose module has been unloaded: the handle is only compared with the
// loader's list, never followed. Any buffer the system fills belongs to the
// calling thread.
bool isModuleLoaded(tModule module) noexcept;

// A value that differs after any module has been loaded or unloaded since
// it was read, and never comes back (Linux: the sum of the loader's counts
// of modules added and removed); 0 when the platform cannot tell (Windows),
// and then nothing may be concluded from it. So an answer derived from the
// list of loaded modules while the value was G, not 0, still holds while the
// value is G. Allocates nothing (Linux: holds the loader's list lock for a
// moment, as the other walks here do).
uint64_t moduleListGeneration() noexcept;

// A 32-bit value read from the loaded module's own headers that changes with
// its build (Windows: the image version of the optional header, major part
// in the low 16 bits, minor in the high 16; Linux: the first four bytes of
// the GNU build-id note, little-endian, 0 without such a note). `module`
// must be loaded. Read on every forwarded runtime call, so it costs a few
// loads (Linux: where a module's note lies is remembered per handle, and
// trusted only while a build-id note is still found there).
uint32_t moduleStamp(tModule module) noexcept;

}  // namespace nDORVANE100::platform
