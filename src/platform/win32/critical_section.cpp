// Win32 part of platform/critical_section.h; Win32 code only.
#include "platform/critical_section.h"
#include "platform/lock_spin.h"

#include <windows.h>

#include <system_error>

namespace nDORVANE100::platform {
namespace {

static_assert(sizeof(CRITICAL_SECTION) <= sizeof(tCriticalSectionStorage));
static_assert(alignof(CRITICAL_SECTION) <= alignof(tCriticalSectionStorage));

// The critical section's own spin, inside EnterCriticalSection. A thread
// reaches that call only after it has waited as platform/lock_spin.h says,
// trying with TryEnterCriticalSection, which never queues it among the
// critical section's waiters; so it blocks there at once. Under Wine the
// critical section's own spin made no difference for any count from 0 to
// 16000, eight threads reaching about 0.25 of one thread's throughput:
// once a thread waits inside EnterCriticalSection, the others queue behind
// it. Waiting in front of the call took that to 0.5-0.9
// (bench/README.md, "Registry lock under contention").
constexpr DWORD kSpinCount = 0;

tCriticalSectionCreationHook gCreationHook = nullptr;

CRITICAL_SECTION* lockIn(tCriticalSectionStorage& storage) {
  return reinterpret_cast<CRITICAL_SECTION*>(storage.bytes);
}

}  // namespace

void setCriticalSectionCreationHook(tCriticalSectionCreationHook hook) { gCreationHook = hook; }

tLockCreation createCriticalSection(tCriticalSectionStorage& storage) {
  if (gCreationHook != nullptr && gCreationHook() != tLockCreation::kCreated) {
    return tLockCreation::kOutOfMemory;
  }
  // Older systems raised STATUS_NO_MEMORY (0xC0000017) from
  // InitializeCriticalSection; this form reports the same condition as a
  // FALSE result with a memory error instead, which needs no structured
  // exception handling.
  if (InitializeCriticalSectionAndSpinCount(lockIn(storage), kSpinCount) != FALSE) {
    return tLockCreation::kCreated;
  }
  const DWORD error = GetLastError();
  if (error == ERROR_NOT_ENOUGH_MEMORY || error == ERROR_OUTOFMEMORY ||
      error == static_cast<DWORD>(STATUS_NO_MEMORY)) {
    return tLockCreation::kOutOfMemory;
  }
  throw std::system_error(static_cast<int>(error), std::system_category(),
                          "InitializeCriticalSectionAndSpinCount");
}

void deleteCriticalSection(tCriticalSectionStorage& storage) {
  DeleteCriticalSection(lockIn(storage));
}

void enterCriticalSection(tCriticalSectionStorage& storage) {
  CRITICAL_SECTION* lock = lockIn(storage);
  // Also the holder's own re-entry.
  if (TryEnterCriticalSection(lock) != FALSE) return;
  if (takeBeforeBlocking([&] { return TryEnterCriticalSection(lock) != FALSE; },
                         [] { SwitchToThread(); })) {
    return;
  }
  EnterCriticalSection(lock);
}

void leaveCriticalSection(tCriticalSectionStorage& storage) {
  LeaveCriticalSection(lockIn(storage));
}

}  // namespace nDORVANE100::platform
