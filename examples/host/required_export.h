// An export of a module the host loaded (hostkit/loaded_module.h), looked up
// by name as the function pointer type the caller declares; null, after a
// line that names the missing export, when the module lacks it.
#pragma once

#include <cstdio>

#include "loaded_module.h"

template <typename Function>
Function requiredExport(const dorvaneu_hostkit::LoadedModule& module, const char* name) {
  const auto function = module.function<Function>(name);
  if (function == nullptr) std::printf("  %s does not export %s\n", module.path().c_str(), name);
  return function;
}
