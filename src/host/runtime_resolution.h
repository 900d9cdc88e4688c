// Resolving a runtime function for the calling thread: what every forwarding
// entry does before it passes its call on.
#pragma once

#include <cstdint>

#include "host/binding_cache.h"
#include "host/function_records.h"
#include "host/runtime_locator.h"

namespace nDORVANE100 {

// The slow ways out of a resolution, out of line so that the call served
// from its slot carries none of their registers: binding the record for
// `module` (claim, re-bind or take over a slot, or stop), and the stop when
// there is no runtime module.
[[gnu::noinline]] void* bindRuntimeFunction(tFunctionRecord& record, uint64_t module,
                                            uint32_t stamp) noexcept;
[[noreturn, gnu::cold, gnu::noinline]] void stopWithoutRuntime() noexcept;

// The address of the record's function in the runtime module that serves
// the calling thread; never null. When there is no runtime module, when every
// slot of the record serves another module that is still loaded, or when the
// module does not export the name, the process ends (exit code 1) after a
// message that says which of the three it was. Inline into each forwarding
// entry: a call whose module already has its slot costs the module's
// location, its stamp and a read of the slots.
inline void* resolveRuntimeFunction(tFunctionRecord& record) noexcept {
  const tRuntime runtime = locateRuntime();
  if (runtime.module == nullptr) stopWithoutRuntime();
  const auto module = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(runtime.module));
  const tBinding cached = servingSlot(record, module, runtime.stamp);
  if (cached.served && cached.function != 0) {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(cached.function));
  }
  return bindRuntimeFunction(record, module, runtime.stamp);
}

// The three messages, for a record's name (`buffer` of at least
// kFatalMessageRoom bytes receives the text).
inline constexpr unsigned kFatalMessageRoom = 256;
const char* noRuntimeMessage() noexcept;
const char* noFreeSlotMessage(const char* name, char* buffer) noexcept;
const char* missingExportMessage(const char* name, char* buffer) noexcept;

}  // namespace nDORVANE100
