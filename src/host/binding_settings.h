// The two process-wide settings through which the host names the runtime
// module that serves it. Both are read on every forwarded call and may be set
// by any thread at any time; nothing checks or clears them.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/thread_slot.h"

namespace nDORVANE100 {

// A module handle; null until the host sets one.
extern std::atomic<void*> gRuntimeModule;
// A thread-local slot whose value, per thread, is the module serving that
// thread; platform::kNoThreadSlot until the host sets one.
extern std::atomic<uint32_t> gRuntimeTlsIndex;

}  // namespace nDORVANE100
