// The hash exports against the stand-in runtime: items travel as runtime
// strings byte for byte, whole hashes as paired arrays of keys and items.
#pragma once

class ModuleLoader;

// Prints what it does; false when something read back is not what was put
// in, or the library left a runtime handle behind.
bool showRuntimeHashes(const ModuleLoader& library);
