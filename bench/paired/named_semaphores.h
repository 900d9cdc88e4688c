// The mutex baseline: system semaphores kept by name in a std::map under one
// lock of the registries' kind, each call finding its semaphore by name under
// that lock and then using it outside, as a hand-written registry of named
// mutexes would.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "paired/system_semaphore.h"
#include "support/baseline_lock.h"

namespace dorvaneu_bench::paired {

class NamedSemaphores {
 public:
  void create(const std::string& name);
  // The semaphore of `name`; the name must have been created.
  SystemSemaphore& find(std::string_view name);

 private:
  BaselineLock lock_;
  std::map<std::string, std::unique_ptr<SystemSemaphore>, std::less<>> semaphores_;
};

}  // namespace dorvaneu_bench::paired
