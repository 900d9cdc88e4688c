// The set exports that exchange runtime strings and arrays, shown against the
// stand-in runtime module: the host loads it beside the library, builds
// runtime handles in it as a program running in the runtime would, and
// checks afterwards that the library left no handle behind and misused none.
#pragma once

class ModuleLoader;

// Prints what it does; false when the stand-in cannot be loaded or something
// read back is not what was put in.
bool showRuntimeSets(const ModuleLoader& library);
