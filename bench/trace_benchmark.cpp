// vexuTrace of a 100-byte text with the output hook turned into a no-op, so
// that only the library's own path is measured (formatting into the stack
// buffer, the boundary, the hook call), against snprintf of the same text
// into a stack buffer. Swapping the hook needs the library's core objects,
// which this program links.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "dorvaneu.h"
#include "support/allocation_counter.h"
#include "trace/trace_printf.h"

namespace dorvaneu_bench {
namespace {

const std::string kText(100, 't');

// The first byte of the text the no-op output last received; read once after
// the run, so that the formatting cannot be optimised away.
volatile char gLastOutputStart = '\0';

void discardOutput(const char* text) { gLastOutputStart = text[0]; }

void TraceExport(benchmark::State& state) {
  const nDORVANE100::tTraceOutputFunction original = nDORVANE100::gTraceOutput;
  nDORVANE100::gTraceOutput = &discardOutput;
  AllocationScope allocations;
  for (auto _ : state) vexuTrace(kText.c_str());
  reportAllocations(state, allocations);
  nDORVANE100::gTraceOutput = original;
  if (gLastOutputStart != kText[0]) state.SkipWithError("the text did not reach the output");
}

void TraceBaseline(benchmark::State& state) {
  AllocationScope allocations;
  for (auto _ : state) {
    char buffer[nDORVANE100::kTraceBufferSize];
    std::snprintf(buffer, sizeof(buffer), "%s", kText.c_str());
    benchmark::DoNotOptimize(buffer);
    benchmark::ClobberMemory();
  }
  reportAllocations(state, allocations);
}

BENCHMARK(TraceExport)->Name("trace.text100/export");
BENCHMARK(TraceBaseline)->Name("trace.text100/baseline");

}  // namespace
}  // namespace dorvaneu_bench
