// Win32 part of paired/system_semaphore.h.
#include "paired/system_semaphore.h"

#include <windows.h>

#include <cstring>

namespace dorvaneu_bench::paired {
namespace {

HANDLE handleOf(const unsigned char* storage) {
  HANDLE handle = nullptr;
  std::memcpy(&handle, storage, sizeof(handle));
  return handle;
}

}  // namespace

SystemSemaphore::SystemSemaphore() : storage_{} {
  HANDLE handle = CreateSemaphoreA(nullptr, 1, 2147483647, nullptr);
  std::memcpy(storage_, &handle, sizeof(handle));
}

SystemSemaphore::~SystemSemaphore() { CloseHandle(handleOf(storage_)); }

void SystemSemaphore::acquire() { WaitForSingleObject(handleOf(storage_), INFINITE); }

bool SystemSemaphore::tryAcquire() {
  return WaitForSingleObject(handleOf(storage_), 0) == WAIT_OBJECT_0;
}

void SystemSemaphore::release() { ReleaseSemaphore(handleOf(storage_), 1, nullptr); }

}  // namespace dorvaneu_bench::paired
