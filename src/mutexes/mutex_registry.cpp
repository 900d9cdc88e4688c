#include "mutexes/mutex_registry.h"

#include <utility>

namespace nDORVANE100 {

using nKVOMAL000::tSemaphore;

tMutexSingleton::tMutexSingleton() {
  tStatus status;
  lock.initialize(status);
}

tMutexSingleton::~tMutexSingleton() {
  mutexes.clear();
  lock.release();
}

bool tMutexSingleton::isRegistered(const tHashedName& name) {
  tLockGuard guard(lock);
  return mutexes.find(name) != mutexes.end();
}

bool tMutexSingleton::createMutex(std::string_view name) {
  const tHashedName hashed(name);
  // A taken name is told at once, without making a semaphore for nothing.
  if (isRegistered(hashed)) return false;
  // Built before the lock is taken: creating a system semaphore may enter the
  // kernel. When another thread registered the name in the meantime, the new
  // semaphore is closed again after the lock is left. A refused creation is
  // not looked at: the entry then holds a semaphore without handle. The
  // library's memory running out, for the semaphore as for the entry,
  // throws and registers nothing.
  tStatus ignored;
  auto semaphore = std::make_shared<tSemaphore>(lock, ignored);
  tLockGuard guard(lock);
  if (mutexes.find(hashed) != mutexes.end()) return false;
  // A refused allocation (of the entry, or of a larger bucket array) throws
  // and leaves the map as it was.
  mutexes.emplace(name, std::move(semaphore));
  return true;
}

bool tMutexSingleton::acquireMutex(std::string_view name, uint32_t timeoutMilliseconds) {
  const tHashedName hashed(name);
  tSemaphoreOwner waitedOn;
  {
    tLockGuard guard(lock);
    const auto entry = mutexes.find(hashed);
    if (entry == mutexes.end()) return false;
    // A free count is taken, whatever the time-out, without waiting: safe
    // under the lock, and the entry outlives it. Time-out 0 only tests the
    // count, so a count that is not free ends it here; its status record
    // (a time-out) would be dropped unread, and is not made.
    if (entry->second->tryAcquire()) return true;
    if (timeoutMilliseconds == 0) return false;
    waitedOn = entry->second;
  }
  // The wait, outside the lock. The copied owner keeps the semaphore alive
  // should the name be destroyed meanwhile; if it is the last one, the
  // semaphore is closed when it goes, still outside the lock.
  tStatus status;
  return waitedOn->acquire(timeoutMilliseconds, status) && !status.holdsError();
}

bool tMutexSingleton::releaseMutex(std::string_view name) {
  // Releasing never waits: done under the lock, which guards the count, and
  // so that no destroy can close the semaphore under it. Only a release
  // that wakes a sleeper enters the kernel.
  const tHashedName hashed(name);
  tLockGuard guard(lock);
  const auto entry = mutexes.find(hashed);
  if (entry == mutexes.end()) return false;
  entry->second->release();
  return true;
}

bool tMutexSingleton::destroyMutex(std::string_view name) {
  // The entry leaves the map under the lock; its name and, when no other
  // thread still uses it, its semaphore are freed after the lock is left.
  const tHashedName hashed(name);
  decltype(mutexes)::node_type removed;
  {
    tLockGuard guard(lock);
    const auto entry = mutexes.find(hashed);
    if (entry == mutexes.end()) return false;
    removed = mutexes.extract(entry);
  }
  return true;
}

}  // namespace nDORVANE100
