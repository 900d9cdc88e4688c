// Hash exports against std::map<std::string, std::string> under the
// registries' kind of lock: key look-ups, and the insertion of a 64-byte item
// (held in a runtime string, as a runtime program passes it) under a present
// and under a new key, in hashes of 1e3, 1e5 and 1e6 12-byte keys.
#include <string>
#include <string_view>
#include <vector>

#include "dorvaneu.h"
#include "paired/rows.h"
#include "support/baseline_lock.h"
#include "support/data_by_size.h"
#include "support/hash_data.h"

namespace dorvaneu_bench::paired {
namespace {

constexpr size_t kProbeCount = kHashProbeCount;
constexpr size_t kFreshCount = kHashFreshCount;

Figures measureKeyExists(size_t size, const PairSettings& settings) {
  HashData& data = dataBySize<HashData>(size);
  const auto keyExists = hashExports().keyExists;
  const char* name = data.name.c_str();
  size_t exportNext = 0;
  size_t baselineNext = 0;
  const Side exported(lookUps(
      [&] { return keyExists(name, data.probes[exportNext++ & (kProbeCount - 1)].c_str()); }, true,
      "hashes.key_exists"));
  const Side baseline(lookUps(
      [&] {
        const std::string_view key(data.probes[baselineNext++ & (kProbeCount - 1)].c_str());
        BaselineGuard guard(data.lock.get());
        return data.baseline.find(key) != data.baseline.end() ? 1 : 0;
      },
      true, "hashes.key_exists baseline"));
  return runPairs(exported, baseline, settings, kProbeCount);
}

Figures measureInsertItem(size_t size, const PairSettings& settings) {
  HashData& data = dataBySize<HashData>(size);
  const auto insertItem = hashExports().insertItem;
  const char* name = data.name.c_str();
  const HostStringHandle item = data.itemHandle();
  size_t exportNext = 0;
  size_t baselineNext = 0;
  const Side exported(repeated(
      [&] { insertItem(name, data.probes[exportNext++ & (kProbeCount - 1)].c_str(), item); }));
  const Side baseline(repeated(
      [&] { data.storeInBaseline(data.probes[baselineNext++ & (kProbeCount - 1)].c_str()); }));
  return runPairs(exported, baseline, settings, kProbeCount);
}

// Each block stores under the first `count` keys of the pool; its tidy-up
// deletes them again.
Figures measureInsertNewKey(size_t size, const PairSettings& settings) {
  HashData& data = dataBySize<HashData>(size);
  const HashExports& exports = hashExports();
  const char* name = data.name.c_str();
  const HostStringHandle item = data.itemHandle();
  size_t exportNext = 0;
  size_t baselineNext = 0;
  const Side exported(
      [&](size_t count) {
        exportNext = 0;
        return repeated([&] { exports.insertItem(name, data.fresh[exportNext++].c_str(), item); })(
            count);
      },
      1,
      [&](size_t count) {
        for (size_t i = 0; i < count; ++i) exports.deleteItem(name, data.fresh[i].c_str());
      });
  const Side baseline(
      [&](size_t count) {
        baselineNext = 0;
        return repeated([&] { data.storeInBaseline(data.fresh[baselineNext++].c_str()); })(count);
      },
      1,
      [&](size_t count) {
        for (size_t i = 0; i < count; ++i) data.baseline.erase(data.fresh[i]);
      });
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
