// Win32 part of platform/win32/thread_variables.h; Win32 code only, linked
// into the DLL alone.
//
// Why the DLL brings its own thread-local variables: GCC on this target has
// no native thread-local storage and reaches every thread-local variable
// through __emutls_get_address. The only such variable in the DLL is the C++
// runtime's per-thread exception state, which a thread first touches when it
// throws. The C runtime's own version of that function keeps its variables
// under a POSIX-thread key, and the POSIX-thread layer, on the first key
// access of a thread it did not start, takes a TLS index for itself and,
// for that thread, a duplicate of its handle and events. Neither the layer
// nor the runtime ever gives any of it back at unload: with both linked into
// the DLL, every load and unload in which the library caught an exception
// cost the host one TLS index of the 1,088 a process has, four handles and
// some 1.5 KB of heap.
//
// The linker takes a member of an archive only for a symbol that is still
// undefined, so with these two functions defined here the runtime's version
// and the POSIX-thread layer it needs stay out of the DLL. What this one
// takes, it gives back:
//  - one TLS index, taken on the first read of a variable or the first end
//    of a thread, whichever comes first, and freed by releaseThreadVariables
//    when FreeLibrary unloads the module;
//  - per thread, one record of that thread's copies (heap blocks), freed when
//    the thread ends (the TLS callback below), and the records of threads
//    still running freed at that unload.
// No handle, event or thread of its own.
//
// A thread may read a variable after the TLS callback has seen it end: the
// system notifies the modules of an ending thread one after the other, in
// the reverse order of their initialisation, so a module initialised before
// this one is notified after it, and may call the library (which may throw)
// from its own notification. Such a record is made as a late one (the
// callback leaves a mark in the thread's slot that tells it apart), and the
// records of late threads that have ended since are freed whenever a
// thread's end is seen or a late record is made; those of threads still
// running at the unload go with the others. So each ended thread leaves at
// most one record behind, and only until the next thread ends.
//
// When the heap or the TLS indexes are exhausted, a variable cannot be made
// and there is no way to tell the compiled code so: the process ends, as it
// does with the runtime's version.
#include "platform/win32/thread_variables.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// GCC's description of one thread-local variable, which the compiler emits
// and this code fills in: `index` is 0 until the variable is first read,
// then its number (1, 2, ...) in every thread's record.
struct tVariableDescription {
  std::uintptr_t size;
  std::uintptr_t align;
  std::uintptr_t index;
  const void* initialValue;  // null: the variable starts as zero bytes
};

// One thread's copies: copies[i] is the thread's copy of variable i + 1, or
// null until the thread first reads it. Only the owning thread reads or
// changes `capacity` and `copies` while the module is loaded; `previous` and
// `next` link every record into gThreads or, for a late record, into
// gLateThreads, and are guarded by gLock. `threadId` is the owning thread's,
// by which a late record is known to be free once that thread has ended.
struct tThreadRecord {
  tThreadRecord* previous;
  tThreadRecord* next;
  std::uintptr_t capacity;
  void** copies;
  DWORD threadId;
};

// Guards gThreads, gLateThreads, gVariableCount and the taking of gTlsIndex.
// A slim reader/writer lock needs no creation and holds no system resource,
// so it is usable from the first read of a variable on and leaves nothing
// behind.
SRWLOCK gLock = SRWLOCK_INIT;
tThreadRecord* gThreads = nullptr;
// Written under gLock; read without it (relaxed) only to skip taking the
// lock when there is nothing to reclaim: a record added meanwhile is
// reclaimed at a later thread's end.
std::atomic<tThreadRecord*> gLateThreads{nullptr};
std::uintptr_t gVariableCount = 0;

// What the TLS callback leaves in the slot of a thread it has seen end: a
// record made for that thread after it is a late one.
char gEndedThreadMark = 0;
void* const kEndedThread = &gEndedThreadMark;
// The TLS index whose slot holds each thread's record, or TLS_OUT_OF_INDEXES
// while none is taken. Taken under gLock, cleared at the unload (when no
// other thread runs code of the module); read without the lock on every
// access.
std::atomic<DWORD> gTlsIndex{TLS_OUT_OF_INDEXES};

class tThreadRecordsGuard {
 public:
  tThreadRecordsGuard() noexcept { AcquireSRWLockExclusive(&gLock); }
  ~tThreadRecordsGuard() { ReleaseSRWLockExclusive(&gLock); }
  tThreadRecordsGuard(const tThreadRecordsGuard&) = delete;
  tThreadRecordsGuard& operator=(const tThreadRecordsGuard&) = delete;
};

std::uintptr_t numberVariable(tVariableDescription& variable) noexcept {
  std::atomic_ref<std::uintptr_t> index(variable.index);
  const tThreadRecordsGuard guard;
  if (index.load(std::memory_order_relaxed) == 0) {
    // Release: pairs with the acquire load in __emutls_get_address; the
    // number is all it publishes, and the lock makes it unique.
    index.store(++gVariableCount, std::memory_order_release);
  }
  return index.load(std::memory_order_relaxed);
}

