#include "runtime_hashes.h"

#include <cstdio>
#include <string>

#include "checks.h"
#include "dorvaneu.h"
#include "module_loader.h"
#include "standin_runtime.h"

namespace {

struct HashExports {
  decltype(&vexuCreateHash) createHash;
  decltype(&vexuDeleteHash) deleteHash;
  decltype(&vexuInsertItemIntoHash) insertItem;
  decltype(&vexuInsertItemsIntoHash) insertItems;
  decltype(&vexuGetItemFromHash) getItem;
  decltype(&vexuGetItemsFromHash) getItems;
  decltype(&vexuDeleteItemFromHash) deleteItem;
  decltype(&vexuHashKeyExists) keyExists;
  decltype(&vexuGetMapNames) getMapNames;

  explicit HashExports(const ModuleLoader& module)
      : createHash(module.function<decltype(createHash)>("vexuCreateHash")),
        deleteHash(module.function<decltype(deleteHash)>("vexuDeleteHash")),
        insertItem(module.function<decltype(insertItem)>("vexuInsertItemIntoHash")),
        insertItems(module.function<decltype(insertItems)>("vexuInsertItemsIntoHash")),
        getItem(module.function<decltype(getItem)>("vexuGetItemFromHash")),
        getItems(module.function<decltype(getItems)>("vexuGetItemsFromHash")),
        deleteItem(module.function<decltype(deleteItem)>("vexuDeleteItemFromHash")),
        keyExists(module.function<decltype(keyExists)>("vexuHashKeyExists")),
        getMapNames(module.function<decltype(getMapNames)>("vexuGetMapNames")) {}

