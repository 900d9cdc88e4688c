#include "runtime_hashes.h"

#include <cstdio>
#include <string>

#include "checks.h"
#include "dorvaneu.h"
#include "required_export.h"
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

  explicit HashExports(const dorvaneu_hostkit::LoadedModule& module)
      : createHash(requiredExport<decltype(createHash)>(module, "vexuCreateHash")),
        deleteHash(requiredExport<decltype(deleteHash)>(module, "vexuDeleteHash")),
        insertItem(requiredExport<decltype(insertItem)>(module, "vexuInsertItemIntoHash")),
        insertItems(requiredExport<decltype(insertItems)>(module, "vexuInsertItemsIntoHash")),
        getItem(requiredExport<decltype(getItem)>(module, "vexuGetItemFromHash")),
        getItems(requiredExport<decltype(getItems)>(module, "vexuGetItemsFromHash")),
        deleteItem(requiredExport<decltype(deleteItem)>(module, "vexuDeleteItemFromHash")),
        keyExists(requiredExport<decltype(keyExists)>(module, "vexuHashKeyExists")),
        getMapNames(requiredExport<decltype(getMapNames)>(module, "vexuGetMapNames")) {}

  bool complete() const {
    return createHash && deleteHash && insertItem && insertItems && getItem && getItems &&
           deleteItem && keyExists && getMapNames;
  }
};

using dorvaneu_hostkit::StandinClient;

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
bool lists(HostStringArrayHandle names, const std::string& name) {
  for (int32_t i = 0; i < StandinClient::arrayCount(names); ++i) {
    if (StandinClient::stringBytes(StandinClient::element(names, i)) == name) return true;
  }
  return false;
}

// A hash with a generated name, written back into the caller's string.
std::string createWithGeneratedName(const HashExports& hashes, const StandinClient& runtime,
                                    Checks& checks) {
  HostStringHandle name = runtime.newString("");
  const int32_t created = hashes.createHash(name);
  const std::string hash = StandinClient::stringBytes(name);
  std::printf("vexuCreateHash with an empty runtime string: %d, name \"%s\"\n", created,
              hash.c_str());
  checks.expectEqual(created, 1, "vexuCreateHash with an empty runtime string");
  checks.expect(hash.rfind("~snarv~", 0) == 0,
                "a generated hash name starts with ~snarv~ (got \"" + hash + "\")");
  // Taken now: 0, and the caller's string keeps what it held.
  const int32_t twice = hashes.createHash(name);
  checks.expectEqual(twice, 0, "vexuCreateHash with a name that is taken");
  checks.expectEqual(StandinClient::stringBytes(name), hash,
                     "the caller's string after a refused create");
  runtime.free(name);
  return hash;
}

// Single items: opaque bytes, stored and delivered with every byte.
void showSingleItems(const HashExports& hashes, const StandinClient& runtime,
                     const std::string& hash, Checks& checks) {
  // The NUL inside the item and the one at its end both stay.
  const std::string binary("a\0b\0", 4);
  HostStringHandle item = runtime.newString(binary);
  hashes.insertItem(hash.c_str(), "binary", item);
  runtime.free(item);  // the library keeps a copy, never the handle

  // The item comes back into a string the caller owns, resized in place: the
  // handle stays the caller's, whatever it held before.
  HostStringHandle answer = runtime.newString("stale");
  const int32_t found = hashes.getItem(hash.c_str(), "binary", answer);
  std::printf("item %s stored, read back (%d): %s\n", hex(binary).c_str(), found,
              hex(StandinClient::stringBytes(answer)).c_str());
  checks.expectEqual(found, 1, "vexuGetItemFromHash for a key that is there");
  checks.expectEqual(hex(StandinClient::stringBytes(answer)), hex(binary), "the item read back");

  // A missing key answers 0 and leaves the caller's string alone.
  const int32_t missing = hashes.getItem(hash.c_str(), "nothing", answer);
  checks.expectEqual(missing, 0, "vexuGetItemFromHash for a missing key");
  checks.expectEqual(hex(StandinClient::stringBytes(answer)), hex(binary),
                     "the caller's string after a missing key");
  runtime.free(answer);

  // A null item handle is the empty item: the key is there all the same.
  hashes.insertItem(hash.c_str(), "empty", nullptr);
  checks.expectEqual(hashes.keyExists(hash.c_str(), "empty"), 1,
                     "vexuHashKeyExists for a key stored with the empty item");
}

