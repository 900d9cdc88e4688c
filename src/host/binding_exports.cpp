// The runtime-binding exports: the host tells the library which runtime
// module serves it. Each setter stores its value and then calls the hook, an
// empty function that the host may watch; the hook is one function exported
// under two names.
#include "dorvaneu.h"

#include "host/binding_settings.h"

// Never inlined into the setters nor analysed away: a host that sets a
// breakpoint on the hook, or patches it, must see every setting go through
// it. GCC says so with noipa; clang (the fuzzing build) has no noipa, and
// optnone keeps it from deducing that the empty hook does nothing. Clang
// also reads nothrow as a noexcept that the public declaration does not
// carry, and rejects the mismatch, so the alias names only its target there.
#if defined(__clang__)
#define DORVANEU_HOOK_KEPT __attribute__((noinline, optnone))
#define DORVANEU_HOOK_ALIAS __attribute__((alias("SetZKRTModuleHook")))
#else
#define DORVANEU_HOOK_KEPT __attribute__((noipa))
#define DORVANEU_HOOK_ALIAS __attribute__((nothrow, alias("SetZKRTModuleHook")))
#endif

extern "C" {

DORVANEU_EXPORT DORVANEU_HOOK_KEPT void SetZKRTModuleHook(void) {}

// The same function under its second name (the module definition file does
// the same for the DLL).
DORVANEU_EXPORT void SetZKRTTLSIndexHook(void) DORVANEU_HOOK_ALIAS;

DORVANEU_EXPORT void SetZKRTModule(void* module) {
  nDORVANE100::gRuntimeModule.store(module, std::memory_order_relaxed);
  SetZKRTModuleHook();
}

DORVANEU_EXPORT void SetZKRTTLSIndex(uint32_t index) {
  nDORVANE100::gRuntimeTlsIndex.store(index, std::memory_order_relaxed);
  SetZKRTModuleHook();
}

}  // extern "C"
