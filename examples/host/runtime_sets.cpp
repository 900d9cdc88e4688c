#include "runtime_sets.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dorvaneu.h"
#include "module_loader.h"

namespace {

// The stand-in runtime's memory functions and the counters of its control
// interface.
struct Runtime {
  void** (*alloc)(uint64_t) = nullptr;
  void (*freeHandle)(void**) = nullptr;
  int64_t (*liveHandles)() = nullptr;
  int64_t (*misuses)() = nullptr;

  explicit Runtime(const ModuleLoader& module)
      : alloc(module.function<decltype(alloc)>("ZkAllocHandle")),
        freeHandle(module.function<decltype(freeHandle)>("ZkFreeHandle")),
        liveHandles(module.function<decltype(liveHandles)>("zkrtLiveHandleCount")),
        misuses(module.function<decltype(misuses)>("zkrtMisuseCount")) {}

  bool complete() const { return alloc && freeHandle && liveHandles && misuses; }

  // A runtime string: int32 length, then the bytes.
  void** newString(const std::string& text) const {
    void** handle = alloc(4 + text.size());
    const int32_t length = static_cast<int32_t>(text.size());
    std::memcpy(*handle, &length, 4);
    std::memcpy(static_cast<char*>(*handle) + 4, text.data(), text.size());
    return handle;
  }
  static std::string text(void** string) {
    int32_t length;
    std::memcpy(&length, *string, 4);
    return std::string(static_cast<const char*>(*string) + 4, length > 0 ? length : 0);
  }

  // A runtime array of strings: int32 count, 4 bytes padding, 8-byte handles.
  void** newStringArray(const std::vector<std::string>& texts) const {
    void** array = alloc(8 + 8 * texts.size());
    const int32_t count = static_cast<int32_t>(texts.size());
    std::memcpy(*array, &count, 4);
    for (size_t i = 0; i < texts.size(); ++i) {
      void** element = newString(texts[i]);
      std::memcpy(static_cast<char*>(*array) + 8 + 8 * i, &element, 8);
    }
    return array;
  }
  static int32_t count(void** array) {
    int32_t n;
    std::memcpy(&n, *array, 4);
    return n;
  }
  static void** element(void** array, int32_t i) {
    void** string;
    std::memcpy(&string, static_cast<char*>(*array) + 8 + 8 * static_cast<size_t>(i), 8);
    return string;
  }
  void freeStringArray(void** array) const {
    for (int32_t i = 0; i < count(array); ++i) freeHandle(element(array, i));
    freeHandle(array);
  }
  static uint32_t number(void** array, int32_t i) {
    uint32_t n;
    std::memcpy(&n, static_cast<char*>(*array) + 4 + 4 * static_cast<size_t>(i), 4);
    return n;
  }
};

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
  // The library finds the runtime module among the loaded ones on its first
  // runtime call, so it is loaded first and stays loaded.
  static const ModuleLoader standin(EXAMPLE_RUNTIME_FILE);
  if (!standin.loaded()) {
    std::printf("cannot load %s: %s\n", standin.path().c_str(), standin.error().c_str());
    return false;
  }
  const Runtime runtime(standin);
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
  const std::string generated = Runtime::text(name);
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
  for (int32_t i = 0; i < Runtime::count(strings); ++i) {
    joined += (i ? "," : "") + Runtime::text(Runtime::element(strings, i));
  }
  std::printf("vexuGetStringsFromSet: %d strings: %s\n", Runtime::count(strings), joined.c_str());
  asExpected = asExpected && joined == "05,1,10,2,5";

  // Asking again into the same variable frees the old array with its strings.
  sets.getStrings(generated.c_str(), reinterpret_cast<HostStringArrayHandle*>(&strings));
  runtime.freeStringArray(strings);

  // The same texts read as numbers, still in text order.
  void** numbers = nullptr;
  sets.getU32s(generated.c_str(), reinterpret_cast<HostU32ArrayHandle*>(&numbers));
  std::string numberList;
  for (int32_t i = 0; i < Runtime::count(numbers); ++i) {
    numberList += (i ? "," : "") + std::to_string(Runtime::number(numbers, i));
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