// The TLS index, taken now if none is; TLS_OUT_OF_INDEXES when the process
// has none left.
DWORD tryOpenTlsIndex() noexcept {
  const tThreadRecordsGuard guard;
  DWORD tls = gTlsIndex.load(std::memory_order_relaxed);
  if (tls == TLS_OUT_OF_INDEXES) {
    tls = TlsAlloc();
    // Release: pairs with the acquire loads; the index is all it publishes.
    if (tls != TLS_OUT_OF_INDEXES) gTlsIndex.store(tls, std::memory_order_release);
  }
  return tls;
}

DWORD openTlsIndex() noexcept {
  const DWORD tls = tryOpenTlsIndex();
  if (tls == TLS_OUT_OF_INDEXES) std::abort();
  return tls;
}

// Both called with gLock held.
void link(tThreadRecord*& list, tThreadRecord* thread) noexcept {
  thread->previous = nullptr;
  thread->next = list;
  if (list != nullptr) list->previous = thread;
  list = thread;
}
void unlink(tThreadRecord*& list, tThreadRecord* thread) noexcept {
  if (thread->previous != nullptr) thread->previous->next = thread->next;
  if (thread->next != nullptr) thread->next->previous = thread->previous;
  if (list == thread) list = thread->next;
}

void makeRoom(tThreadRecord& thread, std::uintptr_t index) noexcept {
  std::uintptr_t capacity = thread.capacity < 4 ? 4 : 2 * thread.capacity;
  if (capacity < index) capacity = index;
  auto* copies = static_cast<void**>(std::realloc(thread.copies, capacity * sizeof(void*)));
  if (copies == nullptr) std::abort();
  std::memset(copies + thread.capacity, 0, (capacity - thread.capacity) * sizeof(void*));
  thread.copies = copies;
  thread.capacity = capacity;
}

// A copy is aligned as the variable asks; the pointer that the heap handed
// out is kept in the word just before it, to be freed.
void* newCopy(const tVariableDescription& variable) noexcept {
  const std::uintptr_t align = variable.align > sizeof(void*) ? variable.align : sizeof(void*);
  void* block = std::malloc(variable.size + sizeof(void*) + align - 1);
  if (block == nullptr) std::abort();
  const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(block) + sizeof(void*);
  auto* copy = reinterpret_cast<void*>((first + align - 1) & ~(align - 1));
  static_cast<void**>(copy)[-1] = block;
  if (variable.initialValue != nullptr) {
    std::memcpy(copy, variable.initialValue, variable.size);
  } else {
    std::memset(copy, 0, variable.size);
  }
  return copy;
}

void freeThread(tThreadRecord* thread) noexcept {
  for (std::uintptr_t i = 0; i < thread->capacity; ++i) {
    if (thread->copies[i] != nullptr) std::free(static_cast<void**>(thread->copies[i])[-1]);
  }
  std::free(static_cast<void*>(thread->copies));
  std::free(thread);
}

// Frees each record of a list linked through `next`, after the lock is left.
void freeThreads(tThreadRecord* threads) noexcept {
  while (threads != nullptr) {
    tThreadRecord* next = threads->next;
    freeThread(threads);
    threads = next;
  }
}

// Whether the thread with this id has ended. A thread id is given out again
// once its thread is gone: a thread running under the same id counts as the
// old one still running, which only keeps its record a while longer.
bool hasEnded(DWORD threadId) noexcept {
  HANDLE thread = OpenThread(SYNCHRONIZE, FALSE, threadId);
  if (thread == nullptr) return GetLastError() == ERROR_INVALID_PARAMETER;  // no such thread
  const bool ended = WaitForSingleObject(thread, 0) == WAIT_OBJECT_0;
  CloseHandle(thread);
  return ended;
}

// Takes the late records of the threads that have ended out of gLateThreads,
// linked through `next`, for the caller to free once it has left gLock.
// Called with gLock held.
tThreadRecord* takeEndedLateThreads() noexcept {
  tThreadRecord* list = gLateThreads.load(std::memory_order_relaxed);
  tThreadRecord* ended = nullptr;
  for (tThreadRecord* thread = list; thread != nullptr;) {
    tThreadRecord* next = thread->next;
    if (hasEnded(thread->threadId)) {
      unlink(list, thread);
      thread->next = ended;
      ended = thread;
    }
    thread = next;
  }
  gLateThreads.store(list, std::memory_order_relaxed);
  return ended;
}

