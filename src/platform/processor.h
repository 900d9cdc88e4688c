// Platform primitive: the processor instructions, and the one property of
// its addresses, that portable code asks for by name. Header only, and the
// one place for processor-specific code; other processors get a portable
// form that does the same, or a false property.
#pragma once

#include <cstdint>

namespace nDORVANE100::platform {

// Whether every user-space address fits in the low 56 bits of a 64-bit word,
// so that code may keep one shifted up by eight bits beside a tag byte: on
// x86-64 they stay below 2^47 (2^56 with five-level paging); on no other
// processor is that known to hold.
#if defined(__x86_64__) || defined(_M_X64)
inline constexpr bool kUserAddressesBelow2To56 = true;
#else
inline constexpr bool kUserAddressesBelow2To56 = false;
#endif

// A hint inside a spin loop: yields the core's resources to a sibling
// hardware thread and spares the cost of a mispredicted loop exit when the
// awaited value changes.
inline void relaxProcessor() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// `ifTrue` when `condition` holds, otherwise `ifFalse`, chosen without a
// branch (on x86-64 by a conditional move). For choices that the data decides
// and no predictor can guess, such as each step of a binary search, where a
// mispredicted branch costs several times the wait for the condition. The
// compilers decide by themselves whether a `?:` becomes a move or a branch,
// and inside the node search they chose the branch.
template <typename T>
inline T* selectWithoutBranch(bool condition, T* ifTrue, T* ifFalse) {
#if defined(__x86_64__)
  __asm__("test %2, %2\n\tcmovne %1, %0" : "+r"(ifFalse) : "r"(ifTrue), "r"(condition) : "cc");
  return ifFalse;
#else
  const uintptr_t mask = uintptr_t{0} - static_cast<uintptr_t>(condition);
  return reinterpret_cast<T*>((reinterpret_cast<uintptr_t>(ifTrue) & mask) |
                              (reinterpret_cast<uintptr_t>(ifFalse) & ~mask));
#endif
}

}  // namespace nDORVANE100::platform
