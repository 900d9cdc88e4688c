// Platform primitive: telling the user why the process has to stop, then
// stopping it with exit code 1 (Windows: a task-modal message box with no
// owner window, caption "Fatal Error", an OK button and the stop icon, then
// ExitProcess; Linux: the caption and the text on standard error, then _exit,
// which runs no destructors while other threads may still be inside the
// library).
#pragma once

#include <cstdint>

namespace nDORVANE100::platform {

inline constexpr const char* kFatalCaption = "Fatal Error";
// MB_OK | MB_ICONHAND | MB_TASKMODAL.
inline constexpr uint32_t kFatalStyle = 0x2010;

[[noreturn]] void endProcessWithMessage(const char* text) noexcept;

// Test seam: the function that shows the message (owner, text, caption,
// style). The default is the system's message box on Windows and a writer to
// standard error elsewhere; tests replace it to see what would be shown. The
// process ends with exit code 1 either way.
using tMessageBoxFunction = int (*)(void* owner, const char* text, const char* caption,
                                    uint32_t style);
void replaceMessageBoxForTesting(tMessageBoxFunction function) noexcept;

}  // namespace nDORVANE100::platform
