// The stand-in runtime module for tests: loaded once per test program (and
// kept loaded, so the library always finds it), with its runtime functions,
// its control interface and the builders and readers of runtime handles of
// the stand-in client; and the fixture that checks the runtime's books
// around every test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "dorvaneu.h"
#include "standin_client.h"
#include "zkrt_control.h"

namespace dorvaneu_test {

class StandinRuntime : public dorvaneu_hostkit::StandinClient {
 public:
  // The one instance of this test program; loads the module on first use
  // and stops the program (after a failure) when it cannot.
  static StandinRuntime& instance();

 private:
  StandinRuntime();
};

// Fixture for tests that touch runtime handles: starts every test with the
// stand-in's counters cleared and no fault armed, and fails a test that
// misused the runtime or left handles live that it did not have at the start.
class StandinTest : public ::testing::Test {
 protected:
  StandinRuntime& runtime = StandinRuntime::instance();

  void SetUp() override;
  void TearDown() override;

  int64_t calls(zkrtFunction function) { return runtime.callCount(function); }

 private:
  int64_t liveAtStart_ = 0;
};

}  // namespace dorvaneu_test
