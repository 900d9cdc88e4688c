// The runtime-binding exports: how a host that carries more than one runtime
// tells the library which one serves each thread. SetZKRTModule names the
// runtime for every thread, SetZKRTTLSIndex a thread-local slot whose value
// names it for one thread, and the hook (one empty function under two
// names) is what both setters call after storing.
#pragma once

class Checks;
namespace dorvaneu_hostkit {
class LoadedModule;
}

// Prints what it does; a runtime call that reaches the wrong runtime is a
// failed check. Leaves both settings as they were at load (no module, no
// slot), so that the library goes back to searching for the runtime.
void showBindingSettings(const dorvaneu_hostkit::LoadedModule& library, Checks& checks);
