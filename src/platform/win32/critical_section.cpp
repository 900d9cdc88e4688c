// Win32 part of platform/critical_section.h; Win32 code only.
#include "platform/critical_section.h"

#include <windows.h>

#include <system_error>

namespace nDORVANE100::platform {
namespace {

static_assert(sizeof(CRITICAL_SECTION) <= sizeof(tCriticalSectionStorage));
static_assert(alignof(CRITICAL_SECTION) <= alignof(tCriticalSectionStorage));

// A short spin before sleeping: registry operations are brief, so a waiter
// usually gets the lock without a kernel transition. Measured only under
// Wine, where eight threads on a mix of set look-ups and insertions showed
// no difference between counts from 0 to 4000 (bench/README.md), so the
// count stays as it was until it can be measured on Windows itself.
constexpr DWORD kSpinCount = 1500;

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
  EnterCriticalSection(lockIn(storage));
}

void leaveCriticalSection(tCriticalSectionStorage& storage) {
  LeaveCriticalSection(lockIn(storage));
}

}  // namespace nDORVANE100::platform
