// Example host: loads dorvaneu at run time, as the runtime does, and calls
// every one of its 29 exports, one family per file:
//   plain_sets.cpp        the seven set exports on text and numbers, from
//                         several threads at once;
//   runtime_sets.cpp      the four set exports on runtime strings and arrays;
//   runtime_hashes.cpp    the nine hash exports, items as binary strings;
//   mutexes_and_trace.cpp the four mutex exports, a mutex handed between
//                         threads, and the trace export;
//   binding_settings.cpp  the four runtime-binding exports, with a second
//                         runtime in the process and a thread-local slot.
// Runtime strings and arrays are built in the stand-in runtime, a module
// loaded beside the library that plays the runtime's memory manager.
//
// Every check prints what was wrong when it fails, and the host then exits
// with 1; it exits with 0 when everything came back as the library promises.
#include <cstdio>
#include <string>

#include "binding_settings.h"
#include "checks.h"
#include "host_platform.h"
#include "loaded_module.h"
#include "mutexes_and_trace.h"
#include "plain_sets.h"
#include "runtime_hashes.h"
#include "runtime_sets.h"

int main() {
  const std::string libraryFile = dorvaneu_hostkit::moduleFileName("dorvaneu");
  Checks checks;
  {
    // The library is unloaded at the end of this block, before the stand-in
    // runtimes (unloaded at exit): it is never left holding a runtime that
    // has gone.
    const dorvaneu_hostkit::LoadedModule library(libraryFile);
    if (!library.loaded()) {
      std::printf("cannot load %s: %s\n", library.path().c_str(), library.error().c_str());
      return 1;
    }
    std::printf("loaded %s\n", library.path().c_str());

    showPlainSets(library, checks);
    showRuntimeSets(library, checks);
    showRuntimeHashes(library, checks);
    showMutexesAndTrace(library, checks);
    showBindingSettings(library, checks);
  }
  if (checks.failures() != 0) {
    std::printf("UNEXPECTED RESULTS: %d checks failed\n", checks.failures());
    return 1;
  }
  std::printf("all as expected\n");
  return 0;
}
