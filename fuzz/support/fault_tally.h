// Counts the runtime refusals a fuzz target injected and that struck, and
// says how many when the process ends ("injected runtime refusals: N" on
// standard error), so that the test command can put the figure beside
// libFuzzer's own count of executions.
#pragma once

#include <cstdint>
#include <cstdio>

namespace dorvaneu_fuzz {

class FaultTally {
 public:
  static void count() { ++instance().struck_; }

 private:
  FaultTally() = default;
  ~FaultTally() {
    std::fprintf(stderr, "injected runtime refusals: %lld\n", static_cast<long long>(struck_));
  }
  static FaultTally& instance() {
    static FaultTally tally;
    return tally;
  }
  int64_t struck_ = 0;
};

}  // namespace dorvaneu_fuzz
