// Deterministic benchmark data: distinct 12-byte strings drawn from an index,
// and probe orders that visit them in a scattered sequence so that look-ups
// do not keep hitting the same few cache lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dorvaneu_bench {

inline constexpr size_t kTestStringLength = 12;

// Distinct indices give distinct strings of kTestStringLength letters and
// digits.
std::string testString(uint64_t index);

// testString(first), testString(first + 1), ... `count` of them.
std::vector<std::string> testStrings(uint64_t first, uint64_t count);

// `probeCount` strings picked pseudo-randomly (fixed seed) from
// testString(first) ... testString(first + count - 1).
std::vector<std::string> probeStrings(uint64_t first, uint64_t count, size_t probeCount);

// The length of the items the hash benchmarks store.
inline constexpr size_t kTestItemLength = 64;

// The item stored under `key`: kTestItemLength bytes that differ from key to
// key.
std::string testItem(std::string_view key);

// Indices from here on are never part of a benchmark's stored data.
inline constexpr uint64_t kAbsentIndexBase = uint64_t{1} << 40;

}  // namespace dorvaneu_bench
