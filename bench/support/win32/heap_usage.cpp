// Win32 part of support/heap_usage.h: every busy block of every heap of the
// process, its data and the heap's overhead for it.
#include "support/heap_usage.h"

#include <windows.h>

#include <vector>

namespace dorvaneu_bench {

uint64_t heapBytesInUse() {
  // The list of heaps is the one allocation made here; it exists, and is
  // counted, in every reading alike.
  std::vector<HANDLE> heaps(64);
  DWORD count = GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data());
  if (count > heaps.size()) {
    heaps.resize(count + 16);
    count = GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data());
  }
  uint64_t total = 0;
  for (DWORD i = 0; i < count && i < heaps.size(); ++i) {
    if (!HeapLock(heaps[i])) continue;
    PROCESS_HEAP_ENTRY entry{};
    while (HeapWalk(heaps[i], &entry)) {
      if ((entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) != 0) total += entry.cbData + entry.cbOverhead;
    }
    HeapUnlock(heaps[i]);
  }
  return total;
}

}  // namespace dorvaneu_bench
