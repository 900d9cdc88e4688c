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

// Whether the main executable is the runtime: fixed for the life of the
// process (the executable is never unloaded and its exports never change),
// so it is asked once (runtime_locator.cpp). kExecutableNotAsked until then,
// kExecutableNotTheRuntime, or else the executable's handle.
inline constexpr uintptr_t kExecutableNotAsked = 0;
inline constexpr uintptr_t kExecutableNotTheRuntime = 1;
extern std::atomic<uintptr_t> gExecutableRuntime;

// Steps 4 and 5 of the search below, and step 3 until the executable has
// been asked: the module remembered from the last search by file name, while
// the platform reports, without a lock, that the same load is still mapped
// at its handle with the same stamp (and, for a module found under the
// second name, while the search made again every few milliseconds gives
// it); else a new search, which remembers what it finds (runtime_locator.cpp
// says how). Out of line, so that a call served by a setting carries none of
// its registers.
[[gnu::noinline]] tRuntime searchUnsetRuntime() noexcept;

// Steps 3 to 5 of the search below, for a thread that neither setting names
// a module for.
inline tRuntime unsetRuntime() noexcept {
  // Relaxed: the executable's answer is one word and publishes nothing else.
  const uintptr_t executable = gExecutableRuntime.load(std::memory_order_relaxed);
  if (executable > kExecutableNotTheRuntime) {
    void* module = reinterpret_cast<void*>(executable);
    return {module, platform::moduleStamp(module)};
  }
  return searchUnsetRuntime();
}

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
  return unsetRuntime();
}

// The module alone.
inline void* locateRuntimeModule() noexcept { return locateRuntime().module; }

}  // namespace nDORVANE100
