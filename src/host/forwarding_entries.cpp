// The ten forwarding entries: each takes exactly its runtime function's
// arguments, resolves the function for the calling thread (no lock, no
// allocation; see runtime_resolution.h), and passes the arguments on
// untouched, so that the runtime returns straight to the library's caller
// (the optimiser makes each call a tail jump). Nothing is stored outside the
// records: every call resolves again.
#include "host/runtime_interface.h"

#include "host/function_records.h"
#include "host/runtime_resolution.h"

namespace nDORVANE100 {
namespace {

template <typename tFunction>
tFunction resolved(tRuntimeFunction which) {
  return reinterpret_cast<tFunction>(resolveRuntimeFunction(gRuntimeFunctionRecords[which]));
}

}  // namespace
}  // namespace nDORVANE100

using nDORVANE100::resolved;

// Each entry returns what its function returns (a void call passes on as a
// void result). `name` is a function's name and `arguments` a parenthesised
// argument list, so neither may be put in parentheses of its own.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define DORVANEU_FORWARDING_ENTRY(name, result, parameters, arguments) \
  result name parameters { return resolved<decltype(&name)>(nDORVANE100::k##name) arguments; }
// NOLINTEND(bugprone-macro-parentheses)

extern "C" {
DORVANEU_RUNTIME_FUNCTIONS(DORVANEU_FORWARDING_ENTRY)
}  // extern "C"

#undef DORVANEU_FORWARDING_ENTRY
