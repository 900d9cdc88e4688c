// Shared pieces of the conversion tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "frame/status.h"
#include "support/standin_runtime.h"

namespace dorvaneu_test {

inline void expectRefused(const nDORVANE100::tStatus& status, std::string_view fileEnding,
                          uint32_t line) {
  EXPECT_EQ(status.code, nDORVANE100::kStatusRuntimeRefused);
  EXPECT_STREQ(status.component, "dorvaneu");
  EXPECT_TRUE(std::string_view(status.file).ends_with(fileEnding)) << status.file;
  EXPECT_EQ(status.line, line);
}

// A status record that already holds an error.
inline nDORVANE100::tStatus failedStatus() {
  nDORVANE100::tStatus status;
  status.code = -1;
  status.line = 1234;
  return status;
}

inline void expectStillFailed(const nDORVANE100::tStatus& status) {
  EXPECT_EQ(status.code, -1);
  EXPECT_EQ(status.line, 1234u);
}

// The runtime string's raw bytes, length field included.
inline std::string rawString(StandinRuntime& runtime, HostStringHandle string) {
  const int32_t length = runtime.stringLength(string);
  return std::to_string(length) + ":" + runtime.stringBytes(string);
}

}  // namespace dorvaneu_test
