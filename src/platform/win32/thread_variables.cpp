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
//  - one TLS index, taken on the first read of a variable and freed by
//    releaseThreadVariables when FreeLibrary unloads the module;
//  - per thread, one record of that thread's copies (heap blocks), freed when
//    the thread ends (the TLS callback below), and the records of threads
//    still running freed at that unload.
// No handle, event or thread of its own.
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
// `next` link every record into gThreads and are guarded by gLock.
struct tThreadRecord {
  tThreadRecord* previous;
  tThreadRecord* next;
  std::uintptr_t capacity;
  void** copies;
};

// Guards gThreads, gVariableCount and the taking of gTlsIndex. A slim
// reader/writer lock needs no creation and holds no system resource, so it
// is usable from the first read of a variable on and leaves nothing behind.
SRWLOCK gLock = SRWLOCK_INIT;
tThreadRecord* gThreads = nullptr;
std::uintptr_t gVariableCount = 0;
// The TLS index whose slot holds each thread's record, or TLS_OUT_OF_INDEXES
// while none is taken. Taken under gLock, cleared at the unload (when no
// other thread runs code of the module); read without the lock on every
// access.
std::atomic<DWORD> gTlsIndex{TLS_OUT_OF_INDEXES};

class tLockGuard {
 public:
  tLockGuard() noexcept { AcquireSRWLockExclusive(&gLock); }
  ~tLockGuard() { ReleaseSRWLockExclusive(&gLock); }
  tLockGuard(const tLockGuard&) = delete;
  tLockGuard& operator=(const tLockGuard&) = delete;
};

std::uintptr_t numberVariable(tVariableDescription& variable) noexcept {
  std::atomic_ref<std::uintptr_t> index(variable.index);
  const tLockGuard guard;
  if (index.load(std::memory_order_relaxed) == 0) {
    // Release: pairs with the acquire load in __emutls_get_address; the
    // number is all it publishes, and the lock makes it unique.
    index.store(++gVariableCount, std::memory_order_release);
  }
  return index.load(std::memory_order_relaxed);
}

DWORD openTlsIndex() noexcept {
  const tLockGuard guard;
  DWORD tls = gTlsIndex.load(std::memory_order_relaxed);
  if (tls == TLS_OUT_OF_INDEXES) {
    tls = TlsAlloc();
    if (tls == TLS_OUT_OF_INDEXES) std::abort();
    // Release: pairs with the acquire loads; the index is all it publishes.
    gTlsIndex.store(tls, std::memory_order_release);
  }
  return tls;
}

tThreadRecord* addThread(DWORD tls) noexcept {
  auto* thread = static_cast<tThreadRecord*>(std::calloc(1, sizeof(tThreadRecord)));
  if (thread == nullptr) std::abort();
  {
    const tLockGuard guard;
    thread->next = gThreads;
    if (gThreads != nullptr) gThreads->previous = thread;
    gThreads = thread;
  }
  TlsSetValue(tls, thread);
  return thread;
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

// A thread that ends while the module is loaded takes its copies with it.
// The system delivers this although the entry point asks for no thread
// notifications: that request fails for a module with a TLS directory, which
// the C runtime gives every DLL it starts. Were it ever not delivered, the
// record would still be freed at the unload.
void NTAPI onThreadNotification(PVOID /*module*/, DWORD reason, PVOID /*reserved*/) {
  if (reason != DLL_THREAD_DETACH) return;
  const DWORD tls = gTlsIndex.load(std::memory_order_acquire);
  if (tls == TLS_OUT_OF_INDEXES) return;
  auto* thread = static_cast<tThreadRecord*>(TlsGetValue(tls));
  if (thread == nullptr) return;
  TlsSetValue(tls, nullptr);
  {
    const tLockGuard guard;
    if (thread->previous != nullptr) thread->previous->next = thread->next;
    if (thread->next != nullptr) thread->next->previous = thread->previous;
    if (gThreads == thread) gThreads = thread->next;
  }
  freeThread(thread);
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
  auto* thread = static_cast<tThreadRecord*>(TlsGetValue(tls));
  if (thread == nullptr) thread = addThread(tls);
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
  {
    const tLockGuard guard;
    threads = gThreads;
    gThreads = nullptr;
  }
  while (threads != nullptr) {
    tThreadRecord* next = threads->next;
    freeThread(threads);
    threads = next;
  }
  // Freeing the index also clears its slot in every thread.
  const DWORD tls = gTlsIndex.exchange(TLS_OUT_OF_INDEXES, std::memory_order_acq_rel);
  if (tls != TLS_OUT_OF_INDEXES) TlsFree(tls);
}

}  // namespace nDORVANE100::platform
