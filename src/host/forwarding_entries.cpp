// The ten forwarding entries: each takes exactly its runtime function's
// arguments, resolves the function for the calling thread (no lock, no
// allocation; see runtime_resolution.h), and passes the arguments on
// untouched, so that the runtime returns straight to the library's caller
// (the optimiser makes each call a tail jump). Nothing is stored outside the
// records: every call resolves again.
#include "host/runtime_interface.h"

#include "host/function_records.h"
#include "host/runtime_resolution.h"

namespace nDORVANE100 {
namespace {

template <typename tFunction>
tFunction resolved(tRuntimeFunction which) {
  return reinterpret_cast<tFunction>(resolveRuntimeFunction(gRuntimeFunctionRecords[which]));
}

}  // namespace
}  // namespace nDORVANE100

using nDORVANE100::resolved;
using nDORVANE100::ZkHandle;

extern "C" {

ZkHandle ZkAllocHandle(uint64_t byteCount) {
  return resolved<decltype(&ZkAllocHandle)>(nDORVANE100::kZkAllocHandle)(byteCount);
}

int32_t ZkCharCount(const char* text) {
  return resolved<decltype(&ZkCharCount)>(nDORVANE100::kZkCharCount)(text);
}

int32_t ZkResizeArray(int32_t elementTypeCode, int32_t dimensionCount, ZkHandle* handleVariable,
                      int64_t elementCount) {
  return resolved<decltype(&ZkResizeArray)>(nDORVANE100::kZkResizeArray)(
      elementTypeCode, dimensionCount, handleVariable, elementCount);
}

void ZkCopyBytes(const void* source, void* destination, uint64_t byteCount) {
  resolved<decltype(&ZkCopyBytes)>(nDORVANE100::kZkCopyBytes)(source, destination, byteCount);
}

int32_t ZkResizeHandle(ZkHandle handle, uint64_t byteCount) {
  return resolved<decltype(&ZkResizeHandle)>(nDORVANE100::kZkResizeHandle)(handle, byteCount);
}

void ZkFreeHandle(ZkHandle handle) {
  resolved<decltype(&ZkFreeHandle)>(nDORVANE100::kZkFreeHandle)(handle);
}

void ZkZeroBytes(void* destination, uint64_t byteCount) {
  resolved<decltype(&ZkZeroBytes)>(nDORVANE100::kZkZeroBytes)(destination, byteCount);
}

int32_t ZkCompareChars(const char* left, const char* right) {
  return resolved<decltype(&ZkCompareChars)>(nDORVANE100::kZkCompareChars)(left, right);
}

uint64_t ZkHandleSize(ZkHandle handle) {
  return resolved<decltype(&ZkHandleSize)>(nDORVANE100::kZkHandleSize)(handle);
}

void ZkLowerCase(char* text, uint64_t byteCount) {
  resolved<decltype(&ZkLowerCase)>(nDORVANE100::kZkLowerCase)(text, byteCount);
}

}  // extern "C"
