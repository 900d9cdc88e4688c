// Win32 part of platform/thread_slot.h; Win32 code only.
#include "platform/thread_slot.h"

#include <windows.h>

namespace nDORVANE100::platform {

void* readThreadSlot(uint32_t index) noexcept { return TlsGetValue(index); }

}  // namespace nDORVANE100::platform
