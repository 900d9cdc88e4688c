#include "standin_runtime.h"

#include <cstdio>

const ModuleLoader* loadStandinRuntime() {
  static const ModuleLoader standin(EXAMPLE_RUNTIME_FILE);
  if (!standin.loaded()) {
    std::printf("cannot load %s: %s\n", standin.path().c_str(), standin.error().c_str());
    return nullptr;
  }
  return &standin;
}
