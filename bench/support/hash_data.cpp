#include "support/hash_data.h"

#include <string_view>

#include "support/runtime_strings.h"
#include "support/test_strings.h"

namespace dorvaneu_bench {

const HashExports& hashExports() {
  static const HashExports exports;
  return exports;
}

HashData::HashData(size_t size)
    : name("hash." + std::to_string(size)),
      probes(probeStrings(0, size, kHashProbeCount)),
      fresh(testStrings(kAbsentIndexBase * 2, kHashFreshCount)),
      item(makeRuntimeString(testItem("replacement item"))) {
  RuntimeHandle stored = makeRuntimeString(std::string(kTestItemLength, ' '));
  for (const std::string& key : testStrings(0, size)) {
    const std::string text = testItem(key);
    overwriteRuntimeString(stored, text);
    hashExports().insertItem(name.c_str(), key.c_str(), reinterpret_cast<HostStringHandle>(stored));
    baseline.emplace(key, text);
  }
  leanRuntime().freeHandle(stored);
}

void HashData::storeInBaseline(const char* keyText) {
  const std::string_view key(keyText);
  const std::string_view itemBytes(static_cast<const char*>(*item) + 4, kTestItemLength);
  BaselineGuard guard(lock.get());
  const auto position = baseline.lower_bound(key);
  if (position != baseline.end() && position->first == key) {
    position->second.assign(itemBytes);
  } else {
    baseline.emplace_hint(position, key, itemBytes);
  }
}

}  // namespace dorvaneu_bench
