// Linux part of platform/clock.h; Linux code only. The coarse clock is read
// from the kernel's shared page (no system call) and never needs the
// hardware clock source, which on some virtual machines is a system call.
#include "platform/clock.h"

#include <time.h>

namespace nDORVANE100::platform {

uint64_t coarseMilliseconds() noexcept {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
}

}  // namespace nDORVANE100::platform
