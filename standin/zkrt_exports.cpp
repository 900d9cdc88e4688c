// The exports of the stand-in runtime module: the ten runtime functions, with
// exactly the signatures the library calls them by (the library's own
// declarations are included so that any mismatch fails to compile), the
// version symbol that identifies a runtime module, and the control
// interface of zkrt_control.h.
#include <cctype>
#include <cstring>

#include "handle_memory.h"
#include "host/runtime_interface.h"
#include "zkrt_control.h"

using nDORVANE100::ZkHandle;
using zkrt::handleMemory;

extern "C" {

// Image version of this build of the module (major in the low 16 bits,
// minor in the high 16 bits), set by the build.
uint32_t gZKRTVersion = ZKRT_IMAGE_VERSION;

ZkHandle ZkAllocHandle(uint64_t byteCount) { return handleMemory().allocate(byteCount); }

int32_t ZkCharCount(const char* text) {
  handleMemory().countCall(kZkrtCharCount);
  return text == nullptr ? 0 : static_cast<int32_t>(std::strlen(text));
}

int32_t ZkResizeArray(int32_t elementTypeCode, int32_t dimensionCount, ZkHandle* handleVariable,
                      int64_t elementCount) {
  return handleMemory().resizeArray(elementTypeCode, dimensionCount, handleVariable, elementCount);
}

void ZkCopyBytes(const void* source, void* destination, uint64_t byteCount) {
  handleMemory().copy(source, destination, byteCount);
}

int32_t ZkResizeHandle(ZkHandle handle, uint64_t byteCount) {
  return handleMemory().resize(handle, byteCount);
}

void ZkFreeHandle(ZkHandle handle) { handleMemory().release(handle); }

void ZkZeroBytes(void* destination, uint64_t byteCount) {
  handleMemory().zero(destination, byteCount);
}

int32_t ZkCompareChars(const char* left, const char* right) {
  handleMemory().countCall(kZkrtCompareChars);
  if (left == nullptr || right == nullptr) return left == right ? 0 : (left == nullptr ? -1 : 1);
  const int order = std::strcmp(left, right);
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

uint64_t ZkHandleSize(ZkHandle handle) { return handleMemory().handleSize(handle); }

void ZkLowerCase(char* text, uint64_t byteCount) {
  handleMemory().countCall(kZkrtLowerCase);
  for (uint64_t i = 0; text != nullptr && i < byteCount; ++i) {
    text[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
  }
}

int64_t zkrtLiveHandleCount(void) { return handleMemory().liveHandleCount(); }
int64_t zkrtCallCount(int32_t function) { return handleMemory().callCount(function); }
int64_t zkrtMisuseCount(void) { return handleMemory().misuseCount(); }
void zkrtFailAllocation(int64_t nth) { handleMemory().failAllocation(nth); }
void zkrtFailResize(int64_t nth) { handleMemory().failResize(nth); }
void zkrtReset(void) { handleMemory().reset(); }
void** zkrtNewHandleWithoutData(void) { return handleMemory().newHandleWithoutData(); }
int32_t zkrtIsLiveHandle(void** handle) { return handleMemory().isLive(handle) ? 1 : 0; }
int64_t zkrtBlockBytes(void** handle) { return handleMemory().blockBytes(handle); }
void zkrtForgetFreedHandles(void) { handleMemory().forgetFreedHandles(); }

}  // extern "C"
