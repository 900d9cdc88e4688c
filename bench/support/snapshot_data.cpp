#include "support/snapshot_data.h"

#include "dorvaneu.h"
#include "support/host.h"
#include "support/runtime_strings.h"
#include "support/test_strings.h"

namespace dorvaneu_bench {

SnapshotData::SnapshotData() {
  const auto insertString = DORVANEU_BENCH_EXPORT(vexuInsertStringIntoSet);
  const auto insertItem = DORVANEU_BENCH_EXPORT(vexuInsertItemIntoHash);
  RuntimeHandle item = makeRuntimeString(std::string(kTestItemLength, ' '));
  for (const std::string& text : testStrings(0, kSnapshotSize)) {
    insertString("snap.set", text.c_str());
    set.insert(text);
    const std::string itemText = testItem(text);
    overwriteRuntimeString(item, itemText);
    insertItem("snap.hash", text.c_str(), reinterpret_cast<HostStringHandle>(item));
    hash.emplace(text, itemText);
  }
  leanRuntime().freeHandle(item);
}

SnapshotData& snapshotData() {
  static SnapshotData data;
  return data;
}

}  // namespace dorvaneu_bench
