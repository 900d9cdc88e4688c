// An executable that is itself the runtime (it exports one of the two names
// that mark a runtime executable) serves every thread the host has not
// steered elsewhere, even with a runtime module loaded by name.
#include "binding_fixture.h"
#include "host/runtime_locator.h"
#include "platform/module.h"

extern "C" {
#if defined(EXPORTED_gZKRTVersion)
DORVANEU_HOST_EXPORT uint32_t gZKRTVersion = 0x00030001u;
#define EXPORTED_ADDRESS (static_cast<void*>(&gZKRTVersion))
#else
DORVANEU_HOST_EXPORT void ZkAllocZoneHandle() {}
#define EXPORTED_ADDRESS (reinterpret_cast<void*>(&ZkAllocZoneHandle))
#endif
}

namespace dorvaneu_test {
namespace {

#define AS_TEXT_(name) #name
#define AS_TEXT(name) AS_TEXT_(name)

class ExecutableRuntimeTest : public BindingTest {};

TEST_F(ExecutableRuntimeTest, ExecutableComesBeforeModulesFoundByName) {
  RuntimeCopy byName("zkrt");
  void* executable = nDORVANE100::platform::mainExecutable();
  ASSERT_NE(executable, nullptr);
  EXPECT_EQ(nDORVANE100::locateRuntimeModule(), executable);

  // Names are bound in the executable itself.
  auto record = freshRecord(AS_TEXT(EXPORTED_RUNTIME_SYMBOL));
  EXPECT_EQ(nDORVANE100::resolveRuntimeFunction(*record), EXPORTED_ADDRESS);

  SetZKRTModule(byName.handle());
  EXPECT_EQ(nDORVANE100::locateRuntimeModule(), byName.handle());
}

}  // namespace
}  // namespace dorvaneu_test
