// The benchmark acts as a host: it loads the lean runtime module and then
// the library from the build, and calls the library's exports through
// function pointers looked up by name, as the runtime does.
#pragma once

#include <cstdint>

namespace dorvaneu_bench {

using RuntimeHandle = void**;

// The lean runtime's own functions, called directly: the baselines use them
// for the runtime work that an export would make, and the forwarding
// benchmarks compare against them.
struct LeanRuntime {
  RuntimeHandle (*allocHandle)(uint64_t byteCount);
  int32_t (*resizeHandle)(RuntimeHandle handle, uint64_t byteCount);
  void (*copyBytes)(const void* source, void* destination, uint64_t byteCount);
  void (*freeHandle)(RuntimeHandle handle);
  int32_t (*charCount)(const char* text);
};

// Loaded once, on first use, before the library.
const LeanRuntime& leanRuntime();

// The lean runtime's module handle as the library takes it: the address
// where the module's image starts.
void* leanRuntimeImage();

// The address of the library's export `name`. On first use the library is
// loaded and told, as a runtime tells it, which module serves it
// (SetZKRTModule with the lean runtime). Ends the program when the export is
// missing.
void* libraryExport(const char* name);

template <typename Function>
Function exportOf(const char* name) {
  return reinterpret_cast<Function>(libraryExport(name));
}

// Binds a function pointer of the export's own declared type.
#define DORVANEU_BENCH_EXPORT(name) ::dorvaneu_bench::exportOf<decltype(&::name)>(#name)

}  // namespace dorvaneu_bench
