// The rows of the paired harness. Each row is named as in the Google
// Benchmark suite ("<path>" and "<args>", the first argument being the size
// of the data where there is one) and knows how to measure itself.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "paired/pair_timing.h"

namespace dorvaneu_bench::paired {

// What the two figures of a row are and what its ratio means.
enum class RowKind {
  kTime,     // export ns / baseline ns per operation
  kScaling,  // one thread's ns per operation / eight threads' aggregate ns per
             // operation, both the export's: eight threads' aggregate
             // throughput over one thread's
  kMemory,   // export bytes / baseline bytes per stored element
};

struct Row {
  std::string path;
  std::string args;
  RowKind kind = RowKind::kTime;
  std::function<Figures(const PairSettings&)> measure;
  // Left out of a smoke run: the same code as a smaller size of the same
  // path, on data that takes seconds to build.
  bool fullRunOnly = false;
};

// Each family adds its rows, in the order they are listed.
void addSetRows(std::vector<Row>& rows);
void addHashRows(std::vector<Row>& rows);
void addSnapshotRows(std::vector<Row>& rows);
void addMemoryRows(std::vector<Row>& rows);
void addMutexRows(std::vector<Row>& rows);
void addRegistryThreadsRows(std::vector<Row>& rows);

// The sizes of the set and hash families.
inline const std::vector<size_t>& familySizes() {
  static const std::vector<size_t> sizes = {1000, 100000, 1000000};
  return sizes;
}

// Sizes from here on run in full runs only.
inline constexpr size_t kFullRunOnlySize = 1000000;

}  // namespace dorvaneu_bench::paired
