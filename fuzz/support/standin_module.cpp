#include "support/standin_module.h"

#include <cstdio>
#include <cstdlib>

namespace dorvaneu_fuzz {

StandinModule& StandinModule::instance() {
  // Never destroyed, never unloaded: the library caches the module's
  // functions for the life of the process.
  static StandinModule* module = new StandinModule();
  return *module;
}

StandinModule::StandinModule() : StandinClient(DORVANEU_STANDIN_FILE) {
  if (!ready()) {
    std::fprintf(stderr, "the stand-in runtime: %s\n", error().c_str());
    std::abort();
  }
}

int64_t StandinModule::runtimeCalls() {
  int64_t calls = 0;
  for (int32_t function = 0; function < kZkrtFunctionCount; ++function) {
    calls += callCount(function);
  }
  return calls;
}

std::string StandinModule::writtenString(HostStringHandle string, bool& missing) {
  missing = string == nullptr || *string == nullptr;
  return missing ? std::string() : stringBytes(string);
}

}  // namespace dorvaneu_fuzz
