// The runtime binding against glibc's loader: a runtime found by its file
// name is called while another thread holds the loader's list lock (under
// its second name, by every thread but the one that searches again); a
// runtime named by SetZKRTModule is used in whatever link namespace it is
// mapped; two builds without a build-id note, loaded one after the other at
// one address, each get their own functions; a runtime loaded again under its
// file name is used from the next call. No test here leaves a runtime module
// loaded.
#include <dlfcn.h>
#include <link.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "binding_fixture.h"
#include "host/runtime_interface.h"
#include "host/runtime_locator.h"
#include "platform/module.h"

namespace dorvaneu_test {
namespace {

namespace platform = nDORVANE100::platform;

class LinuxBindingTest : public BindingTest {};

// The bytes from the start of the image of the module holding `inside` to
// the end of its last segment.
ptrdiff_t imageSize(const void* inside) {
  const void* begin = nullptr;
  const void* end = nullptr;
  if (!dorvaneu_hostkit::moduleImageRange(inside, begin, end)) return -1;
  return static_cast<const char*>(end) - static_cast<const char*>(begin);
}

// A module loaded from a path of the test's choosing, unloaded when
// destroyed.
class LoadedFromPath {
 public:
  explicit LoadedFromPath(const std::string& path) {
    std::string error;
    module_ = dorvaneu_hostkit::loadModule(path, error);
    if (module_ == nullptr) ADD_FAILURE() << "cannot load " << path << ": " << error;
  }
  ~LoadedFromPath() {
    if (module_ != nullptr) dorvaneu_hostkit::unloadModule(module_);
  }
  LoadedFromPath(const LoadedFromPath&) = delete;
  LoadedFromPath& operator=(const LoadedFromPath&) = delete;

  bool loaded() const { return module_ != nullptr; }
  void* handle() const { return dorvaneu_hostkit::moduleBase(module_, "ZkCharCount"); }
  int64_t calls(zkrtFunction function) const {
    auto callCount = reinterpret_cast<int64_t (*)(int32_t)>(
        dorvaneu_hostkit::moduleSymbol(module_, "zkrtCallCount"));
    return callCount != nullptr ? callCount(function) : -1;
  }

 private:
  void* module_ = nullptr;
};

// Holds the loader's list lock on a thread of its own from its construction
// on: dl_iterate_phdr holds the lock for as long as its callback runs, and
// the callback runs until `done()` answers true, or 20 s at most, so that a
// call that waits for the lock fails the test instead of hanging it.
class LoaderListLockHolder {
 public:
  explicit LoaderListLockHolder(std::function<bool()> done)
      : done_(std::move(done)), thread_([this] { hold(); }) {
    while (!holding_.load()) std::this_thread::yield();
  }
  ~LoaderListLockHolder() {
    if (thread_.joinable()) thread_.join();
  }
  LoaderListLockHolder(const LoaderListLockHolder&) = delete;
  LoaderListLockHolder& operator=(const LoaderListLockHolder&) = delete;

  // Waits until the lock is let go; whether `done()` answered true while it
  // was still held.
  bool doneWhileHeld() {
    thread_.join();
    return doneWhileHeld_;
  }

 private:
  void hold() {
    dl_iterate_phdr(
        [](dl_phdr_info*, size_t, void* data) {
          auto& holder = *static_cast<LoaderListLockHolder*>(data);
          holder.holding_.store(true);
          const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
          while (!holder.done_() && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::yield();
          }
          holder.doneWhileHeld_ = holder.done_();
          return 1;
        },
        this);
  }

