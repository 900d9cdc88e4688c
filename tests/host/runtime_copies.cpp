#include "runtime_copies.h"

#include <gtest/gtest.h>

namespace dorvaneu_test {

RuntimeCopy::RuntimeCopy(const std::string& baseName)
    : library_(std::make_unique<SharedLibrary>(runtimeCopyFile(baseName))),
      handle_(library_->base("gZKRTVersion")) {
  if (handle_ == nullptr) {
    ADD_FAILURE() << "no module handle for " << baseName;
    std::abort();
  }
}

int64_t RuntimeCopy::calls(zkrtFunction function) const {
  auto callCount = library_->function<int64_t (*)(int32_t)>("zkrtCallCount");
  return callCount != nullptr ? callCount(function) : -1;
}

}  // namespace dorvaneu_test
