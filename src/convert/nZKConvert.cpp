// The five conversions between runtime handles and library strings and
// lists. Every block address is taken from its handle afresh after each
// runtime call: a resize may move the block.
#include "convert/nZKConvert.h"

#include <cstring>

#include "convert/handle_layout.h"
#include "convert/nZKInternalUtils.h"
#include "frame/status_sites.h"

namespace nDORVANE100 {

void ReadHostString(const HostStringHandle* variable, std::string& out, tStatus& status) {
  if (status.holdsError()) return;
  HostStringBlock* block = variable == nullptr ? nullptr : blockOf(*variable);
  const size_t n = block == nullptr ? 0 : statedCount(block->length);
  if (n == 0) {
    out.clear();
    return;
  }
  const char* bytes = reinterpret_cast<const char*>(stringBytes(block));
  out.assign(bytes, bytes[n - 1] == '\0' ? n - 1 : n);  // one trailing NUL is dropped
}

void WriteHostStringBytes(const char* bytes, uint64_t size, HostStringHandle* variable,
                          tStatus& status) {
  if (status.holdsError()) return;
  if (variable == nullptr) {  // no variable to receive a handle
    recordAt(status, kSiteStringSizeFailed);
    return;
  }
  if (size == 0) {
    // The outcome of writing nothing is not recorded, whatever it is.
    FillHostString(variable, bytes, static_cast<uint64_t>(ZkCharCount("")));
    return;
  }
  // An over-long string leaves an empty runtime string behind.
  const uint64_t n = FitsHostCount(size, status) ? size : 0;
  if (ResizeHostString(variable, n) != 0) {
    recordAt(status, kSiteStringSizeFailed);
    return;
  }
  const uint64_t m = n > 0 && bytes[n - 1] == '\0' ? n - 1 : n;
  if (FillHostString(variable, bytes, m) != 0) recordAt(status, kSiteStringFillFailed);
}

void WriteHostString(std::string_view in, HostStringHandle* variable, tStatus& status) {
  WriteHostStringBytes(in.data(), in.size(), variable, status);
}

void ReadHostStringArray(const HostStringArrayHandle* variable, std::vector<std::string>& out,
                         tStatus& status) {
  if (status.holdsError()) return;
  ReadHostStringArrayElements(variable, out,
                              [&status](const HostStringHandle* element, std::string& entry) {
                                ReadHostString(element, entry, status);
                              });
}

void WriteHostStringArray(const std::vector<std::string>& in, HostStringArrayHandle* variable,
                          tStatus& status) {
  if (status.holdsError()) return;
  // More strings than the count field can state: the caller's array stays.
  if (!FitsHostCount(in.size(), status)) return;
  // A refused rebuild writes no string; a refused string stops the writing.
  const int32_t rebuilt =
      RebuildAndWriteHostStringArray(variable, in.size(), tRefusedRebuild::kWriteNothing,
                                     [&](size_t i, HostStringHandle& element) {
                                       WriteHostString(in[i], &element, status);
                                       return !status.holdsError();
                                     });
  if (rebuilt != 0) recordAt(status, kSiteStringArrayRebuildFailed);
}

void WriteHostU32Numbers(const uint32_t* numbers, uint64_t count, HostU32ArrayHandle* variable,
                         tStatus& status) {
  if (status.holdsError()) return;
  if (!FitsHostCount(count, status)) return;  // the caller's array stays as it was
  if (variable == nullptr) {
    recordAt(status, kSiteNoU32Array);
    return;
  }
  int32_t code = 0;
  if (*variable == nullptr) {
    *variable = reinterpret_cast<HostU32ArrayHandle>(
        ZkAllocHandle(kU32ArrayElementsOffset + sizeof(uint32_t) * count));
  } else {
    code = ZkResizeArray(kZkTypeU32, 1, reinterpret_cast<ZkHandle*>(variable),
                         static_cast<int64_t>(count));
  }
  HostU32ArrayBlock* block = blockOf(*variable);
  if (block == nullptr || code != 0) {
    recordAt(status, kSiteNoU32Array);
    return;
  }
  // The count goes in last: after a failure it is as the runtime left it.
  if (count > 0) std::memcpy(u32Elements(block), numbers, sizeof(uint32_t) * count);
  block->count = static_cast<int32_t>(count);
}

void WriteHostU32Array(const std::vector<uint32_t>& in, HostU32ArrayHandle* variable,
                       tStatus& status) {
  WriteHostU32Numbers(in.data(), in.size(), variable, status);
}

}  // namespace nDORVANE100
