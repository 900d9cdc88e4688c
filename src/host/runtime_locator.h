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

// What the search for a thread that neither setting names a module for
// (the executable, then the file names) keeps between calls. Written by
// runtime_locator.cpp, which says how; read inline by every forwarded call.
namespace search_state {

// Whether the main executable is the runtime: fixed for the life of the
// process (the executable is never unloaded and its exports never change),
// so it is asked once. kNotAsked until then, kNotTheRuntime, or else the
// executable's handle.
inline constexpr uintptr_t kNotAsked = 0;
inline constexpr uintptr_t kNotTheRuntime = 1;
extern std::atomic<uintptr_t> gExecutable;

// The module last found under the first file name, with its load identity
// and stamp: a sequence lock.
struct tRememberedAnswer {
  std::atomic<uint64_t> sequence{0};  // even at rest, odd while rewritten
  std::atomic<uintptr_t> module{0};   // 0: nothing remembered
  std::atomic<uintptr_t> load{0};
  std::atomic<uint32_t> stamp{0};
};
extern tRememberedAnswer gRemembered;

}  // namespace search_state

// Everything the inline look-up below does not answer: asking the
// executable once, and the search by file name, which remembers what it
// finds under the first name. `seen` is the answer's sequence as the caller
// read it.
[[gnu::noinline]] tRuntime searchUnsetRuntime(uint64_t seen) noexcept;

// Steps 3 to 5 of the search below, for a thread that neither setting names
// a module for: the executable, asked once; then the module remembered from
// the last search by file name, while the platform reports, without a lock,
// that the same load is still mapped at its handle with the same stamp; else
// a new search. So that a call with nothing set costs little more than one
// with the module set, all but the search is inline.
inline tRuntime unsetRuntime() noexcept {
  using namespace search_state;
  // Relaxed: the executable's answer is one word and publishes nothing else.
  const uintptr_t executable = gExecutable.load(std::memory_order_relaxed);
  if (executable > kNotTheRuntime) {
    void* module = reinterpret_cast<void*>(executable);
    return {module, platform::moduleStamp(module)};
  }
  // The reader's side of the sequence lock (runtime_locator.cpp): acquire on
  // the sequence and on the three words, then the sequence again.
  const uint64_t seen = gRemembered.sequence.load(std::memory_order_acquire);
  const uintptr_t module = gRemembered.module.load(std::memory_order_acquire);
  const uintptr_t load = gRemembered.load.load(std::memory_order_acquire);
  const uint32_t stamp = gRemembered.stamp.load(std::memory_order_acquire);
  const bool steady =
      (seen & 1) == 0 && gRemembered.sequence.load(std::memory_order_relaxed) == seen;
  if (executable == kNotTheRuntime && steady && module != 0) {
    void* remembered = reinterpret_cast<void*>(module);
    // The load first: the stamp is read from the module's headers, which are
    // followed only once the module is known to be loaded.
    if (platform::moduleLoadIdentity(remembered) == load) {
      const uint32_t now = platform::moduleStamp(remembered);
      if (now == stamp) return {remembered, now};
    }
  }
  return searchUnsetRuntime(seen);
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
