// The hash exports: each converts its arguments, calls one operation of the
// hash registry and converts the answer back. Every runtime call happens
// before the registry operation or after it, never under its lock.
#include <string>
#include <vector>

#include "convert/created_name.h"
#include "convert/item_conversion.h"
#include "convert/nZKConvert.h"
#include "dorvaneu.h"
#include "frame/export_boundary.h"
#include "hashes/hash_registry.h"

using nDORVANE100::answerYesNo;
using nDORVANE100::createUnderRuntimeName;
using nDORVANE100::gHashRegistry;
using nDORVANE100::runExport;
using nDORVANE100::textArgument;
using nDORVANE100::tStatus;

extern "C" {

DORVANEU_EXPORT int32_t vexuCreateHash(HostStringHandle name) {
  return answerYesNo([&] {
    return createUnderRuntimeName(name,
                                  [](std::string& text) { return gHashRegistry.createHash(text); });
  });
}

DORVANEU_EXPORT void vexuDeleteHash(const char* name) {
  if (name == nullptr) return;
  runExport([&] { gHashRegistry.deleteHash(textArgument(name)); });
}

DORVANEU_EXPORT void vexuInsertItemIntoHash(const char* name, const char* key,
                                            HostStringHandle item) {
  if (name == nullptr || key == nullptr) return;
  runExport([&] {
    const nDORVANE100::tHostItemCopy bytes(item);
    gHashRegistry.insertItem(textArgument(name), textArgument(key), bytes.view());
  });
}

DORVANEU_EXPORT void vexuInsertItemsIntoHash(const char* name, HostStringArrayHandle* keys,
                                             HostStringArrayHandle* items) {
  if (name == nullptr) return;
  runExport([&] {
    std::vector<std::string> keyList;
    tStatus status;
    nDORVANE100::ReadHostStringArray(keys, keyList, status);
    std::vector<std::string> itemList;
    nDORVANE100::ReadHostItemArray(items, itemList);
    gHashRegistry.insertItems(textArgument(name), keyList, itemList);
  });
}

DORVANEU_EXPORT int32_t vexuGetItemFromHash(const char* name, const char* key,
                                            HostStringHandle item) {
  if (name == nullptr || key == nullptr) return 0;
  return answerYesNo([&] {
    std::string bytes;
    if (!gHashRegistry.getItem(textArgument(name), textArgument(key), bytes)) return false;
    // Found is the answer even when the runtime refuses room for the item.
    nDORVANE100::WriteHostItem(bytes, item);
    return true;
  });
}

DORVANEU_EXPORT void vexuGetItemsFromHash(const char* name, HostStringArrayHandle* keys,
                                          HostStringArrayHandle* items) {
  if (name == nullptr) return;
  runExport([&] {
    std::vector<std::string> keyList;
    std::vector<std::string> itemList;
    gHashRegistry.getItems(textArgument(name), keyList, itemList);
    tStatus status;
    nDORVANE100::WriteHostStringArray(keyList, keys, status);
    nDORVANE100::WriteHostItemArray(itemList, items);
  });
}

DORVANEU_EXPORT int32_t vexuDeleteItemFromHash(const char* name, const char* key) {
  if (name == nullptr || key == nullptr) return 0;
  return answerYesNo(
      [&] { return gHashRegistry.deleteItem(textArgument(name), textArgument(key)); });
}

DORVANEU_EXPORT int32_t vexuHashKeyExists(const char* name, const char* key) {
  if (name == nullptr || key == nullptr) return 0;
  return answerYesNo(
      [&] { return gHashRegistry.keyExists(textArgument(name), textArgument(key)); });
}

DORVANEU_EXPORT void vexuGetMapNames(HostStringArrayHandle* names) {
  runExport([&] {
    std::vector<std::string> nameList;
    gHashRegistry.getMapNames(nameList);
    tStatus status;
    nDORVANE100::WriteHostStringArray(nameList, names, status);
  });
}

}  // extern "C"
