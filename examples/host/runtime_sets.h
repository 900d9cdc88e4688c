// The four set exports that exchange runtime strings and arrays, shown
// against the stand-in runtime module: the host loads it beside the library,
// builds runtime handles in it as a program running in the runtime would,
// and checks afterwards that the library left no handle behind and misused
// none.
#pragma once

class Checks;
namespace dorvaneu_hostkit {
class LoadedModule;
}

// Prints what it does; what is read back wrongly, a handle left behind and a
// misuse of the runtime are failed checks.
void showRuntimeSets(const dorvaneu_hostkit::LoadedModule& library, Checks& checks);
