// Win32 part of platform/clock.h; Win32 code only. GetTickCount64 reads the
// tick count from the page the system shares with every process.
#include "platform/clock.h"

#include <windows.h>

namespace nDORVANE100::platform {

uint64_t coarseMilliseconds() noexcept { return GetTickCount64(); }

}  // namespace nDORVANE100::platform
