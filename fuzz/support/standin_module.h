// The stand-in runtime as the fuzz targets reach it. The module is loaded
// from the program's own folder and kept loaded, so that the library's
// locator finds it among the loaded modules exactly as it finds a real
// runtime; the targets build and read runtime blocks through the module's
// own functions (never through the library's forwarding entries of the same
// names, which are linked into the target).
//
// The stand-in is built without coverage instrumentation: its bookkeeping is
// not what the fuzzer should explore.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dorvaneu.h"
#include "zkrt_control.h"

namespace dorvaneu_fuzz {

class StandinModule {
 public:
  // Loads the module on first use; aborts when it cannot.
  static StandinModule& instance();

  // The runtime functions.
  void** (*ZkAllocHandle)(uint64_t byteCount) = nullptr;
  void (*ZkFreeHandle)(void** handle) = nullptr;

  // The control interface (see zkrt_control.h).
  int64_t (*liveHandleCount)() = nullptr;
  int64_t (*callCount)(int32_t function) = nullptr;
  int64_t (*misuseCount)() = nullptr;
  void (*failAllocation)(int64_t nth) = nullptr;
  void (*failResize)(int64_t nth) = nullptr;
  void (*reset)() = nullptr;
  void** (*newHandleWithoutData)() = nullptr;
  int32_t (*isLiveHandle)(void** handle) = nullptr;
  int64_t (*blockBytes)(void** handle) = nullptr;
  void (*forgetFreedHandles)() = nullptr;

  // Resizes of either kind, counted together as the stand-in's fault
  // injection counts them.
  int64_t resizeCalls() { return callCount(kZkrtResizeHandle) + callCount(kZkrtResizeArray); }
  // Every runtime call the library can make.
  int64_t runtimeCalls();

  // A runtime string whose length field states `length` (any value) and
  // whose block holds `bytes` and then `slack` more zero bytes.
  HostStringHandle newString(std::string_view bytes, int32_t length, uint32_t slack = 0);
  HostStringHandle newString(std::string_view bytes) {
    return newString(bytes, static_cast<int32_t>(bytes.size()));
  }
  // A runtime array of strings stating `count` (any value), with room for
  // `slots` element handles, the first `elements.size()` of them set.
  HostStringArrayHandle newStringArray(const std::vector<HostStringHandle>& elements, int32_t count,
                                       uint32_t slots);
  HostU32ArrayHandle newU32Array(const std::vector<uint32_t>& numbers, int32_t count);

  template <typename Handle>
  Handle withoutData() {
    return reinterpret_cast<Handle>(newHandleWithoutData());
  }

  // Readers of live handles with data.
  static int32_t countOf(const void* handle);               // length or count field
  static std::string stringBytes(HostStringHandle string);  // `length` bytes
  static HostStringHandle element(HostStringArrayHandle array, size_t index);
  static std::vector<uint32_t> u32s(HostU32ArrayHandle array);
  // Reads a string the library wrote: a null handle or one without data is
  // read as `missing` set to true.
  std::string writtenString(HostStringHandle string, bool& missing);

  template <typename Handle>
  bool isLive(Handle handle) {
    return isLiveHandle(reinterpret_cast<void**>(handle)) == 1;
  }
  template <typename Handle>
  void free(Handle handle) {
    ZkFreeHandle(reinterpret_cast<void**>(handle));
  }
  // Frees an array the library wrote, with every element handle its count
  // covers (null elements skipped). A null handle is ignored.
  void freeStringArray(HostStringArrayHandle array);

 private:
  StandinModule();
};

// The rule that governs every runtime string read as text: one trailing NUL
// is dropped.
inline std::string_view withoutTrailingNul(std::string_view bytes) {
  return !bytes.empty() && bytes.back() == '\0' ? bytes.substr(0, bytes.size() - 1) : bytes;
}

}  // namespace dorvaneu_fuzz
