// The process stops, with exit code 1 and a message that says why, when the
// runtime module that serves the thread does not export a runtime function.
// Each scenario runs in a child process.
#include "binding_fixture.h"
#include "host/runtime_interface.h"

namespace dorvaneu_test {
namespace {

class FatalStopTest : public BindingTest {};

TEST_F(FatalStopTest, MissingExportStopsWithItsOwnMessage) {
  RuntimeCopy partial("partial_runtime");
  EXPECT_EXIT(
      {
        nDORVANE100::platform::replaceMessageBoxForTesting(&recordFatalMessage);
        SetZKRTModule(partial.handle());
        // The export it has is bound and called ...
        if (ZkAllocHandle(8) == reinterpret_cast<nDORVANE100::ZkHandle>(0x5008)) {
          std::fprintf(stderr, "bound\n");
        }
        // ... the one it lacks stops the process.
        ZkCharCount("missing");
      },
      ::testing::ExitedWithCode(1),
      ::testing::StrEq("bound\n" + recordedStop("zelkorv.lib could not locate \"ZkCharCount\".")));
}

TEST_F(FatalStopTest, SystemStopShowsCaptionAndTextThenExitsWithOne) {
  if (!kStopWritesStandardError) {
    GTEST_SKIP() << "the system's stop is a message box that waits for a person";
  }
  EXPECT_EXIT(nDORVANE100::platform::endProcessWithMessage("why it stopped"),
              ::testing::ExitedWithCode(1), ::testing::StrEq("Fatal Error: why it stopped\n"));
}

}  // namespace
}  // namespace dorvaneu_test
