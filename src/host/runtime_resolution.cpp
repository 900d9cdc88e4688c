#include "host/runtime_resolution.h"

#include <cstdio>

#include "host/binding_cache.h"
#include "host/runtime_locator.h"
#include "platform/fatal.h"
#include "platform/module.h"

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

namespace {

// Everything after a look-up that found no slot serving the module: claim,
// re-bind or take over a slot, or stop. Out of line, so that the call served
// from its slot carries none of it.
[[gnu::noinline]] void* bindRuntimeFunction(tFunctionRecord& record, uint64_t module,
                                            uint32_t stamp) {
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

}  // namespace

void* resolveRuntimeFunction(tFunctionRecord& record) noexcept {
  void* located = locateRuntimeModule();
  if (located == nullptr) platform::endProcessWithMessage(noRuntimeMessage());

  const auto module = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(located));
  const uint32_t stamp = platform::moduleStamp(located);
  const tBinding cached = servingSlot(record, module, stamp);
  if (cached.served && cached.function != 0) {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(cached.function));
  }
  return bindRuntimeFunction(record, module, stamp);
}

}  // namespace nDORVANE100
