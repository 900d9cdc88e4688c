// The heap bytes in use in the whole process, blocks and the allocator's own
// bookkeeping per block, as the system's allocator counts them (Linux:
// glibc's mallinfo2; Windows: a walk over every heap of the process, which
// holds the C runtime's heap that the library, the lean runtime and the
// benchmarks all allocate from). Differences between two readings give the
// memory a container took. Both timing programs measure memory with it.
#pragma once

#include <cstdint>

namespace dorvaneu_bench {

uint64_t heapBytesInUse();

}  // namespace dorvaneu_bench
