// A module with known exports for the symbol look-up tests, built once per
// hash table style: forty functions (enough for several names per hash
// chain), a data object, a thread-local variable, one name under two
// versions, a function kept hidden, and references to names it does not
// define itself.
#include <cstddef>
#include <cstdint>
#include <cstring>

#define PROBE_EXPORT __attribute__((visibility("default")))

extern "C" {

// Kept as written: clang-format reflows these macros differently on every
// pass.
// clang-format off
#define PROBE_FUNCTION(n) PROBE_EXPORT int probe_##n() { return n; }
#define PROBE_TEN(d) \
  PROBE_FUNCTION(d##0) PROBE_FUNCTION(d##1) PROBE_FUNCTION(d##2) PROBE_FUNCTION(d##3) \
  PROBE_FUNCTION(d##4) PROBE_FUNCTION(d##5) PROBE_FUNCTION(d##6) PROBE_FUNCTION(d##7) \
  PROBE_FUNCTION(d##8) PROBE_FUNCTION(d##9)
// clang-format on
PROBE_TEN(1)
PROBE_TEN(2)
PROBE_TEN(3)
PROBE_TEN(4)

// The runtime's marker is a data symbol.
PROBE_EXPORT uint32_t gZKRTVersion = 0x00020004u;

// Exported, but its symbol's value is an offset into each thread's block.
PROBE_EXPORT __thread int probeThreadLocal = 7;

__attribute__((visibility("hidden"))) int probeHidden() { return -1; }

// Only referred to here: one found in the C library, one never defined.
__attribute__((weak)) void ZkFreeHandle(void** handle);
PROBE_EXPORT size_t probeUsesImports(const char* text) {
  if (ZkFreeHandle != nullptr) ZkFreeHandle(nullptr);
  return std::strlen(text) + static_cast<size_t>(probeThreadLocal);
}

// probe_versioned@PROBE_1 (old, not the default) and probe_versioned@@PROBE_2.
PROBE_EXPORT int probeVersionedOld() { return 1; }
PROBE_EXPORT int probeVersionedNew() { return 2; }
__asm__(".symver probeVersionedOld,probe_versioned@PROBE_1");
__asm__(".symver probeVersionedNew,probe_versioned@@PROBE_2");
}