// A record for the calling thread, in gThreads, or, once the TLS callback
// has seen the thread end, in gLateThreads.
tThreadRecord* addThread(DWORD tls, bool late) noexcept {
  auto* thread = static_cast<tThreadRecord*>(std::calloc(1, sizeof(tThreadRecord)));
  if (thread == nullptr) std::abort();
  thread->threadId = GetCurrentThreadId();
  tThreadRecord* ended = nullptr;
  {
    const tThreadRecordsGuard guard;
    if (late) {
      ended = takeEndedLateThreads();
      tThreadRecord* list = gLateThreads.load(std::memory_order_relaxed);
      link(list, thread);
      gLateThreads.store(list, std::memory_order_relaxed);
    } else {
      link(gThreads, thread);
    }
  }
  freeThreads(ended);
  TlsSetValue(tls, thread);
  return thread;
}

// A thread that ends while the module is loaded takes its copies with it,
// and leaves the mark that makes a record made for it later a late one; the
// late records of threads that have ended since are freed here too. The
// system delivers this although the entry point asks for no thread
// notifications: that request fails for a module with a TLS directory, which
// the C runtime gives every DLL it starts. Were it ever not delivered, the
// records would still be freed at the unload.
void NTAPI onThreadNotification(PVOID /*module*/, DWORD reason, PVOID /*reserved*/) {
  if (reason != DLL_THREAD_DETACH) return;
  // The index is taken even for a thread that never read a variable, so that
  // it can be marked; without one to be had, the thread goes unmarked.
  DWORD tls = gTlsIndex.load(std::memory_order_acquire);
  if (tls == TLS_OUT_OF_INDEXES) tls = tryOpenTlsIndex();
  if (tls == TLS_OUT_OF_INDEXES) return;
  auto* thread = static_cast<tThreadRecord*>(TlsGetValue(tls));
  TlsSetValue(tls, kEndedThread);
  if (thread == kEndedThread) thread = nullptr;
  if (thread == nullptr && gLateThreads.load(std::memory_order_relaxed) == nullptr) return;
  tThreadRecord* ended = nullptr;
  {
    const tThreadRecordsGuard guard;
    if (thread != nullptr) unlink(gThreads, thread);
    ended = takeEndedLateThreads();
  }
  if (thread != nullptr) freeThread(thread);
  freeThreads(ended);
}

}  // namespace

// The module's TLS callbacks are the pointers in the sections .CRT$XLA to
// .CRT$XLZ, in name order (the C runtime's TLS directory spans them).
extern "C" {
[[gnu::used, gnu::section(".CRT$XLD")]] PIMAGE_TLS_CALLBACK gThreadVariablesCallback =
    onThreadNotification;

// The compiler's call for the address of the calling thread's copy of a
// thread-local variable.
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): the name it calls
void* __emutls_get_address(tVariableDescription* variable) {
  // TlsGetValue clears the thread's last error, which the code that throws
  // may still be about to read.
  const DWORD lastError = GetLastError();
  // Acquire: pairs with the release store in numberVariable.
  std::uintptr_t index =
      std::atomic_ref<std::uintptr_t>(variable->index).load(std::memory_order_acquire);
  if (index == 0) index = numberVariable(*variable);
  DWORD tls = gTlsIndex.load(std::memory_order_acquire);
  if (tls == TLS_OUT_OF_INDEXES) tls = openTlsIndex();
  void* value = TlsGetValue(tls);
  auto* thread = static_cast<tThreadRecord*>(value);
  if (value == nullptr || value == kEndedThread) thread = addThread(tls, value == kEndedThread);
  if (index > thread->capacity) makeRoom(*thread, index);
  void*& copy = thread->copies[index - 1];
  if (copy == nullptr) copy = newCopy(*variable);
  SetLastError(lastError);
  return copy;
}

// The compiler's registration of a variable defined as a common symbol in
// several objects: the largest size and alignment win, and an initial value
// only of that size.
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): the name it calls
void __emutls_register_common(tVariableDescription* variable, std::uintptr_t size,
                              std::uintptr_t align, const void* initialValue) {
  if (variable->size < size) {
    variable->size = size;
    variable->initialValue = nullptr;
  }
  if (variable->align < align) variable->align = align;
  if (initialValue != nullptr && size == variable->size) variable->initialValue = initialValue;
}
}  // extern "C"

namespace nDORVANE100::platform {

void releaseThreadVariables() noexcept {
  tThreadRecord* threads = nullptr;
  tThreadRecord* lateThreads = nullptr;
  {
    const tThreadRecordsGuard guard;
    threads = gThreads;
    gThreads = nullptr;
    lateThreads = gLateThreads.exchange(nullptr, std::memory_order_relaxed);
  }
  freeThreads(threads);
  freeThreads(lateThreads);
  // Freeing the index also clears its slot in every thread.
  const DWORD tls = gTlsIndex.exchange(TLS_OUT_OF_INDEXES, std::memory_order_acq_rel);
  if (tls != TLS_OUT_OF_INDEXES) TlsFree(tls);
}

}  // namespace nDORVANE100::platform
