// The 29 exports as one table of function pointers, so that one sweep can
// drive either the built module, loaded as a host loads it, or the library's
// core linked into the test program (where the program's own allocation
// functions reach the library on every platform). Calls go through
// ExportCalls, which counts them for the reliability records.
#pragma once

#include <atomic>
#include <cstdint>

#include "dorvaneu.h"
#include "support/shared_library.h"

namespace dorvaneu_test {

struct ExportTable {
  void (*vexuInsertStringIntoSet)(const char*, const char*) = nullptr;
  void (*vexuInsertU32IntoSet)(const char*, uint32_t) = nullptr;
  void (*vexuRemoveStringFromSet)(const char*, const char*) = nullptr;
  void (*vexuRemoveU32FromSet)(const char*, uint32_t) = nullptr;
  int32_t (*vexuStringExistsInSet)(const char*, const char*) = nullptr;
  int32_t (*vexuU32ExistsInSet)(const char*, uint32_t) = nullptr;
  void (*vexuDeleteSet)(const char*) = nullptr;
  int32_t (*vexuCreateSet)(HostStringHandle) = nullptr;
  void (*vexuInsertStringsIntoSet)(const char*, HostStringArrayHandle*) = nullptr;
  void (*vexuGetStringsFromSet)(const char*, HostStringArrayHandle*) = nullptr;
  void (*vexuGetU32sFromSet)(const char*, HostU32ArrayHandle*) = nullptr;

  int32_t (*vexuCreateHash)(HostStringHandle) = nullptr;
  void (*vexuDeleteHash)(const char*) = nullptr;
  void (*vexuInsertItemIntoHash)(const char*, const char*, HostStringHandle) = nullptr;
  void (*vexuInsertItemsIntoHash)(const char*, HostStringArrayHandle*,
                                  HostStringArrayHandle*) = nullptr;
  int32_t (*vexuGetItemFromHash)(const char*, const char*, HostStringHandle) = nullptr;
  void (*vexuGetItemsFromHash)(const char*, HostStringArrayHandle*,
                               HostStringArrayHandle*) = nullptr;
  int32_t (*vexuDeleteItemFromHash)(const char*, const char*) = nullptr;
  int32_t (*vexuHashKeyExists)(const char*, const char*) = nullptr;
  void (*vexuGetMapNames)(HostStringArrayHandle*) = nullptr;

  int32_t (*vexuMutexCreate)(const char*) = nullptr;
  int32_t (*vexuMutexAcquire)(const char*, uint32_t) = nullptr;
  int32_t (*vexuMutexRelease)(const char*) = nullptr;
  int32_t (*vexuMutexDestroy)(const char*) = nullptr;

  void (*vexuTrace)(const char*) = nullptr;

  void (*SetZKRTModule)(void*) = nullptr;
  void (*SetZKRTTLSIndex)(uint32_t) = nullptr;
  void (*SetZKRTModuleHook)() = nullptr;
  void (*SetZKRTTLSIndexHook)() = nullptr;
};

// Binds all 29 exports of a loaded module, as a host binds them; fails the
// running test and stops the program when one is missing. A program that
// loads the module several times binds afresh after each load.
ExportTable bindExports(const SharedLibrary& library);
// The exports of the built module, loaded once per program (beside the
// stand-in runtime) and kept loaded. Defined in loaded_exports.cpp.
const ExportTable& loadedExports();
// The exports of the core linked into the program. Defined in
// linked_exports.cpp, which only programs built with the core compile.
const ExportTable& linkedExports();

// Calls one export of a table and counts the call; thread-safe.
class ExportCalls {
 public:
  explicit ExportCalls(const ExportTable& table) : table_(table) {}

  template <typename Function, typename... Args>
  auto operator()(Function ExportTable::*function, Args... args) const {
    made_.fetch_add(1, std::memory_order_relaxed);
    return (table_.*function)(args...);
  }

  int64_t made() const { return made_.load(std::memory_order_relaxed); }

 private:
  const ExportTable& table_;
  mutable std::atomic<int64_t> made_{0};
};

}  // namespace dorvaneu_test
