// Inner steps of the runtime conversions. Every block address is taken from
// its handle afresh after each runtime call: a resize may move the block.
#include "convert/nZKInternalUtils.h"

#include <cstring>

#include "convert/handle_layout.h"
#include "frame/status_sites.h"

namespace nDORVANE100 {
namespace {

// Gives the string in `*variable` room for `n` bytes: a new handle when it
// holds null, a resize otherwise. 0 or the failure code.
int32_t sizeHostString(HostStringHandle* variable, uint64_t n) {
  if (*variable == nullptr) {
    *variable = reinterpret_cast<HostStringHandle>(ZkAllocHandle(kStringBytesOffset + n));
    return *variable == nullptr ? kStepNoHandle : 0;
  }
  return ZkResizeHandle(asZkHandle(*variable), kStringBytesOffset + n);
}

}  // namespace

bool FitsHostCount(uint64_t count, tStatus& status) {
  if (count <= kLargestHostCount) return true;
  recordAt(status, kSiteCountTooLarge);
  return false;
}

int32_t ResizeHostString(HostStringHandle* variable, uint64_t n) {
  const int32_t code = sizeHostString(variable, n);
  if (HostStringBlock* block = blockOf(*variable); code == 0 && block != nullptr) {
    block->length = static_cast<int32_t>(n);
  }
  return code;
}

int32_t FillHostString(HostStringHandle* variable, const char* source, uint64_t n) {
  const int32_t code = ResizeHostString(variable, n);
  if (HostStringBlock* block = blockOf(*variable); code == 0 && block != nullptr && n > 0) {
    ZkCopyBytes(source, stringBytes(block), n);
  }
  return code;
}

int32_t RebuildHostStringArray(HostStringArrayHandle* variable, uint64_t k) {
  if (variable == nullptr) return kStepNoHandle;
  if (*variable != nullptr) {
    // The old array is never reused: free every element it holds, then the
    // array itself.
    if (HostStringArrayBlock* block = blockOf(*variable); block != nullptr) {
      const size_t oldCount = statedCount(block->count);
      for (size_t i = 0; i < oldCount; ++i) {
        HostStringHandle* element = arrayElement(blockOf(*variable), i);
        if (*element == nullptr) continue;
        const HostStringHandle old = *element;
        *element = nullptr;
        ZkFreeHandle(asZkHandle(old));
      }
    }
    const HostStringArrayHandle old = *variable;
    *variable = nullptr;
    ZkFreeHandle(asZkHandle(old));
  }
  *variable = reinterpret_cast<HostStringArrayHandle>(
      ZkAllocHandle(kStringArrayElementsOffset + kFreshElementBytes * k));
  if (blockOf(*variable) == nullptr) return kStepNoHandle;
  blockOf(*variable)->count = static_cast<int32_t>(k);
  // New blocks come zeroed, so every slot reads as a null handle until its
  // element is allocated.
  for (size_t i = 0; i < k; ++i) {
    const ZkHandle element = ZkAllocHandle(kFreshElementBytes);
    if (element == nullptr) return kStepNoHandle;
    *arrayElement(blockOf(*variable), i) = reinterpret_cast<HostStringHandle>(element);
  }
  return 0;
}

}  // namespace nDORVANE100
