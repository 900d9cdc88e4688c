// Whole snapshots in runtime form, the runtime named (SetZKRTModule):
// vexuGetStringsFromSet of a set of 1e5 strings and vexuGetItemsFromHash of a
// hash of 1e5 keys with 64-byte items, against the harness making the same
// runtime allocations and copies itself, straight from the same containers
// under the same kind of lock. Each call frees the arrays the previous one
// delivered, as the library does.
#include <string>
#include <string_view>

#include "dorvaneu.h"
#include "paired/rows.h"
#include "support/baseline_lock.h"
#include "support/host.h"
#include "support/runtime_strings.h"
#include "support/snapshot_data.h"
#include "support/test_strings.h"

namespace dorvaneu_bench::paired {
namespace {

void expectSnapshot(RuntimeHandle array, const char* row) {
  if (runtimeArrayCount(array) != static_cast<int32_t>(kSnapshotSize))
    failRow(std::string(row) + ": wrong count");
}

Figures measureGetStrings(const PairSettings& settings) {
  SnapshotData& data = snapshotData();
  const auto getStrings = DORVANEU_BENCH_EXPORT(vexuGetStringsFromSet);
  RuntimeHandle exportStrings = nullptr;
  RuntimeHandle baselineStrings = nullptr;
  Side exported{[&](size_t count) {
    const double seconds = timeSeconds([&] {
      for (size_t i = 0; i < count; ++i)
        getStrings("snap.set", reinterpret_cast<HostStringArrayHandle*>(&exportStrings));
    });
    expectSnapshot(exportStrings, "sets.get_strings");
    return seconds;
  }};
  Side baseline{[&](size_t count) {
    const double seconds = timeSeconds([&] {
      for (size_t i = 0; i < count; ++i) {
        BaselineGuard guard(data.lock.get());
        writeStringArray(data.set, itself, baselineStrings);
      }
    });
    expectSnapshot(baselineStrings, "sets.get_strings baseline");
    return seconds;
  }};
  const Figures figures = runPairs(exported, baseline, settings, 64);
  releaseStringArray(exportStrings);
  releaseStringArray(baselineStrings);
  return figures;
}

Figures measureGetItems(const PairSettings& settings) {
  SnapshotData& data = snapshotData();
  const auto getItems = DORVANEU_BENCH_EXPORT(vexuGetItemsFromHash);
  RuntimeHandle exportKeys = nullptr;
  RuntimeHandle exportItems = nullptr;
  RuntimeHandle baselineKeys = nullptr;
  RuntimeHandle baselineItems = nullptr;
  Side exported{[&](size_t count) {
    const double seconds = timeSeconds([&] {
      for (size_t i = 0; i < count; ++i) {
        getItems("snap.hash", reinterpret_cast<HostStringArrayHandle*>(&exportKeys),
                 reinterpret_cast<HostStringArrayHandle*>(&exportItems));
      }
    });
    expectSnapshot(exportKeys, "hashes.get_items");
    expectSnapshot(exportItems, "hashes.get_items");
    if (runtimeArrayElement(exportItems, 0).size() != kTestItemLength)
      failRow("hashes.get_items: wrong item");
    return seconds;
  }};
  Side baseline{[&](size_t count) {
    const double seconds = timeSeconds([&] {
      for (size_t i = 0; i < count; ++i) {
        BaselineGuard guard(data.lock.get());
        writeStringArray(data.hash, keyOf, baselineKeys);
        writeStringArray(data.hash, itemOf, baselineItems);
      }
    });
    expectSnapshot(baselineKeys, "hashes.get_items baseline");
    return seconds;
  }};
  const Figures figures = runPairs(exported, baseline, settings, 64);
  releaseStringArray(exportKeys);
  releaseStringArray(exportItems);
  releaseStringArray(baselineKeys);
  releaseStringArray(baselineItems);
  return figures;
}

}  // namespace

void addSnapshotRows(std::vector<Row>& rows) {
  const std::string args = std::to_string(kSnapshotSize);
  rows.push_back({"sets.get_strings", args, RowKind::kTime, measureGetStrings});
  rows.push_back({"hashes.get_items", args, RowKind::kTime, measureGetItems});
}

}  // namespace dorvaneu_bench::paired
