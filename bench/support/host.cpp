#include "support/host.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace dorvaneu_bench {
namespace {

std::string programFolder() {
  char path[4096] = {};
  const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
  std::string folder(path, length > 0 ? static_cast<size_t>(length) : 0);
  return folder.substr(0, folder.find_last_of('/') + 1);
}

void* openOrDie(const std::string& path) {
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    std::fprintf(stderr, "cannot load %s: %s\n", path.c_str(), dlerror());
    std::exit(2);
  }
  return module;
}

void* symbolOrDie(void* module, const char* name) {
  void* address = dlsym(module, name);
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

LeanRuntime loadLeanRuntime() {
  // Stays loaded for the life of the program.
  void* module = openOrDie(DORVANEU_BENCH_LEAN_RUNTIME);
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
  void* library = openOrDie(programFolder() + DORVANEU_LIBRARY_FILE);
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
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(leanRuntime().charCount), &info) == 0) {
    std::fprintf(stderr, "cannot find the lean runtime's image\n");
    std::exit(2);
  }
  return info.dli_fbase;
}

void* libraryExport(const char* name) {
  static void* const library = loadLibrary();
  return symbolOrDie(library, name);
}

}  // namespace dorvaneu_bench
