#include "host/runtime_locator.h"

#include <atomic>
#include <cstdint>

#include "platform/module.h"

namespace nDORVANE100 {
namespace {

// Whether the main executable is the runtime: fixed for the life of the
// process (the executable is never unloaded and its exports never change),
// so it is asked once. 0: not asked yet; a race asks twice and stores the
// same answer.
enum : int { kNotAsked = 0, kExecutableServes = 1, kExecutableDoesNot = 2 };
constinit std::atomic<int> gExecutableAnswer{kNotAsked};

bool executableServes(void* executable) {
  // Relaxed: the answer is one word and publishes nothing else.
  int answer = gExecutableAnswer.load(std::memory_order_relaxed);
  if (answer == kNotAsked) {
    const bool serves = platform::findModuleSymbol(executable, "gZKRTVersion") != nullptr ||
                        platform::findModuleSymbol(executable, "ZkAllocZoneHandle") != nullptr;
    answer = serves ? kExecutableServes : kExecutableDoesNot;
    gExecutableAnswer.store(answer, std::memory_order_relaxed);
  }
  return answer == kExecutableServes;
}

// The last search by file name, with the module list generation it was made
// under (platform::moduleListGeneration). While the generation is unchanged,
// no module has been loaded or unloaded since, so the answer is still what a
// new search would give, and its module is still loaded.
//
// A small sequence lock. `generation` is 0 before the first answer and
// kWriting while one thread rewrites the pair. Only the thread whose
// compare-and-swap moved `generation` from the value it saw to kWriting
// writes: the module, then the generation its search was made under (both
// release). A reader loads the generation (acquire), the module (acquire),
// then the generation again, and takes the module only when both loads give
// the current generation: had a writer stored that module, its claim would
// precede the module store, and the second load would see kWriting or a
// later value. Two answers stored under one generation are the same answer.
// Written only when a search is made again; a call that finds the answer
// current only reads.
constexpr uint64_t kWriting = ~uint64_t{0};
struct tSearchAnswer {
  std::atomic<uint64_t> generation{0};
  std::atomic<uintptr_t> module{0};
};
constinit tSearchAnswer gLastSearch;

void* searchByFileName() {
  for (const char* fileName : platform::kRuntimeModuleFileNames) {
    if (void* module = platform::findLoadedModule(fileName)) return module;
  }
  return nullptr;
}

void* runtimeModuleByFileName() {
  const uint64_t current = platform::moduleListGeneration();
  if (current == 0) return searchByFileName();  // the platform cannot tell

  uint64_t seen = gLastSearch.generation.load(std::memory_order_acquire);
  if (seen == current) {
    const uintptr_t module = gLastSearch.module.load(std::memory_order_acquire);
    if (gLastSearch.generation.load(std::memory_order_relaxed) == current) {
      return reinterpret_cast<void*>(module);
    }
  }

  // A search that found nothing ends the process; only a module is kept.
  // Relaxed claim: the release store of the module orders it before.
  void* found = searchByFileName();
  if (found != nullptr && seen != kWriting &&
      gLastSearch.generation.compare_exchange_strong(seen, kWriting, std::memory_order_relaxed,
                                                     std::memory_order_relaxed)) {
    gLastSearch.module.store(reinterpret_cast<uintptr_t>(found), std::memory_order_release);
    gLastSearch.generation.store(current, std::memory_order_release);
  }
  // A thread that lost the race uses its own answer for this call.
  return found;
}

}  // namespace

void* searchUnsetRuntimeModule() noexcept {
  void* executable = platform::mainExecutable();
  if (executableServes(executable)) return executable;
  return runtimeModuleByFileName();
}

}  // namespace nDORVANE100
