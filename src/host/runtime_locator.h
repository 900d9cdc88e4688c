// Finding the runtime module that serves the calling thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "host/binding_settings.h"
#include "platform/module.h"
#include "platform/thread_slot.h"

namespace nDORVANE100 {

// A runtime module and its stamp (platform::moduleStamp), read together:
// what a forwarded call binds its function for.
struct tRuntime {
  void* module = nullptr;  // null: no runtime module serves the thread
  uint32_t stamp = 0;
};

// Steps 3 to 5 of the search below (the executable, then the file names),
// for a thread that neither setting names a module for. The executable's
// answer is asked once; a module found under the first file name is
// remembered and, on every later call, checked without a lock to be still
// the same load with the same stamp (runtime_locator.cpp), so that a call
// with nothing set costs little more than one with the module set.
tRuntime searchUnsetRuntime() noexcept;

// The first that yields a module: the calling thread's value in the host's
// thread-local slot (when one is set and the value is not null); the module
// set by the host; the main executable when it exports "gZKRTVersion" or
// "ZkAllocZoneHandle"; the loaded runtime module under its first, then its
// second file name. No module when there is none. Never loads a module;
// takes no lock of the library's own and allocates nothing. Inline: every
// forwarded call starts here, and a call served by a setting costs a load or
// two and the stamp.
inline tRuntime locateRuntime() noexcept {
  // Relaxed loads: each setting is one word, published on its own; nothing
  // else is read through it.
  const uint32_t tlsIndex = gRuntimeTlsIndex.load(std::memory_order_relaxed);
  if (tlsIndex != platform::kNoThreadSlot) {
    if (void* module = platform::readThreadSlot(tlsIndex)) {
      return {module, platform::moduleStamp(module)};
    }
  }
  if (void* module = gRuntimeModule.load(std::memory_order_relaxed)) {
    return {module, platform::moduleStamp(module)};
  }
  return searchUnsetRuntime();
}

// The module alone.
inline void* locateRuntimeModule() noexcept { return locateRuntime().module; }

}  // namespace nDORVANE100
