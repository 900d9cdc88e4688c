// Set exports against std::set<std::string> (and std::set<uint32_t> for
// numbers) under the registries' kind of lock: look-ups that hit and miss,
// insertions of present and of new strings, in sets of 1e3, 1e5 and 1e6
// 12-byte strings.
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "dorvaneu.h"
#include "paired/rows.h"
#include "support/baseline_lock.h"
#include "support/data_by_size.h"
#include "support/host.h"
#include "support/test_strings.h"

namespace dorvaneu_bench::paired {
namespace {

constexpr size_t kProbeCount = size_t{1} << 16;  // a power of two: cheap wrap-around
constexpr size_t kFreshCount = size_t{1} << 15;

struct SetExports {
  decltype(&vexuStringExistsInSet) exists = DORVANEU_BENCH_EXPORT(vexuStringExistsInSet);
  decltype(&vexuInsertStringIntoSet) insert = DORVANEU_BENCH_EXPORT(vexuInsertStringIntoSet);
  decltype(&vexuRemoveStringFromSet) remove = DORVANEU_BENCH_EXPORT(vexuRemoveStringFromSet);
  decltype(&vexuU32ExistsInSet) numberExists = DORVANEU_BENCH_EXPORT(vexuU32ExistsInSet);
  decltype(&vexuInsertU32IntoSet) insertNumber = DORVANEU_BENCH_EXPORT(vexuInsertU32IntoSet);
};

const SetExports& setExports() {
  static const SetExports exports;
  return exports;
}

// One set of `size` strings held by the library and by the baseline, with
// the strings to probe for and a pool of strings that neither holds.
struct SetData {
  explicit SetData(size_t size)
      : name("pset." + std::to_string(size)),
        hits(probeStrings(0, size, kProbeCount)),
        misses(probeStrings(kAbsentIndexBase, size, kProbeCount)),
        fresh(testStrings(kAbsentIndexBase * 2, kFreshCount)) {
    for (const std::string& text : testStrings(0, size)) {
      setExports().insert(name.c_str(), text.c_str());
      baseline.insert(text);
    }
  }

  std::string name;
  std::vector<std::string> hits;
  std::vector<std::string> misses;
  std::vector<std::string> fresh;
  BaselineLock lock;
  std::set<std::string, std::less<>> baseline;
};

// Each side walks the probes from where its last block stopped; both sides
// run equal counts, so they visit the same probes in the same order.
class ProbeCursor {
 public:
  explicit ProbeCursor(const std::vector<std::string>& probes) : probes_(probes) {}
  const char* next() { return probes_[next_++ & (kProbeCount - 1)].c_str(); }

