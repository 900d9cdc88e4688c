#include "hash_exports_fixture.h"

#include <cstdlib>

namespace dorvaneu_test {
namespace {

template <typename Function>
void bind(const SharedLibrary& library, Function& target, const char* name) {
  target = library.function<Function>(name);
  if (target == nullptr) {
    ADD_FAILURE() << "the library does not export " << name;
    std::abort();
  }
}

}  // namespace

const HashExports& HashExports::instance() {
  static const HashExports* exports = [] {
    StandinRuntime::instance();  // the runtime is loaded before the library calls it
    static SharedLibrary* library = new SharedLibrary(libraryFileName());
    auto* loaded = new HashExports();
    bind(*library, loaded->createHash, "vexuCreateHash");
    bind(*library, loaded->deleteHash, "vexuDeleteHash");
    bind(*library, loaded->insertItem, "vexuInsertItemIntoHash");
    bind(*library, loaded->insertItems, "vexuInsertItemsIntoHash");
    bind(*library, loaded->getItem, "vexuGetItemFromHash");
    bind(*library, loaded->getItems, "vexuGetItemsFromHash");
    bind(*library, loaded->deleteItem, "vexuDeleteItemFromHash");
    bind(*library, loaded->keyExists, "vexuHashKeyExists");
    bind(*library, loaded->getMapNames, "vexuGetMapNames");
    return loaded;
  }();
  return *exports;
}

void HashExportTest::SetUp() {
  StandinTest::SetUp();
  ASSERT_TRUE(mapNames().empty()) << "an earlier test left hashes behind";
}

void HashExportTest::TearDown() {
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
