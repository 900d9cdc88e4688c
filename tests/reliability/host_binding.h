// What a host hands the library's binding settings: the handle naming a
// loaded runtime module, and thread-local slots of its own (host_platform.h),
// checked: one that cannot be had fails the running test.
#pragma once

#include <cstdint>

#include "host_platform.h"
#include "loaded_module.h"

namespace dorvaneu_test {

// The handle through which the host names a loaded module to SetZKRTModule:
// the HMODULE on Windows, the address of the module's ELF header on Linux.
void* moduleHandleForBinding(const dorvaneu_hostkit::LoadedModule& module, const char* anyExport);

// A thread-local slot of the host's own, as SetZKRTTLSIndex takes it. Each
// thread sets its own value.
uint32_t newThreadSlot();
using dorvaneu_hostkit::deleteThreadSlot;
using dorvaneu_hostkit::setThreadSlot;

}  // namespace dorvaneu_test
