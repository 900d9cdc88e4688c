/*
 * Binds the library's exports to typed pointers once per process and makes sure each test starts
 * and ends without hashes. The helpers carry std::string values across the handle interface:
 * vectors become runtime arrays on the way in, and arrays written by the exports are copied back
 * into vectors. ArrayVariable locals free those arrays on scope exit, even when an assertion
 * returns early.
 */
#include "hash_exports_fixture.h"

namespace dorvaneu_test {

const HashExports& HashExports::instance() {
  static const HashExports* exports = [] {
    StandinRuntime::instance();  // the runtime is loaded before the library calls it
    // Never deleted, so the library stays loaded and the bound pointers stay valid until the
    // process ends.
    static SharedLibrary* library = new SharedLibrary(libraryFileName());
    auto* loaded = new HashExports();
    library->bind(loaded->createHash, "vexuCreateHash");
    library->bind(loaded->deleteHash, "vexuDeleteHash");
    library->bind(loaded->insertItem, "vexuInsertItemIntoHash");
    library->bind(loaded->insertItems, "vexuInsertItemsIntoHash");
    library->bind(loaded->getItem, "vexuGetItemFromHash");
    library->bind(loaded->getItems, "vexuGetItemsFromHash");
    library->bind(loaded->deleteItem, "vexuDeleteItemFromHash");
    library->bind(loaded->keyExists, "vexuHashKeyExists");
    library->bind(loaded->getMapNames, "vexuGetMapNames");
    return loaded;
  }();
  return *exports;
}

void HashExportTest::SetUp() {
  StandinTest::SetUp();
  ASSERT_TRUE(mapNames().empty()) << "an earlier test left hashes behind";
}

void HashExportTest::TearDown() {
  // Must precede the base teardown, because listing the hashes still needs the runtime. mapNames()
  // returns copies, so deleting cannot disturb the loop.
  for (const std::string& name : mapNames()) api.deleteHash(name.c_str());
  StandinTest::TearDown();
}

std::vector<std::string> HashExportTest::mapNames() {
  ArrayVariable names;
  api.getMapNames(&names.handle);
  return names.handle == nullptr ? std::vector<std::string>() : runtime.arrayStrings(names.handle);
}

void HashExportTest::itemsOf(const char* name, std::vector<std::string>& keys,
                             std::vector<std::string>& items) {
  ArrayVariable keyArray;
  ArrayVariable itemArray;
  api.getItems(name, &keyArray.handle, &itemArray.handle);
  // A failed ASSERT leaves only this helper; the caller goes on with its vectors unchanged.
  ASSERT_NE(keyArray.handle, nullptr);
  ASSERT_NE(itemArray.handle, nullptr);
  keys = runtime.arrayStrings(keyArray.handle);
  items = runtime.arrayStrings(itemArray.handle);
}

std::string HashExportTest::itemOf(const char* name, const char* key) {
  HostStringHandle string = runtime.newString("stale content that must be replaced");
  EXPECT_EQ(api.getItem(name, key, string), 1) << key;
  std::string bytes = runtime.stringBytes(string);
  runtime.free(string);
  return bytes;
}

void HashExportTest::insertBatch(const char* name, const std::vector<std::string>& keys,
                                 const std::vector<std::string>& items) {
  ArrayVariable keyArray(runtime.newStringArray(keys));
  ArrayVariable itemArray(runtime.newStringArray(items));
  api.insertItems(name, &keyArray.handle, &itemArray.handle);
}

}  // namespace dorvaneu_test
