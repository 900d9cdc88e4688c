// Whether a module is still mapped into the process, asked the loader
// without loading it: after its last unload a module must be gone, not just
// released (a module the loader has marked as never to be unloaded would
// keep its static objects, and whatever they own, for the whole process).
#pragma once

#include "host_platform.h"

namespace dorvaneu_test {

// `fileName` is a file name without folder, loaded from the test program's
// folder. Linux: a no-load dlopen finds it, or the loader's module list
// (dl_iterate_phdr) names it. Windows: GetModuleHandle finds it.
using dorvaneu_hostkit::isModuleMapped;

}  // namespace dorvaneu_test
