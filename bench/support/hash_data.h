// The data of the hash benchmarks, shared by both benchmark programs: hashes
// of 12-byte keys with 64-byte items held both by the library and by the
// baseline container, with what to probe for.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "dorvaneu.h"
#include "support/baseline_lock.h"
#include "support/host.h"

namespace dorvaneu_bench {

inline constexpr size_t kHashProbeCount = size_t{1} << 16;  // a power of two: cheap wrap-around
inline constexpr size_t kHashFreshCount = size_t{1} << 15;

struct HashExports {
  decltype(&vexuHashKeyExists) keyExists = DORVANEU_BENCH_EXPORT(vexuHashKeyExists);
  decltype(&vexuInsertItemIntoHash) insertItem = DORVANEU_BENCH_EXPORT(vexuInsertItemIntoHash);
  decltype(&vexuDeleteItemFromHash) deleteItem = DORVANEU_BENCH_EXPORT(vexuDeleteItemFromHash);
};

const HashExports& hashExports();

// One hash of `size` keys with their items, held both by the library (under
// `name`) and by the baseline container, with kHashProbeCount keys it holds
// to probe for, kHashFreshCount keys that neither holds at the start of a
// benchmark, and a runtime string that holds a 64-byte item.
struct HashData {
  explicit HashData(size_t size);

  // What vexuInsertItemIntoHash does, done by hand: the key as text, the item
  // read from its runtime string, stored under the lock (looked up first, so
  // that a present key only has its item replaced).
  void storeInBaseline(const char* keyText);

  HostStringHandle itemHandle() const { return reinterpret_cast<HostStringHandle>(item); }

  std::string name;
  std::vector<std::string> probes;
  std::vector<std::string> fresh;
  RuntimeHandle item;
  BaselineLock lock;
  std::map<std::string, std::string, std::less<>> baseline;
};

}  // namespace dorvaneu_bench
