#include "paired/pair_timing.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <vector>

namespace dorvaneu_bench::paired {
namespace {

double nanosecondsPerOperation(const Side& side, size_t count, double seconds) {
  return seconds * 1e9 / static_cast<double>(count * side.threads);
}

double timedBlock(const Side& side, size_t count) {
  const double seconds = side.run(count);
  if (side.tidy) side.tidy(count);
  return seconds;
}

// The value at `fraction` of the sorted `values`, between neighbours.
double quantile(const std::vector<double>& values, double fraction) {
  const double position = fraction * static_cast<double>(values.size() - 1);
  const auto below = static_cast<size_t>(position);
  const size_t above = std::min(below + 1, values.size() - 1);
  const double weight = position - static_cast<double>(below);
  return values[below] * (1 - weight) + values[above] * weight;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return quantile(values, 0.5);
}

// Doubles the count until one block of the side takes at least a quarter of
// the block length, then scales it to the whole length.
size_t blockCount(const Side& side, double blockSeconds, size_t maxCount) {
  size_t count = 1;
  for (;;) {
    const double seconds = timedBlock(side, count);
    if (count >= maxCount) return maxCount;
    if (seconds >= blockSeconds / 4) {
      const double scaled = static_cast<double>(count) * blockSeconds / seconds;
      return std::clamp<size_t>(static_cast<size_t>(scaled), 1, maxCount);
    }
    count = std::min(count * 2, maxCount);
  }
}

}  // namespace

double timeSeconds(const std::function<void()>& operations) {
  const auto start = std::chrono::steady_clock::now();
  operations();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void failRow(const std::string& why) { throw std::runtime_error(why); }

Figures runPairs(const Side& first, const Side& second, const PairSettings& settings,
                 size_t maxCount) {
  const size_t count = blockCount(first, settings.blockSeconds, maxCount);
  for (size_t i = 0; i < settings.warmupBlocks; ++i) {
    timedBlock(first, count);
    timedBlock(second, count);
  }
  std::vector<double> ratios;
  std::vector<double> firstTimes;
  std::vector<double> secondTimes;
  for (size_t pair = 0; pair < settings.pairs; ++pair) {
    double firstSeconds = 0;
    double secondSeconds = 0;
    if (pair % 2 == 0) {
      firstSeconds = timedBlock(first, count);
      secondSeconds = timedBlock(second, count);
    } else {
      secondSeconds = timedBlock(second, count);
      firstSeconds = timedBlock(first, count);
    }
    const double firstNs = nanosecondsPerOperation(first, count, firstSeconds);
    const double secondNs = nanosecondsPerOperation(second, count, secondSeconds);
    firstTimes.push_back(firstNs);
    secondTimes.push_back(secondNs);
    ratios.push_back(secondNs > 0 ? firstNs / secondNs : 0);
  }
  std::sort(ratios.begin(), ratios.end());
  Figures figures;
  figures.first = median(firstTimes);
  figures.second = median(secondTimes);
  figures.ratio = quantile(ratios, 0.5);
  figures.lowQuartile = quantile(ratios, 0.25);
  figures.highQuartile = quantile(ratios, 0.75);
  figures.lowest = ratios.front();
  figures.highest = ratios.back();
  figures.pairs = ratios.size();
  figures.count = count;
  return figures;
}

}  // namespace dorvaneu_bench::paired