  bool complete() const {
    return createHash && deleteHash && insertItem && insertItems && getItem && getItems &&
           deleteItem && keyExists && getMapNames;
  }
};

// Runtime handles as the exports take them: a string handle itself, an
// array as the address of the caller's variable.
HostStringHandle asString(void** handle) { return reinterpret_cast<HostStringHandle>(handle); }
HostStringArrayHandle* asArrayVariable(void*** variable) {
  return reinterpret_cast<HostStringArrayHandle*>(variable);
}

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

// Whether the runtime array of hash names lists `name`.
bool lists(void** names, const std::string& name) {
  for (int32_t i = 0; i < StandinRuntime::count(names); ++i) {
    if (StandinRuntime::text(StandinRuntime::element(names, i)) == name) return true;
  }
  return false;
}

// A hash with a generated name, written back into the caller's string.
std::string createWithGeneratedName(const HashExports& hashes, const StandinRuntime& runtime,
                                    Checks& checks) {
  void** name = runtime.newString("");
  const int32_t created = hashes.createHash(asString(name));
  const std::string hash = StandinRuntime::text(name);
  std::printf("vexuCreateHash with an empty runtime string: %d, name \"%s\"\n", created,
              hash.c_str());
  checks.expectEqual(created, 1, "vexuCreateHash with an empty runtime string");
  checks.expect(hash.rfind("~snarv~", 0) == 0,
                "a generated hash name starts with ~snarv~ (got \"" + hash + "\")");
  // Taken now: 0, and the caller's string keeps what it held.
  const int32_t twice = hashes.createHash(asString(name));
  checks.expectEqual(twice, 0, "vexuCreateHash with a name that is taken");
  checks.expectEqual(StandinRuntime::text(name), hash,
                     "the caller's string after a refused create");
  runtime.freeHandle(name);
  return hash;
}

// Single items: opaque bytes, stored and delivered with every byte.
void showSingleItems(const HashExports& hashes, const StandinRuntime& runtime,
                     const std::string& hash, Checks& checks) {
  // The NUL inside the item and the one at its end both stay.
  const std::string binary("a\0b\0", 4);
  void** item = runtime.newString(binary);
  hashes.insertItem(hash.c_str(), "binary", asString(item));
  runtime.freeHandle(item);  // the library keeps a copy, never the handle

  // The item comes back into a string the caller owns, resized in place: the
  // handle stays the caller's, whatever it held before.
  void** answer = runtime.newString("stale");
  const int32_t found = hashes.getItem(hash.c_str(), "binary", asString(answer));
  std::printf("item %s stored, read back (%d): %s\n", hex(binary).c_str(), found,
              hex(StandinRuntime::text(answer)).c_str());
  checks.expectEqual(found, 1, "vexuGetItemFromHash for a key that is there");
  checks.expectEqual(hex(StandinRuntime::text(answer)), hex(binary), "the item read back");

  // A missing key answers 0 and leaves the caller's string alone.
  const int32_t missing = hashes.getItem(hash.c_str(), "nothing", asString(answer));
  checks.expectEqual(missing, 0, "vexuGetItemFromHash for a missing key");
  checks.expectEqual(hex(StandinRuntime::text(answer)), hex(binary),
                     "the caller's string after a missing key");
  runtime.freeHandle(answer);

  // A null item handle is the empty item: the key is there all the same.
  hashes.insertItem(hash.c_str(), "empty", nullptr);
  checks.expectEqual(hashes.keyExists(hash.c_str(), "empty"), 1,
                     "vexuHashKeyExists for a key stored with the empty item");
}

// A batch goes in as two arrays paired by position and in one atomic step;
// the surplus key of the longer array is ignored. The arrays stay the
// caller's.
void showBatch(const HashExports& hashes, const StandinRuntime& runtime, const std::string& hash,
               Checks& checks) {
  void** keys = runtime.newStringArray({"b", "a", "c"});
  void** items = runtime.newStringArray({"2", "1"});
  hashes.insertItems(hash.c_str(), asArrayVariable(&keys), asArrayVariable(&items));
  runtime.freeStringArray(keys);
  runtime.freeStringArray(items);
  checks.expectEqual(hashes.keyExists(hash.c_str(), "c"), 0,
                     "vexuHashKeyExists for the key without an item");

  // The whole hash as one snapshot in two new arrays: keys ascending, each
  // item beside its key.
  void** allKeys = nullptr;
  void** allItems = nullptr;
  hashes.getItems(hash.c_str(), asArrayVariable(&allKeys), asArrayVariable(&allItems));
  std::string pairs;
  for (int32_t i = 0; i < StandinRuntime::count(allKeys); ++i) {
    pairs += (i ? ", " : "") + StandinRuntime::text(StandinRuntime::element(allKeys, i)) + "=" +
             hex(StandinRuntime::text(StandinRuntime::element(allItems, i)));
  }
  std::printf("vexuGetItemsFromHash: %s\n", pairs.c_str());
  checks.expectEqual(pairs, "a=31, b=32, binary=61 00 62 00, empty=", "vexuGetItemsFromHash");
  runtime.freeStringArray(allKeys);
  runtime.freeStringArray(allItems);
}

// Removing keys, listing hashes, and removing the hash itself.
void showRemoval(const HashExports& hashes, const StandinRuntime& runtime, const std::string& hash,
                 Checks& checks) {
  const int32_t first = hashes.deleteItem(hash.c_str(), "a");
  const int32_t second = hashes.deleteItem(hash.c_str(), "a");
  const int32_t stillThere = hashes.keyExists(hash.c_str(), "a");
  std::printf("vexuDeleteItemFromHash(\"a\"): %d, again: %d; key still there: %d\n", first, second,
              stillThere);
  checks.expectEqual(first, 1, "vexuDeleteItemFromHash for a key that is there");
  checks.expectEqual(second, 0, "vexuDeleteItemFromHash for a key already removed");
  checks.expectEqual(stillThere, 0, "vexuHashKeyExists after the key was removed");

  void** names = nullptr;
  hashes.getMapNames(asArrayVariable(&names));
  const bool listed = lists(names, hash);
  std::printf("vexuGetMapNames: %d names, \"%s\" among them: %s\n", StandinRuntime::count(names),
              hash.c_str(), listed ? "yes" : "no");
  checks.expect(listed, "vexuGetMapNames lists \"" + hash + "\"");

  hashes.deleteHash(hash.c_str());
  // Into the same variable: the old array is freed with its strings first.
  hashes.getMapNames(asArrayVariable(&names));
  checks.expect(!lists(names, hash), "vexuGetMapNames no longer lists a deleted hash");
  checks.expectEqual(hashes.keyExists(hash.c_str(), "b"), 0, "vexuHashKeyExists on a deleted hash");
  runtime.freeStringArray(names);
}

}  // namespace

void showRuntimeHashes(const ModuleLoader& library, Checks& checks) {
  std::printf("-- hashes with binary items\n");
  const ModuleLoader* standin = loadStandinRuntime();
  if (!checks.expect(standin != nullptr, "the stand-in runtime is loaded")) return;
  const StandinRuntime runtime(*standin);
  const HashExports hashes(library);
  if (!checks.expect(runtime.complete() && hashes.complete(),
                     "the hash exports and the stand-in functions are there")) {
    return;
  }
  const int64_t liveBefore = runtime.liveHandles();
  const int64_t misusesBefore = runtime.misuses();

  const std::string hash = createWithGeneratedName(hashes, runtime, checks);
  showSingleItems(hashes, runtime, hash, checks);
  showBatch(hashes, runtime, hash, checks);
  showRemoval(hashes, runtime, hash, checks);

  const int64_t leaked = runtime.liveHandles() - liveBefore;
  const int64_t misuses = runtime.misuses() - misusesBefore;
  std::printf("runtime handles left behind: %lld, runtime misuses: %lld\n",
              static_cast<long long>(leaked), static_cast<long long>(misuses));
  checks.expectEqual(leaked, 0, "runtime handles left behind by the hash exports");
  checks.expectEqual(misuses, 0, "runtime misuses by the hash exports");
}
