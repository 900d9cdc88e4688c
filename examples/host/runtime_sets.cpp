#include "runtime_sets.h"

#include <cstdio>
#include <string>
#include <vector>

#include "dorvaneu.h"
#include "module_loader.h"
#include "standin_runtime.h"

namespace {

struct RuntimeSetExports {
  decltype(&vexuCreateSet) createSet;
  decltype(&vexuInsertStringsIntoSet) insertStrings;
  decltype(&vexuGetStringsFromSet) getStrings;
  decltype(&vexuGetU32sFromSet) getU32s;

  explicit RuntimeSetExports(const ModuleLoader& module)
      : createSet(module.function<decltype(createSet)>("vexuCreateSet")),
        insertStrings(module.function<decltype(insertStrings)>("vexuInsertStringsIntoSet")),
        getStrings(module.function<decltype(getStrings)>("vexuGetStringsFromSet")),
        getU32s(module.function<decltype(getU32s)>("vexuGetU32sFromSet")) {}

  bool complete() const { return createSet && insertStrings && getStrings && getU32s; }
};

}  // namespace

bool showRuntimeSets(const ModuleLoader& library) {
  const ModuleLoader* standin = loadStandinRuntime();
  if (standin == nullptr) return false;
  const StandinRuntime runtime(*standin);
  const RuntimeSetExports sets(library);
  if (!runtime.complete() || !sets.complete()) {
    std::printf("the runtime set exports or the stand-in functions are missing\n");
    return false;
  }
  const int64_t liveBefore = runtime.liveHandles();
  bool asExpected = true;

  // A set with a generated name: the library writes it into the runtime string.
  void** name = runtime.newString("");
  const int32_t created = sets.createSet(reinterpret_cast<HostStringHandle>(name));
  const std::string generated = StandinRuntime::text(name);
  std::printf("vexuCreateSet with an empty runtime string: %d, name \"%s\"\n", created,
              generated.c_str());
  asExpected = asExpected && created == 1 && generated.rfind("~snarvSet~", 0) == 0;

  // Strings go in as one runtime array, duplicates and all.
  void** input = runtime.newStringArray({"10", "2", "1", "05", "5", "2"});
  sets.insertStrings(generated.c_str(), reinterpret_cast<HostStringArrayHandle*>(&input));
  runtime.freeStringArray(input);

  // ... and come back as a new runtime array, in byte order.
  void** strings = nullptr;
  sets.getStrings(generated.c_str(), reinterpret_cast<HostStringArrayHandle*>(&strings));
  std::string joined;
  for (int32_t i = 0; i < StandinRuntime::count(strings); ++i) {
    joined += (i ? "," : "") + StandinRuntime::text(StandinRuntime::element(strings, i));
  }
  std::printf("vexuGetStringsFromSet: %d strings: %s\n", StandinRuntime::count(strings),
              joined.c_str());
  asExpected = asExpected && joined == "05,1,10,2,5";

  // Asking again into the same variable frees the old array with its strings.
  sets.getStrings(generated.c_str(), reinterpret_cast<HostStringArrayHandle*>(&strings));
  runtime.freeStringArray(strings);

  // The same texts read as numbers, still in text order.
  void** numbers = nullptr;
  sets.getU32s(generated.c_str(), reinterpret_cast<HostU32ArrayHandle*>(&numbers));
  std::string numberList;
  for (int32_t i = 0; i < StandinRuntime::count(numbers); ++i) {
    numberList += (i ? "," : "") + std::to_string(StandinRuntime::number(numbers, i));
  }
  std::printf("vexuGetU32sFromSet: %s\n", numberList.c_str());
  asExpected = asExpected && numberList == "5,1,10,2,5";
  runtime.freeHandle(numbers);
  runtime.freeHandle(name);

  const int64_t leaked = runtime.liveHandles() - liveBefore;
  const int64_t misuses = runtime.misuses();
  std::printf("runtime handles left behind: %lld, runtime misuses: %lld\n",
              static_cast<long long>(leaked), static_cast<long long>(misuses));
  return asExpected && leaked == 0 && misuses == 0;
}
