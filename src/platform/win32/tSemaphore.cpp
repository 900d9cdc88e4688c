// Win32 part of platform/semaphore.h: a system semaphore object; Win32 code
// only.
#include "platform/semaphore.h"

#include <windows.h>

namespace nDORVANE100::nKVOMAL000 {
namespace {

tSemaphoreCreationHook gCreationHook = nullptr;

HANDLE asSystem(void* handle) { return static_cast<HANDLE>(handle); }

void recordCreationRefusal(tStatus& status, DWORD error) {
  switch (error) {
    case ERROR_INVALID_HANDLE:
    case ERROR_INVALID_PARAMETER:
      recordCode(status, kStatusInvalidParameter, __FILE__, tSemaphore::kInvalidParameterLine);
      break;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      recordCode(status, kStatusNoMemory, __FILE__, tSemaphore::kNoMemoryLine);
      break;
    default:
      recordCode(status, kStatusSystemFailure, __FILE__, tSemaphore::kSystemFailureLine);
      break;
  }
}

int64_t performanceCounter() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now.QuadPart;
}

// Waits for the count, at most `timeoutMilliseconds`. The system may end a
// finite wait up to a timer tick early; a time-out is reported only once the
// whole time has passed on the performance counter, so a caller never sees a
// shorter wait than it asked for. A free count is taken without reading any
// clock.
DWORD waitForCount(HANDLE handle, uint32_t timeoutMilliseconds) {
  const DWORD first = WaitForSingleObject(handle, 0);
  if (first != WAIT_TIMEOUT || timeoutMilliseconds == 0) return first;
  if (timeoutMilliseconds == tSemaphore::kInfinite) return WaitForSingleObject(handle, INFINITE);

  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  const int64_t perSecond = frequency.QuadPart;
  // Split so that a time-out of 2^32 ms times any counter frequency stays
  // within 64 bits.
  const int64_t ticks = static_cast<int64_t>(timeoutMilliseconds / 1000) * perSecond +
                        static_cast<int64_t>(timeoutMilliseconds % 1000) * perSecond / 1000;
  const int64_t deadline = performanceCounter() + ticks;
  DWORD remaining = timeoutMilliseconds;
  for (;;) {
    const DWORD outcome = WaitForSingleObject(handle, remaining);
    if (outcome != WAIT_TIMEOUT) return outcome;
    const int64_t left = deadline - performanceCounter();
    if (left <= 0) return WAIT_TIMEOUT;
    // Round up: waiting a fraction of a millisecond too long is allowed,
    // too short is not.
    remaining = static_cast<DWORD>(left / perSecond * 1000 +
                                   ((left % perSecond) * 1000 + perSecond - 1) / perSecond);
  }
}

}  // namespace

void setSemaphoreCreationHook(tSemaphoreCreationHook hook) { gCreationHook = hook; }

tSemaphore::tSemaphore(tStatus& status) {
  tStatus own;
  DWORD error = gCreationHook != nullptr ? gCreationHook() : 0;
  if (error == 0) {
    handle = CreateSemaphoreA(nullptr, kInitialCount, kMaximumCount, nullptr);
    if (handle == nullptr) error = GetLastError();
  }
  if (handle == nullptr) recordCreationRefusal(own, error);
  merge(status, own);
}

tSemaphore::~tSemaphore() {
  if (handle != nullptr) CloseHandle(asSystem(handle));
}

bool tSemaphore::acquire(uint32_t timeoutMilliseconds, tStatus& status) {
  if (status.holdsError()) return false;
  switch (waitForCount(asSystem(handle), timeoutMilliseconds)) {
    case WAIT_OBJECT_0:
      return true;
    case WAIT_TIMEOUT:
      recordCode(status, kStatusTimeout, __FILE__, kTimeoutLine);
      return false;
    default:
      recordCode(status, kStatusWaitFailed, __FILE__, kWaitFailedLine);
      return false;
  }
}

void tSemaphore::release() { ReleaseSemaphore(asSystem(handle), 1, nullptr); }

}  // namespace nDORVANE100::nKVOMAL000
