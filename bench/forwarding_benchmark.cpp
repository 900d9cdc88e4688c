// The cost of the forwarding path that every runtime call of the library
// takes: locating the runtime module that serves the calling thread, finding
// the bound function in its record and passing the call on. A forwarded
// ZkCharCount on a short text is set against a direct call of the runtime's
// function through a function pointer, with the module given by
// SetZKRTModule, with it given through the thread slot, and with neither
// (the module is then found by its file name).
//
// The forwarding entries are not exports, so this program links the
// library's core objects and calls them directly; the runtime is the lean
// runtime, loaded as a separate module.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "dorvaneu.h"
#include "host/runtime_interface.h"
#include "host_platform.h"
#include "support/host.h"

namespace dorvaneu_bench {
namespace {

constexpr char kShortText[] = "twelve bytes";
constexpr int64_t kShortTextLength = sizeof(kShortText) - 1;

// How the library is told which runtime module serves the caller.
enum class Binding { kModule, kThreadSlot, kNeither };

uint32_t threadSlot() {
  static const uint32_t slot = dorvaneu_hostkit::createThreadSlot();
  return slot;
}

void bind(Binding binding) {
  // Loaded first whatever the order of the benchmarks: with neither setting
  // made, the library finds the runtime only when it is in the process.
  leanRuntime();
  SetZKRTModule(binding == Binding::kModule ? leanRuntimeImage() : nullptr);
  dorvaneu_hostkit::setThreadSlot(threadSlot(),
                                  binding == Binding::kThreadSlot ? leanRuntimeImage() : nullptr);
  SetZKRTTLSIndex(binding == Binding::kThreadSlot ? threadSlot() : dorvaneu_hostkit::kNoThreadSlot);
}

template <Binding kBinding>
void Forwarded(benchmark::State& state) {
  bind(kBinding);
  int64_t total = 0;
  for (auto _ : state) {
    total += ZkCharCount(kShortText);
    benchmark::ClobberMemory();
  }
  if (total != static_cast<int64_t>(state.iterations()) * kShortTextLength) {
    state.SkipWithError("wrong length");
  }
  bind(Binding::kNeither);
}

void Direct(benchmark::State& state) {
  const auto charCount = leanRuntime().charCount;
  int64_t total = 0;
  for (auto _ : state) {
    total += charCount(kShortText);
    benchmark::ClobberMemory();
  }
  if (total != static_cast<int64_t>(state.iterations()) * kShortTextLength) {
    state.SkipWithError("wrong length");
  }
}

BENCHMARK(Forwarded<Binding::kModule>)->Name("runtime.forward_module/export");
BENCHMARK(Direct)->Name("runtime.forward_module/baseline");
BENCHMARK(Forwarded<Binding::kThreadSlot>)->Name("runtime.forward_tls/export");
BENCHMARK(Direct)->Name("runtime.forward_tls/baseline");
BENCHMARK(Forwarded<Binding::kNeither>)->Name("runtime.forward_none/export");
BENCHMARK(Direct)->Name("runtime.forward_none/baseline");

}  // namespace
}  // namespace dorvaneu_bench
