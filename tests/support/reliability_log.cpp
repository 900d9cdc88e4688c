#include "support/reliability_log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "host_platform.h"

namespace dorvaneu_test {
namespace {

// Tabs and line ends would split a record; the texts are ours, so replacing
// them is enough.
std::string field(std::string text) {
  for (char& c : text) {
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

}  // namespace

void recordReliability(const ReliabilityRecord& record) {
  const char* folder = std::getenv("DORVANEU_RELIABILITY_LOG");
  if (folder == nullptr || *folder == '\0') return;
  const std::string line = field(record.area) + '\t' + std::to_string(record.threads) + '\t' +
                           std::to_string(record.operations) + '\t' +
                           std::to_string(record.faults) + '\t' + field(record.faultKinds) + '\t' +
                           std::to_string(record.badInputs) + '\t' + field(record.badInputKinds) +
                           '\t' + (::testing::Test::HasFailure() ? "failed" : "passed") + '\n';
  // ctest runs test programs side by side: each process appends to a file of
  // its own, so no two writers ever share one.
  const std::string path =
      std::string(folder) + "/" + std::to_string(dorvaneu_hostkit::currentProcessId()) + ".tsv";
  static std::mutex serialised;
  std::lock_guard<std::mutex> lock(serialised);
  std::FILE* log = std::fopen(path.c_str(), "ab");
  ASSERT_NE(log, nullptr) << "cannot open the reliability log " << path;
  std::fwrite(line.data(), 1, line.size(), log);
  std::fclose(log);
}

}  // namespace dorvaneu_test
