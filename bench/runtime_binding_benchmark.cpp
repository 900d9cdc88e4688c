// What the way the library finds its runtime costs a whole export call:
// vexuGetStringsFromSet of a 100-string set (some 400 forwarded runtime
// calls, made after the set registry's lock is left) with the runtime found
// by its file name, set against the same call with the runtime named by
// SetZKRTModule, on one thread and on eight threads at once. Every thread
// reads the same set into an array of its own.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "dorvaneu.h"
#include "support/host.h"
#include "support/runtime_strings.h"
#include "support/test_strings.h"

namespace dorvaneu_bench {
namespace {

constexpr uint64_t kSetSize = 100;
constexpr char kSetName[] = "binding.set";

void fillSet() {
  static const bool filled = [] {
    const auto insert = DORVANEU_BENCH_EXPORT(vexuInsertStringIntoSet);
    for (const std::string& text : testStrings(0, kSetSize)) insert(kSetName, text.c_str());
    return true;
  }();
  static_cast<void>(filled);
}

// The runtime named (the host's usual setting, which every other benchmark
// keeps), or left for the library to find by its file name.
template <bool kNamed>
void GetStrings(benchmark::State& state) {
  const auto getStrings = DORVANEU_BENCH_EXPORT(vexuGetStringsFromSet);
  const auto setModule = DORVANEU_BENCH_EXPORT(SetZKRTModule);
  // The first thread sets up before the threads start together at the first
  // iteration, and restores the setting after they have all stopped.
  if (state.thread_index() == 0) {
    fillSet();
    setModule(kNamed ? leanRuntimeImage() : nullptr);
  }
  RuntimeHandle strings = nullptr;
  for (auto _ : state) getStrings(kSetName, reinterpret_cast<HostStringArrayHandle*>(&strings));
  if (runtimeArrayCount(strings) != static_cast<int32_t>(kSetSize)) {
    state.SkipWithError("wrong count");
  }
  releaseStringArray(strings);
  state.SetItemsProcessed(state.iterations());
  if (state.thread_index() == 0) setModule(leanRuntimeImage());
}

BENCHMARK(GetStrings<false>)
    ->Name("runtime.by_file_name/export")
    ->Threads(1)
    ->Threads(8)
    ->UseRealTime();
BENCHMARK(GetStrings<true>)
    ->Name("runtime.by_file_name/baseline")
    ->Threads(1)
    ->Threads(8)
    ->UseRealTime();

}  // namespace
}  // namespace dorvaneu_bench
