// The thread-local variables of dorvaneu.dll (thread_variables.cpp); Win32
// code only, part of the DLL alone.
//
// GCC keeps every thread-local variable of this target, the C++ runtime's
// per-thread exception state among them, through one runtime function,
// __emutls_get_address. The DLL brings its own, which takes one TLS index
// and per-thread blocks from the heap and gives them all back here.
#pragma once

namespace nDORVANE100::platform {

// Frees the variables of every thread and the TLS index. Called once, when
// FreeLibrary unloads the module and after the last code of the library
// that may throw or read a thread-local variable has run; a variable read
// later would take a fresh index that nothing frees any more.
void releaseThreadVariables() noexcept;

}  // namespace nDORVANE100::platform
