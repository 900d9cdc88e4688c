// The nine hash exports against the stand-in runtime: items travel as
// runtime strings byte for byte (NUL bytes included), whole hashes as paired
// arrays of keys and items, and the names of all hashes as one array.
#pragma once

class Checks;
namespace dorvaneu_hostkit {
class LoadedModule;
}

// Prints what it does; what is read back wrongly, a handle left behind and a
// misuse of the runtime are failed checks.
void showRuntimeHashes(const dorvaneu_hostkit::LoadedModule& library, Checks& checks);
