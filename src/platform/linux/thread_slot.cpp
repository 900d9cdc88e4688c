// Linux part of platform/thread_slot.h; Linux code only. A slot is a pthread
// key; glibc answers null for a key it never handed out.
#include "platform/thread_slot.h"

#include <pthread.h>

namespace nDORVANE100::platform {

void* readThreadSlot(uint32_t index) noexcept {
  return pthread_getspecific(static_cast<pthread_key_t>(index));
}

}  // namespace nDORVANE100::platform
