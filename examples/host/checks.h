// The example host's checks. Each one says what the library should have
// done; one that fails prints what came back instead, and main() then exits
// with 1, so the host doubles as a test (ctest example_host, tools/release.sh).
//
// Checks are made on the main thread only: worker threads hand their
// results back, and the main thread checks them after joining.
#pragma once

#include <cstdint>
#include <string>

class Checks {
 public:
  // Counts a failure, and prints `what`, when `ok` is false. Answers `ok`.
  bool expect(bool ok, const std::string& what);
  // The same for a value, printing what came back and what was expected.
  bool expectEqual(int64_t got, int64_t expected, const std::string& what);
  bool expectEqual(const std::string& got, const std::string& expected, const std::string& what);

  int failures() const { return failures_; }

 private:
  int failures_ = 0;
};
