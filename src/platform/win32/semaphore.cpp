// Win32 part of platform/semaphore.h: a system semaphore object, created
// empty; Win32 code only. Every call here enters the kernel (under Wine, a
// round trip to its server): the library's semaphores come here only to
// sleep and to wake a sleeper.
#include "platform/semaphore.h"

#include <windows.h>

namespace nDORVANE100::platform {
namespace {

tSemaphoreCreationHook gCreationHook = nullptr;

HANDLE asSystem(tSemaphoreHandle handle) { return static_cast<HANDLE>(handle); }

tSemaphoreCreation translateCreationError(DWORD error) {
  switch (error) {
    case ERROR_INVALID_HANDLE:
    case ERROR_INVALID_PARAMETER:
      return tSemaphoreCreation::kInvalidArgument;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return tSemaphoreCreation::kOutOfMemory;
    default:
      return tSemaphoreCreation::kOtherFailure;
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
// shorter wait than it asked for. One system wait when the count comes in
// time.
DWORD waitForCount(HANDLE handle, uint32_t timeoutMilliseconds) {
  if (timeoutMilliseconds == 0) return WaitForSingleObject(handle, 0);
  if (timeoutMilliseconds == kSemaphoreInfinite) return WaitForSingleObject(handle, INFINITE);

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

tSemaphoreCreation createSemaphore(tSemaphoreHandle& handle) {
  handle = nullptr;
  const DWORD forced = gCreationHook != nullptr ? gCreationHook() : 0;
  if (forced != 0) return translateCreationError(forced);
  handle = CreateSemaphoreA(nullptr, 0, kSemaphoreMaximumCount, nullptr);
  return handle != nullptr ? tSemaphoreCreation::kCreated : translateCreationError(GetLastError());
}

// A null handle makes the system wait fail at once (WAIT_FAILED).
tSemaphoreWait waitSemaphore(tSemaphoreHandle handle, uint32_t timeoutMilliseconds) {
  switch (waitForCount(asSystem(handle), timeoutMilliseconds)) {
    case WAIT_OBJECT_0:
      return tSemaphoreWait::kTaken;
    case WAIT_TIMEOUT:
      return tSemaphoreWait::kTimedOut;
    default:
      return tSemaphoreWait::kFailed;
  }
}

// The system refuses a null handle and a count past the maximum; both are
// ignored by contract.
void releaseSemaphore(tSemaphoreHandle handle) { ReleaseSemaphore(asSystem(handle), 1, nullptr); }

void closeSemaphore(tSemaphoreHandle handle) {
  if (handle != nullptr) CloseHandle(asSystem(handle));
}

}  // namespace nDORVANE100::platform
