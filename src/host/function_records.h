// The per-function cache of the runtime binding: one record per runtime
// function, eight slots each, every slot naming one runtime module and the
// address that module exports under the record's name.
//
// All records are constant-initialised to zero: nothing runs to build them,
// so the binding works from the first instruction after load and nothing
// needs tearing down at unload. Slots are never freed; a record serves at
// most eight different modules at a time.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "host/runtime_functions.h"

namespace nDORVANE100 {

inline constexpr size_t kSlotsPerRecord = 8;

// Three words, each read and written whole. Their meaning and the protocol
// that keeps them consistent are in binding_cache.h.
struct tFunctionSlot {
  std::atomic<uint64_t> module{0};
  std::atomic<uint64_t> stamp{0};
  std::atomic<uint64_t> function{0};
};

struct tFunctionRecord {
  tFunctionSlot slots[kSlotsPerRecord];
  char name[24];  // the exported name, NUL-terminated
};

// The records of the ten runtime functions, one index per function in the
// order of DORVANEU_RUNTIME_FUNCTIONS (kZkAllocHandle, kZkCharCount, ...).
#define DORVANEU_RUNTIME_FUNCTION_INDEX(name, result, parameters, arguments) k##name,
enum tRuntimeFunction : size_t {
  DORVANEU_RUNTIME_FUNCTIONS(DORVANEU_RUNTIME_FUNCTION_INDEX) kRuntimeFunctionCount
};
#undef DORVANEU_RUNTIME_FUNCTION_INDEX

extern tFunctionRecord gRuntimeFunctionRecords[kRuntimeFunctionCount];

}  // namespace nDORVANE100
