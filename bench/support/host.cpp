#include "support/host.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "host_platform.h"

namespace dorvaneu_bench {
namespace {

// A runtime's process always runs several threads, and the C library knows
// it: while a process has never had a second thread, glibc makes a pthread
// mutex and malloc's arena locks plain loads and stores instead of atomic
// instructions, and it gives that up for good once a second thread starts.
// One thread started and joined before any benchmark runs makes every
// benchmark, whatever the order of the runs, see the C library as a host's
// threads see it; without it, a baseline built on pthread mutexes measured
// about a third of its cost in the runs made before the first benchmark on
// several threads, and the full cost in those after it.
[[maybe_unused]] const bool gSecondThreadStarted = [] {
  std::thread([] {}).join();
  return true;
}();

void* openOrDie(const std::string& path) {
  std::string error;
  void* module = dorvaneu_hostkit::loadModule(path, error);
  if (module == nullptr) {
    std::fprintf(stderr, "cannot load %s: %s\n", path.c_str(), error.c_str());
    std::exit(2);
  }
  return module;
}

void* symbolOrDie(void* module, const char* name) {
  void* address = dorvaneu_hostkit::moduleSymbol(module, name);
  if (address == nullptr) {
    std::fprintf(stderr, "missing symbol %s\n", name);
    std::exit(2);
  }
  return address;
}

template <typename Function>
void bind(Function& function, void* module, const char* name) {
  function = reinterpret_cast<Function>(symbolOrDie(module, name));
}

// The lean runtime lives in a folder of its own beside the program, apart
// from the stand-in runtime of the tests, which carries the same file name.
std::string leanRuntimePath() {
#ifdef _WIN32
  const char* const folder = "lean\\";
#else
  const char* const folder = "lean/";
#endif
  return dorvaneu_hostkit::programFolder() + folder + DORVANEU_BENCH_LEAN_RUNTIME;
}

// Stays loaded for the life of the program.
void* leanRuntimeModule() {
  static void* const module = openOrDie(leanRuntimePath());
  return module;
}

LeanRuntime loadLeanRuntime() {
  void* module = leanRuntimeModule();
  LeanRuntime runtime{};
  bind(runtime.allocHandle, module, "ZkAllocHandle");
  bind(runtime.resizeHandle, module, "ZkResizeHandle");
  bind(runtime.copyBytes, module, "ZkCopyBytes");
  bind(runtime.freeHandle, module, "ZkFreeHandle");
  bind(runtime.charCount, module, "ZkCharCount");
  return runtime;
}

void* loadLibrary() {
  leanRuntime();  // the runtime is in the process before the library
  void* library = openOrDie(dorvaneu_hostkit::programFolder() + DORVANEU_LIBRARY_FILE);
  using SetModule = void (*)(void*);
  reinterpret_cast<SetModule>(symbolOrDie(library, "SetZKRTModule"))(leanRuntimeImage());
  return library;
}

}  // namespace

const LeanRuntime& leanRuntime() {
  static const LeanRuntime runtime = loadLeanRuntime();
  return runtime;
}

void* leanRuntimeImage() {
  static void* const image = dorvaneu_hostkit::moduleBase(leanRuntimeModule(), "ZkCharCount");
  if (image == nullptr) {
    std::fprintf(stderr, "cannot find the lean runtime's image\n");
    std::exit(2);
  }
  return image;
}

void* libraryExport(const char* name) {
  static void* const library = loadLibrary();
  return symbolOrDie(library, name);
}

}  // namespace dorvaneu_bench
