#include "host/runtime_locator.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "platform/clock.h"
#include "platform/module.h"

namespace nDORVANE100 {

constinit std::atomic<uintptr_t> gExecutableRuntime{kExecutableNotAsked};

namespace {

// The search by file name walks the loader's list, and the loader takes its
// list lock exclusively for that walk: made on every call, it would make the
// threads that call at once queue behind each other. So the module that a
// search finds is remembered with its load identity and stamp
// (platform::moduleLoadIdentity, platform::moduleStamp), and every later
// call checks, without any lock and without writing anything, that the
// module loaded at its handle is still that load with that stamp
// (platform::moduleStampOfLoad). A module found under the first file name is
// then still the answer of a new search, exactly:
//  - it is still loaded, so it is never called after its unload (an unloaded
//    module has no load identity; one loaded in its place has another
//    identity or another stamp, and the search is made again);
//  - nothing loaded since can come before it: the loader adds every module
//    at the end of its list, after the remembered one.
// What the check cannot see: the module unloaded and, before the next
// runtime call, another module of the same stamp (another copy of the same
// build) loaded at its handle under a record the loader reuses. That module
// is used in its place until it is unloaded, although a search might answer
// another one.
//
// A module found under the second file name is checked the same way, but a
// module loaded later under the first name would take its place, and only
// the loader's list can show that. So the search is also made again once
// kSecondNameRecheckMilliseconds have passed since the last one (on the
// coarse clock): a runtime loaded under the first name serves from the first
// call made that long, plus one step of the clock, after its load. One
// thread makes that search while the others keep the remembered answer.
//
// The remembered answer is a small sequence lock. `sequence` is even at rest
// and odd while one thread rewrites the answer. Only the thread whose
// compare-and-swap moved `sequence` from the even value it saw to the next,
// odd, value writes: module, load, stamp and name (each a release store),
// then the next even value (release). A reader loads the sequence (acquire),
// the four words (acquire), then the sequence again (relaxed), and takes the
// words only when both loads give the same even value: had a writer stored
// any of the words it read, that writer's claim happened before the store,
// and so before the second load, which would then see an odd or a later
// value. A call that finds the answer current only reads; the answer is
// written only when a search is made again.
struct tRememberedAnswer {
  std::atomic<uint64_t> sequence{0};
  std::atomic<uintptr_t> module{0};  // 0: nothing remembered
  std::atomic<uintptr_t> load{0};
  std::atomic<uint32_t> stamp{0};
  std::atomic<bool> underSecondName{false};
};
constinit tRememberedAnswer gRemembered;

// When an answer found under the second file name is next searched again, on
// the coarse clock; kRecheckUnderWay while one thread makes that search, so
// that at most one thread at a time waits for the loader's lock on its
// account. Relaxed throughout: the time publishes nothing, and a thread that
// reads a stale one at worst tries for a search that the compare-and-swap
// refuses. The thread whose compare-and-swap claimed the search makes it and
// then sets the next time; a thread that lost the race keeps the remembered
// answer for this call.
constexpr uint64_t kSecondNameRecheckMilliseconds = 10;
constexpr uint64_t kRecheckUnderWay = ~uint64_t{0};
constinit std::atomic<uint64_t> gSecondNameRecheckDue{0};

bool claimSecondNameRecheck() {
  uint64_t due = gSecondNameRecheckDue.load(std::memory_order_relaxed);
  if (platform::coarseMilliseconds() < due) return false;
  return gSecondNameRecheckDue.compare_exchange_strong(
      due, kRecheckUnderWay, std::memory_order_relaxed, std::memory_order_relaxed);
}

void scheduleSecondNameRecheck() {
  gSecondNameRecheckDue.store(platform::coarseMilliseconds() + kSecondNameRecheckMilliseconds,
                              std::memory_order_relaxed);
}

// The executable when it is the runtime, else null; asked once.
void* executableRuntime() {
  // Relaxed: the answer is one word and publishes nothing else.
  uintptr_t answer = gExecutableRuntime.load(std::memory_order_relaxed);
  if (answer == kExecutableNotAsked) {
    void* executable = platform::mainExecutable();
    const bool serves = platform::findModuleSymbol(executable, "gZKRTVersion") != nullptr ||
                        platform::findModuleSymbol(executable, "ZkAllocZoneHandle") != nullptr;
    answer = serves ? reinterpret_cast<uintptr_t>(executable) : kExecutableNotTheRuntime;
    gExecutableRuntime.store(answer, std::memory_order_relaxed);
  }
  return answer != kExecutableNotTheRuntime ? reinterpret_cast<void*>(answer) : nullptr;
}

void remember(uint64_t seen, void* module, uint32_t stamp, bool underSecondName) {
  const uintptr_t load = platform::moduleLoadIdentity(module);
  // The platform cannot tell loads apart (Windows), or a writer is at work.
  if (load == 0 || (seen & 1) != 0) return;
  // Relaxed claim: the release stores below order it before themselves for
  // any reader that sees one of them. A thread that lost the race uses its
  // own answer for this call and leaves the answer to the winner.
  if (!gRemembered.sequence.compare_exchange_strong(seen, seen + 1, std::memory_order_relaxed,
                                                    std::memory_order_relaxed)) {
    return;
  }
  gRemembered.module.store(reinterpret_cast<uintptr_t>(module), std::memory_order_release);
  gRemembered.load.store(load, std::memory_order_release);
  gRemembered.stamp.store(stamp, std::memory_order_release);
  gRemembered.underSecondName.store(underSecondName, std::memory_order_release);
  gRemembered.sequence.store(seen + 2, std::memory_order_release);
}

// The search itself, under the loader's list lock. A search that finds
// nothing ends the process; only a module is remembered.
tRuntime searchByFileName(uint64_t seen) {
  for (size_t name = 0; name < std::size(platform::kRuntimeModuleFileNames); ++name) {
    void* module = platform::findLoadedModule(platform::kRuntimeModuleFileNames[name]);
    if (module == nullptr) continue;
    const uint32_t stamp = platform::moduleStamp(module);
    remember(seen, module, stamp, name != 0);
    return {module, stamp};
  }
  return {};
}

}  // namespace

tRuntime searchUnsetRuntime() noexcept {
  if (void* executable = executableRuntime()) {
    return {executable, platform::moduleStamp(executable)};
  }
  // The reader's side of the sequence lock: acquire on the sequence and on
  // the four words, then the sequence again.
  const uint64_t seen = gRemembered.sequence.load(std::memory_order_acquire);
  const uintptr_t module = gRemembered.module.load(std::memory_order_acquire);
  const uintptr_t load = gRemembered.load.load(std::memory_order_acquire);
  const uint32_t stamp = gRemembered.stamp.load(std::memory_order_acquire);
  const bool underSecondName = gRemembered.underSecondName.load(std::memory_order_acquire);
  const bool steady =
      (seen & 1) == 0 && gRemembered.sequence.load(std::memory_order_relaxed) == seen;
  if (steady && module != 0) {
    void* remembered = reinterpret_cast<void*>(module);
    // The stamp is read from the module's headers only once the same load is
    // known to be mapped there.
    uint32_t now = 0;
    if (platform::moduleStampOfLoad(remembered, load, &now) && now == stamp) {
      if (!underSecondName || !claimSecondNameRecheck()) return {remembered, now};
      const tRuntime found = searchByFileName(seen);
      scheduleSecondNameRecheck();
      return found;
    }
  }
  return searchByFileName(seen);
}

}  // namespace nDORVANE100
