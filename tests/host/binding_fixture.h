// What the binding tests share: fresh function records, steering the
// library to a module, and a recorder for the fatal message.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "dorvaneu.h"
#include "host/function_records.h"
#include "host/runtime_resolution.h"
#include "platform/fatal.h"
#include "platform/thread_slot.h"
#include "runtime_copies.h"

namespace dorvaneu_test {

using nDORVANE100::tFunctionRecord;

// A record of the library's kind, all slots free, for a name of our choice.
inline std::unique_ptr<tFunctionRecord> freshRecord(const char* name) {
  auto record = std::make_unique<tFunctionRecord>();
  std::strncpy(record->name, name, sizeof record->name - 1);
  return record;
}

// Stands in for the message box in a child process: writes what would be
// shown to standard error, on one line.
inline int recordFatalMessage(void* owner, const char* text, const char* caption, uint32_t style) {
  std::fprintf(stderr, "[owner %s|caption %s|style 0x%x|%s]\n", owner == nullptr ? "none" : "set",
               caption, static_cast<unsigned>(style), text);
  std::fflush(stderr);
  return 1;
}

// What recordFatalMessage writes for `text` shown as the library must show it.
inline std::string recordedStop(const std::string& text) {
  return "[owner none|caption Fatal Error|style 0x2010|" + text + "]\n";
}

class BindingTest : public ::testing::Test {
 protected:
  BindingTest() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
  void TearDown() override {
    SetZKRTModule(nullptr);
    SetZKRTTLSIndex(nDORVANE100::platform::kNoThreadSlot);
  }

  // The record's function for `copy`, steered through the host's setting.
  static void* resolveFor(tFunctionRecord& record, const RuntimeCopy& copy) {
    SetZKRTModule(copy.handle());
    return nDORVANE100::resolveRuntimeFunction(record);
  }
};

}  // namespace dorvaneu_test
