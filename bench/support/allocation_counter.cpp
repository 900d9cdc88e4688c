#include "support/allocation_counter.h"

#include <malloc.h>

#include <cstddef>

// The C library's own allocator entry points, under the names it exports
// besides the public ones.
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* block);
}

namespace {

// Initial-exec TLS lives in the static TLS block: reading it never allocates,
// so the counter is safe to use inside malloc itself.
__attribute__((tls_model("initial-exec"))) thread_local uint64_t tAllocations = 0;

}  // namespace

namespace dorvaneu_bench {

uint64_t threadAllocationCount() { return tAllocations; }

}  // namespace dorvaneu_bench

// Default visibility: the executable must export these so that the loaded
// library's calls bind to them.
#define COUNTING_ALLOCATOR __attribute__((visibility("default")))

extern "C" {

COUNTING_ALLOCATOR void* malloc(size_t size) {
  ++tAllocations;
  return __libc_malloc(size);
}

COUNTING_ALLOCATOR void* calloc(size_t count, size_t size) {
  ++tAllocations;
  return __libc_calloc(count, size);
}

COUNTING_ALLOCATOR void* realloc(void* block, size_t size) {
  ++tAllocations;
  return __libc_realloc(block, size);
}

COUNTING_ALLOCATOR void* memalign(size_t alignment, size_t size) {
  ++tAllocations;
  return __libc_memalign(alignment, size);
}

COUNTING_ALLOCATOR void* aligned_alloc(size_t alignment, size_t size) {
  ++tAllocations;
  return __libc_memalign(alignment, size);
}

COUNTING_ALLOCATOR int posix_memalign(void** result, size_t alignment, size_t size) {
  if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return 22;  // EINVAL
  ++tAllocations;
  void* block = __libc_memalign(alignment, size);
  if (block == nullptr) return 12;  // ENOMEM
  *result = block;
  return 0;
}

COUNTING_ALLOCATOR void free(void* block) { __libc_free(block); }

}  // extern "C"
