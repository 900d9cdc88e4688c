// tMutexSingleton: the process-wide map from mutex names to counting
// semaphores behind the four mutex exports.
//
// The registry's lock guards the map and also every semaphore's count
// (mutexes/tSemaphore.h), so that the look-up and the count are one short
// piece of work under one lock. How waiting stays away from that lock:
//  - the operations that never wait do their semaphore operation under the
//    lock: releaseMutex releases, and acquireMutex first tries to take a
//    free count. The entry cannot be destroyed meanwhile, so these need
//    nothing but the look-up; neither can be held up by a waiter, which
//    never holds the lock while it sleeps;
//  - only an acquire that has to wait (no free count and a time-out that is
//    not 0) copies the entry's shared owner under the lock and waits after
//    leaving it: the semaphore enters the lock again, briefly, to count the
//    thread in as a waiter and, should its time run out, to count it out.
//    So a waiter never holds up a release, a create, a destroy or another
//    acquire, of this name or any other;
//  - destroyMutex removes the name at once (a later release answers no, a
//    create makes a fresh semaphore with count 1), but the semaphore itself
//    lives on until the last waiter that copied its owner is done with it:
//    nothing closes it under a waiting thread;
//  - semaphores are created, and the last owner dropped, outside the lock.
//
// An entry whose semaphore the system refused stays registered: acquire on it
// answers no at once, release answers yes and changes nothing. When the
// library's own memory runs out while a mutex is created, nothing is
// registered.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "frame/synchronization.h"
#include "mutexes/tSemaphore.h"

namespace nDORVANE100 {

class tMutexSingleton {
 public:
  tMutexSingleton();
  // Unload: discards every entry without taking the lock (no export runs
  // then), which closes the semaphores still registered, then deletes the
  // lock, which the semaphores used for their counts.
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

  // A name with its hash, worked out before the lock is entered, so that
  // under the lock a look-up costs a bucket and, as a rule, one comparison
  // of bytes, however many mutexes are registered.
  struct tHashedName {
    explicit tHashedName(std::string_view name)
        : text(name), hash(std::hash<std::string_view>()(name)) {}
    std::string_view text;
    size_t hash;
  };
  // Transparent, so that a look-up uses the caller's text without copying
  // it. The map keeps each entry's hash, so growing it hashes nothing again.
  struct tNameHash {
    using is_transparent = void;
    size_t operator()(const std::string& name) const { return std::hash<std::string_view>()(name); }
    size_t operator()(const tHashedName& name) const { return name.hash; }
  };
  // Whole byte strings, case-sensitive.
  struct tNameEqual {
    using is_transparent = void;
    bool operator()(const std::string& a, const std::string& b) const { return a == b; }
    bool operator()(const tHashedName& a, const std::string& b) const { return a.text == b; }
    bool operator()(const std::string& a, const tHashedName& b) const { return a == b.text; }
  };

  // Whether the name is registered right now (looked up under the lock).
  bool isRegistered(const tHashedName& name);

  // Mutex names are only ever looked up, never listed, so they are kept by
  // hash rather than in order: with many names registered, that keeps the
  // time under the lock short (bench/README.md).
  std::unordered_map<std::string, tSemaphoreOwner, tNameHash, tNameEqual> mutexes;
  tCriticalSection lock;  // guards `mutexes` and the count of every semaphore made here
};

// Every named mutex of the process; defined, in load order with the other
// static objects, in module/static_objects.cpp.
extern tMutexSingleton gMutexRegistry;

}  // namespace nDORVANE100
