// Set exports against std::set<std::string> (and std::set<uint32_t> for
// numbers) under the registries' kind of lock: look-ups that hit and miss,
// insertions of present and of new strings, in sets of 1e3, 1e5 and 1e6
// 12-byte strings.
#include <string>
#include <string_view>
#include <vector>

#include "dorvaneu.h"
#include "paired/rows.h"
#include "support/baseline_lock.h"
#include "support/data_by_size.h"
#include "support/set_data.h"

namespace dorvaneu_bench::paired {
namespace {

constexpr size_t kProbeCount = kSetProbeCount;
constexpr size_t kFreshCount = kSetFreshCount;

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

Figures measureExists(size_t size, bool hit, const PairSettings& settings) {
  SetData& data = dataBySize<SetData>(size);
  const std::vector<std::string>& probes = hit ? data.hits : data.misses;
  const auto exists = setExports().exists;
  const char* name = data.name.c_str();
  ProbeCursor exportProbes(probes);
  ProbeCursor baselineProbes(probes);
  const Side exported(
      lookUps([&] { return exists(name, exportProbes.next()); }, hit, "sets.exists"));
  const Side baseline(lookUps(
      [&] {
        const std::string_view probe(baselineProbes.next());
        BaselineGuard guard(data.lock.get());
        return data.baseline.find(probe) != data.baseline.end() ? 1 : 0;
      },
      hit, "sets.exists baseline"));
  return runPairs(exported, baseline, settings, kProbeCount);
}

Figures measureInsertPresent(size_t size, const PairSettings& settings) {
  SetData& data = dataBySize<SetData>(size);
  const auto insert = setExports().insert;
  const char* name = data.name.c_str();
  ProbeCursor exportProbes(data.hits);
  ProbeCursor baselineProbes(data.hits);
  const Side exported(repeated([&] { insert(name, exportProbes.next()); }));
  const Side baseline(repeated([&] {
    const std::string_view text(baselineProbes.next());
    BaselineGuard guard(data.lock.get());
    // What a careful caller writes: look up, insert only when missing
    // (emplace alone would build a node first).
    auto position = data.baseline.lower_bound(text);
    if (position == data.baseline.end() || *position != text)
      data.baseline.emplace_hint(position, text);
  }));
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
  size_t exportNext = 0;
  size_t baselineNext = 0;
  const Side exported(
      [&](size_t count) {
        exportNext = 0;
        return repeated([&] { exports.insert(name, data.fresh[exportNext++].c_str()); })(count);
      },
      1,
      [&](size_t count) {
        for (size_t i = 0; i < count; ++i) exports.remove(name, data.fresh[i].c_str());
      });
  const Side baseline(
      [&](size_t count) {
        baselineNext = 0;
        return repeated([&] {
          const std::string_view text(data.fresh[baselineNext++].c_str());
          BaselineGuard guard(data.lock.get());
          data.baseline.emplace(text);
        })(count);
      },
      1,
      [&](size_t count) {
        for (size_t i = 0; i < count; ++i) data.baseline.erase(data.fresh[i]);
      });
  const Figures figures = runPairs(exported, baseline, settings, kFreshCount);
  if (exports.exists(name, data.fresh[0].c_str()) != 0 || data.baseline.size() != size)
    failRow("sets.insert_new: new strings were not taken out again");
  return figures;
}

Figures measureNumberExists(size_t size, const PairSettings& settings) {
  NumberSetData& data = dataBySize<NumberSetData>(size);
  const auto exists = setExports().numberExists;
  const char* name = data.name.c_str();
  size_t exportNext = 0;
  size_t baselineNext = 0;
  const Side exported(
      lookUps([&] { return exists(name, data.probes[exportNext++ & (kProbeCount - 1)]); }, true,
              "sets.u32_exists"));
  const Side baseline(lookUps(
      [&] {
        const uint32_t number = data.probes[baselineNext++ & (kProbeCount - 1)];
        BaselineGuard guard(data.lock.get());
        return data.baseline.count(number) != 0 ? 1 : 0;
      },
      true, "sets.u32_exists baseline"));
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
