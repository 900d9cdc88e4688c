// One fuzz input, run as a round of a target: the stand-in's counters are
// cleared, the round reads the input and checks each call itself, and at the
// end the runtime must not have been misused nor hold a handle more than
// before. `Round` is constructed from the input reader and has run().
#pragma once

#include <cstddef>
#include <cstdint>

#include "support/fuzz_check.h"
#include "support/input_reader.h"
#include "support/standin_module.h"

namespace dorvaneu_fuzz {

template <typename Round>
int runCheckedRound(const uint8_t* data, size_t size) {
  StandinModule& runtime = StandinModule::instance();
  runtime.reset();
  const int64_t liveAtStart = runtime.liveHandleCount();
  InputReader input(data, size);
  Round(input).run();
  FUZZ_CHECK(runtime.misuseCount() == 0, "the runtime was misused %lld times",
             static_cast<long long>(runtime.misuseCount()));
  FUZZ_CHECK(runtime.liveHandleCount() == liveAtStart, "%lld runtime handles leaked",
             static_cast<long long>(runtime.liveHandleCount() - liveAtStart));
  // No handle of this input is held any more: the stand-in may give the
  // freed ones back, or a long run would keep every one it ever freed.
  runtime.forgetFreedHandles();
  return 0;
}

}  // namespace dorvaneu_fuzz
