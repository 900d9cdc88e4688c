#include "binding_settings.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#endif

#include <cstdio>
#include <thread>

#include "checks.h"
#include "dorvaneu.h"
#include "module_loader.h"
#include "standin_runtime.h"

namespace {

struct BindingExports {
  decltype(&SetZKRTModule) setModule;
  decltype(&SetZKRTTLSIndex) setTlsIndex;
  decltype(&SetZKRTModuleHook) moduleHook;
  decltype(&SetZKRTTLSIndexHook) tlsIndexHook;
  // Any export that allocates in the runtime shows which runtime served the
  // call: the new array of hash names is a handle of that runtime.
  decltype(&vexuGetMapNames) getMapNames;

  explicit BindingExports(const ModuleLoader& module)
      : setModule(module.function<decltype(setModule)>("SetZKRTModule")),
        setTlsIndex(module.function<decltype(setTlsIndex)>("SetZKRTTLSIndex")),
        moduleHook(module.function<decltype(moduleHook)>("SetZKRTModuleHook")),
        tlsIndexHook(module.function<decltype(tlsIndexHook)>("SetZKRTTLSIndexHook")),
        getMapNames(module.function<decltype(getMapNames)>("vexuGetMapNames")) {}

  bool complete() const {
    return setModule && setTlsIndex && moduleHook && tlsIndexHook && getMapNames;
  }
};

// The value of SetZKRTTLSIndex that names no slot.
constexpr uint32_t kNoSlot = 4294967295u;

// The host's own thread-local slot. The host creates it, fills it for each
// thread and deletes it; the library only reads the calling thread's value.
#ifdef _WIN32
uint32_t createSlot() { return TlsAlloc(); }  // TLS_OUT_OF_INDEXES is kNoSlot
void setSlot(uint32_t slot, void* module) { TlsSetValue(slot, module); }
void deleteSlot(uint32_t slot) { TlsFree(slot); }
#else
uint32_t createSlot() {
  pthread_key_t key;
  return pthread_key_create(&key, nullptr) == 0 ? static_cast<uint32_t>(key) : kNoSlot;
}
void setSlot(uint32_t slot, void* module) { pthread_setspecific(slot, module); }
void deleteSlot(uint32_t slot) { pthread_key_delete(slot); }
#endif

// Which of the two runtimes owns the array the library just made.
const char* ownerOf(void** array, const StandinRuntime& first, const StandinRuntime& second) {
  const bool inFirst = first.isLive(array) == 1;
  const bool inSecond = second.isLive(array) == 1;
  if (inFirst && !inSecond) return "first";
  if (inSecond && !inFirst) return "second";
  return "neither";
}

// Asks the library for a new array and tells which runtime served the call;
// the array is then freed in the runtime that made it.
const char* servingRuntime(const BindingExports& binding, const StandinRuntime& first,
                           const StandinRuntime& second) {
  void** names = nullptr;
  binding.getMapNames(reinterpret_cast<HostStringArrayHandle*>(&names));
  const char* owner = ownerOf(names, first, second);
  if (names != nullptr && first.isLive(names) == 1) first.freeStringArray(names);
  if (names != nullptr && second.isLive(names) == 1) second.freeStringArray(names);
  return owner;
}

}  // namespace

void showBindingSettings(const ModuleLoader& library, Checks& checks) {
  std::printf("-- runtime binding settings\n");
  const ModuleLoader* firstModule = loadStandinRuntime();
  const ModuleLoader* secondModule = loadSecondStandinRuntime();
  if (!checks.expect(firstModule != nullptr && secondModule != nullptr,
                     "both stand-in runtimes are loaded")) {
    return;
  }
  const StandinRuntime first(*firstModule);
  const StandinRuntime second(*secondModule);
  const BindingExports binding(library);
  if (!checks.expect(first.complete() && second.complete() && binding.complete(),
                     "the binding exports and the stand-in functions are there")) {
    return;
  }
  // Modules are named by the address their image starts at, not by the
  // handle the loader's API gives (they differ on Linux).
  void* const firstHandle = firstModule->moduleHandle("gZKRTVersion");
  void* const secondHandle = secondModule->moduleHandle("gZKRTVersion");
  if (!checks.expect(firstHandle != nullptr && secondHandle != nullptr,
                     "both stand-in runtimes have a module handle")) {
    return;
  }

  const int64_t misusesBefore = first.misuses() + second.misuses();
  const int64_t liveBefore = first.liveHandles() + second.liveHandles();

  // Nothing set: the library finds the first runtime by its file name. The
  // second one has a file name the library never searches for.
  checks.expectEqual(servingRuntime(binding, first, second), "first",
                     "the runtime found by its file name");

  // SetZKRTModule names the runtime for every thread.
  binding.setModule(secondHandle);
  checks.expectEqual(servingRuntime(binding, first, second), "second",
                     "the runtime after SetZKRTModule(second)");
  binding.setModule(firstHandle);
  checks.expectEqual(servingRuntime(binding, first, second), "first",
                     "the runtime after SetZKRTModule(first)");

  // A thread-local slot comes before that setting: a thread whose value in
  // the slot names a runtime is served by it; a thread whose value is null
  // (the main thread here) falls through to SetZKRTModule.
  const uint32_t slot = createSlot();
  if (!checks.expect(slot != kNoSlot, "the host's thread-local slot is created")) {
    binding.setModule(nullptr);
    return;
  }
  binding.setTlsIndex(slot);
  const char* onWorker = "not run";
  std::thread worker([&] {
    setSlot(slot, secondHandle);
    onWorker = servingRuntime(binding, first, second);
  });
  worker.join();
  const char* onMain = servingRuntime(binding, first, second);
  std::printf(
      "with the slot set: a thread naming the second runtime is served by the %s, "
      "the main thread by the %s\n",
      onWorker, onMain);
  checks.expectEqual(onWorker, "second", "the runtime of the thread whose slot names the second");
  checks.expectEqual(onMain, "first", "the runtime of the main thread, whose slot value is null");

  // The hook: one empty function under two names, called by each setter after
  // it has stored its value (a host may watch it). Calling it changes nothing.
  binding.moduleHook();
  binding.tlsIndexHook();
  checks.expect(binding.moduleHook == binding.tlsIndexHook,
                "SetZKRTModuleHook and SetZKRTTLSIndexHook are one function");

  // Back to the state at load. The slot is dropped from the library's
  // settings before the host deletes it.
  binding.setTlsIndex(kNoSlot);
  deleteSlot(slot);
  binding.setModule(nullptr);
  checks.expectEqual(servingRuntime(binding, first, second), "first",
                     "the runtime once both settings are cleared");
  const int64_t misuses = first.misuses() + second.misuses() - misusesBefore;
  const int64_t leaked = first.liveHandles() + second.liveHandles() - liveBefore;
  checks.expectEqual(misuses, 0, "runtime misuses while switching runtimes");
  checks.expectEqual(leaked, 0, "runtime handles left behind while switching runtimes");
}
