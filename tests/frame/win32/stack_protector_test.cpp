// The DLL's own stack protector support (platform/win32/stack_protector.cpp):
// the guard is seeded afresh in every process, and a function whose array
// was written past ends the process at once with the status Windows reports
// for an overrun stack buffer. Win32 only; this file is compiled with the
// stack protector, as the library is.
#include <gtest/gtest.h>
#include <windows.h>

#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// NOLINTNEXTLINE(bugprone-reserved-identifier): the compiler's name
extern "C" uintptr_t __stack_chk_guard;

namespace {

std::string guardText() {
  char text[32];
  std::snprintf(text, sizeof(text), "guard %016" PRIxPTR "\n", __stack_chk_guard);
  return text;
}

// How far overrunOwnArray writes; a variable, so that the compiler cannot see
// the overrun coming and drop or reject the loop.
volatile size_t gOverrunBytes = 64;

// Fills `gOverrunBytes` bytes from the start of a 16-byte array of its own
// frame, running over the guard's copy that the stack protector keeps next
// to the array. The check before the return catches it.
__attribute__((noinline)) void overrunOwnArray() {
  char buffer[16];
  char* volatile cursor = buffer;
  for (size_t i = 0; i < gOverrunBytes; ++i) cursor[i] = 'x';
  asm volatile("" : : "r"(buffer) : "memory");
}

// Where the parent leaves its guard for the child to compare.
constexpr char kParentGuardVariable[] = "DORVANEU_TEST_PARENT_STACK_GUARD";

TEST(StackProtectorTest, GuardIsSeededAfreshInEveryProcessWithItsLowestByteZero) {
  const std::string parent = guardText();
  EXPECT_EQ(__stack_chk_guard & 0xff, 0u) << parent;
  // The child is a process of its own: Windows starts the test program again
  // for it, with this environment, and it runs this test up to the statement
  // below, where it leaves the variable as the parent set it. Exit code 0
  // when its own guard differs from the parent's and has its lowest byte
  // zero too.
  if (GetEnvironmentVariableA(kParentGuardVariable, nullptr, 0) == 0) {
    ASSERT_TRUE(SetEnvironmentVariableA(kParentGuardVariable, parent.c_str()));
  }
  EXPECT_EXIT(
      {
        char inherited[64] = {};
        GetEnvironmentVariableA(kParentGuardVariable, inherited, sizeof(inherited));
        const std::string child = guardText();
        std::fprintf(stderr, "parent %schild %s", inherited, child.c_str());
        std::fflush(stderr);
        const bool seeded = child != inherited && (__stack_chk_guard & 0xff) == 0;
        ExitProcess(seeded ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "child guard \\w+");
  SetEnvironmentVariableA(kParentGuardVariable, nullptr);
}

TEST(StackProtectorTest, OverrunArrayEndsProcessWithStackBufferOverrunStatus) {
  // Exit code 0 would mean the overrun went unnoticed and the function
  // returned.
  EXPECT_EXIT(
      {
        overrunOwnArray();
        ExitProcess(0);
      },
      ::testing::ExitedWithCode(static_cast<int>(STATUS_STACK_BUFFER_OVERRUN)), "");
}

}  // namespace
