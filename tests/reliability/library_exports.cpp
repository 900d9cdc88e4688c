/*
 * Looks up the library's exports by name in a loaded module and supplies what a host passes to its
 * binding settings: a module handle and thread-local slots. The platform differences stay inside
 * the function bodies, so callers see only void* and uint32_t. A slot is created once, given a
 * value by each thread that uses it, and then freed.
 */
#include "library_exports.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <pthread.h>
#endif

#include <cstdlib>

namespace dorvaneu_test {
namespace {

// Function is deduced from the table field, so the looked-up address gets that field's signature.
// ADD_FAILURE lets the test go on, hence the abort: no caller ever receives a table with a null
// entry.
template <typename Function>
void bind(const SharedLibrary& library, Function& target, const char* name) {
  target = library.function<Function>(name);
  if (target == nullptr) {
    ADD_FAILURE() << "the library does not export " << name;
    std::abort();
  }
}

}  // namespace

// The compiler cannot check that a string names the export its field is declared from, so keep
// each pair matched when adding one. The pointers hold only while the module stays loaded.
LibraryExports bindLibraryExports(const SharedLibrary& library) {
  LibraryExports x;
  bind(library, x.insertString, "vexuInsertStringIntoSet");
  bind(library, x.insertU32, "vexuInsertU32IntoSet");
  bind(library, x.removeString, "vexuRemoveStringFromSet");
  bind(library, x.removeU32, "vexuRemoveU32FromSet");
  bind(library, x.stringExists, "vexuStringExistsInSet");
  bind(library, x.u32Exists, "vexuU32ExistsInSet");
  bind(library, x.deleteSet, "vexuDeleteSet");
  bind(library, x.createSet, "vexuCreateSet");
  bind(library, x.insertStrings, "vexuInsertStringsIntoSet");
  bind(library, x.getStrings, "vexuGetStringsFromSet");
  bind(library, x.getU32s, "vexuGetU32sFromSet");
  bind(library, x.createHash, "vexuCreateHash");
  bind(library, x.deleteHash, "vexuDeleteHash");
  bind(library, x.insertItem, "vexuInsertItemIntoHash");
  bind(library, x.insertItems, "vexuInsertItemsIntoHash");
  bind(library, x.getItem, "vexuGetItemFromHash");
  bind(library, x.getItems, "vexuGetItemsFromHash");
  bind(library, x.deleteItem, "vexuDeleteItemFromHash");
  bind(library, x.keyExists, "vexuHashKeyExists");
  bind(library, x.getMapNames, "vexuGetMapNames");
  bind(library, x.mutexCreate, "vexuMutexCreate");
  bind(library, x.mutexAcquire, "vexuMutexAcquire");
  bind(library, x.mutexRelease, "vexuMutexRelease");
  bind(library, x.mutexDestroy, "vexuMutexDestroy");
  bind(library, x.trace, "vexuTrace");
  bind(library, x.setModule, "SetZKRTModule");
  bind(library, x.setTlsIndex, "SetZKRTTLSIndex");
  bind(library, x.moduleHook, "SetZKRTModuleHook");
  bind(library, x.tlsIndexHook, "SetZKRTTLSIndexHook");
  return x;
}

void* moduleHandleForBinding(const SharedLibrary& module, const char* anyExport) {
#ifdef _WIN32
  (void)anyExport;
  return module.nativeHandle();
#else
  Dl_info where{};
  // dladdr answers 0 on failure. Any symbol defined in the module will do, since dli_fbase is the
  // base address of the whole object containing it.
  if (dladdr(module.symbol(anyExport), &where) == 0) {
    ADD_FAILURE() << "dladdr cannot place " << anyExport;
    return nullptr;
  }
  return where.dli_fbase;
#endif
}

uint32_t newThreadSlot() {
#ifdef _WIN32
  const DWORD slot = TlsAlloc();
  if (slot == TLS_OUT_OF_INDEXES) ADD_FAILURE() << "TlsAlloc failed";
  return slot;
#else
  pthread_key_t key{};
  // With no destructor given, a value still set when its thread ends is not cleaned up by the key.
  if (pthread_key_create(&key, nullptr) != 0) ADD_FAILURE() << "pthread_key_create failed";
  return static_cast<uint32_t>(key);
#endif
}

// Affects the calling thread only; other threads keep their own value for the same slot.
void setThreadSlotValue(uint32_t slot, void* value) {
#ifdef _WIN32
  TlsSetValue(slot, value);
#else
  pthread_setspecific(static_cast<pthread_key_t>(slot), value);
#endif
}

// Releases the slot but not what the stored values point to, which remains the caller's to free.
void freeThreadSlot(uint32_t slot) {
#ifdef _WIN32
  TlsFree(slot);
#else
  pthread_key_delete(static_cast<pthread_key_t>(slot));
#endif
}

}  // namespace dorvaneu_test
