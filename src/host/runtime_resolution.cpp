#include "host/runtime_resolution.h"

#include <cstdio>

#include "host/binding_cache.h"
#include "platform/fatal.h"

namespace nDORVANE100 {

const char* noRuntimeMessage() noexcept {
  return "zelkorv.lib was not called from a Zelkor process.";
}

// A message too long for the buffer is cut, still terminated: its length is
// of no interest.
const char* noFreeSlotMessage(const char* name, char* buffer) noexcept {
  static_cast<void>(
      std::snprintf(buffer, kFatalMessageRoom,
                    "zelkorv.lib was unable to locate a suitable location to resolve \"%s\". "
                    "This may happen when too many instances of Zelkor have been loaded into the "
                    "same process.",
                    name));
  return buffer;
}

const char* missingExportMessage(const char* name, char* buffer) noexcept {
  static_cast<void>(
      std::snprintf(buffer, kFatalMessageRoom, "zelkorv.lib could not locate \"%s\".", name));
  return buffer;
}

namespace {

// Kept out of line so that the resolution path carries no message buffer.
[[noreturn, gnu::cold, gnu::noinline]] void endProcessFor(const char* name, bool slotsFull) {
  char message[kFatalMessageRoom];
  platform::endProcessWithMessage(slotsFull ? noFreeSlotMessage(name, message)
                                            : missingExportMessage(name, message));
}

}  // namespace

// Everything after a look-up that found no slot serving the module: claim,
// re-bind or take over a slot, or stop.
void* bindRuntimeFunction(tFunctionRecord& record, uint64_t module, uint32_t stamp) noexcept {
  tBinding binding = lookUpRecord(record, module, stamp);
  if (!binding.served) {
    binding = takeOverUnloadedSlot(record, module, stamp);
    if (!binding.served) binding = lookUpRecord(record, module, stamp);
  }
  if (!binding.served) endProcessFor(record.name, true);
  // A module that was found but lacks the name is told apart from a record
  // whose slots are all taken.
  if (binding.function == 0) endProcessFor(record.name, false);
  return reinterpret_cast<void*>(static_cast<uintptr_t>(binding.function));
}

void stopWithoutRuntime() noexcept { platform::endProcessWithMessage(noRuntimeMessage()); }

}  // namespace nDORVANE100