  std::function<bool()> done_;
  std::atomic<bool> holding_{false};
  bool doneWhileHeld_ = false;  // written by the holding thread, read after it is joined
  std::thread thread_;          // last: it starts holding as it is built
};

TEST_F(LinuxBindingTest, RuntimeFoundByFileNameIsCalledWhileTheLoaderHoldsItsListLock) {
  RuntimeCopy runtime("zkrt");
  // The first call searches the loader's list, under its lock, and keeps the
  // answer; the calls after it must not need the lock.
  ASSERT_EQ(ZkCharCount("warm"), 4);

  std::atomic<bool> called{false};
  LoaderListLockHolder holder([&] { return called.load(); });
  int32_t count = -1;
  std::thread caller([&] {
    count = ZkCharCount("no lock");
    called.store(true);
  });
  caller.join();
  EXPECT_TRUE(holder.doneWhileHeld()) << "the forwarded call waited for the loader's lock";
  EXPECT_EQ(count, 7);
  EXPECT_EQ(runtime.calls(kZkrtCharCount), 2);
}

TEST_F(LinuxBindingTest, RuntimeFoundUnderTheSecondNameKeepsAtMostOneThreadAtTheLoadersLock) {
  RuntimeCopy runtime("zkffrt");
  ASSERT_EQ(ZkCharCount("warm"), 4);

  // While the list lock is held, eight threads call again and again for
  // longer than the period after which the search is made again. The thread
  // that makes that search waits for the lock; every other thread keeps the
  // remembered runtime and finishes while the lock is still held.
  constexpr int kCallers = 8;
  constexpr int kCallsEach = 40;
  std::atomic<int> finished{0};
  LoaderListLockHolder holder([&] { return finished.load() >= kCallers - 1; });
  std::atomic<int> wrong{0};
  std::vector<std::thread> callers;
  for (int caller = 0; caller < kCallers; ++caller) {
    callers.emplace_back([&] {
      for (int call = 0; call < kCallsEach; ++call) {
        if (ZkCharCount("abc") != 3) wrong.fetch_add(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      finished.fetch_add(1);
    });
  }
  for (std::thread& caller : callers) caller.join();
  EXPECT_TRUE(holder.doneWhileHeld()) << "more than one thread waited for the loader's lock";
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(runtime.calls(kZkrtCharCount), 1 + kCallers * kCallsEach);
}

TEST_F(LinuxBindingTest, RuntimeInAnotherLinkNamespaceIsUsedWhereItIsMapped) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's runtime cannot be loaded again in a new link namespace";
#endif
  const std::string path = programFolder() + runtimeCopyFile("zkrt_fleet_8");
  void* library = dlmopen(LM_ID_NEWLM, path.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  void* function = dlsym(library, "ZkCharCount");
  Dl_info where{};
  ASSERT_NE(dladdr(function, &where), 0);
  void* module = where.dli_fbase;

  EXPECT_TRUE(platform::isModuleLoaded(module));
  EXPECT_NE(platform::moduleLoadIdentity(module), 0u);
  EXPECT_EQ(platform::findModuleSymbol(module, "ZkCharCount"), function);
  // zkrt_fleet_8's build id starts with its version, 18.2 (CMakeLists.txt).
  EXPECT_EQ(platform::moduleStamp(module), 18u | (2u << 16));

  // Named as the reference prescribes, through the library's own entry; a
  // runtime the library could not bind there would end the process.
  auto callCount = reinterpret_cast<int64_t (*)(int32_t)>(dlsym(library, "zkrtCallCount"));
  ASSERT_NE(callCount, nullptr);
  SetZKRTModule(module);
  EXPECT_EXIT(
      {
        nDORVANE100::platform::replaceMessageBoxForTesting(&recordFatalMessage);
        const bool served = ZkCharCount("namespace") == 9 && callCount(kZkrtCharCount) == 1;
        std::exit(served ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), ::testing::StrEq(""));
  SetZKRTModule(nullptr);

  dlclose(library);
  EXPECT_FALSE(platform::isModuleLoaded(module));
  EXPECT_EQ(platform::moduleLoadIdentity(module), 0u);
}

TEST_F(LinuxBindingTest, BuildsWithoutANoteSwappedAtOneAddressEachGetTheirOwnFunctions) {
  // The fixture: two builds whose images are of one size and whose functions
  // lie at different offsets (CMakeLists.txt).
  auto record = freshRecord("ZkCharCount");
  auto first = std::make_unique<RuntimeCopy>("zkrt_swap_a");
  void* address = first->handle();
  const ptrdiff_t firstSize = imageSize(first->symbol("ZkCharCount"));
  ASSERT_EQ(resolveFor(*record, *first), first->symbol("ZkCharCount"));
  SetZKRTModule(address);
  ASSERT_EQ(ZkCharCount("first"), 5);
  const uint32_t firstStamp = platform::moduleStamp(address);
  const auto firstOffset = reinterpret_cast<uintptr_t>(first->symbol("ZkCharCount")) -
                           reinterpret_cast<uintptr_t>(address);
  SetZKRTModule(nullptr);
  first.reset();

  RuntimeCopy second("zkrt_swap_b");
  if (second.handle() != address) {
    GTEST_SKIP() << "the loader placed the second build elsewhere";
  }
  ASSERT_EQ(imageSize(second.symbol("ZkCharCount")), firstSize);
  ASSERT_NE(reinterpret_cast<uintptr_t>(second.symbol("ZkCharCount")) -
                reinterpret_cast<uintptr_t>(address),
            firstOffset);
  EXPECT_NE(platform::moduleStamp(address), firstStamp);
  EXPECT_EQ(platform::moduleStamp(address), platform::moduleStamp(address));
  // The cache re-binds its slot for the second build, and the library's own
  // entry (whose record the first build's call bound) reaches the second
  // build's function, not the first build's address.
  ASSERT_EQ(resolveFor(*record, second), second.symbol("ZkCharCount"));
  SetZKRTModule(address);
  EXPECT_EQ(ZkCharCount("second"), 6);
  EXPECT_EQ(second.calls(kZkrtCharCount), 1);
}

TEST_F(LinuxBindingTest, BuildsWithoutANoteLoadedTogetherHaveStampsOfTheirOwn) {
  RuntimeCopy first("zkrt_swap_a");
  RuntimeCopy second("zkrt_swap_b");
  const uint32_t stamp = platform::moduleStamp(first.handle());
  EXPECT_NE(platform::moduleStamp(second.handle()), stamp);
  for (int read = 0; read < 3; ++read) {
    EXPECT_EQ(platform::moduleStamp(first.handle()), stamp) << "read " << read;
  }
}

TEST_F(LinuxBindingTest, RuntimeLoadedAgainUnderItsFileNameIsUsedFromTheNextCall) {
  auto first = std::make_unique<RuntimeCopy>("zkrt");
  ASSERT_EQ(ZkCharCount("first"), 5);
  first.reset();

  // Another build under the same file name, from a folder of its own.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("dorvaneu-reload-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::filesystem::path path = folder / runtimeCopyFile("zkrt");
  std::filesystem::copy_file(programFolder() + runtimeCopyFile("zkrt_fleet_4"), path,
                             std::filesystem::copy_options::overwrite_existing);
  {
    LoadedFromPath second(path.string());
    ASSERT_TRUE(second.loaded());
    EXPECT_EQ(nDORVANE100::locateRuntimeModule(), second.handle());
    EXPECT_EQ(ZkCharCount("second"), 6);
    EXPECT_EQ(second.calls(kZkrtCharCount), 1);
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace dorvaneu_test
