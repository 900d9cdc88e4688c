// The runtime-binding exports: the host tells the library which runtime
// module serves it. Each setter stores its value and then calls the hook, an
// empty function that the host may watch; the hook is one function exported
// under two names.
#include "dorvaneu.h"

#include "host/binding_settings.h"

extern "C" {

// Never inlined into the setters nor analysed away (noipa): a host that sets
// a breakpoint on the hook, or patches it, must see every setting go through
// it.
DORVANEU_EXPORT __attribute__((noipa)) void SetZKRTModuleHook(void) {}

// The same function under its second name (the module definition file does
// the same for the DLL). The alias copies its target's attributes (copy), as
// GCC wants of an alias (the target is known not to throw); spelling out
// nothrow instead reads to clang as an exception specification that the
// header's declaration lacks, which it rejects.
DORVANEU_EXPORT void SetZKRTTLSIndexHook(void)
    __attribute__((copy(SetZKRTModuleHook), alias("SetZKRTModuleHook")));

DORVANEU_EXPORT void SetZKRTModule(void* module) {
  nDORVANE100::gRuntimeModule.store(module, std::memory_order_relaxed);
  SetZKRTModuleHook();
}

DORVANEU_EXPORT void SetZKRTTLSIndex(uint32_t index) {
  nDORVANE100::gRuntimeTlsIndex.store(index, std::memory_order_relaxed);
  SetZKRTModuleHook();
}

}  // extern "C"
