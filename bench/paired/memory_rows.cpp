// Heap bytes per stored element: a set of 1e6 12-byte strings, and a hash of
// 1e6 12-byte keys with 64-byte items, held by the library against the same
// data in std::set and std::map. Measured once: the figure is a count, not a
// time. A smoke run stores 1e4 elements instead.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "dorvaneu.h"
#include "paired/rows.h"
#include "support/heap_usage.h"
#include "support/host.h"
#include "support/runtime_strings.h"
#include "support/test_strings.h"

namespace dorvaneu_bench::paired {
namespace {

constexpr uint64_t kElementCount = 1000000;
constexpr uint64_t kSmokeElementCount = 10000;

std::vector<std::string> memoryStrings(const PairSettings& settings) {
  return testStrings(0, settings.smoke ? kSmokeElementCount : kElementCount);
}

double perElement(uint64_t before, uint64_t after, size_t count) {
  return static_cast<double>(after - before) / static_cast<double>(count);
}

Figures memoryFigures(double exported, double baseline, size_t count) {
  Figures figures;
  figures.first = exported;
  figures.second = baseline;
  figures.ratio = baseline > 0 ? exported / baseline : 0;
  figures.lowQuartile = figures.highQuartile = figures.lowest = figures.highest = figures.ratio;
  figures.pairs = 1;
  figures.count = count;
  return figures;
}

Figures measureSetMemory(const PairSettings& settings) {
  const auto insert = DORVANEU_BENCH_EXPORT(vexuInsertStringIntoSet);
  const auto exists = DORVANEU_BENCH_EXPORT(vexuStringExistsInSet);
  const auto deleteSet = DORVANEU_BENCH_EXPORT(vexuDeleteSet);
  const std::vector<std::string> strings = memoryStrings(settings);

  uint64_t before = heapBytesInUse();
  for (const std::string& text : strings) insert("mem.set", text.c_str());
  uint64_t after = heapBytesInUse();
  if (exists("mem.set", strings.back().c_str()) != 1) failRow("memory.set: set not filled");
  deleteSet("mem.set");
  const double exported = perElement(before, after, strings.size());

  before = heapBytesInUse();
  auto set = std::make_unique<std::set<std::string, std::less<>>>(strings.begin(), strings.end());
  after = heapBytesInUse();
  if (set->size() != strings.size()) failRow("memory.set baseline: set not filled");
  set.reset();
  return memoryFigures(exported, perElement(before, after, strings.size()), strings.size());
}

Figures measureHashMemory(const PairSettings& settings) {
  const auto insertItem = DORVANEU_BENCH_EXPORT(vexuInsertItemIntoHash);
  const auto keyExists = DORVANEU_BENCH_EXPORT(vexuHashKeyExists);
  const auto deleteHash = DORVANEU_BENCH_EXPORT(vexuDeleteHash);
  const std::vector<std::string> keys = memoryStrings(settings);
  const std::string itemText = testItem("memory");
  RuntimeHandle item = makeRuntimeString(itemText);

  uint64_t before = heapBytesInUse();
  for (const std::string& key : keys)
    insertItem("mem.hash", key.c_str(), reinterpret_cast<HostStringHandle>(item));
  uint64_t after = heapBytesInUse();
  if (keyExists("mem.hash", keys.back().c_str()) != 1) failRow("memory.hash: hash not filled");
  deleteHash("mem.hash");
  leanRuntime().freeHandle(item);
  const double exported = perElement(before, after, keys.size());

  before = heapBytesInUse();
  auto hash = std::make_unique<std::map<std::string, std::string, std::less<>>>();
  for (const std::string& key : keys) hash->emplace(key, itemText);
  after = heapBytesInUse();
  if (hash->size() != keys.size()) failRow("memory.hash baseline: hash not filled");
  hash.reset();
  return memoryFigures(exported, perElement(before, after, keys.size()), keys.size());
}

}  // namespace

void addMemoryRows(std::vector<Row>& rows) {
  rows.push_back({"memory.set", "1000000", RowKind::kMemory, measureSetMemory});
  rows.push_back({"memory.hash", "1000000", RowKind::kMemory, measureHashMemory});
}

}  // namespace dorvaneu_bench::paired
