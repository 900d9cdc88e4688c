// The forwarding entries: the library's definitions of the runtime functions
// of host/runtime_interface.h. Each finds the runtime module that is loaded
// in the process under its file name, looks the function of the same name up
// in it and passes the call on unchanged. Nothing is cached, so a module that
// is unloaded and loaded again is found afresh; the library never links
// against the runtime.
#include "host/runtime_interface.h"
#include "platform/module.h"

namespace nDORVANE100 {
namespace {

// Stops the process: a runtime function was needed and no runtime module
// that exports it is loaded. Nothing sensible can be done instead, since the
// caller's data lives in that runtime's memory.
[[noreturn]] void noRuntimeFunction() { __builtin_trap(); }

template <typename Function>
Function runtimeFunction(const char* name) {
  void* address = platform::findModuleSymbol(
      platform::findLoadedModule(DORVANEU_RUNTIME_MODULE_FILE), name);
  if (address == nullptr) noRuntimeFunction();
  return reinterpret_cast<Function>(address);
}

}  // namespace
}  // namespace nDORVANE100

using nDORVANE100::runtimeFunction;
using nDORVANE100::ZkHandle;

// Each entry forwards under its own name.
#define DORVANEU_FORWARD(name) runtimeFunction<decltype(&name)>(#name)

extern "C" {

ZkHandle ZkAllocHandle(uint64_t byteCount) { return DORVANEU_FORWARD(ZkAllocHandle)(byteCount); }

int32_t ZkCharCount(const char* text) { return DORVANEU_FORWARD(ZkCharCount)(text); }

int32_t ZkResizeArray(int32_t elementTypeCode, int32_t dimensionCount, ZkHandle* handleVariable,
                      int64_t elementCount) {
  return DORVANEU_FORWARD(ZkResizeArray)(elementTypeCode, dimensionCount, handleVariable,
                                         elementCount);
}

void ZkCopyBytes(const void* source, void* destination, uint64_t byteCount) {
  DORVANEU_FORWARD(ZkCopyBytes)(source, destination, byteCount);
}

int32_t ZkResizeHandle(ZkHandle handle, uint64_t byteCount) {
  return DORVANEU_FORWARD(ZkResizeHandle)(handle, byteCount);
}

void ZkFreeHandle(ZkHandle handle) { DORVANEU_FORWARD(ZkFreeHandle)(handle); }

void ZkZeroBytes(void* destination, uint64_t byteCount) {
  DORVANEU_FORWARD(ZkZeroBytes)(destination, byteCount);
}

int32_t ZkCompareChars(const char* left, const char* right) {
  return DORVANEU_FORWARD(ZkCompareChars)(left, right);
}

uint64_t ZkHandleSize(ZkHandle handle) { return DORVANEU_FORWARD(ZkHandleSize)(handle); }

void ZkLowerCase(char* text, uint64_t byteCount) { DORVANEU_FORWARD(ZkLowerCase)(text, byteCount); }

}  // extern "C"
