// The five conversions between runtime handles and library strings and
// lists. Every block address is taken from its handle afresh after each
// runtime call: a resize may move the block.
#include "convert/nZKConvert.h"

#include <cstring>

#include "convert/handle_layout.h"
#include "convert/nZKInternalUtils.h"

namespace nDORVANE100 {
namespace {

// Lines recorded with the library's "runtime refused" code.
constexpr uint32_t kLineFillFailed = 477;
constexpr uint32_t kLineSizeFailed = 482;
constexpr uint32_t kLineRebuildFailed = 516;
constexpr uint32_t kLineNoNumberArray = 697;

void refused(tStatus& status, uint32_t line) {
  recordCode(status, kStatusRuntimeRefused, __FILE__, line);
}

}  // namespace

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
    refused(status, kLineSizeFailed);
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
    refused(status, kLineSizeFailed);
    return;
  }
  const uint64_t m = n > 0 && bytes[n - 1] == '\0' ? n - 1 : n;
  if (FillHostString(variable, bytes, m) != 0) refused(status, kLineFillFailed);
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
  if (rebuilt != 0) refused(status, kLineRebuildFailed);
}

void WriteHostU32Numbers(const uint32_t* numbers, uint64_t count, HostU32ArrayHandle* variable,
                         tStatus& status) {
  if (status.holdsError()) return;
  if (!FitsHostCount(count, status)) return;  // the caller's array stays as it was
  if (variable == nullptr) {
    refused(status, kLineNoNumberArray);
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
    refused(status, kLineNoNumberArray);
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
