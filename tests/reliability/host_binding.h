// What a host hands the library's binding settings: the handle naming a
// loaded runtime module, and thread-local slots of its own.
#pragma once

#include <cstdint>

#include "support/shared_library.h"

namespace dorvaneu_test {

// The handle through which the host names a loaded module to SetZKRTModule:
// the HMODULE on Windows, the address of the module's ELF header on Linux.
void* moduleHandleForBinding(const SharedLibrary& module, const char* anyExport);

// A thread-local slot of the host's own, as SetZKRTTLSIndex takes it: a TLS
// index on Windows, a pthread key on Linux. Each thread sets its own value.
uint32_t newThreadSlot();
void setThreadSlotValue(uint32_t slot, void* value);
void freeThreadSlot(uint32_t slot);

}  // namespace dorvaneu_test
