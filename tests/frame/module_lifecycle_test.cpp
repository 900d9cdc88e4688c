// The module's life as a host sees it: loading builds the registries,
// unloading frees everything still registered, and neither ever reaches the
// runtime. The stand-in runtime stays loaded throughout, so any runtime call
// the library made would show in its call counters.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "dorvaneu.h"
#include "support/shared_library.h"
#include "support/standin_runtime.h"

namespace {

using dorvaneu_test::SharedLibrary;

class ModuleLifecycle : public dorvaneu_test::StandinTest {
 protected:
  void load() { library.emplace(dorvaneu_test::libraryFileName()); }
  void unload() { library.reset(); }

  template <typename Function>
  Function get(const char* name) {
    auto function = library->function<Function>(name);
    EXPECT_NE(function, nullptr) << name;
    return function;
  }

  int64_t runtimeCalls() {
    int64_t total = 0;
    for (int32_t f = 0; f < kZkrtFunctionCount; ++f) total += runtime.callCount(f);
    return total;
  }

  // Fills every registry: sets, hashes (with an item that needs no runtime
  // call to read: a null handle is the empty item) and mutexes, one of them
  // held, one waited on in vain.
  void fillRegistries() {
    for (uint32_t n = 0; n < 100; ++n)
      get<decltype(&vexuInsertU32IntoSet)>("vexuInsertU32IntoSet")("numbers", n);
    get<decltype(&vexuInsertStringIntoSet)>("vexuInsertStringIntoSet")("", "under the empty name");
    auto insertItem = get<decltype(&vexuInsertItemIntoHash)>("vexuInsertItemIntoHash");
    for (int k = 0; k < 50; ++k) insertItem("hash", std::to_string(k).c_str(), nullptr);
    auto create = get<decltype(&vexuMutexCreate)>("vexuMutexCreate");
    auto acquire = get<decltype(&vexuMutexAcquire)>("vexuMutexAcquire");
    ASSERT_EQ(create("held"), 1);
    ASSERT_EQ(create("free"), 1);
    ASSERT_EQ(acquire("held", 0), 1);
    ASSERT_EQ(acquire("held", 0), 0);
    get<decltype(&vexuTrace)>("vexuTrace")("");
  }

  std::optional<SharedLibrary> library;
};

TEST_F(ModuleLifecycle, LoadAndUnloadNeverReachTheRuntime) {
  load();
  unload();
  EXPECT_EQ(runtimeCalls(), 0);
}

TEST_F(ModuleLifecycle, ExportsThatNeedNoRuntimeDataNeverReachIt) {
  load();
  fillRegistries();
  EXPECT_EQ(get<decltype(&vexuStringExistsInSet)>("vexuStringExistsInSet")("numbers", "42"), 1);
  EXPECT_EQ(get<decltype(&vexuHashKeyExists)>("vexuHashKeyExists")("hash", "7"), 1);
  unload();
  EXPECT_EQ(runtimeCalls(), 0) << "load, the plain exports or unload called the runtime";
}

// Unload frees every set, hash and mutex (the sanitizer builds report any
// block left behind at exit); loading again starts from empty registries.
TEST_F(ModuleLifecycle, UnloadDiscardsEverythingAndReloadStartsEmpty) {
  load();
  fillRegistries();
  unload();

  load();
  EXPECT_EQ(get<decltype(&vexuU32ExistsInSet)>("vexuU32ExistsInSet")("numbers", 42), 0);
  EXPECT_EQ(
      get<decltype(&vexuStringExistsInSet)>("vexuStringExistsInSet")("", "under the empty name"),
      0);
  EXPECT_EQ(get<decltype(&vexuHashKeyExists)>("vexuHashKeyExists")("hash", "7"), 0);
  // The held mutex is gone with the old module: a create makes a fresh one
  // with count 1.
  EXPECT_EQ(get<decltype(&vexuMutexRelease)>("vexuMutexRelease")("held"), 0);
  EXPECT_EQ(get<decltype(&vexuMutexCreate)>("vexuMutexCreate")("held"), 1);
  EXPECT_EQ(get<decltype(&vexuMutexAcquire)>("vexuMutexAcquire")("held", 0), 1);
  unload();
  EXPECT_EQ(runtimeCalls(), 0);
}

}  // namespace
