#include "standin_runtime.h"

#include <cstdio>

namespace {

const dorvaneu_hostkit::StandinClient* reportedIfMissing(
    const dorvaneu_hostkit::StandinClient& runtime) {
  if (runtime.ready()) return &runtime;
  std::printf("  %s\n", runtime.error().c_str());
  return nullptr;
}

}  // namespace

// Function-local statics: loaded on first use, unloaded at exit, after the
// library (which main() unloads first) can no longer call them.
const dorvaneu_hostkit::StandinClient* loadStandinRuntime() {
  static const dorvaneu_hostkit::StandinClient standin(EXAMPLE_RUNTIME_FILE);
  return reportedIfMissing(standin);
}

const dorvaneu_hostkit::StandinClient* loadSecondStandinRuntime() {
  static const dorvaneu_hostkit::StandinClient second(EXAMPLE_SECOND_RUNTIME_FILE);
  return reportedIfMissing(second);
}
