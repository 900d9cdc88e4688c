// dorvaneu_paired: the paired harness. Loads the library as a host does,
// names the lean runtime to it, and measures each row's export against its
// baseline in alternating short blocks (pair_timing.h).
//
//   dorvaneu_paired [--filter REGEX] [--pairs N] [--block-ms MS] [--json] [--list]
//   dorvaneu_paired --smoke        three pairs of tiny blocks of every row but those
//                                  at 1e6 elements; the memory rows on 1e4 elements
//
// --filter picks the rows whose "path/args" the regular expression finds
// (ECMAScript syntax, searched, not matched whole). The output is a Markdown
// table, or with --json one JSON object that bench/report.py reads.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "paired/rows.h"

namespace dorvaneu_bench::paired {
namespace {

struct Options {
  PairSettings settings;
  std::string filter;
  bool json = false;
  bool list = false;
};

[[noreturn]] void usage(const char* why) {
  std::fprintf(stderr,
               "dorvaneu_paired: %s\n"
               "usage: dorvaneu_paired [--smoke] [--filter REGEX] [--pairs N] [--block-ms MS]"
               " [--json] [--list]\n",
               why);
  std::exit(2);
}

Options parseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    const auto value = [&]() -> std::string {
      if (i + 1 >= argc) usage(("missing value after " + argument).c_str());
      return argv[++i];
    };
    if (argument == "--smoke") {
      options.settings.smoke = true;
      options.settings.pairs = 3;
      options.settings.warmupBlocks = 1;
      options.settings.blockSeconds = 0.0001;
    } else if (argument == "--filter") {
      options.filter = value();
    } else if (argument == "--pairs") {
      options.settings.pairs = std::strtoul(value().c_str(), nullptr, 10);
      if (options.settings.pairs == 0) usage("--pairs needs a count of at least 1");
    } else if (argument == "--block-ms") {
      options.settings.blockSeconds = std::strtod(value().c_str(), nullptr) / 1000;
      if (!(options.settings.blockSeconds > 0)) usage("--block-ms needs a positive length");
    } else if (argument == "--json") {
      options.json = true;
    } else if (argument == "--list") {
      options.list = true;
    } else {
      usage(("unknown argument " + argument).c_str());
    }
  }
  return options;
}

const char* kindName(RowKind kind) {
  switch (kind) {
    case RowKind::kScaling:
      return "scaling";
    case RowKind::kMemory:
      return "memory";
    case RowKind::kTime:
      break;
  }
  return "time";
}

const char* systemName() {
#ifdef _WIN32
  return "windows";
#else
  return "linux";
#endif
}

std::vector<Row> allRows() {
  std::vector<Row> rows;
  // The memory rows first: they walk the heap, which is quickest while the
  // other rows' data is not built yet.
  addMemoryRows(rows);
  addSetRows(rows);
  addHashRows(rows);
  addSnapshotRows(rows);
  addMutexRows(rows);
  addRegistryThreadsRows(rows);
  return rows;
}

std::string rowName(const Row& row) {
  return row.args.empty() ? row.path : row.path + "/" + row.args;
}

void printTableHead(const Options& options) {
  std::printf("System: %s, %u hardware threads; %zu pairs of blocks of %.3g ms%s\n\n", systemName(),
              std::thread::hardware_concurrency(), options.settings.pairs,
              options.settings.blockSeconds * 1000, options.settings.smoke ? " (smoke run)" : "");
  std::printf("| path | args | export | baseline | ratio | quartiles | range | pairs |\n");
  std::printf("|---|---|---:|---:|---:|---|---|---:|\n");
}

void printTableRow(const Row& row, const Figures& figures) {
  const char* unit = row.kind == RowKind::kMemory ? " B" : " ns";
  std::printf("| %s | %s | %.1f%s | %.1f%s | %.3f | %.3f-%.3f | %.3f-%.3f | %zu |\n",
              row.path.c_str(), row.args.c_str(), figures.first, unit, figures.second, unit,
              figures.ratio, figures.lowQuartile, figures.highQuartile, figures.lowest,
              figures.highest, figures.pairs);
  std::fflush(stdout);
}

void printJsonRow(const Row& row, const Figures& figures, bool first) {
  std::printf(
      "%s\n  {\"path\": \"%s\", \"args\": \"%s\", \"kind\": \"%s\", \"export\": %.6g, "
      "\"baseline\": %.6g, \"ratio\": %.6g, \"low_quartile\": %.6g, \"high_quartile\": %.6g, "
      "\"lowest\": %.6g, \"highest\": %.6g, \"pairs\": %zu, \"count\": %zu}",
      first ? "" : ",", row.path.c_str(), row.args.c_str(), kindName(row.kind), figures.first,
      figures.second, figures.ratio, figures.lowQuartile, figures.highQuartile, figures.lowest,
      figures.highest, figures.pairs, figures.count);
  std::fflush(stdout);
}

int runRows(const Options& options) {
  const std::regex filter(options.filter);
  std::vector<const Row*> chosen;
  const std::vector<Row> rows = allRows();
  for (const Row& row : rows) {
    if (options.settings.smoke && row.fullRunOnly) continue;
    if (std::regex_search(rowName(row), filter)) chosen.push_back(&row);
  }
  if (options.list) {
    for (const Row* row : chosen) std::printf("%s\n", rowName(*row).c_str());
    return 0;
  }
  if (chosen.empty()) usage("the filter matches no row");
  if (options.json) {
    std::printf("{\"system\": \"%s\", \"hardware_threads\": %u, \"smoke\": %s, \"rows\": [",
                systemName(), std::thread::hardware_concurrency(),
                options.settings.smoke ? "true" : "false");
  } else {
    printTableHead(options);
  }
  bool first = true;
  for (const Row* row : chosen) {
    const Figures figures = row->measure(options.settings);
    if (options.json) {
      printJsonRow(*row, figures, first);
    } else {
      printTableRow(*row, figures);
    }
    first = false;
  }
  if (options.json) std::printf("\n]}\n");
  return 0;
}

}  // namespace
}  // namespace dorvaneu_bench::paired

int main(int argc, char** argv) {
  using namespace dorvaneu_bench::paired;
  try {
    return runRows(parseOptions(argc, argv));
  } catch (const std::exception& failure) {
    std::fflush(stdout);
    std::fprintf(stderr, "dorvaneu_paired: %s\n", failure.what());
    return 1;
  }
}
