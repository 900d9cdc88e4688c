#include "runtime_sets.h"

#include <cstdio>
#include <string>
#include <vector>

#include "checks.h"
#include "dorvaneu.h"
#include "required_export.h"
#include "standin_runtime.h"

namespace {

struct RuntimeSetExports {
  decltype(&vexuCreateSet) createSet;
  decltype(&vexuInsertStringsIntoSet) insertStrings;
  decltype(&vexuGetStringsFromSet) getStrings;
  decltype(&vexuGetU32sFromSet) getU32s;
  decltype(&vexuDeleteSet) deleteSet;

  explicit RuntimeSetExports(const dorvaneu_hostkit::LoadedModule& module)
      : createSet(requiredExport<decltype(createSet)>(module, "vexuCreateSet")),
        insertStrings(requiredExport<decltype(insertStrings)>(module, "vexuInsertStringsIntoSet")),
        getStrings(requiredExport<decltype(getStrings)>(module, "vexuGetStringsFromSet")),
        getU32s(requiredExport<decltype(getU32s)>(module, "vexuGetU32sFromSet")),
        deleteSet(requiredExport<decltype(deleteSet)>(module, "vexuDeleteSet")) {}

  bool complete() const { return createSet && insertStrings && getStrings && getU32s && deleteSet; }
};

using dorvaneu_hostkit::StandinClient;

// The texts of a runtime array of strings, joined by commas.
std::string joined(HostStringArrayHandle array) {
  std::string out;
  for (int32_t i = 0; i < StandinClient::arrayCount(array); ++i) {
    out += (i ? "," : "") + StandinClient::stringBytes(StandinClient::element(array, i));
  }
  return out;
}

// A set with a generated name: an empty runtime string asks for one, and the
// library writes the name into that same string. Answers the name.
std::string createWithGeneratedName(const RuntimeSetExports& sets, const StandinClient& runtime,
                                    Checks& checks) {
  HostStringHandle name = runtime.newString("");
  const int32_t created = sets.createSet(name);
  const std::string generated = StandinClient::stringBytes(name);
  std::printf("vexuCreateSet with an empty runtime string: %d, name \"%s\"\n", created,
              generated.c_str());
  checks.expectEqual(created, 1, "vexuCreateSet with an empty runtime string");
  checks.expect(generated.rfind("~snarvSet~", 0) == 0,
                "a generated set name starts with ~snarvSet~ (got \"" + generated + "\")");

  // The name is taken now: a second create answers 0 and leaves the
  // caller's string as it was.
  HostStringHandle again = runtime.newString(generated);
  const int32_t twice = sets.createSet(again);
  checks.expectEqual(twice, 0, "vexuCreateSet with a name that is taken");
  checks.expectEqual(StandinClient::stringBytes(again), generated,
                     "the caller's string after a refused vexuCreateSet");
  // The runtime strings are the caller's, before and after: the host frees them.
  runtime.free(again);
  runtime.free(name);
  return generated;
}

}  // namespace

void showRuntimeSets(const dorvaneu_hostkit::LoadedModule& library, Checks& checks) {
  std::printf("-- sets on runtime data\n");
  const StandinClient* standin = loadStandinRuntime();
  if (!checks.expect(standin != nullptr, "the stand-in runtime is loaded")) return;
  const StandinClient& runtime = *standin;
  const RuntimeSetExports sets(library);
  if (!checks.expect(runtime.ready() && sets.complete(),
                     "the runtime set exports and the stand-in functions are there")) {
    return;
  }
  const int64_t liveBefore = runtime.liveHandleCount();
  const int64_t misusesBefore = runtime.misuseCount();

  const std::string set = createWithGeneratedName(sets, runtime, checks);

  // Strings go in as one runtime array, duplicates and all. The library only
  // reads it: the array stays the caller's, to free.
  HostStringArrayHandle input = runtime.newStringArray({"10", "2", "1", "05", "5", "2"});
  sets.insertStrings(set.c_str(), &input);
  runtime.freeStringArray(input);

  // ... and come back as a new runtime array, in byte order. A variable that
  // holds null gets a new array; the caller owns it from then on.
  HostStringArrayHandle strings = nullptr;
  sets.getStrings(set.c_str(), &strings);
  std::printf("vexuGetStringsFromSet: %d strings: %s\n", StandinClient::arrayCount(strings),
              joined(strings).c_str());
  checks.expectEqual(joined(strings), "05,1,10,2,5", "vexuGetStringsFromSet");

  // Asking again into the same variable frees the old array with all its
  // strings first (the stand-in would count a leak otherwise).
  sets.getStrings(set.c_str(), &strings);
  checks.expectEqual(joined(strings), "05,1,10,2,5", "vexuGetStringsFromSet a second time");
  runtime.freeStringArray(strings);

  // The same texts read as numbers, still in text order: "05" and "5" both
  // read as 5. The number array is allocated when the variable holds null
  // and resized in place otherwise.
  HostU32ArrayHandle numbers = nullptr;
  sets.getU32s(set.c_str(), &numbers);
  std::string numberList;
  const std::vector<uint32_t> read = StandinClient::u32s(numbers);
  for (size_t i = 0; i < read.size(); ++i) {
    numberList += (i ? "," : "") + std::to_string(read[i]);
  }
  std::printf("vexuGetU32sFromSet: %s\n", numberList.c_str());
  checks.expectEqual(numberList, "5,1,10,2,5", "vexuGetU32sFromSet");
  sets.deleteSet(set.c_str());
  // A missing set is no error: an array of zero elements, in the same variable.
  sets.getU32s(set.c_str(), &numbers);
  checks.expectEqual(StandinClient::u32Count(numbers), 0, "vexuGetU32sFromSet on a deleted set");
  runtime.free(numbers);

  const int64_t leaked = runtime.liveHandleCount() - liveBefore;
  const int64_t misuses = runtime.misuseCount() - misusesBefore;
  std::printf("runtime handles left behind: %lld, runtime misuses: %lld\n",
              static_cast<long long>(leaked), static_cast<long long>(misuses));
  checks.expectEqual(leaked, 0, "runtime handles left behind by the set exports");
  checks.expectEqual(misuses, 0, "runtime misuses by the set exports");
}
