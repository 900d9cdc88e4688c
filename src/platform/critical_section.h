// Platform primitive: a re-entrant lock (the thread that holds it may enter
// it again). Each operating system implements these four operations in its
// own backend file, with a lock of its choosing (a Windows critical section;
// on Linux a lock of the library's own on a futex); nothing else in the
// library touches the backend's lock.
//
// Contract:
//  - createCriticalSection builds the lock in `storage` and answers kCreated,
//    or kOutOfMemory when the system lacked the memory for it (then nothing
//    was built). Any other failure is thrown as std::system_error.
//  - delete/enter/leave are called only on a lock that was created.
#pragma once

#include <cstdint>

namespace nDORVANE100::platform {

// Room for the backend's lock, held by value inside tCriticalSection. Each
// backend asserts that its lock type fits.
struct alignas(8) tCriticalSectionStorage {
  unsigned char bytes[64];
};

enum class tLockCreation : uint8_t { kCreated, kOutOfMemory };

tLockCreation createCriticalSection(tCriticalSectionStorage& storage);
void deleteCriticalSection(tCriticalSectionStorage& storage);
void enterCriticalSection(tCriticalSectionStorage& storage);
void leaveCriticalSection(tCriticalSectionStorage& storage);

// Test seam: when set, creation calls this instead of the system and builds
// nothing unless the hook says kCreated (then the real lock is built).
// Never set outside tests; not thread-safe against concurrent creation.
using tCriticalSectionCreationHook = tLockCreation (*)();
void setCriticalSectionCreationHook(tCriticalSectionCreationHook hook);

}  // namespace nDORVANE100::platform
