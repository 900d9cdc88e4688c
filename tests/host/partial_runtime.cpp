// A runtime module that exports its version symbol and only one of the
// runtime functions, for the stop on a missing export.
#include <cstdint>

#include "executable_export.h"

extern "C" {

DORVANEU_HOST_EXPORT uint32_t gZKRTVersion = 0x00010009u;

// Answers a recognisable address instead of a handle; never dereferenced.
DORVANEU_HOST_EXPORT void** ZkAllocHandle(uint64_t byteCount) {
  return reinterpret_cast<void**>(static_cast<uintptr_t>(0x5000 + byteCount));
}
}
