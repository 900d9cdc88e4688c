#include "paired/named_semaphores.h"

namespace dorvaneu_bench::paired {

void NamedSemaphores::create(const std::string& name) {
  BaselineGuard guard(lock_.get());
  semaphores_.emplace(name, std::make_unique<SystemSemaphore>());
}

SystemSemaphore& NamedSemaphores::find(std::string_view name) {
  BaselineGuard guard(lock_.get());
  return *semaphores_.find(name)->second;
}

}  // namespace dorvaneu_bench::paired
