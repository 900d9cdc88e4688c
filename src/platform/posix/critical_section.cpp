// POSIX part of platform/critical_section.h; POSIX code only.
#include "platform/critical_section.h"

#include <pthread.h>

#include <cerrno>
#include <new>
#include <system_error>

namespace nDORVANE100::platform {
namespace {

static_assert(sizeof(pthread_mutex_t) <= sizeof(tCriticalSectionStorage));
static_assert(alignof(pthread_mutex_t) <= alignof(tCriticalSectionStorage));

tCriticalSectionCreationHook gCreationHook = nullptr;

pthread_mutex_t* asSystem(tCriticalSectionStorage& storage) {
  return reinterpret_cast<pthread_mutex_t*>(storage.bytes);
}

}  // namespace

void setCriticalSectionCreationHook(tCriticalSectionCreationHook hook) { gCreationHook = hook; }

// cppcheck-suppress constParameter ; the lock is built in `storage` (placement new)
tLockCreation createCriticalSection(tCriticalSectionStorage& storage) {
  if (gCreationHook != nullptr && gCreationHook() != tLockCreation::kCreated) {
    return tLockCreation::kOutOfMemory;
  }
  pthread_mutexattr_t attributes;
  int result = pthread_mutexattr_init(&attributes);
  if (result == 0) {
    // Re-entrant, like the Windows critical section the contract is modelled on.
    result = pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    if (result == 0) result = pthread_mutex_init(new (storage.bytes) pthread_mutex_t, &attributes);
    pthread_mutexattr_destroy(&attributes);
  }
  if (result == 0) return tLockCreation::kCreated;
  if (result == ENOMEM || result == EAGAIN) return tLockCreation::kOutOfMemory;
  throw std::system_error(result, std::generic_category(), "pthread_mutex_init");
}

void deleteCriticalSection(tCriticalSectionStorage& storage) {
  pthread_mutex_destroy(asSystem(storage));
}

void enterCriticalSection(tCriticalSectionStorage& storage) {
  pthread_mutex_lock(asSystem(storage));
}

void leaveCriticalSection(tCriticalSectionStorage& storage) {
  pthread_mutex_unlock(asSystem(storage));
}

}  // namespace nDORVANE100::platform
