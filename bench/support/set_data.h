// The data of the set benchmarks, shared by both benchmark programs: sets of
// 12-byte strings and of numbers held both by the library and by the
// baseline containers, with what to probe for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "dorvaneu.h"
#include "support/baseline_lock.h"
#include "support/host.h"

namespace dorvaneu_bench {

inline constexpr size_t kSetProbeCount = size_t{1} << 16;  // a power of two: cheap wrap-around
inline constexpr size_t kSetFreshCount = size_t{1} << 15;

struct SetExports {
  decltype(&vexuStringExistsInSet) exists = DORVANEU_BENCH_EXPORT(vexuStringExistsInSet);
  decltype(&vexuInsertStringIntoSet) insert = DORVANEU_BENCH_EXPORT(vexuInsertStringIntoSet);
  decltype(&vexuRemoveStringFromSet) remove = DORVANEU_BENCH_EXPORT(vexuRemoveStringFromSet);
  decltype(&vexuU32ExistsInSet) numberExists = DORVANEU_BENCH_EXPORT(vexuU32ExistsInSet);
  decltype(&vexuInsertU32IntoSet) insertNumber = DORVANEU_BENCH_EXPORT(vexuInsertU32IntoSet);
};

const SetExports& setExports();

// One set of `size` strings, held both by the library (under `name`, short
// enough to stay inside a string's inline buffer) and by the baseline
// container, with kSetProbeCount strings to probe for that it holds and as
// many it does not, and kSetFreshCount strings that neither holds at the
// start of a benchmark.
struct SetData {
  explicit SetData(size_t size);

  std::string name;
  std::vector<std::string> hits;
  std::vector<std::string> misses;
  std::vector<std::string> fresh;
  BaselineLock lock;
  std::set<std::string, std::less<>> baseline;
};

// One set of `size` numbers, in the library (as their decimal texts) and in
// a std::set<uint32_t>, with kSetProbeCount numbers it holds to probe for.
struct NumberSetData {
  explicit NumberSetData(size_t size);

  std::string name;
  std::vector<uint32_t> probes;
  BaselineLock lock;
  std::set<uint32_t> baseline;
};

}  // namespace dorvaneu_bench
