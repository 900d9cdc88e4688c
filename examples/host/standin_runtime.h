// The stand-in runtime as the example host uses it: the module is loaded
// beside the library (which finds it among the loaded modules, by its file
// name, on its first runtime call), and the host builds and reads runtime
// handles in it as a program running in the runtime would.
//
// A second copy of the stand-in, under a file name the library never
// searches for, plays a second runtime in the same process: the library
// reaches it only when the host names it (binding_settings.cpp).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "module_loader.h"

// Load the stand-in, or its second copy, once and keep it loaded; null
// (after printing why) when it cannot be loaded.
const ModuleLoader* loadStandinRuntime();
const ModuleLoader* loadSecondStandinRuntime();

// The stand-in runtime's memory functions and the counters of its control
// interface.
struct StandinRuntime {
  void** (*alloc)(uint64_t) = nullptr;
  void (*freeHandle)(void**) = nullptr;
  int64_t (*liveHandles)() = nullptr;
  int64_t (*misuses)() = nullptr;
  int32_t (*isLive)(void**) = nullptr;

  explicit StandinRuntime(const ModuleLoader& module)
      : alloc(module.function<decltype(alloc)>("ZkAllocHandle")),
        freeHandle(module.function<decltype(freeHandle)>("ZkFreeHandle")),
        liveHandles(module.function<decltype(liveHandles)>("zkrtLiveHandleCount")),
        misuses(module.function<decltype(misuses)>("zkrtMisuseCount")),
        isLive(module.function<decltype(isLive)>("zkrtIsLiveHandle")) {}

  bool complete() const { return alloc && freeHandle && liveHandles && misuses && isLive; }

  // A runtime string: int32 length, then the bytes.
  void** newString(const std::string& text) const {
    void** handle = alloc(4 + text.size());
    const int32_t length = static_cast<int32_t>(text.size());
    std::memcpy(*handle, &length, 4);
    std::memcpy(static_cast<char*>(*handle) + 4, text.data(), text.size());
    return handle;
  }
  static std::string text(void** string) {
    int32_t length;
    std::memcpy(&length, *string, 4);
    return std::string(static_cast<const char*>(*string) + 4, length > 0 ? length : 0);
  }

  // A runtime array of strings: int32 count, 4 bytes padding, 8-byte handles.
  void** newStringArray(const std::vector<std::string>& texts) const {
    void** array = alloc(8 + 8 * texts.size());
    const int32_t count = static_cast<int32_t>(texts.size());
    std::memcpy(*array, &count, 4);
    for (size_t i = 0; i < texts.size(); ++i) {
      void** element = newString(texts[i]);
      std::memcpy(static_cast<char*>(*array) + 8 + 8 * i, &element, 8);
    }
    return array;
  }
  static int32_t count(void** array) {
    int32_t n;
    std::memcpy(&n, *array, 4);
    return n;
  }
  static void** element(void** array, int32_t i) {
    void** string;
    std::memcpy(&string, static_cast<char*>(*array) + 8 + 8 * static_cast<size_t>(i), 8);
    return string;
  }
  void freeStringArray(void** array) const {
    for (int32_t i = 0; i < count(array); ++i) freeHandle(element(array, i));
    freeHandle(array);
  }
  static uint32_t number(void** array, int32_t i) {
    uint32_t n;
    std::memcpy(&n, static_cast<char*>(*array) + 4 + 4 * static_cast<size_t>(i), 4);
    return n;
  }
};
