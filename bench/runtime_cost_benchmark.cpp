// The lean runtime's own cost, measured on its own so that it can be told
// apart from the library's share of the runtime-data benchmarks: the calls
// that writing one 12-byte element of an array of strings takes (allocate an
// 8-byte string, resize it, copy the bytes, and later free it), made
// directly through function pointers.
#include <benchmark/benchmark.h>

#include "support/host.h"
#include "support/runtime_strings.h"
#include "support/test_strings.h"

namespace dorvaneu_bench {
namespace {

void LeanStringElement(benchmark::State& state) {
  const LeanRuntime& runtime = leanRuntime();
  const std::string text = testString(0);
  for (auto _ : state) {
    RuntimeHandle element = runtime.allocHandle(8);
    runtime.resizeHandle(element, 4 + text.size());
    setRuntimeCount(element, static_cast<int32_t>(text.size()));
    runtime.copyBytes(text.data(), static_cast<char*>(*element) + 4, text.size());
    benchmark::DoNotOptimize(*element);
    runtime.freeHandle(element);
  }
}

BENCHMARK(LeanStringElement)->Name("runtime.lean_string_element/direct");

}  // namespace
}  // namespace dorvaneu_bench
