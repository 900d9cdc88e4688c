#include "runtime_hashes.h"

#include <cstdio>
#include <string>

#include "dorvaneu.h"
#include "module_loader.h"
#include "standin_runtime.h"

namespace {

struct HashExports {
  decltype(&vexuCreateHash) createHash;
  decltype(&vexuInsertItemIntoHash) insertItem;
  decltype(&vexuInsertItemsIntoHash) insertItems;
  decltype(&vexuGetItemFromHash) getItem;
  decltype(&vexuGetItemsFromHash) getItems;
  decltype(&vexuDeleteHash) deleteHash;

  explicit HashExports(const ModuleLoader& module)
      : createHash(module.function<decltype(createHash)>("vexuCreateHash")),
        insertItem(module.function<decltype(insertItem)>("vexuInsertItemIntoHash")),
        insertItems(module.function<decltype(insertItems)>("vexuInsertItemsIntoHash")),
        getItem(module.function<decltype(getItem)>("vexuGetItemFromHash")),
        getItems(module.function<decltype(getItems)>("vexuGetItemsFromHash")),
        deleteHash(module.function<decltype(deleteHash)>("vexuDeleteHash")) {}

  bool complete() const {
    return createHash && insertItem && insertItems && getItem && getItems && deleteHash;
  }
};

// Bytes as hexadecimal pairs, so that NUL bytes show.
std::string hex(const std::string& bytes) {
  std::string out;
  char pair[4];
  for (unsigned char byte : bytes) {
    std::snprintf(pair, sizeof(pair), out.empty() ? "%02x" : " %02x", byte);
    out += pair;
  }
  return out;
}

}  // namespace

bool showRuntimeHashes(const ModuleLoader& library) {
  const ModuleLoader* standin = loadStandinRuntime();
  if (standin == nullptr) return false;
  const StandinRuntime runtime(*standin);
  const HashExports hashes(library);
  if (!runtime.complete() || !hashes.complete()) {
    std::printf("the hash exports or the stand-in functions are missing\n");
    return false;
  }
  const int64_t liveBefore = runtime.liveHandles();
  bool asExpected = true;

  void** name = runtime.newString("");
  const int32_t created = hashes.createHash(reinterpret_cast<HostStringHandle>(name));
  const std::string hash = StandinRuntime::text(name);
  std::printf("vexuCreateHash with an empty runtime string: %d, name \"%s\"\n", created,
              hash.c_str());
  asExpected = asExpected && created == 1 && hash.rfind("~snarv~", 0) == 0;

  // An item is opaque bytes: the NUL inside it and the one at its end stay.
  const std::string binary("a\0b\0", 4);
  void** item = runtime.newString(binary);
  hashes.insertItem(hash.c_str(), "binary", reinterpret_cast<HostStringHandle>(item));
  void** answer = runtime.newString("stale");
  const int32_t found =
      hashes.getItem(hash.c_str(), "binary", reinterpret_cast<HostStringHandle>(answer));
  const std::string back = StandinRuntime::text(answer);
  std::printf("item %s stored, read back (%d): %s\n", hex(binary).c_str(), found,
              hex(back).c_str());
  asExpected = asExpected && found == 1 && back == binary;

  // A batch: keys and items paired by position, the surplus key ignored.
  void** keys = runtime.newStringArray({"b", "a", "c"});
  void** items = runtime.newStringArray({"2", "1"});
  hashes.insertItems(hash.c_str(), reinterpret_cast<HostStringArrayHandle*>(&keys),
                     reinterpret_cast<HostStringArrayHandle*>(&items));
  runtime.freeStringArray(keys);
  runtime.freeStringArray(items);

  // The whole hash as two new arrays, keys ascending, items beside them.
  void** allKeys = nullptr;
  void** allItems = nullptr;
  hashes.getItems(hash.c_str(), reinterpret_cast<HostStringArrayHandle*>(&allKeys),
                  reinterpret_cast<HostStringArrayHandle*>(&allItems));
  std::string pairs;
  for (int32_t i = 0; i < StandinRuntime::count(allKeys); ++i) {
    pairs += (i ? ", " : "") + StandinRuntime::text(StandinRuntime::element(allKeys, i)) + "=" +
             hex(StandinRuntime::text(StandinRuntime::element(allItems, i)));
  }
  std::printf("vexuGetItemsFromHash: %s\n", pairs.c_str());
  asExpected = asExpected && pairs == "a=31, b=32, binary=61 00 62 00";
  runtime.freeStringArray(allKeys);
  runtime.freeStringArray(allItems);
  runtime.freeHandle(item);
  runtime.freeHandle(answer);
  runtime.freeHandle(name);
  hashes.deleteHash(hash.c_str());

  const int64_t leaked = runtime.liveHandles() - liveBefore;
  std::printf("runtime handles left behind by the hash exports: %lld\n",
              static_cast<long long>(leaked));
  return asExpected && leaked == 0 && runtime.misuses() == 0;
}
