// The stand-in runtime module for tests: loaded once per test program (and
// kept loaded, so the library always finds it), with its runtime functions,
// its control interface and helpers that build and read runtime handles the
// way a program running in the runtime would.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dorvaneu.h"
#include "support/shared_library.h"
#include "zkrt_control.h"

namespace dorvaneu_test {

class StandinRuntime {
 public:
  // The one instance of this test program; loads the module on first use.
  static StandinRuntime& instance();

  // The runtime functions.
  void** (*ZkAllocHandle)(uint64_t byteCount) = nullptr;
  int32_t (*ZkResizeHandle)(void** handle, uint64_t byteCount) = nullptr;
  int32_t (*ZkResizeArray)(int32_t elementTypeCode, int32_t dimensionCount, void*** variable,
                           int64_t elementCount) = nullptr;
  void (*ZkCopyBytes)(const void* source, void* destination, uint64_t byteCount) = nullptr;
  void (*ZkFreeHandle)(void** handle) = nullptr;
  int32_t (*ZkCharCount)(const char* text) = nullptr;
  uint64_t (*ZkHandleSize)(void** handle) = nullptr;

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
  const uint32_t* version = nullptr;  // the module's gZKRTVersion

  const SharedLibrary& module() const { return module_; }

  // Runtime data built and read as the runtime lays it out. Readers expect a
  // live handle with data.
  HostStringHandle newString(std::string_view bytes);
  int32_t stringLength(HostStringHandle string);
  std::string stringBytes(HostStringHandle string);  // `length` bytes (0 if negative)
  void setStringLength(HostStringHandle string, int32_t length);

  HostStringArrayHandle newStringArray(const std::vector<std::string>& strings);
  int32_t arrayCount(HostStringArrayHandle array);
  void setArrayCount(HostStringArrayHandle array, int32_t count);
  HostStringHandle element(HostStringArrayHandle array, int32_t index);
  void setElement(HostStringArrayHandle array, int32_t index, HostStringHandle string);
  std::vector<std::string> arrayStrings(HostStringArrayHandle array);
  void freeStringArray(HostStringArrayHandle array);  // with every element

  HostU32ArrayHandle newU32Array(const std::vector<uint32_t>& numbers);
  int32_t u32Count(HostU32ArrayHandle array);
  std::vector<uint32_t> u32s(HostU32ArrayHandle array);

  template <typename Handle>
  void free(Handle handle) {
    ZkFreeHandle(reinterpret_cast<void**>(handle));
  }
  template <typename Handle>
  bool isLive(Handle handle) {
    return isLiveHandle(reinterpret_cast<void**>(handle)) == 1;
  }
  template <typename Handle>
  int64_t bytesOf(Handle handle) {
    return blockBytes(reinterpret_cast<void**>(handle));
  }
  // The block's current address (its master pointer).
  template <typename Handle>
  static unsigned char* blockOf(Handle handle) {
    return static_cast<unsigned char*>(*reinterpret_cast<void**>(handle));
  }

 private:
  StandinRuntime();
  SharedLibrary module_;
};

// Fixture for tests that touch runtime handles: starts every test with the
// stand-in's counters cleared and no fault armed, and fails a test that
// misused the runtime or left handles live that it did not have at the start.
class StandinTest : public ::testing::Test {
 protected:
  StandinRuntime& runtime = StandinRuntime::instance();

  void SetUp() override;
  void TearDown() override;

  int64_t calls(zkrtFunction function) { return runtime.callCount(function); }

 private:
  int64_t liveAtStart_ = 0;
};

}  // namespace dorvaneu_test
