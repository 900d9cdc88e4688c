#include "plain_sets.h"

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "checks.h"
#include "dorvaneu.h"
#include "required_export.h"

namespace {

// The exports of this family, looked up by name once, as a host written for
// the runtime does: the library is loaded at run time, never linked.
struct PlainSetExports {
  decltype(&vexuInsertStringIntoSet) insertString;
  decltype(&vexuInsertU32IntoSet) insertU32;
  decltype(&vexuRemoveStringFromSet) removeString;
  decltype(&vexuRemoveU32FromSet) removeU32;
  decltype(&vexuStringExistsInSet) stringExists;
  decltype(&vexuU32ExistsInSet) u32Exists;
  decltype(&vexuDeleteSet) deleteSet;

  explicit PlainSetExports(const dorvaneu_hostkit::LoadedModule& module)
      : insertString(requiredExport<decltype(insertString)>(module, "vexuInsertStringIntoSet")),
        insertU32(requiredExport<decltype(insertU32)>(module, "vexuInsertU32IntoSet")),
        removeString(requiredExport<decltype(removeString)>(module, "vexuRemoveStringFromSet")),
        removeU32(requiredExport<decltype(removeU32)>(module, "vexuRemoveU32FromSet")),
        stringExists(requiredExport<decltype(stringExists)>(module, "vexuStringExistsInSet")),
        u32Exists(requiredExport<decltype(u32Exists)>(module, "vexuU32ExistsInSet")),
        deleteSet(requiredExport<decltype(deleteSet)>(module, "vexuDeleteSet")) {}

  bool complete() const {
    return insertString && insertU32 && removeString && removeU32 && stringExists && u32Exists &&
           deleteSet;
  }
};

constexpr int kWorkers = 4;
constexpr uint32_t kNumbers = 1000;

std::string workerSet(int worker) { return "worker-" + std::to_string(worker); }

// Worker w keeps the multiples of w + 2 below kNumbers: it inserts every
// number, then removes the others. No worker holds a pointer to anything of
// the library: the set's name is all it needs, and every export may be
// called from any thread.
void fillWorkerSet(const PlainSetExports& sets, int worker) {
  const std::string mine = workerSet(worker);
  const uint32_t step = static_cast<uint32_t>(worker) + 2;
  for (uint32_t n = 0; n < kNumbers; ++n) sets.insertU32(mine.c_str(), n);
  for (uint32_t n = 0; n < kNumbers; ++n) {
    if (n % step != 0) sets.removeU32(mine.c_str(), n);
  }
  // One set shared by all workers: each insertion is atomic on its own.
  sets.insertString("workers", mine.c_str());
}

void checkWorkerSets(const PlainSetExports& sets, Checks& checks) {
  for (int w = 0; w < kWorkers; ++w) {
    const std::string name = workerSet(w);
    const uint32_t step = static_cast<uint32_t>(w) + 2;
    uint32_t count = 0;
    uint32_t wrong = 0;
    std::string firstFew;
    for (uint32_t n = 0; n < kNumbers; ++n) {
      const bool present = sets.u32Exists(name.c_str(), n) == 1;
      if (present != (n % step == 0)) ++wrong;
      if (!present) continue;
      if (++count <= 5) firstFew += " " + std::to_string(n);
    }
    const int32_t listed = sets.stringExists("workers", name.c_str());
    std::printf("set \"%s\": %u numbers (multiples of %u below %u):%s ...; in \"workers\": %d\n",
                name.c_str(), count, step, kNumbers, firstFew.c_str(), listed);
    checks.expectEqual(wrong, 0, "numbers of \"" + name + "\" present or missing wrongly");
    checks.expectEqual(listed, 1, "vexuStringExistsInSet(\"workers\", \"" + name + "\")");
  }
}

// A number is stored as its "%u" decimal text: numbers and strings share one
// set, and the text "42" is the number 42, while "042" is another element.
void showNumbersAreTexts(const PlainSetExports& sets, Checks& checks) {
  sets.insertU32("texts", 42);
  sets.insertString("texts", "042");
  const int32_t byText = sets.stringExists("texts", "42");
  const int32_t asNumber = sets.u32Exists("texts", 42);
  std::printf("number 42 found by the text \"42\": %d; \"042\" is its own element\n", byText);
  checks.expectEqual(byText, 1, "vexuStringExistsInSet(\"texts\", \"42\") after inserting 42");
  checks.expectEqual(asNumber, 1, "vexuU32ExistsInSet(\"texts\", 42)");

  // Removing the text removes the number; "042" stays.
  sets.removeString("texts", "42");
  const int32_t numberAfter = sets.u32Exists("texts", 42);
  const int32_t paddedAfter = sets.stringExists("texts", "042");
  std::printf("after vexuRemoveStringFromSet(\"42\"): 42 present %d, \"042\" present %d\n",
              numberAfter, paddedAfter);
  checks.expectEqual(numberAfter, 0, "vexuU32ExistsInSet(\"texts\", 42) after removing \"42\"");
  checks.expectEqual(paddedAfter, 1, "vexuStringExistsInSet(\"texts\", \"042\")");
  sets.deleteSet("texts");
}

// Missing sets are never an error: tests answer 0 and create nothing.
void showDeletion(const PlainSetExports& sets, Checks& checks) {
  sets.deleteSet("workers");
  const int32_t afterDelete = sets.stringExists("workers", workerSet(0).c_str());
  std::printf("after vexuDeleteSet(\"workers\"): %d\n", afterDelete);
  checks.expectEqual(afterDelete, 0, "vexuStringExistsInSet on a deleted set");
  sets.removeString("never-made", "x");  // does nothing, creates nothing
  checks.expectEqual(sets.stringExists("never-made", "x"), 0,
                     "vexuStringExistsInSet on a set that was never made");
  for (int w = 0; w < kWorkers; ++w) sets.deleteSet(workerSet(w).c_str());
}

}  // namespace

void showPlainSets(const dorvaneu_hostkit::LoadedModule& library, Checks& checks) {
  std::printf("-- sets of strings and numbers\n");
  const PlainSetExports sets(library);
  if (!checks.expect(sets.complete(), "the library exports every plain set function")) return;

  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) workers.emplace_back(fillWorkerSet, std::cref(sets), w);
  for (auto& worker : workers) worker.join();

  checkWorkerSets(sets, checks);
  showNumbersAreTexts(sets, checks);
  showDeletion(sets, checks);
}
