// The data of the snapshot benchmarks, shared by both benchmark programs: a
// set of 1e5 strings and a hash of 1e5 keys with 64-byte items, held by the
// library (as "snap.set" and "snap.hash") and by the baseline containers,
// and the projections the baselines write into runtime arrays.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "support/baseline_lock.h"

namespace dorvaneu_bench {

inline constexpr uint64_t kSnapshotSize = 100000;

struct SnapshotData {
  SnapshotData();

  BaselineLock lock;
  std::set<std::string, std::less<>> set;
  std::map<std::string, std::string, std::less<>> hash;
};

// Built on first use, kept for the whole run.
SnapshotData& snapshotData();

inline std::string_view itself(const std::string& text) { return text; }
inline std::string_view keyOf(const std::pair<const std::string, std::string>& pair) {
  return pair.first;
}
inline std::string_view itemOf(const std::pair<const std::string, std::string>& pair) {
  return pair.second;
}

}  // namespace dorvaneu_bench