 private:
  const std::vector<std::string>& probes_;
  size_t next_ = 0;
};

void expectFound(int64_t found, int64_t expected, const std::string& row) {
  if (found != expected) failRow(row + ": wrong answer");
}

Figures measureExists(size_t size, bool hit, const PairSettings& settings) {
  SetData& data = dataBySize<SetData>(size);
  const std::vector<std::string>& probes = hit ? data.hits : data.misses;
  const auto exists = setExports().exists;
  const char* name = data.name.c_str();
  ProbeCursor exportProbes(probes);
  ProbeCursor baselineProbes(probes);
  const auto expected = [hit](size_t count) { return hit ? static_cast<int64_t>(count) : 0; };
  Side exported{[&](size_t count) {
    int64_t found = 0;
    const double seconds = timeSeconds([&] {
      for (size_t i = 0; i < count; ++i) found += exists(name, exportProbes.next());
    });
    expectFound(found, expected(count), "sets.exists");
    return seconds;
  }};
  Side baseline{[&](size_t count) {
    int64_t found = 0;
    const double seconds = timeSeconds([&] {
      for (size_t i = 0; i < count; ++i) {
        const std::string_view probe(baselineProbes.next());
        BaselineGuard guard(data.lock.get());
        found += data.baseline.find(probe) != data.baseline.end() ? 1 : 0;
      }
    });
    expectFound(found, expected(count), "sets.exists baseline");
    return seconds;
  }};
  return runPairs(exported, baseline, settings, kProbeCount);
}

Figures measureInsertPresent(size_t size, const PairSettings& settings) {
  SetData& data = dataBySize<SetData>(size);
  const auto insert = setExports().insert;
  const char* name = data.name.c_str();
  ProbeCursor exportProbes(data.hits);
  ProbeCursor baselineProbes(data.hits);
  Side exported{[&](size_t count) {
    return timeSeconds([&] {
      for (size_t i = 0; i < count; ++i) insert(name, exportProbes.next());
    });
  }};
  Side baseline{[&](size_t count) {
    return timeSeconds([&] {
      for (size_t i = 0; i < count; ++i) {
        const std::string_view text(baselineProbes.next());
        BaselineGuard guard(data.lock.get());
        // What a careful caller writes: look up, insert only when missing
        // (emplace alone would build a node first).
        auto position = data.baseline.lower_bound(text);
        if (position == data.baseline.end() || *position != text)
          data.baseline.emplace_hint(position, text);
      }
    });
  }};
  const Figures figures = runPairs(exported, baseline, settings, kProbeCount);
  if (data.baseline.size() != size) failRow("sets.insert_present: the baseline grew");
  return figures;
}

// Each block inserts the first `count` strings of the pool; its tidy-up
// takes them out again, so every block starts from the same set.
Figures measureInsertNew(size_t size, const PairSettings& settings) {
  SetData& data = dataBySize<SetData>(size);
  const SetExports& exports = setExports();
  const char* name = data.name.c_str();
  Side exported{[&](size_t count) {
                  return timeSeconds([&] {
                    for (size_t i = 0; i < count; ++i) exports.insert(name, data.fresh[i].c_str());
                  });
                },
                1,
                [&](size_t count) {
                  for (size_t i = 0; i < count; ++i) exports.remove(name, data.fresh[i].c_str());
                }};
  Side baseline{[&](size_t count) {
                  return timeSeconds([&] {
                    for (size_t i = 0; i < count; ++i) {
                      const std::string_view text(data.fresh[i].c_str());
                      BaselineGuard guard(data.lock.get());
                      data.baseline.emplace(text);
                    }
                  });
                },
                1,
                [&](size_t count) {
                  for (size_t i = 0; i < count; ++i) data.baseline.erase(data.fresh[i]);
                }};
  const Figures figures = runPairs(exported, baseline, settings, kFreshCount);
  if (exports.exists(name, data.fresh[0].c_str()) != 0 || data.baseline.size() != size)
    failRow("sets.insert_new: new strings were not taken out again");
  return figures;
}

// Distinct numbers over the whole 32-bit range (an odd multiplier permutes
// it), so that their decimal texts have every length.
uint32_t testNumber(uint64_t index) { return static_cast<uint32_t>(index * 2654435761u); }

struct NumberSetData {
  explicit NumberSetData(size_t size) : name("pnumbers." + std::to_string(size)) {
    for (uint64_t i = 0; i < size; ++i) {
      setExports().insertNumber(name.c_str(), testNumber(i));
      baseline.insert(testNumber(i));
    }
    uint64_t state = 12345;
    for (size_t i = 0; i < kProbeCount; ++i) {
      state = state * 6364136223846793005u + 1442695040888963407u;
      probes.push_back(testNumber((state >> 33) % size));
    }
  }

  std::string name;
  std::vector<uint32_t> probes;
  BaselineLock lock;
  std::set<uint32_t> baseline;
};

Figures measureNumberExists(size_t size, const PairSettings& settings) {
  NumberSetData& data = dataBySize<NumberSetData>(size);
  const auto exists = setExports().numberExists;
  const char* name = data.name.c_str();
  size_t exportNext = 0;
  size_t baselineNext = 0;
  Side exported{[&](size_t count) {
    int64_t found = 0;
    const double seconds = timeSeconds([&] {
      for (size_t i = 0; i < count; ++i)
        found += exists(name, data.probes[exportNext++ & (kProbeCount - 1)]);
    });
    expectFound(found, static_cast<int64_t>(count), "sets.u32_exists");
    return seconds;
  }};
  Side baseline{[&](size_t count) {
    int64_t found = 0;
    const double seconds = timeSeconds([&] {
      for (size_t i = 0; i < count; ++i) {
        const uint32_t number = data.probes[baselineNext++ & (kProbeCount - 1)];
        BaselineGuard guard(data.lock.get());
        found += data.baseline.count(number) != 0 ? 1 : 0;
      }
    });
    expectFound(found, static_cast<int64_t>(count), "sets.u32_exists baseline");
    return seconds;
  }};
  return runPairs(exported, baseline, settings, kProbeCount);
}

}  // namespace

void addSetRows(std::vector<Row>& rows) {
  for (const size_t size : familySizes()) {
    const std::string args = std::to_string(size);
    rows.push_back({"sets.exists_hit", args, RowKind::kTime,
                    [size](const PairSettings& s) { return measureExists(size, true, s); },
                    size >= kFullRunOnlySize});
    rows.push_back({"sets.exists_miss", args, RowKind::kTime,
                    [size](const PairSettings& s) { return measureExists(size, false, s); },
                    size >= kFullRunOnlySize});
    rows.push_back({"sets.insert_present", args, RowKind::kTime,
                    [size](const PairSettings& s) { return measureInsertPresent(size, s); },
                    size >= kFullRunOnlySize});
    rows.push_back({"sets.insert_new", args, RowKind::kTime,
                    [size](const PairSettings& s) { return measureInsertNew(size, s); },
                    size >= kFullRunOnlySize});
  }
  for (const size_t size : {size_t{1000}, size_t{100000}}) {
    rows.push_back({"sets.u32_exists", std::to_string(size), RowKind::kTime,
                    [size](const PairSettings& s) { return measureNumberExists(size, s); },
                    size >= kFullRunOnlySize});
  }
}

}  // namespace dorvaneu_bench::paired