// A batch goes in as two arrays paired by position and in one atomic step;
// the surplus key of the longer array is ignored. The arrays stay the
// caller's.
void showBatch(const HashExports& hashes, const StandinClient& runtime, const std::string& hash,
               Checks& checks) {
  HostStringArrayHandle keys = runtime.newStringArray({"b", "a", "c"});
  HostStringArrayHandle items = runtime.newStringArray({"2", "1"});
  hashes.insertItems(hash.c_str(), &keys, &items);
  runtime.freeStringArray(keys);
  runtime.freeStringArray(items);
  checks.expectEqual(hashes.keyExists(hash.c_str(), "c"), 0,
                     "vexuHashKeyExists for the key without an item");

  // The whole hash as one snapshot in two new arrays: keys ascending, each
  // item beside its key.
  HostStringArrayHandle allKeys = nullptr;
  HostStringArrayHandle allItems = nullptr;
  hashes.getItems(hash.c_str(), &allKeys, &allItems);
  std::string pairs;
  for (int32_t i = 0; i < StandinClient::arrayCount(allKeys); ++i) {
    pairs += (i ? ", " : "") + StandinClient::stringBytes(StandinClient::element(allKeys, i)) +
             "=" + hex(StandinClient::stringBytes(StandinClient::element(allItems, i)));
  }
  std::printf("vexuGetItemsFromHash: %s\n", pairs.c_str());
  checks.expectEqual(pairs, "a=31, b=32, binary=61 00 62 00, empty=", "vexuGetItemsFromHash");
  runtime.freeStringArray(allKeys);
  runtime.freeStringArray(allItems);
}

// Removing keys, listing hashes, and removing the hash itself.
void showRemoval(const HashExports& hashes, const StandinClient& runtime, const std::string& hash,
                 Checks& checks) {
  const int32_t first = hashes.deleteItem(hash.c_str(), "a");
  const int32_t second = hashes.deleteItem(hash.c_str(), "a");
  const int32_t stillThere = hashes.keyExists(hash.c_str(), "a");
  std::printf("vexuDeleteItemFromHash(\"a\"): %d, again: %d; key still there: %d\n", first, second,
              stillThere);
  checks.expectEqual(first, 1, "vexuDeleteItemFromHash for a key that is there");
  checks.expectEqual(second, 0, "vexuDeleteItemFromHash for a key already removed");
  checks.expectEqual(stillThere, 0, "vexuHashKeyExists after the key was removed");

  HostStringArrayHandle names = nullptr;
  hashes.getMapNames(&names);
  const bool listed = lists(names, hash);
  std::printf("vexuGetMapNames: %d names, \"%s\" among them: %s\n",
              StandinClient::arrayCount(names), hash.c_str(), listed ? "yes" : "no");
  checks.expect(listed, "vexuGetMapNames lists \"" + hash + "\"");

  hashes.deleteHash(hash.c_str());
  // Into the same variable: the old array is freed with its strings first.
  hashes.getMapNames(&names);
  checks.expect(!lists(names, hash), "vexuGetMapNames no longer lists a deleted hash");
  checks.expectEqual(hashes.keyExists(hash.c_str(), "b"), 0, "vexuHashKeyExists on a deleted hash");
  runtime.freeStringArray(names);
}

}  // namespace

void showRuntimeHashes(const dorvaneu_hostkit::LoadedModule& library, Checks& checks) {
  std::printf("-- hashes with binary items\n");
  const StandinClient* standin = loadStandinRuntime();
  if (!checks.expect(standin != nullptr, "the stand-in runtime is loaded")) return;
  const StandinClient& runtime = *standin;
  const HashExports hashes(library);
  if (!checks.expect(runtime.ready() && hashes.complete(),
                     "the hash exports and the stand-in functions are there")) {
    return;
  }
  const int64_t liveBefore = runtime.liveHandleCount();
  const int64_t misusesBefore = runtime.misuseCount();

  const std::string hash = createWithGeneratedName(hashes, runtime, checks);
  showSingleItems(hashes, runtime, hash, checks);
  showBatch(hashes, runtime, hash, checks);
  showRemoval(hashes, runtime, hash, checks);

  const int64_t leaked = runtime.liveHandleCount() - liveBefore;
  const int64_t misuses = runtime.misuseCount() - misusesBefore;
  std::printf("runtime handles left behind: %lld, runtime misuses: %lld\n",
              static_cast<long long>(leaked), static_cast<long long>(misuses));
  checks.expectEqual(leaked, 0, "runtime handles left behind by the hash exports");
  checks.expectEqual(misuses, 0, "runtime misuses by the hash exports");
}
