#include "runtime_sets.h"

#include <cstdio>
#include <string>
#include <vector>

#include "checks.h"
#include "dorvaneu.h"
#include "module_loader.h"
#include "standin_runtime.h"

namespace {

struct RuntimeSetExports {
  decltype(&vexuCreateSet) createSet;
  decltype(&vexuInsertStringsIntoSet) insertStrings;
  decltype(&vexuGetStringsFromSet) getStrings;
  decltype(&vexuGetU32sFromSet) getU32s;
  decltype(&vexuDeleteSet) deleteSet;

  explicit RuntimeSetExports(const ModuleLoader& module)
      : createSet(module.function<decltype(createSet)>("vexuCreateSet")),
        insertStrings(module.function<decltype(insertStrings)>("vexuInsertStringsIntoSet")),
        getStrings(module.function<decltype(getStrings)>("vexuGetStringsFromSet")),
        getU32s(module.function<decltype(getU32s)>("vexuGetU32sFromSet")),
        deleteSet(module.function<decltype(deleteSet)>("vexuDeleteSet")) {}

  bool complete() const { return createSet && insertStrings && getStrings && getU32s && deleteSet; }
};

// The texts of a runtime array of strings, joined by commas.
std::string joined(void** array) {
  std::string out;
  for (int32_t i = 0; i < StandinRuntime::count(array); ++i) {
    out += (i ? "," : "") + StandinRuntime::text(StandinRuntime::element(array, i));
  }
  return out;
}

// A set with a generated name: an empty runtime string asks for one, and the
// library writes the name into that same string. Answers the name.
std::string createWithGeneratedName(const RuntimeSetExports& sets, const StandinRuntime& runtime,
                                    Checks& checks) {
  void** name = runtime.newString("");
  const int32_t created = sets.createSet(reinterpret_cast<HostStringHandle>(name));
  const std::string generated = StandinRuntime::text(name);
  std::printf("vexuCreateSet with an empty runtime string: %d, name \"%s\"\n", created,
              generated.c_str());
  checks.expectEqual(created, 1, "vexuCreateSet with an empty runtime string");
  checks.expect(generated.rfind("~snarvSet~", 0) == 0,
                "a generated set name starts with ~snarvSet~ (got \"" + generated + "\")");

  // The name is taken now: a second create answers 0 and leaves the
  // caller's string as it was.
  void** again = runtime.newString(generated);
  const int32_t twice = sets.createSet(reinterpret_cast<HostStringHandle>(again));
  checks.expectEqual(twice, 0, "vexuCreateSet with a name that is taken");
  checks.expectEqual(StandinRuntime::text(again), generated,
                     "the caller's string after a refused vexuCreateSet");
  // The runtime strings are the caller's, before and after: the host frees them.
  runtime.freeHandle(again);
  runtime.freeHandle(name);
  return generated;
}

}  // namespace

void showRuntimeSets(const ModuleLoader& library, Checks& checks) {
  std::printf("-- sets on runtime data\n");
  const ModuleLoader* standin = loadStandinRuntime();
  if (!checks.expect(standin != nullptr, "the stand-in runtime is loaded")) return;
  const StandinRuntime runtime(*standin);
  const RuntimeSetExports sets(library);
  if (!checks.expect(runtime.complete() && sets.complete(),
                     "the runtime set exports and the stand-in functions are there")) {
    return;
  }
  const int64_t liveBefore = runtime.liveHandles();
  const int64_t misusesBefore = runtime.misuses();

  const std::string set = createWithGeneratedName(sets, runtime, checks);

  // Strings go in as one runtime array, duplicates and all. The library only
  // reads it: the array stays the caller's, to free.
  void** input = runtime.newStringArray({"10", "2", "1", "05", "5", "2"});
  sets.insertStrings(set.c_str(), reinterpret_cast<HostStringArrayHandle*>(&input));
  runtime.freeStringArray(input);

  // ... and come back as a new runtime array, in byte order. A variable that
  // holds null gets a new array; the caller owns it from then on.
  void** strings = nullptr;
  sets.getStrings(set.c_str(), reinterpret_cast<HostStringArrayHandle*>(&strings));
  std::printf("vexuGetStringsFromSet: %d strings: %s\n", StandinRuntime::count(strings),
              joined(strings).c_str());
  checks.expectEqual(joined(strings), "05,1,10,2,5", "vexuGetStringsFromSet");

  // Asking again into the same variable frees the old array with all its
  // strings first (the stand-in would count a leak otherwise).
  sets.getStrings(set.c_str(), reinterpret_cast<HostStringArrayHandle*>(&strings));
  checks.expectEqual(joined(strings), "05,1,10,2,5", "vexuGetStringsFromSet a second time");
  runtime.freeStringArray(strings);

  // The same texts read as numbers, still in text order: "05" and "5" both
  // read as 5. The number array is allocated when the variable holds null
  // and resized in place otherwise.
  void** numbers = nullptr;
  sets.getU32s(set.c_str(), reinterpret_cast<HostU32ArrayHandle*>(&numbers));
  std::string numberList;
  for (int32_t i = 0; i < StandinRuntime::count(numbers); ++i) {
    numberList += (i ? "," : "") + std::to_string(StandinRuntime::number(numbers, i));
  }
  std::printf("vexuGetU32sFromSet: %s\n", numberList.c_str());
  checks.expectEqual(numberList, "5,1,10,2,5", "vexuGetU32sFromSet");
  sets.deleteSet(set.c_str());
  // A missing set is no error: an array of zero elements, in the same variable.
  sets.getU32s(set.c_str(), reinterpret_cast<HostU32ArrayHandle*>(&numbers));
  checks.expectEqual(StandinRuntime::count(numbers), 0, "vexuGetU32sFromSet on a deleted set");
  runtime.freeHandle(numbers);

  const int64_t leaked = runtime.liveHandles() - liveBefore;
  const int64_t misuses = runtime.misuses() - misusesBefore;
  std::printf("runtime handles left behind: %lld, runtime misuses: %lld\n",
              static_cast<long long>(leaked), static_cast<long long>(misuses));
  checks.expectEqual(leaked, 0, "runtime handles left behind by the set exports");
  checks.expectEqual(misuses, 0, "runtime misuses by the set exports");
}
