#include "standin_client.h"

namespace dorvaneu_hostkit {

template <typename Function>
void StandinClient::bind(Function& target, const char* name) {
  target = module_.function<Function>(name);
  // The first missing export is the one reported.
  if (target == nullptr && error_.empty()) error_ = module_.path() + " does not export " + name;
}

StandinClient::StandinClient(const std::string& fileName) : module_(fileName) {
  if (!module_.loaded()) {
    error_ = "cannot load " + module_.path() + ": " + module_.error();
    return;
  }
  bind(ZkAllocHandle, "ZkAllocHandle");
  bind(ZkResizeHandle, "ZkResizeHandle");
  bind(ZkResizeArray, "ZkResizeArray");
  bind(ZkCopyBytes, "ZkCopyBytes");
  bind(ZkFreeHandle, "ZkFreeHandle");
  bind(ZkCharCount, "ZkCharCount");
  bind(ZkHandleSize, "ZkHandleSize");
  bind(liveHandleCount, "zkrtLiveHandleCount");
  bind(callCount, "zkrtCallCount");
  bind(misuseCount, "zkrtMisuseCount");
  bind(failAllocation, "zkrtFailAllocation");
  bind(failResize, "zkrtFailResize");
  bind(reset, "zkrtReset");
  bind(newHandleWithoutData, "zkrtNewHandleWithoutData");
  bind(isLiveHandle, "zkrtIsLiveHandle");
  bind(blockBytes, "zkrtBlockBytes");
  bind(forgetFreedHandles, "zkrtForgetFreedHandles");
  bind(version, "gZKRTVersion");
}

HostStringHandle StandinClient::newString(std::string_view bytes) const {
  return newString(bytes, static_cast<int32_t>(bytes.size()));
}

HostStringHandle StandinClient::newString(std::string_view bytes, int32_t length,
                                          uint32_t slack) const {
  return reinterpret_cast<HostStringHandle>(buildString(ZkAllocHandle, bytes, length, slack));
}

HostStringArrayHandle StandinClient::newStringArray(const std::vector<std::string>& strings) const {
  // The array first, then its elements in order, as a program fills one.
  auto array = reinterpret_cast<HostStringArrayHandle>(buildStringArray(
      ZkAllocHandle, nullptr, 0, static_cast<int32_t>(strings.size()), strings.size()));
  for (size_t i = 0; i < strings.size(); ++i) setElement(array, i, newString(strings[i]));
  return array;
}

HostStringArrayHandle StandinClient::newStringArray(const std::vector<HostStringHandle>& elements,
                                                    int32_t count, size_t slots) const {
  return reinterpret_cast<HostStringArrayHandle>(
      buildStringArray(ZkAllocHandle, reinterpret_cast<void** const*>(elements.data()),
                       elements.size(), count, slots));
}

HostU32ArrayHandle StandinClient::newU32Array(const std::vector<uint32_t>& numbers) const {
  return newU32Array(numbers, static_cast<int32_t>(numbers.size()));
}

HostU32ArrayHandle StandinClient::newU32Array(const std::vector<uint32_t>& numbers,
                                              int32_t count) const {
  return reinterpret_cast<HostU32ArrayHandle>(buildU32Array(ZkAllocHandle, numbers, count));
}

std::vector<std::string> StandinClient::arrayStrings(HostStringArrayHandle array) {
  std::vector<std::string> strings;
  const int32_t count = arrayCount(array);
  for (int32_t i = 0; i < count; ++i) {
    HostStringHandle string = element(array, static_cast<size_t>(i));
    strings.push_back(string == nullptr || *string == nullptr ? std::string()
                                                              : stringBytes(string));
  }
  return strings;
}

}  // namespace dorvaneu_hostkit
