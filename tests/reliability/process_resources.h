// What the process holds of the system's resources, for leak checks that
// compare many load and unload cycles with a few: on Windows its open handles
// (GetProcessHandleCount, or the system's handle list where that answers 0,
// as under Wine), the thread-local storage indexes still free (TlsAlloc
// until it refuses, then all of them freed again: a fixed number per
// process, so every index a module takes and never frees is one fewer for
// the host) and the bytes in use in all its heaps (a walk of
// every heap GetProcessHeaps lists; the C runtime's heap is among them); on
// Linux the bytes the C library's allocator has handed out (mallinfo2).
// Under the sanitizers the allocator is theirs and LeakSanitizer does the
// job instead: no byte count is taken there.
#pragma once

#include <cstdint>

namespace dorvaneu_test {

struct ProcessResources {
  bool handlesCounted = false;
  int64_t handles = 0;
  bool tlsIndexesCounted = false;
  int64_t tlsIndexesFree = 0;
  bool bytesCounted = false;
  int64_t bytesInUse = 0;
};

ProcessResources processResources();

}  // namespace dorvaneu_test
