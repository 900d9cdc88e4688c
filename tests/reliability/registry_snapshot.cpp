#include "registry_snapshot.h"

#include <gtest/gtest.h>

#include "caller_handles.h"
#include "support/standin_runtime.h"

namespace dorvaneu_test {
namespace {

std::vector<std::string> takeStrings(HostStringArrayHandle& array) {
  StandinRuntime& runtime = StandinRuntime::instance();
  std::vector<std::string> strings;
  if (array == nullptr) {
    ADD_FAILURE() << "a clean read delivered no array";
    return strings;
  }
  strings = runtime.arrayStrings(array);
  runtime.freeStringArray(array);
  array = nullptr;
  return strings;
}

// Whether a set of that name exists: creating one succeeds exactly when it
// does not (and is undone at once).
bool setExists(const ExportCalls& call, const std::string& name) {
  StandinRuntime& runtime = StandinRuntime::instance();
  HostStringHandle probe = runtime.newString(name);
  const bool created = call(&ExportTable::vexuCreateSet, probe) == 1;
  runtime.free(probe);
  if (created) call(&ExportTable::vexuDeleteSet, name.c_str());
  return !created;
}

}  // namespace

RegistryState readRegistry(const ExportCalls& call, const WatchedNames& watched) {
  RegistryState state;
  HostStringArrayHandle names = nullptr;
  call(&ExportTable::vexuGetMapNames, &names);
  for (const std::string& name : takeStrings(names)) {
    HostStringArrayHandle keys = nullptr;
    HostStringArrayHandle items = nullptr;
    call(&ExportTable::vexuGetItemsFromHash, name.c_str(), &keys, &items);
    const std::vector<std::string> keyList = takeStrings(keys);
    const std::vector<std::string> itemList = takeStrings(items);
    EXPECT_EQ(keyList.size(), itemList.size()) << "hash " << printableBytes(name);
    auto& pairs = state.hashes[name];
    for (size_t i = 0; i < keyList.size() && i < itemList.size(); ++i) {
      pairs[keyList[i]] = itemList[i];
    }
  }
  for (const std::string& name : watched.sets) {
    if (!setExists(call, name)) continue;
    HostStringArrayHandle strings = nullptr;
    call(&ExportTable::vexuGetStringsFromSet, name.c_str(), &strings);
    state.sets[name] = takeStrings(strings);
  }
  for (const std::string& name : watched.mutexes) {
    if (call(&ExportTable::vexuMutexCreate, name.c_str()) == 1) {
      call(&ExportTable::vexuMutexDestroy, name.c_str());
      continue;
    }
    int count = 0;
    while (count < kCountedAcquisitions && call(&ExportTable::vexuMutexAcquire, name.c_str(), 0u))
      ++count;
    for (int i = 0; i < count; ++i) call(&ExportTable::vexuMutexRelease, name.c_str());
    state.mutexes[name] = count;
  }
  return state;
}

void clearRegistry(const ExportCalls& call, const WatchedNames& watched) {
  HostStringArrayHandle names = nullptr;
  call(&ExportTable::vexuGetMapNames, &names);
  for (const std::string& name : takeStrings(names)) {
    call(&ExportTable::vexuDeleteHash, name.c_str());
  }
  for (const std::string& name : watched.sets) call(&ExportTable::vexuDeleteSet, name.c_str());
  for (const std::string& name : watched.mutexes) {
    call(&ExportTable::vexuMutexDestroy, name.c_str());
  }
}

void PrintTo(const RegistryState& state, std::ostream* out) {
  *out << "{ sets:";
  for (const auto& [name, strings] : state.sets) {
    *out << ' ' << printableBytes(name) << " [";
    for (const std::string& string : strings) *out << ' ' << printableBytes(string);
    *out << " ]";
  }
  *out << "; hashes:";
  for (const auto& [name, pairs] : state.hashes) {
    *out << ' ' << printableBytes(name) << " {";
    for (const auto& [key, item] : pairs)
      *out << ' ' << printableBytes(key) << '=' << printableBytes(item);
    *out << " }";
  }
  *out << "; mutexes:";
  for (const auto& [name, count] : state.mutexes)
    *out << ' ' << printableBytes(name) << '=' << count;
  *out << " }";
}

}  // namespace dorvaneu_test
