// The stand-in runtime (standin/) as a host reaches it: the module loaded from
// the program's folder and kept loaded while this object lives, its runtime
// functions and its control interface (zkrt_control.h) bound by name, and
// runtime strings and arrays built in it and read back the way a program
// running in the runtime would hold them (runtime_handles.h).
//
// The library finds the module among the loaded modules by its file name (or
// is told its base), and calls the same runtime functions through its own
// forwarding entries; a host calls the module's functions directly.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dorvaneu.h"
#include "loaded_module.h"
#include "runtime_handles.h"
#include "zkrt_control.h"

namespace dorvaneu_hostkit {

class StandinClient {
 public:
  // Loads `fileName` (a build of the stand-in) and binds every function
  // below. `ready()` tells whether all of that worked; `error()` says why
  // not. A client that is not ready must not be used further.
  explicit StandinClient(const std::string& fileName);

  bool ready() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  const LoadedModule& module() const { return module_; }
  // The module as the library names modules (SetZKRTModule).
  void* base() const { return module_.base("gZKRTVersion"); }

  // The runtime functions.
  void** (*ZkAllocHandle)(uint64_t byteCount) = nullptr;
  int32_t (*ZkResizeHandle)(void** handle, uint64_t byteCount) = nullptr;
  int32_t (*ZkResizeArray)(int32_t elementTypeCode, int32_t dimensionCount, void*** variable,
                           int64_t elementCount) = nullptr;
  void (*ZkCopyBytes)(const void* source, void* destination, uint64_t byteCount) = nullptr;
  void (*ZkFreeHandle)(void** handle) = nullptr;
  int32_t (*ZkCharCount)(const char* text) = nullptr;
  uint64_t (*ZkHandleSize)(void** handle) = nullptr;

  // The control interface.
  decltype(&zkrtLiveHandleCount) liveHandleCount = nullptr;
  decltype(&zkrtCallCount) callCount = nullptr;
  decltype(&zkrtMisuseCount) misuseCount = nullptr;
  decltype(&zkrtFailAllocation) failAllocation = nullptr;
  decltype(&zkrtFailResize) failResize = nullptr;
  decltype(&zkrtReset) reset = nullptr;
  decltype(&zkrtNewHandleWithoutData) newHandleWithoutData = nullptr;
  decltype(&zkrtIsLiveHandle) isLiveHandle = nullptr;
  decltype(&zkrtBlockBytes) blockBytes = nullptr;
  decltype(&zkrtForgetFreedHandles) forgetFreedHandles = nullptr;
  const uint32_t* version = nullptr;  // the module's gZKRTVersion

  // Builders. A string or array states its own size unless a `length` or
  // `count` is given, which may be any value (a caller's broken data).
  HostStringHandle newString(std::string_view bytes) const;
  // With `slack` more bytes in the block after `bytes`.
  HostStringHandle newString(std::string_view bytes, int32_t length, uint32_t slack = 0) const;
  // One new string per element, in order.
  HostStringArrayHandle newStringArray(const std::vector<std::string>& strings) const;
  // Room for `slots` element handles, the first `elements.size()` set.
  HostStringArrayHandle newStringArray(const std::vector<HostStringHandle>& elements, int32_t count,
                                       size_t slots) const;
  HostU32ArrayHandle newU32Array(const std::vector<uint32_t>& numbers) const;
  HostU32ArrayHandle newU32Array(const std::vector<uint32_t>& numbers, int32_t count) const;
  // A live handle whose master pointer is null.
  template <typename Handle>
  Handle withoutData() const {
    return reinterpret_cast<Handle>(newHandleWithoutData());
  }

  // Readers and writers of live handles with data.
  static int32_t countOf(const void* handle) { return dorvaneu_hostkit::countOf(handle); }
  static int32_t stringLength(HostStringHandle string) { return countOf(string); }
  static void setStringLength(HostStringHandle string, int32_t length) {
    setCountOf(string, length);
  }
  static std::string stringBytes(HostStringHandle string) { return stringBytesOf(string); }
  static int32_t arrayCount(HostStringArrayHandle array) { return countOf(array); }
  static void setArrayCount(HostStringArrayHandle array, int32_t count) {
    setCountOf(array, count);
  }
  static HostStringHandle element(HostStringArrayHandle array, size_t index) {
    return reinterpret_cast<HostStringHandle>(elementOf(array, index));
  }
  static void setElement(HostStringArrayHandle array, size_t index, HostStringHandle string) {
    setElementOf(array, index, string);
  }
  // One string per element; a null element or one without data reads empty.
  static std::vector<std::string> arrayStrings(HostStringArrayHandle array);
  static int32_t u32Count(HostU32ArrayHandle array) { return countOf(array); }
  static std::vector<uint32_t> u32s(HostU32ArrayHandle array) { return u32sOf(array); }
  template <typename Handle>
  static unsigned char* blockOf(Handle handle) {
    return dorvaneu_hostkit::blockOf(handle);
  }

  template <typename Handle>
  void free(Handle handle) const {
    ZkFreeHandle(reinterpret_cast<void**>(handle));
  }
  // Frees an array with every element handle its count covers (null
  // elements skipped). A null handle is ignored.
  void freeStringArray(HostStringArrayHandle array) const {
    freeStringArrayWith(ZkFreeHandle, reinterpret_cast<void**>(array));
  }
  template <typename Handle>
  bool isLive(Handle handle) const {
    return isLiveHandle(reinterpret_cast<void**>(handle)) == 1;
  }
  template <typename Handle>
  int64_t bytesOf(Handle handle) const {
    return blockBytes(reinterpret_cast<void**>(handle));
  }

 private:
  template <typename Function>
  void bind(Function& target, const char* name);

  LoadedModule module_;
  std::string error_;
};

}  // namespace dorvaneu_hostkit
