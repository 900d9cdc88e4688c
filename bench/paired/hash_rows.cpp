// Hash exports against std::map<std::string, std::string> under the
// registries' kind of lock: key look-ups, and the insertion of a 64-byte item
// (held in a runtime string, as a runtime program passes it) under a present
// and under a new key, in hashes of 1e3, 1e5 and 1e6 12-byte keys.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "dorvaneu.h"
#include "paired/rows.h"
#include "support/baseline_lock.h"
#include "support/data_by_size.h"
#include "support/host.h"
#include "support/runtime_strings.h"
#include "support/test_strings.h"

namespace dorvaneu_bench::paired {
namespace {

constexpr size_t kProbeCount = size_t{1} << 16;  // a power of two: cheap wrap-around
constexpr size_t kFreshCount = size_t{1} << 15;

struct HashExports {
  decltype(&vexuHashKeyExists) keyExists = DORVANEU_BENCH_EXPORT(vexuHashKeyExists);
  decltype(&vexuInsertItemIntoHash) insertItem = DORVANEU_BENCH_EXPORT(vexuInsertItemIntoHash);
  decltype(&vexuDeleteItemFromHash) deleteItem = DORVANEU_BENCH_EXPORT(vexuDeleteItemFromHash);
};

const HashExports& hashExports() {
  static const HashExports exports;
  return exports;
}

struct HashData {
  explicit HashData(size_t size)
      : name("phash." + std::to_string(size)),
        probes(probeStrings(0, size, kProbeCount)),
        fresh(testStrings(kAbsentIndexBase * 2, kFreshCount)),
        item(makeRuntimeString(testItem("replacement item"))) {
    RuntimeHandle stored = makeRuntimeString(std::string(kTestItemLength, ' '));
    for (const std::string& key : testStrings(0, size)) {
      const std::string text = testItem(key);
      overwriteRuntimeString(stored, text);
      hashExports().insertItem(name.c_str(), key.c_str(),
                               reinterpret_cast<HostStringHandle>(stored));
      baseline.emplace(key, text);
    }
    leanRuntime().freeHandle(stored);
  }

  // What vexuInsertItemIntoHash does, by hand: the item read from its
  // runtime string, stored under the lock, looked up first so that a present
  // key only has its item replaced.
  void storeInBaseline(const char* keyText) {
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

  HostStringHandle itemHandle() const { return reinterpret_cast<HostStringHandle>(item); }

  std::string name;
  std::vector<std::string> probes;
  std::vector<std::string> fresh;
  RuntimeHandle item;
  BaselineLock lock;
  std::map<std::string, std::string, std::less<>> baseline;
};

Figures measureKeyExists(size_t size, const PairSettings& settings) {
  HashData& data = dataBySize<HashData>(size);
  const auto keyExists = hashExports().keyExists;
  const char* name = data.name.c_str();
  size_t exportNext = 0;
  size_t baselineNext = 0;
  Side exported{[&](size_t count) {
    int64_t found = 0;
    const double seconds = timeSeconds([&] {
      for (size_t i = 0; i < count; ++i)
        found += keyExists(name, data.probes[exportNext++ & (kProbeCount - 1)].c_str());
    });
    if (found != static_cast<int64_t>(count)) failRow("hashes.key_exists: wrong answer");
    return seconds;
  }};
  Side baseline{[&](size_t count) {
    int64_t found = 0;
    const double seconds = timeSeconds([&] {
      for (size_t i = 0; i < count; ++i) {
        const std::string_view key(data.probes[baselineNext++ & (kProbeCount - 1)].c_str());
        BaselineGuard guard(data.lock.get());
        found += data.baseline.find(key) != data.baseline.end() ? 1 : 0;
      }
    });
    if (found != static_cast<int64_t>(count)) failRow("hashes.key_exists baseline: wrong answer");
    return seconds;
  }};
  return runPairs(exported, baseline, settings, kProbeCount);
}

Figures measureInsertItem(size_t size, const PairSettings& settings) {
  HashData& data = dataBySize<HashData>(size);
  const auto insertItem = hashExports().insertItem;
  const char* name = data.name.c_str();
  const HostStringHandle item = data.itemHandle();
  size_t exportNext = 0;
  size_t baselineNext = 0;
  Side exported{[&](size_t count) {
    return timeSeconds([&] {
      for (size_t i = 0; i < count; ++i)
        insertItem(name, data.probes[exportNext++ & (kProbeCount - 1)].c_str(), item);
    });
  }};
  Side baseline{[&](size_t count) {
    return timeSeconds([&] {
      for (size_t i = 0; i < count; ++i)
        data.storeInBaseline(data.probes[baselineNext++ & (kProbeCount - 1)].c_str());
    });
  }};
  return runPairs(exported, baseline, settings, kProbeCount);
}

// Each block stores under the first `count` keys of the pool; its tidy-up
// deletes them again.
Figures measureInsertNewKey(size_t size, const PairSettings& settings) {
  HashData& data = dataBySize<HashData>(size);
  const HashExports& exports = hashExports();
  const char* name = data.name.c_str();
  const HostStringHandle item = data.itemHandle();
  Side exported{[&](size_t count) {
                  return timeSeconds([&] {
                    for (size_t i = 0; i < count; ++i)
                      exports.insertItem(name, data.fresh[i].c_str(), item);
                  });
                },
                1,
                [&](size_t count) {
                  for (size_t i = 0; i < count; ++i)
                    exports.deleteItem(name, data.fresh[i].c_str());
                }};
  Side baseline{[&](size_t count) {
                  return timeSeconds([&] {
                    for (size_t i = 0; i < count; ++i) data.storeInBaseline(data.fresh[i].c_str());
                  });
                },
                1,
                [&](size_t count) {
                  for (size_t i = 0; i < count; ++i) data.baseline.erase(data.fresh[i]);
                }};
  const Figures figures = runPairs(exported, baseline, settings, kFreshCount);
  if (exports.keyExists(name, data.fresh[0].c_str()) != 0 || data.baseline.size() != size)
    failRow("hashes.insert_new_key: new keys were not deleted again");
  return figures;
}

}  // namespace

void addHashRows(std::vector<Row>& rows) {
  for (const size_t size : familySizes()) {
    const std::string args = std::to_string(size);
    rows.push_back({"hashes.key_exists", args, RowKind::kTime,
                    [size](const PairSettings& s) { return measureKeyExists(size, s); },
                    size >= kFullRunOnlySize});
    rows.push_back({"hashes.insert_item", args, RowKind::kTime,
                    [size](const PairSettings& s) { return measureInsertItem(size, s); },
                    size >= kFullRunOnlySize});
    rows.push_back({"hashes.insert_new_key", args, RowKind::kTime,
                    [size](const PairSettings& s) { return measureInsertNewKey(size, s); },
                    size >= kFullRunOnlySize});
  }
}

}  // namespace dorvaneu_bench::paired
