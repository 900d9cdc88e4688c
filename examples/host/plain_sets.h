// The seven plain set exports, which take nothing but NUL-terminated text
// and unsigned 32-bit numbers: several threads fill sets that they reach
// only by name, and the main thread reads everything back.
#pragma once

class Checks;
namespace dorvaneu_hostkit {
class LoadedModule;
}

// Prints what it does; every result that is not what the library should
// have answered is a failed check.
void showPlainSets(const dorvaneu_hostkit::LoadedModule& library, Checks& checks);
