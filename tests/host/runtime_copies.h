// Runtime modules for the binding tests: copies of the stand-in runtime
// loaded and unloaded at will, named the way the library names modules, and
// the host's side of a thread-local slot.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "executable_export.h"  // DORVANEU_HOST_EXPORT, for the executable variants
#include "host_platform.h"
#include "support/shared_library.h"
#include "zkrt_control.h"

namespace dorvaneu_test {

// The platform's file name of a module built as `baseName`
// ("zkrt_twin_a" -> zkrt_twin_a.dll or libzkrt_twin_a.so).
inline std::string runtimeCopyFile(const std::string& baseName) {
  return dorvaneu_hostkit::moduleFileName(baseName);
}

// One loaded copy; unloaded when destroyed (or by unload()).
class RuntimeCopy {
 public:
  explicit RuntimeCopy(const std::string& baseName);

  // The module as the library names it: the address its image starts at.
  void* handle() const { return handle_; }
  void* symbol(const char* name) const { return library_->symbol(name); }
  // Calls of one runtime function this copy has served.
  int64_t calls(zkrtFunction function) const;
  void unload() { library_.reset(); }

 private:
  std::unique_ptr<SharedLibrary> library_;
  void* handle_ = nullptr;
};

// Whether a module loaded where an unloaded one was gets the same address for
// sure (Windows, with a fixed image base); elsewhere it merely may.
inline constexpr bool kFixedImageBases = DORVANEU_TEST_FIXED_IMAGE_BASES;
// Whether the system's own fatal stop writes its message to standard error
// (elsewhere it shows a message box).
inline constexpr bool kStopWritesStandardError = DORVANEU_TEST_STOP_WRITES_STANDARD_ERROR;

// The host's thread-local slot: created, set for the calling thread, deleted.
using dorvaneu_hostkit::createThreadSlot;
using dorvaneu_hostkit::deleteThreadSlot;
using dorvaneu_hostkit::setThreadSlot;

}  // namespace dorvaneu_test
