// Linux part of support/heap_usage.h.
#include "support/heap_usage.h"

#include <malloc.h>

namespace dorvaneu_bench {

uint64_t heapBytesInUse() {
  const struct mallinfo2 info = mallinfo2();
  // Small blocks are counted in uordblks, blocks served by mmap in hblkhd.
  return info.uordblks + info.hblkhd;
}

}  // namespace dorvaneu_bench
