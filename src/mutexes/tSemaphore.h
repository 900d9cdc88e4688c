// tSemaphore: the counting semaphore behind every named mutex, a
// platform semaphore (platform/semaphore.h) that reports its failures in the
// caller's status record. It starts with a count of 1 and has no owner: any
// thread may release a count that another thread took.
//
// Contract:
//  - Construction never throws for a refusal of the system: the semaphore is
//    then left without a handle and the refusal is recorded into the caller's
//    record (invalid handle or parameter -52005, lack of memory -52000,
//    anything else -52008; the sites are in frame/status_sites.h). A record
//    that already holds an error keeps it.
//  - acquire(timeout, status) answers whether the count was taken. It returns
//    false at once, changing nothing, when `status` already holds an error;
//    otherwise it waits at most `timeout` milliseconds on a monotonic clock
//    (kInfinite: no limit; 0: only tests). A time-out records -52007, any
//    other failure (a semaphore without handle, say) -52015; the count is
//    unchanged then.
//  - release() raises the count by one; a refusal (no handle, or the count
//    would pass kMaximumCount) is ignored.
//  - Any thread may acquire and release at the same time; a waiting thread
//    holds no lock of the class. The object must not be destroyed while a
//    thread waits on it or is releasing it: its owner sees to that.
#pragma once

#include <cstdint>

#include "frame/status.h"
#include "platform/semaphore.h"

namespace nDORVANE100::nKVOMAL000 {

class tSemaphore {
 public:
  static constexpr uint32_t kInfinite = platform::kSemaphoreInfinite;
  static constexpr int32_t kInitialCount = platform::kSemaphoreInitialCount;
  static constexpr int32_t kMaximumCount = platform::kSemaphoreMaximumCount;

  explicit tSemaphore(tStatus& status);
  ~tSemaphore() { platform::closeSemaphore(handle); }
  tSemaphore(const tSemaphore&) = delete;
  tSemaphore& operator=(const tSemaphore&) = delete;

  bool acquire(uint32_t timeoutMilliseconds, tStatus& status);
  void release() { platform::releaseSemaphore(handle); }

  // False when the system refused to create the semaphore.
  bool hasHandle() const { return handle != nullptr; }

 private:
  platform::tSemaphoreHandle handle = nullptr;  // null when creation was refused
};

}  // namespace nDORVANE100::nKVOMAL000
