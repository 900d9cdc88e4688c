// Platform primitive: a monotonic clock that is cheap enough to read on every
// forwarded runtime call and coarse on purpose (Windows: GetTickCount64;
// Linux: CLOCK_MONOTONIC_COARSE). It never goes back, takes no lock, makes
// no system call where the system offers a user-space reading (both do), and
// advances in steps of the system's timer tick (Windows: about 16 ms; Linux:
// 1 to 10 ms).
#pragma once

#include <cstdint>

namespace nDORVANE100::platform {

// Milliseconds since some fixed point in the past.
uint64_t coarseMilliseconds() noexcept;

}  // namespace nDORVANE100::platform
