#include "support/standin_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace dorvaneu_fuzz {
namespace {

std::string programFolder() {
  char path[4096] = {};
  const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
  std::string folder(path, length > 0 ? static_cast<size_t>(length) : 0);
  return folder.substr(0, folder.find_last_of('/') + 1);
}

void* loadModule() {
  const std::string path = programFolder() + DORVANEU_STANDIN_FILE;
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    std::fprintf(stderr, "cannot load the stand-in runtime %s: %s\n", path.c_str(), dlerror());
    std::abort();
  }
  return module;
}

template <typename Function>
void bind(void* module, Function& target, const char* name) {
  target = reinterpret_cast<Function>(dlsym(module, name));
  if (target == nullptr) {
    std::fprintf(stderr, "the stand-in runtime does not export %s\n", name);
    std::abort();
  }
}

unsigned char* blockOf(const void* handle) {
  return static_cast<unsigned char*>(*static_cast<void* const*>(handle));
}

void writeInt32(unsigned char* at, int32_t value) { std::memcpy(at, &value, sizeof value); }

}  // namespace

StandinModule& StandinModule::instance() {
  // Never destroyed, never unloaded: the library caches the module's
  // functions for the life of the process.
  static StandinModule* module = new StandinModule();
  return *module;
}

StandinModule::StandinModule() {
  void* module = loadModule();
  bind(module, ZkAllocHandle, "ZkAllocHandle");
  bind(module, ZkFreeHandle, "ZkFreeHandle");
  bind(module, liveHandleCount, "zkrtLiveHandleCount");
  bind(module, callCount, "zkrtCallCount");
  bind(module, misuseCount, "zkrtMisuseCount");
  bind(module, failAllocation, "zkrtFailAllocation");
  bind(module, failResize, "zkrtFailResize");
  bind(module, reset, "zkrtReset");
  bind(module, newHandleWithoutData, "zkrtNewHandleWithoutData");
  bind(module, isLiveHandle, "zkrtIsLiveHandle");
  bind(module, blockBytes, "zkrtBlockBytes");
  bind(module, forgetFreedHandles, "zkrtForgetFreedHandles");
}

int64_t StandinModule::runtimeCalls() {
  int64_t calls = 0;
  for (int32_t function = 0; function < kZkrtFunctionCount; ++function) {
    calls += callCount(function);
  }
  return calls;
}

HostStringHandle StandinModule::newString(std::string_view bytes, int32_t length, uint32_t slack) {
  void** handle = ZkAllocHandle(4 + bytes.size() + slack);
  unsigned char* block = blockOf(handle);
  writeInt32(block, length);
  if (!bytes.empty()) std::memcpy(block + 4, bytes.data(), bytes.size());
  return reinterpret_cast<HostStringHandle>(handle);
}

HostStringArrayHandle StandinModule::newStringArray(const std::vector<HostStringHandle>& elements,
                                                    int32_t count, uint32_t slots) {
  if (slots < elements.size()) slots = static_cast<uint32_t>(elements.size());
  void** handle = ZkAllocHandle(8 + 8 * static_cast<uint64_t>(slots));
  unsigned char* block = blockOf(handle);
  writeInt32(block, count);
  if (!elements.empty()) std::memcpy(block + 8, elements.data(), 8 * elements.size());
  return reinterpret_cast<HostStringArrayHandle>(handle);
}

HostU32ArrayHandle StandinModule::newU32Array(const std::vector<uint32_t>& numbers, int32_t count) {
  void** handle = ZkAllocHandle(4 + 4 * numbers.size());
  unsigned char* block = blockOf(handle);
  writeInt32(block, count);
  if (!numbers.empty()) std::memcpy(block + 4, numbers.data(), 4 * numbers.size());
  return reinterpret_cast<HostU32ArrayHandle>(handle);
}

int32_t StandinModule::countOf(const void* handle) {
  int32_t value;
  std::memcpy(&value, blockOf(handle), sizeof value);
  return value;
}

std::string StandinModule::stringBytes(HostStringHandle string) {
  const int32_t length = countOf(string);
  if (length <= 0) return std::string();
  return std::string(reinterpret_cast<const char*>(blockOf(string) + 4),
                     static_cast<size_t>(length));
}

HostStringHandle StandinModule::element(HostStringArrayHandle array, size_t index) {
  HostStringHandle string;
  std::memcpy(&string, blockOf(array) + 8 + 8 * index, sizeof string);
  return string;
}

std::vector<uint32_t> StandinModule::u32s(HostU32ArrayHandle array) {
  const int32_t count = countOf(array);
  std::vector<uint32_t> numbers(count > 0 ? static_cast<size_t>(count) : 0);
  if (!numbers.empty()) std::memcpy(numbers.data(), blockOf(array) + 4, 4 * numbers.size());
  return numbers;
}

std::string StandinModule::writtenString(HostStringHandle string, bool& missing) {
  missing = string == nullptr || *string == nullptr;
  return missing ? std::string() : stringBytes(string);
}

void StandinModule::freeStringArray(HostStringArrayHandle array) {
  if (array == nullptr) return;
  if (*array != nullptr) {
    const int32_t count = countOf(array);
    for (int32_t i = 0; i < count; ++i) {
      if (HostStringHandle string = element(array, static_cast<size_t>(i)); string != nullptr) {
        free(string);
      }
    }
  }
  free(array);
}

}  // namespace dorvaneu_fuzz
