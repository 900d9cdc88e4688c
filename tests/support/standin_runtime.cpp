#include "support/standin_runtime.h"

#include <cstring>

namespace dorvaneu_test {
namespace {

int32_t readInt32(const unsigned char* at) {
  int32_t value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

void writeInt32(unsigned char* at, int32_t value) { std::memcpy(at, &value, sizeof value); }

}  // namespace

StandinRuntime& StandinRuntime::instance() {
  // Never destroyed: the library may still be handed runtime handles by
  // static objects of the test program while it exits.
  static StandinRuntime* runtime = new StandinRuntime();
  return *runtime;
}

StandinRuntime::StandinRuntime() : module_(DORVANEU_STANDIN_FILE) {
  module_.bind(ZkAllocHandle, "ZkAllocHandle");
  module_.bind(ZkResizeHandle, "ZkResizeHandle");
  module_.bind(ZkResizeArray, "ZkResizeArray");
  module_.bind(ZkCopyBytes, "ZkCopyBytes");
  module_.bind(ZkFreeHandle, "ZkFreeHandle");
  module_.bind(ZkCharCount, "ZkCharCount");
  module_.bind(ZkHandleSize, "ZkHandleSize");
  module_.bind(liveHandleCount, "zkrtLiveHandleCount");
  module_.bind(callCount, "zkrtCallCount");
  module_.bind(misuseCount, "zkrtMisuseCount");
  module_.bind(failAllocation, "zkrtFailAllocation");
  module_.bind(failResize, "zkrtFailResize");
  module_.bind(reset, "zkrtReset");
  module_.bind(newHandleWithoutData, "zkrtNewHandleWithoutData");
  module_.bind(isLiveHandle, "zkrtIsLiveHandle");
  module_.bind(blockBytes, "zkrtBlockBytes");
  module_.bind(forgetFreedHandles, "zkrtForgetFreedHandles");
  module_.bind(version, "gZKRTVersion");
}

HostStringHandle StandinRuntime::newString(std::string_view bytes) {
  void** handle = ZkAllocHandle(4 + bytes.size());
  auto* block = static_cast<unsigned char*>(*handle);
  writeInt32(block, static_cast<int32_t>(bytes.size()));
  if (!bytes.empty()) std::memcpy(block + 4, bytes.data(), bytes.size());
  return reinterpret_cast<HostStringHandle>(handle);
}

int32_t StandinRuntime::stringLength(HostStringHandle string) { return readInt32(blockOf(string)); }

std::string StandinRuntime::stringBytes(HostStringHandle string) {
  const int32_t length = stringLength(string);
  if (length <= 0) return std::string();
  return std::string(reinterpret_cast<const char*>(blockOf(string) + 4),
                     static_cast<size_t>(length));
}

void StandinRuntime::setStringLength(HostStringHandle string, int32_t length) {
  writeInt32(blockOf(string), length);
}

HostStringArrayHandle StandinRuntime::newStringArray(const std::vector<std::string>& strings) {
  auto array = reinterpret_cast<HostStringArrayHandle>(ZkAllocHandle(8 + 8 * strings.size()));
  setArrayCount(array, static_cast<int32_t>(strings.size()));
  for (size_t i = 0; i < strings.size(); ++i) {
    setElement(array, static_cast<int32_t>(i), newString(strings[i]));
  }
  return array;
}

int32_t StandinRuntime::arrayCount(HostStringArrayHandle array) {
  return readInt32(blockOf(array));
}

void StandinRuntime::setArrayCount(HostStringArrayHandle array, int32_t count) {
  writeInt32(blockOf(array), count);
}

HostStringHandle StandinRuntime::element(HostStringArrayHandle array, int32_t index) {
  HostStringHandle string;
  std::memcpy(&string, blockOf(array) + 8 + 8 * static_cast<size_t>(index), sizeof string);
  return string;
}

void StandinRuntime::setElement(HostStringArrayHandle array, int32_t index,
                                HostStringHandle string) {
  std::memcpy(blockOf(array) + 8 + 8 * static_cast<size_t>(index), &string, sizeof string);
}

std::vector<std::string> StandinRuntime::arrayStrings(HostStringArrayHandle array) {
  std::vector<std::string> strings;
  for (int32_t i = 0; i < arrayCount(array); ++i) {
    HostStringHandle string = element(array, i);
    strings.push_back(string == nullptr || *string == nullptr ? std::string()
                                                              : stringBytes(string));
  }
  return strings;
}

void StandinRuntime::freeStringArray(HostStringArrayHandle array) {
  if (*array != nullptr) {
    for (int32_t i = 0; i < arrayCount(array); ++i) {
      if (HostStringHandle string = element(array, i); string != nullptr) free(string);
    }
  }
  free(array);
}

HostU32ArrayHandle StandinRuntime::newU32Array(const std::vector<uint32_t>& numbers) {
  void** handle = ZkAllocHandle(4 + 4 * numbers.size());
  auto* block = static_cast<unsigned char*>(*handle);
  writeInt32(block, static_cast<int32_t>(numbers.size()));
  if (!numbers.empty()) std::memcpy(block + 4, numbers.data(), 4 * numbers.size());
  return reinterpret_cast<HostU32ArrayHandle>(handle);
}

int32_t StandinRuntime::u32Count(HostU32ArrayHandle array) { return readInt32(blockOf(array)); }

std::vector<uint32_t> StandinRuntime::u32s(HostU32ArrayHandle array) {
  const int32_t count = u32Count(array);
  std::vector<uint32_t> numbers(count > 0 ? static_cast<size_t>(count) : 0);
  if (!numbers.empty()) std::memcpy(numbers.data(), blockOf(array) + 4, 4 * numbers.size());
  return numbers;
}

void StandinTest::SetUp() {
  runtime.reset();
  liveAtStart_ = runtime.liveHandleCount();
}

void StandinTest::TearDown() {
  EXPECT_EQ(runtime.misuseCount(), 0) << "the test misused the runtime";
  EXPECT_EQ(runtime.liveHandleCount(), liveAtStart_) << "runtime handles leaked";
  runtime.reset();
}

}  // namespace dorvaneu_test
