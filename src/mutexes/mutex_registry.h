// tMutexSingleton: the process-wide map from mutex names to counting
// semaphores behind the four mutex exports.
//
// How waiting stays away from the registry lock:
//  - the operations that never wait do their semaphore operation under the
//    lock: releaseMutex releases, and acquireMutex first tries to take the
//    count without waiting. The entry cannot be destroyed meanwhile, so
//    these need nothing but the look-up; neither can be held up by a waiter,
//    which never holds the lock while it waits;
//  - only an acquire that has to wait (the count was not free and the
//    time-out is not 0) copies the entry's shared owner under the lock and
//    waits after leaving it, so a waiter never holds up a release, a create,
//    a destroy or another acquire, of this name or any other;
//  - destroyMutex removes the name at once (a later release answers no, a
//    create makes a fresh semaphore with count 1), but the semaphore itself
//    lives on until the last waiter that copied its owner is done with it:
//    nothing closes it under a waiting thread;
//  - semaphores are created, and the last owner dropped, outside the lock.
//
// An entry whose semaphore the system refused stays registered: acquire on it
// answers no at once, release answers yes and changes nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "frame/synchronization.h"
#include "platform/semaphore.h"

namespace nDORVANE100 {

class tMutexSingleton {
 public:
  tMutexSingleton();
  // Unload: discards every entry without taking the lock (no export runs
  // then), which closes the semaphores still registered, then deletes the
  // lock.
  virtual ~tMutexSingleton();
  tMutexSingleton(const tMutexSingleton&) = delete;
  tMutexSingleton& operator=(const tMutexSingleton&) = delete;

  // Yes when a mutex with count 1 was registered under `name`; no when the
  // name was already registered (its mutex is left as it was).
  bool createMutex(std::string_view name);
  // Yes when the count was taken within the time-out (milliseconds,
  // tSemaphore::kInfinite for no limit); no at once for an unknown name.
  bool acquireMutex(std::string_view name, uint32_t timeoutMilliseconds);
  // Yes when the name is registered (its count was raised, unless the system
  // refused that); no otherwise.
  bool releaseMutex(std::string_view name);
  // Yes when the name was registered and is now gone.
  bool destroyMutex(std::string_view name);

 private:
  using tSemaphoreOwner = std::shared_ptr<nKVOMAL000::tSemaphore>;

  // Whether the name is registered right now (looked up under the lock).
  bool isRegistered(std::string_view name);

  // Names compare as unsigned bytes, case-sensitively; the transparent
  // comparator lets a look-up use the caller's text without copying it.
  std::map<std::string, tSemaphoreOwner, std::less<>> mutexes;
  tCriticalSection lock;
};

}  // namespace nDORVANE100
