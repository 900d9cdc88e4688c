#include "runtime_copies.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <pthread.h>
#endif

namespace dorvaneu_test {

std::string runtimeCopyFile(const std::string& baseName) {
#ifdef _WIN32
  return baseName + ".dll";
#else
  return "lib" + baseName + ".so";
#endif
}

RuntimeCopy::RuntimeCopy(const std::string& baseName)
    : library_(std::make_unique<SharedLibrary>(runtimeCopyFile(baseName))) {
#ifdef _WIN32
  handle_ = library_->nativeHandle();
#else
  // The start of the module's mapping, found through any of its exports.
  Dl_info where{};
  void* anyExport = library_->symbol("gZKRTVersion");
  if (anyExport != nullptr && dladdr(anyExport, &where) != 0) handle_ = where.dli_fbase;
#endif
  if (handle_ == nullptr) {
    ADD_FAILURE() << "no module handle for " << baseName;
    std::abort();
  }
}

int64_t RuntimeCopy::calls(zkrtFunction function) const {
  auto callCount = library_->function<int64_t (*)(int32_t)>("zkrtCallCount");
  return callCount != nullptr ? callCount(function) : -1;
}

#ifdef _WIN32
const bool kFixedImageBases = true;
const bool kStopWritesStandardError = false;
uint32_t createThreadSlot() { return TlsAlloc(); }
void setThreadSlot(uint32_t slot, void* value) { TlsSetValue(slot, value); }
void deleteThreadSlot(uint32_t slot) { TlsFree(slot); }
#else
const bool kFixedImageBases = false;
const bool kStopWritesStandardError = true;
uint32_t createThreadSlot() {
  pthread_key_t key;
  if (pthread_key_create(&key, nullptr) != 0) std::abort();
  return static_cast<uint32_t>(key);
}
void setThreadSlot(uint32_t slot, void* value) { pthread_setspecific(slot, value); }
void deleteThreadSlot(uint32_t slot) { pthread_key_delete(slot); }
#endif

}  // namespace dorvaneu_test
