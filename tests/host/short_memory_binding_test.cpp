// The first runtime binding made while memory is short: the look-up of a
// runtime function must not need memory, so the call is bound and made
// (the runtime itself may refuse memory, which is no reason to stop), and
// once memory is back the library works on as before. Each scenario runs in
// a child process that lowers its own address-space limit, takes what is
// left in the heap, and refuses (and counts) every further request made
// through malloc and its relatives while the first binding is made: a look-up
// that asked for memory at all could, on another day, take a refusal for a
// missing export.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dorvaneu.h"
#include "host/runtime_interface.h"
#include "support/reliability_log.h"
#include "support/standin_runtime.h"

namespace dorvaneu_test {
namespace {

std::atomic<bool> gRefusing{false};
std::atomic<int64_t> gRefused{0};

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers' allocators reserve their memory up front and stop the
// process on the first refusal, and they own malloc: the scenario cannot run
// there.
constexpr bool kAllocatorRefusesUnderLimit = false;
#else
constexpr bool kAllocatorRefusesUnderLimit = true;
#endif

// Grows the stack now, so that the calls made under the limit never need a
// new stack page.
[[gnu::noinline]] void growStack() {
  volatile unsigned char reserve[512 * 1024];
  for (size_t at = 0; at < sizeof reserve; at += 4096) reserve[at] = 1;
}

// While it lives, the process's address space cannot grow and every block
// the heap still had has been taken, so any allocation fails.
class ShortMemory {
 public:
  ShortMemory() {
    growStack();
    size_t pages = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(statm, "%zu", &pages) != 1) pages = 0;
      std::fclose(statm);
    }
    if (pages == 0 || getrlimit(RLIMIT_AS, &saved_) != 0) return;
    rlimit lowered = saved_;
    lowered.rlim_cur = static_cast<rlim_t>(pages) * 4096;
    if (setrlimit(RLIMIT_AS, &lowered) != 0) return;
    limited_ = true;
    // The blocks are chained through their own first bytes: holding them
    // needs no memory of its own.
    for (size_t size = size_t{1} << 20; size >= sizeof(void*); size /= 2) {
      while (void* block = std::malloc(size)) {
        *static_cast<void**>(block) = taken_;
        taken_ = block;
      }
    }
    void* probe = std::malloc(1);
    exhausted_ = probe == nullptr;
    std::free(probe);
  }
  ~ShortMemory() {
    if (limited_) setrlimit(RLIMIT_AS, &saved_);
    while (taken_ != nullptr) {
      void* next = *static_cast<void**>(taken_);
      std::free(taken_);
      taken_ = next;
    }
  }
  ShortMemory(const ShortMemory&) = delete;
  ShortMemory& operator=(const ShortMemory&) = delete;

  bool exhausted() const { return exhausted_; }

 private:
  rlimit saved_{};
  bool limited_ = false;
  bool exhausted_ = false;
  void* taken_ = nullptr;
};

struct Steering {
  const char* name;
  bool setModule;  // SetZKRTModule, or found by its file name
};

class ShortMemoryBinding : public ::testing::TestWithParam<Steering> {
 protected:
  ShortMemoryBinding() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Exit codes of the child, each naming what went wrong.
enum : int {
  kPassed = 0,
  kNoHandle = 2,
  kNotExhausted = 3,
  kWrongCount = 4,
  kNotReadBack = 5,
  kAskedForMemory = 6
};

int firstBindingUnderShortMemory(bool setModule) {
  StandinRuntime& runtime = StandinRuntime::instance();
  if (setModule) {
    // The module handle: where the stand-in's image starts.
    Dl_info where{};
    if (dladdr(runtime.module().symbol("ZkAllocHandle"), &where) == 0) return kNoHandle;
    SetZKRTModule(where.dli_fbase);
  }
  // The stand-in sets up its own state on its first call; made directly,
  // this binds nothing in the library.
  if (runtime.ZkCharCount("warm") != 4) return kWrongCount;
  vexuInsertStringIntoSet("short memory", "b");
  vexuInsertStringIntoSet("short memory", "a");

  int32_t count = 0;
  nDORVANE100::ZkHandle block = nullptr;
  {
    ShortMemory shortMemory;
    if (!shortMemory.exhausted()) return kNotExhausted;
    // The first call of ZkCharCount: it is bound now, and neither the
    // binding nor the stand-in's count asks for memory.
    gRefusing.store(true);
    count = ZkCharCount("four");
    gRefusing.store(false);
    if (gRefused.load() != 0) return kAskedForMemory;
    // The first call of ZkAllocHandle: bound now; the runtime may well have
    // no memory to give, which is its answer, not a reason to stop.
    block = ZkAllocHandle(8);
  }
  if (count != 4) return kWrongCount;
  if (block != nullptr) ZkFreeHandle(block);

  HostStringArrayHandle strings = runtime.newStringArray({});
  vexuGetStringsFromSet("short memory", &strings);
  const bool readBack = runtime.arrayStrings(strings) == std::vector<std::string>{"a", "b"};
  runtime.freeStringArray(strings);
  return readBack ? kPassed : kNotReadBack;
}

// Runs the scenario and says on standard error what went wrong, if anything.
[[noreturn]] void runScenario(bool setModule) {
  const int outcome = firstBindingUnderShortMemory(setModule);
  static const char* const kWhy[] = {"",
                                     "",
                                     "no module handle for the stand-in\n",
                                     "the heap could not be exhausted\n",
                                     "ZkCharCount answered a wrong count\n",
                                     "the set was not read back once memory was back\n",
                                     "the first binding asked for memory\n"};
  std::fputs(kWhy[outcome], stderr);
  std::_Exit(outcome);
}

TEST_P(ShortMemoryBinding, FirstBindingSucceedsAndTheLibraryWorksOnceMemoryIsBack) {
  if (!kAllocatorRefusesUnderLimit) GTEST_SKIP() << "the sanitizer's allocator cannot refuse";
  StandinRuntime::instance();  // loaded before the child's limit, as a host would have it
  EXPECT_EXIT(runScenario(GetParam().setModule), ::testing::ExitedWithCode(kPassed), "");
  // The child made three export calls; the two first bindings were made
  // with the address space at its limit and the heap exhausted.
  recordReliability({"runtime binding: first binding while memory is short", 1, 3, 2,
                     "first binding with the address space at its limit and the heap exhausted", 0,
                     ""});
}

INSTANTIATE_TEST_SUITE_P(EverySteering, ShortMemoryBinding,
                         ::testing::Values(Steering{"ModuleSet", true},
                                           Steering{"FoundByFileName", false}),
                         [](const ::testing::TestParamInfo<Steering>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace dorvaneu_test

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// This program's own malloc, calloc and realloc, which the C library, the
// loader and the linked-in library all call: passed on to the C library's
// allocator, except while refusing. free and the aligned variants stay the
// C library's.
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);

namespace {
bool refuse() {
  if (!dorvaneu_test::gRefusing.load(std::memory_order_relaxed)) return false;
  dorvaneu_test::gRefused.fetch_add(1, std::memory_order_relaxed);
  errno = ENOMEM;
  return true;
}
}  // namespace

__attribute__((visibility("default"))) void* malloc(size_t size) {
  return refuse() ? nullptr : __libc_malloc(size);
}
__attribute__((visibility("default"))) void* calloc(size_t count, size_t size) {
  return refuse() ? nullptr : __libc_calloc(count, size);
}
__attribute__((visibility("default"))) void* realloc(void* block, size_t size) {
  return refuse() ? nullptr : __libc_realloc(block, size);
}
}
#endif
