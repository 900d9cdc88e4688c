#include "host_binding.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <pthread.h>
#endif

namespace dorvaneu_test {
void* moduleHandleForBinding(const SharedLibrary& module, const char* anyExport) {
#ifdef _WIN32
  (void)anyExport;
  return module.nativeHandle();
#else
  Dl_info where{};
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
  if (pthread_key_create(&key, nullptr) != 0) ADD_FAILURE() << "pthread_key_create failed";
  return static_cast<uint32_t>(key);
#endif
}

void setThreadSlotValue(uint32_t slot, void* value) {
#ifdef _WIN32
  TlsSetValue(slot, value);
#else
  pthread_setspecific(static_cast<pthread_key_t>(slot), value);
#endif
}

void freeThreadSlot(uint32_t slot) {
#ifdef _WIN32
  TlsFree(slot);
#else
  pthread_key_delete(static_cast<pthread_key_t>(slot));
#endif
}

}  // namespace dorvaneu_test
