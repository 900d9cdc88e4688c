// Example host: loads dorvaneu at run time, as the runtime does, and uses
// named sets from several threads at once. Each worker fills a set of its
// own with numbers and adds its name to one shared set; then the main thread
// reads everything back through the same exports and prints what it sees.
// Then it exchanges a set and a hash as runtime strings and arrays, built in
// the stand-in runtime module that it loads beside the library, passes a
// named mutex between threads and writes a trace line.
// Exits with 1 when the library cannot be loaded or what it reads back is
// not what the workers left.
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "dorvaneu.h"
#include "module_loader.h"
#include "mutexes_and_trace.h"
#include "runtime_hashes.h"
#include "runtime_sets.h"

namespace {

struct SetExports {
  decltype(&vexuInsertStringIntoSet) insertString = nullptr;
  decltype(&vexuInsertU32IntoSet) insertU32 = nullptr;
  decltype(&vexuRemoveU32FromSet) removeU32 = nullptr;
  decltype(&vexuStringExistsInSet) stringExists = nullptr;
  decltype(&vexuU32ExistsInSet) u32Exists = nullptr;
  decltype(&vexuDeleteSet) deleteSet = nullptr;

  explicit SetExports(const ModuleLoader& module)
      : insertString(module.function<decltype(insertString)>("vexuInsertStringIntoSet")),
        insertU32(module.function<decltype(insertU32)>("vexuInsertU32IntoSet")),
        removeU32(module.function<decltype(removeU32)>("vexuRemoveU32FromSet")),
        stringExists(module.function<decltype(stringExists)>("vexuStringExistsInSet")),
        u32Exists(module.function<decltype(u32Exists)>("vexuU32ExistsInSet")),
        deleteSet(module.function<decltype(deleteSet)>("vexuDeleteSet")) {}

  bool complete() const {
    return insertString && insertU32 && removeU32 && stringExists && u32Exists && deleteSet;
  }
};

constexpr int kWorkers = 4;
constexpr uint32_t kNumbers = 1000;

std::string workerSet(int worker) { return "worker-" + std::to_string(worker); }

// Worker w keeps the multiples of w + 2 below kNumbers: it inserts every
// number, then removes the others.
void work(const SetExports& sets, int worker) {
  const std::string mine = workerSet(worker);
  const uint32_t step = static_cast<uint32_t>(worker) + 2;
  for (uint32_t n = 0; n < kNumbers; ++n) sets.insertU32(mine.c_str(), n);
  for (uint32_t n = 0; n < kNumbers; ++n) {
    if (n % step != 0) sets.removeU32(mine.c_str(), n);
  }
  sets.insertString("workers", mine.c_str());
}

}  // namespace

int main() {
#ifdef _WIN32
  const char* libraryFile = "dorvaneu.dll";
#else
  const char* libraryFile = "libdorvaneu.so";
#endif
  ModuleLoader module(libraryFile);
  if (!module.loaded()) {
    std::printf("cannot load %s: %s\n", module.path().c_str(), module.error().c_str());
    return 1;
  }
  const SetExports sets(module);
  if (!sets.complete()) {
    std::printf("%s lacks some of the set exports\n", module.path().c_str());
    return 1;
  }
  std::printf("loaded %s\n", module.path().c_str());

  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) workers.emplace_back(work, std::cref(sets), w);
  for (auto& worker : workers) worker.join();

  bool asExpected = true;
  for (int w = 0; w < kWorkers; ++w) {
    const std::string name = workerSet(w);
    const uint32_t step = static_cast<uint32_t>(w) + 2;
    uint32_t count = 0;
    std::string firstFew;
    for (uint32_t n = 0; n < kNumbers; ++n) {
      const bool present = sets.u32Exists(name.c_str(), n) == 1;
      if (present != (n % step == 0)) asExpected = false;
      if (!present) continue;
      if (++count <= 5) firstFew += " " + std::to_string(n);
    }
    const bool listed = sets.stringExists("workers", name.c_str()) == 1;
    asExpected = asExpected && listed;
    std::printf("set \"%s\": %u numbers (multiples of %u below %u):%s ...; in \"workers\": %s\n",
                name.c_str(), count, step, kNumbers, firstFew.c_str(), listed ? "yes" : "no");
  }

  // A number is its decimal text: the text "42" finds it, "042" does not.
  sets.insertU32("texts", 42);
  const int32_t byText = sets.stringExists("texts", "42");
  const int32_t byPadded = sets.stringExists("texts", "042");
  std::printf("number 42 found by text \"42\": %d, by \"042\": %d\n", byText, byPadded);
  asExpected = asExpected && byText == 1 && byPadded == 0;

  sets.deleteSet("workers");
  const int32_t afterDelete = sets.stringExists("workers", workerSet(0).c_str());
  std::printf("after deleting \"workers\": %d\n", afterDelete);
  asExpected = asExpected && afterDelete == 0;

  // Sets and hashes exchanged as runtime strings and arrays, through the
  // stand-in runtime; then named mutexes and the trace export.
  asExpected = showRuntimeSets(module) && asExpected;
  asExpected = showRuntimeHashes(module) && asExpected;
  asExpected = showMutexesAndTrace(module) && asExpected;

  std::printf(asExpected ? "all as expected\n" : "UNEXPECTED RESULTS\n");
  return asExpected ? 0 : 1;
}
