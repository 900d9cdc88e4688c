// The runtime-binding exports as a host sees them in the built module.
#include <gtest/gtest.h>

#include "support/shared_library.h"

namespace dorvaneu_test {
namespace {

TEST(BindingExportsTest, BothHookNamesAreOneFunction) {
  SharedLibrary library(libraryFileName());
  void* moduleHook = library.symbol("SetZKRTModuleHook");
  ASSERT_NE(moduleHook, nullptr);
  EXPECT_EQ(library.symbol("SetZKRTTLSIndexHook"), moduleHook);
  EXPECT_NE(library.symbol("SetZKRTModule"), nullptr);
  EXPECT_NE(library.symbol("SetZKRTTLSIndex"), nullptr);
}

}  // namespace
}  // namespace dorvaneu_test
