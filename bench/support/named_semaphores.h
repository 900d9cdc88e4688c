// The mutex baselines of both timing programs: semaphores kept by name in a
// std::map under one lock of the registries' kind, each call finding its
// semaphore by name under that lock and then using it outside, as a
// hand-written registry of named mutexes would. Each program brings its own
// kind of semaphore, made with a count of 1.
#pragma once

#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "support/baseline_lock.h"

namespace dorvaneu_bench {

template <typename Semaphore>
class NamedSemaphores {
 public:
  explicit NamedSemaphores(std::initializer_list<std::string_view> names) {
    for (const std::string_view name : names) {
      semaphores_.emplace(std::string(name), std::make_unique<Semaphore>());
    }
  }

  // The semaphore of `name`, one of those it was made with.
  Semaphore& find(std::string_view name) {
    BaselineGuard guard(lock_.get());
    return *semaphores_.find(name)->second;
  }

 private:
  BaselineLock lock_;
  std::map<std::string, std::unique_ptr<Semaphore>, std::less<>> semaphores_;
};

}  // namespace dorvaneu_bench
