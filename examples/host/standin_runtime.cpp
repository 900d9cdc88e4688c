#include "standin_runtime.h"

#include <cstdio>

namespace {

const ModuleLoader* reportedIfMissing(const ModuleLoader& module) {
  if (module.loaded()) return &module;
  std::printf("  cannot load %s: %s\n", module.path().c_str(), module.error().c_str());
  return nullptr;
}

}  // namespace

// Function-local statics: loaded on first use, unloaded at exit, after the
// library (which main() unloads first) can no longer call them.
const ModuleLoader* loadStandinRuntime() {
  static const ModuleLoader standin(EXAMPLE_RUNTIME_FILE);
  return reportedIfMissing(standin);
}

const ModuleLoader* loadSecondStandinRuntime() {
  static const ModuleLoader second(EXAMPLE_SECOND_RUNTIME_FILE);
  return reportedIfMissing(second);
}
