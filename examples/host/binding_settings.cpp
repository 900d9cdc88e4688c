#include "binding_settings.h"

#include <cstdio>
#include <thread>

#include "checks.h"
#include "dorvaneu.h"
#include "host_platform.h"
#include "required_export.h"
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

  explicit BindingExports(const dorvaneu_hostkit::LoadedModule& module)
      : setModule(requiredExport<decltype(setModule)>(module, "SetZKRTModule")),
        setTlsIndex(requiredExport<decltype(setTlsIndex)>(module, "SetZKRTTLSIndex")),
        moduleHook(requiredExport<decltype(moduleHook)>(module, "SetZKRTModuleHook")),
        tlsIndexHook(requiredExport<decltype(tlsIndexHook)>(module, "SetZKRTTLSIndexHook")),
        getMapNames(requiredExport<decltype(getMapNames)>(module, "vexuGetMapNames")) {}

  bool complete() const {
    return setModule && setTlsIndex && moduleHook && tlsIndexHook && getMapNames;
  }
};

using dorvaneu_hostkit::StandinClient;

// The host's own thread-local slot (a TLS index on Windows, a pthread key on
// Linux). The host creates it, fills it for each thread and deletes it; the
// library only reads the calling thread's value. kNoThreadSlot, the value
// that names no slot, is also what SetZKRTTLSIndex takes to forget one.
using dorvaneu_hostkit::createThreadSlot;
using dorvaneu_hostkit::deleteThreadSlot;
using dorvaneu_hostkit::kNoThreadSlot;
using dorvaneu_hostkit::setThreadSlot;

// Which of the two runtimes owns the array the library just made.
const char* ownerOf(HostStringArrayHandle array, const StandinClient& first,
                    const StandinClient& second) {
  const bool inFirst = first.isLive(array);
  const bool inSecond = second.isLive(array);
  if (inFirst && !inSecond) return "first";
  if (inSecond && !inFirst) return "second";
  return "neither";
}

// Asks the library for a new array and tells which runtime served the call;
// the array is then freed in the runtime that made it.
const char* servingRuntime(const BindingExports& binding, const StandinClient& first,
                           const StandinClient& second) {
  HostStringArrayHandle names = nullptr;
  binding.getMapNames(&names);
  const char* owner = ownerOf(names, first, second);
  if (names != nullptr && first.isLive(names)) first.freeStringArray(names);
  if (names != nullptr && second.isLive(names)) second.freeStringArray(names);
  return owner;
}

}  // namespace

void showBindingSettings(const dorvaneu_hostkit::LoadedModule& library, Checks& checks) {
  std::printf("-- runtime binding settings\n");
  const StandinClient* firstRuntime = loadStandinRuntime();
  const StandinClient* secondRuntime = loadSecondStandinRuntime();
  if (!checks.expect(firstRuntime != nullptr && secondRuntime != nullptr,
                     "both stand-in runtimes are loaded")) {
    return;
  }
  const StandinClient& first = *firstRuntime;
  const StandinClient& second = *secondRuntime;
  const BindingExports binding(library);
  if (!checks.expect(first.ready() && second.ready() && binding.complete(),
                     "the binding exports and the stand-in functions are there")) {
    return;
  }
  // Modules are named by the address their image starts at, not by the
  // handle the loader's API gives (they differ on Linux).
  void* const firstHandle = first.base();
  void* const secondHandle = second.base();
  if (!checks.expect(firstHandle != nullptr && secondHandle != nullptr,
                     "both stand-in runtimes have a module handle")) {
    return;
  }

  const int64_t misusesBefore = first.misuseCount() + second.misuseCount();
  const int64_t liveBefore = first.liveHandleCount() + second.liveHandleCount();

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
  const uint32_t slot = createThreadSlot();
  if (!checks.expect(slot != kNoThreadSlot, "the host's thread-local slot is created")) {
    binding.setModule(nullptr);
    return;
  }
  binding.setTlsIndex(slot);
  const char* onWorker = "not run";
  std::thread worker([&] {
    setThreadSlot(slot, secondHandle);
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
  binding.setTlsIndex(kNoThreadSlot);
  deleteThreadSlot(slot);
  binding.setModule(nullptr);
  checks.expectEqual(servingRuntime(binding, first, second), "first",
                     "the runtime once both settings are cleared");
  const int64_t misuses = first.misuseCount() + second.misuseCount() - misusesBefore;
  const int64_t leaked = first.liveHandleCount() + second.liveHandleCount() - liveBefore;
  checks.expectEqual(misuses, 0, "runtime misuses while switching runtimes");
  checks.expectEqual(leaked, 0, "runtime handles left behind while switching runtimes");
}
