// The system's own counting semaphore, used directly, as a caller without
// the library would (Windows: a Win32 semaphore object; Linux: a POSIX
// semaphore). Starts with a count of 1.
#pragma once

#include <cstdint>

namespace dorvaneu_bench::paired {

class SystemSemaphore {
 public:
  SystemSemaphore();
  ~SystemSemaphore();
  SystemSemaphore(const SystemSemaphore&) = delete;
  SystemSemaphore& operator=(const SystemSemaphore&) = delete;

  // Takes the count, waiting for it without limit.
  void acquire();
  // Takes the count if it is free at once; answers whether it did.
  bool tryAcquire();
  void release();

 private:
  alignas(8) unsigned char storage_[64];
};

}  // namespace dorvaneu_bench::paired
