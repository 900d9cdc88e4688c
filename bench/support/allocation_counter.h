// Counts heap allocations made by the calling thread, wherever they come
// from: the benchmark executable defines malloc and its relatives itself, so
// every call from the benchmark, from the C++ runtime and from the loaded
// library lands here first and is passed on to the C library's allocator.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

namespace dorvaneu_bench {

// Allocations (malloc, calloc, realloc, aligned variants) made so far by the
// calling thread.
uint64_t threadAllocationCount();

// Measures the allocations of the calling thread between construction and
// `perCall`.
class AllocationScope {
 public:
  AllocationScope() : start_(threadAllocationCount()) {}
  double perCall(uint64_t calls) const {
    return calls == 0
               ? 0.0
               : static_cast<double>(threadAllocationCount() - start_) / static_cast<double>(calls);
  }

 private:
  uint64_t start_;
};

// Reports the allocations per iteration as the counter allocs_per_call.
inline void reportAllocations(benchmark::State& state, const AllocationScope& allocations) {
  state.counters["allocs_per_call"] =
      allocations.perCall(static_cast<uint64_t>(state.iterations()));
}

}  // namespace dorvaneu_bench
