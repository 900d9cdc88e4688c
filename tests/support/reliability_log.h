// Figures for the reliability table. A reliability test describes what it
// put the library through (threads, calls, injected faults, bad inputs) and
// appends one record to a log of its own program in the folder named by
// DORVANEU_RELIABILITY_LOG; without that variable nothing is written.
// tools/reliability_table.py sums the
// records of each area per build configuration into the reliability table
// (build/reliability.md; docs/reliability.md when the test command is asked
// to refresh it), so the table always shows what a passing test run
// actually did.
#pragma once

#include <cstdint>
#include <string>

namespace dorvaneu_test {

struct ReliabilityRecord {
  // The row of the table, e.g. "sets on runtime data: runtime refuses memory".
  std::string area;
  // Threads that called the library at once, and the export calls they made
  // in all.
  int threads = 1;
  int64_t operations = 0;
  // Faults injected and survived, and what kind they were.
  int64_t faults = 0;
  std::string faultKinds;
  // Malformed or hostile inputs tried, and what kind they were.
  int64_t badInputs = 0;
  std::string badInputKinds;
};

// Appends `record` with the outcome of the running test ("passed" unless the
// test has failed so far). Call it at the end of the test body.
void recordReliability(const ReliabilityRecord& record);

}  // namespace dorvaneu_test
