#include "support/standin_runtime.h"

#include <cstdlib>

namespace dorvaneu_test {

StandinRuntime& StandinRuntime::instance() {
  // Never destroyed: the library may still be handed runtime handles by
  // static objects of the test program while it exits.
  static StandinRuntime* runtime = new StandinRuntime();
  return *runtime;
}

StandinRuntime::StandinRuntime() : StandinClient(DORVANEU_STANDIN_FILE) {
  if (!ready()) {
    ADD_FAILURE() << error();
    std::abort();
  }
}

void StandinTest::SetUp() {
  runtime.reset();
  liveAtStart_ = runtime.liveHandleCount();
}

void StandinTest::TearDown() {
  EXPECT_EQ(runtime.misuseCount(), 0) << "the test misused the runtime";
  EXPECT_EQ(runtime.liveHandleCount(), liveAtStart_) << "runtime handles leaked";
  runtime.reset();
}

}  // namespace dorvaneu_test
