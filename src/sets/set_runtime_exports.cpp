// The four set exports on runtime data. Each converts the caller's handles
// with the runtime conversions outside the registry, calls the registry,
// then converts back: no runtime function is ever called while the set
// registry's lock is held. Every conversion gets a fresh status record that
// is dropped unread: conversion failures are never reported to the caller.
#include <string>
#include <vector>

#include "convert/created_name.h"
#include "convert/nZKConvert.h"
#include "dorvaneu.h"
#include "frame/export_boundary.h"
#include "sets/set_registry.h"
#include "sets/u32_text_reading.h"

using nDORVANE100::answerYesNo;
using nDORVANE100::createUnderRuntimeName;
using nDORVANE100::gSetRegistry;
using nDORVANE100::runExport;
using nDORVANE100::textArgument;
using nDORVANE100::tStatus;

extern "C" {

DORVANEU_EXPORT int32_t vexuCreateSet(HostStringHandle name) {
  return answerYesNo([&] {
    return createUnderRuntimeName(name,
                                  [](std::string& text) { return gSetRegistry.createSet(text); });
  });
}

DORVANEU_EXPORT void vexuInsertStringsIntoSet(const char* setName, HostStringArrayHandle* strings) {
  if (setName == nullptr || strings == nullptr || *strings == nullptr) return;
  runExport([&] {
    std::vector<std::string> list;
    tStatus status;
    nDORVANE100::ReadHostStringArray(strings, list, status);
    const std::string_view set = textArgument(setName);
    for (const std::string& string : list) gSetRegistry.insertString(set, string);
  });
}

DORVANEU_EXPORT void vexuGetStringsFromSet(const char* setName, HostStringArrayHandle* strings) {
  if (setName == nullptr || strings == nullptr) return;
  runExport([&] {
    std::vector<std::string> list;
    gSetRegistry.getStrings(textArgument(setName), list);
    tStatus status;
    nDORVANE100::WriteHostStringArray(list, strings, status);
  });
}

DORVANEU_EXPORT void vexuGetU32sFromSet(const char* setName, HostU32ArrayHandle* numbers) {
  if (setName == nullptr || numbers == nullptr) return;
  runExport([&] {
    std::vector<std::string> list;
    gSetRegistry.getStrings(textArgument(setName), list);
    std::vector<uint32_t> values;
    values.reserve(list.size());
    for (const std::string& text : list) values.push_back(nDORVANE100::readU32Text(text));
    tStatus status;
    nDORVANE100::WriteHostU32Array(values, numbers, status);
  });
}

}  // extern "C"
