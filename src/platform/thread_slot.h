// Platform primitive: reading the calling thread's value in a thread-local
// storage slot that the host created and fills (Windows: a TLS index; Linux:
// a pthread key). The library never creates, writes or frees such a slot.
#pragma once

#include <cstdint>

namespace nDORVANE100::platform {

// The index value that names no slot.
inline constexpr uint32_t kNoThreadSlot = 4294967295u;

// The calling thread's value in slot `index`; null when it holds none or the
// index is not a valid slot. Takes no lock and allocates nothing.
void* readThreadSlot(uint32_t index) noexcept;

}  // namespace nDORVANE100::platform
