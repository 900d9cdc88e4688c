// Platform primitive: an unnamed counting semaphore that starts empty (a
// count of 0) and never counts beyond kSemaphoreMaximumCount. It has no
// owner: any thread may release a count that another thread took. The
// library's semaphores (mutexes/tSemaphore.h) keep their free counts in
// front of it and use it only to put a thread to sleep and to wake one.
// Each operating system implements these four operations in its own backend
// file (win32/semaphore.cpp, linux/semaphore.cpp), which also translates the
// system's error numbers, once, into the answers below.
//
// Contract:
//  - createSemaphore answers kCreated and stores the new semaphore into
//    `handle`, or the kind of the system's refusal (invalid argument, lack
//    of memory, anything else) and stores null. A backend whose semaphore
//    lives in the library's own memory throws std::bad_alloc when that
//    memory runs out, as every allocation of the library does, and leaves
//    nothing behind; nothing else is thrown.
//  - waitSemaphore waits at most `timeoutMilliseconds` on a monotonic clock
//    (kSemaphoreInfinite: no limit; 0: only tests), and never answers
//    kTimedOut before the whole time has passed. It answers whether the
//    count was taken, the time ran out, or the wait failed (a null handle
//    fails at once). The count is unchanged unless it was taken.
//  - releaseSemaphore raises the count by one; a refusal (a null handle, or
//    a count that would pass kSemaphoreMaximumCount) is ignored.
//  - closeSemaphore destroys the semaphore; a null handle is ignored.
//  - Any thread may wait and release at the same time; a waiting thread
//    holds no lock of the primitive. The semaphore must not be closed while
//    a thread waits on it or is releasing it: its owner sees to that.
#pragma once

#include <cstdint>

namespace nDORVANE100::platform {

// The system object; null stands for a semaphore the system refused.
using tSemaphoreHandle = void*;

inline constexpr uint32_t kSemaphoreInfinite = 0xFFFFFFFFu;
inline constexpr int32_t kSemaphoreMaximumCount = 2147483647;

enum class tSemaphoreCreation : uint8_t { kCreated, kInvalidArgument, kOutOfMemory, kOtherFailure };
enum class tSemaphoreWait : uint8_t { kTaken, kTimedOut, kFailed };

tSemaphoreCreation createSemaphore(tSemaphoreHandle& handle);
tSemaphoreWait waitSemaphore(tSemaphoreHandle handle, uint32_t timeoutMilliseconds);
void releaseSemaphore(tSemaphoreHandle handle);
void closeSemaphore(tSemaphoreHandle handle);

// Test seam: when set, creation asks the hook first. A hook answering 0 lets
// the real semaphore be created; any other answer is taken as the system's
// error number for a refused creation (a Win32 error code on Windows, an
// errno value elsewhere), translated like a real one, and nothing is
// created. Never set outside tests; not synchronised against concurrent
// creation.
using tSemaphoreCreationHook = uint32_t (*)();
void setSemaphoreCreationHook(tSemaphoreCreationHook hook);

}  // namespace nDORVANE100::platform
