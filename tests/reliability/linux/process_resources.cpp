// Linux half of process_resources.h: the bytes the C library's allocator has
// handed out.
#include <malloc.h>

#include "reliability/process_resources.h"

namespace dorvaneu_test {

ProcessResources processResources() {
  ProcessResources resources;
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  resources.bytesCounted = true;
  resources.bytesInUse = static_cast<int64_t>(mallinfo2().uordblks);
#endif
  return resources;
}

}  // namespace dorvaneu_test
