#include "host/runtime_locator.h"

#include "host/binding_settings.h"
#include "platform/module.h"
#include "platform/thread_slot.h"

namespace nDORVANE100 {

void* locateRuntimeModule() noexcept {
  // Relaxed loads: each setting is one word, published on its own; nothing
  // else is read through it.
  const uint32_t tlsIndex = gRuntimeTlsIndex.load(std::memory_order_relaxed);
  if (tlsIndex != platform::kNoThreadSlot) {
    if (void* module = platform::readThreadSlot(tlsIndex)) return module;
  }
  if (void* module = gRuntimeModule.load(std::memory_order_relaxed)) return module;

  void* executable = platform::mainExecutable();
  if (platform::findModuleSymbol(executable, "gZKRTVersion") != nullptr ||
      platform::findModuleSymbol(executable, "ZkAllocZoneHandle") != nullptr) {
    return executable;
  }
  for (const char* fileName : platform::kRuntimeModuleFileNames) {
    if (void* module = platform::findLoadedModule(fileName)) return module;
  }
  return nullptr;
}

}  // namespace nDORVANE100
