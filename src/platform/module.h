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
// allocates nothing either (it only asks the loader's lock-free table or
// walks its list, and reads the modules' own headers), so short memory can
// never make a loaded module or one of its exports look missing there.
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
// module) are not its exports. `module` must be loaded (Linux: in any link
// namespace; a handle of no loaded module answers null; the definition is
// read from the module's own dynamic symbol table, and a name defined only
// under a non-default version, a thread-local variable or an indirect
// function is not taken).
void* findModuleSymbol(tModule module, const char* name) noexcept;

// Whether a module with this handle is loaded right now (Linux: in any link
// namespace). Safe for a handle whose module has been unloaded: the handle
// is only compared with what the loader lists, never followed. Any buffer
// the system fills belongs to the calling thread.
bool isModuleLoaded(tModule module) noexcept;

// A nonzero value that names the present load of the module whose handle is
// `module`, found without taking any lock and without writing anything
// shared (Linux: the loader's record of the module, from _dl_find_object, in
// any link namespace); 0 when no module is loaded there, or when the
// platform cannot tell (Windows), and then nothing may be concluded from it.
// A module loaded after another was unloaded may be given the same value
// (the loader reuses its records), so a caller that remembers a module by it
// compares the module's stamp too.
uintptr_t moduleLoadIdentity(tModule module) noexcept;

// moduleStamp(module), when the present load of `module` is `load` (a value
// moduleLoadIdentity gave); false, with nothing read from the module, when it
// is not (the module was unloaded, or another one was loaded there; always on
// Windows, where no load has an identity). In one step, with no lock and
// nothing written: how a caller that remembers a module checks it on every
// call.
bool moduleStampOfLoad(tModule module, uintptr_t load, uint32_t* stamp) noexcept;

// A 32-bit value read from the loaded module's own headers that changes with
// its build (Windows: the image version of the optional header, major part
// in the low 16 bits, minor in the high 16; Linux: the first four bytes of
// the GNU build-id note, little-endian, and without such a note a digest of
// the module's program headers and dynamic symbol and string tables).
// `module` must be loaded. Read on every forwarded runtime call, so it costs
// a few loads (Linux: where a module's note lies is remembered per handle,
// and trusted only while a build-id note is still found there; a digest is
// computed once per load of a module and trusted while the loader reports
// the same load, module_stamp.cpp says how far that goes).
uint32_t moduleStamp(tModule module) noexcept;

}  // namespace nDORVANE100::platform
