// What the registries hold, read back through the exports the way a caller
// sees it: every hash with its pairs, and the watched sets and mutexes (no
// export lists those). Reading makes its own runtime calls and frees every
// array it receives, so it leaves no handle behind; it must run with no
// fault armed.
#pragma once

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "export_table.h"

namespace dorvaneu_test {

struct RegistryState {
  // Watched sets that exist, with their strings in the order delivered.
  std::map<std::string, std::vector<std::string>> sets;
  // Every hash, with its pairs.
  std::map<std::string, std::map<std::string, std::string>> hashes;
  // Watched mutexes that are registered, with the count they can give (how
  // many acquisitions pass at once, counted up to kCountedAcquisitions).
  std::map<std::string, int> mutexes;

  bool operator==(const RegistryState&) const = default;
};

// The names whose sets and mutexes a snapshot reads. Set names must not be
// empty (a set of the empty name cannot be probed through the exports).
struct WatchedNames {
  std::vector<std::string> sets;
  std::vector<std::string> mutexes;
};

inline constexpr int kCountedAcquisitions = 4;

// Reads the registries through `call`; leaves the registries as they were
// (probes that create something remove it again, counts taken are given
// back).
RegistryState readRegistry(const ExportCalls& call, const WatchedNames& watched);

// Removes every hash and the watched sets and mutexes.
void clearRegistry(const ExportCalls& call, const WatchedNames& watched);

void PrintTo(const RegistryState& state, std::ostream* out);

}  // namespace dorvaneu_test
