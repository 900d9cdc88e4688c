// The guard value and the failure routine of the stack protector
// (-fstack-protector-strong, cmake/hardening.cmake) for the code of this
// module; Win32 code only.
//
// A protected function copies __stack_chk_guard into its frame on entry and
// calls __stack_chk_fail when the copy differs on return: a write past one of
// its arrays has run over the copy. GCC's support library defines both, but
// seeds the guard through the cryptographic API of ADVAPI32.dll, which the
// DLL must not import (it imports only KERNEL32, msvcrt and USER32). The
// linker takes an archive member only for a symbol that is still undefined,
// so with both defined here that library stays out.
//
// The seed mixes what Microsoft's compiler mixes into its own security
// cookie, all from KERNEL32: the time, the process and thread identifiers,
// the tick and performance counters, and the addresses the loader chose for
// this module and the stack (randomised by DYNAMIC_BASE and HIGH_ENTROPY_VA).
// It is not a cryptographic secret; it differs between processes and between
// loads, which is what keeps an overflow from writing the guard back intact.
#include <windows.h>

#include <cstdint>

namespace {

// The guard's value until the seed replaces it, and its value should the mix
// ever come out as zero: nonzero, with the bytes 0, CR, LF and 0xFF in it, at
// which string and line copies stop.
constexpr uintptr_t kFallbackGuard = 0x00000aff0a0dff00u;

uint64_t mixed(uint64_t value) {
  // The finaliser of splitmix64: every input bit reaches every output bit.
  value ^= value >> 30;
  value *= 0xbf58476d1ce4e5b9u;
  value ^= value >> 27;
  value *= 0x94d049bb133111ebu;
  value ^= value >> 31;
  return value;
}

}  // namespace

extern "C" {

// Read by every protected function of the module; written once, by
// seedStackGuard, before any of them runs.
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): the compiler's name
uintptr_t __stack_chk_guard = kFallbackGuard;

// The copy in a frame was overwritten: the stack is corrupt and nothing of
// the process can be trusted to run, neither a handler nor a destructor. The
// status code is the one Windows reports for an overrun stack buffer.
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): the compiler's name
[[noreturn]] void __stack_chk_fail() {
  TerminateProcess(GetCurrentProcess(), STATUS_STACK_BUFFER_OVERRUN);
  // TerminateProcess does not return for the calling process.
  __builtin_trap();
}

}  // extern "C"

namespace {

// Runs first among the module's constructors (priority 101, the first one
// left to programs), while the loader's and the C runtime's start-up code,
// which is not protected, are the only frames below it. It must not be
// protected itself: its own frame would be checked against the new value.
__attribute__((constructor(101), no_stack_protector)) void seedStackGuard() {
  FILETIME time{};
  GetSystemTimeAsFileTime(&time);
  LARGE_INTEGER counter{};
  QueryPerformanceCounter(&counter);
  uint64_t seed = (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  seed = mixed(seed ^ static_cast<uint64_t>(counter.QuadPart));
  seed =
      mixed(seed ^ ((static_cast<uint64_t>(GetCurrentProcessId()) << 32) | GetCurrentThreadId()));
  seed = mixed(seed ^ GetTickCount64());
  seed = mixed(seed ^ reinterpret_cast<uintptr_t>(&__stack_chk_guard));
  seed = mixed(seed ^ reinterpret_cast<uintptr_t>(&counter));
  // The lowest byte zero, as the C library on Linux does: a string copy that
  // runs over the guard ends there and cannot rewrite it whole.
  seed &= ~static_cast<uint64_t>(0xff);
  __stack_chk_guard = seed != 0 ? static_cast<uintptr_t>(seed) : kFallbackGuard;
}

}  // namespace
