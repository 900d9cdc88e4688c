// The one formatting path of every trace: format into a fixed buffer on the
// caller's stack, hand the result to the output hook. No lock, no allocation.
#pragma once

#include <cstdarg>
#include <cstddef>

namespace nDORVANE100 {

// Size of the buffer a trace text is formatted into; longer texts are cut to
// one byte less.
inline constexpr size_t kTraceBufferSize = 512;

// (buffer, size in bytes, format, arguments) -> count; the count is ignored.
using tTraceFormatFunction = int (*)(char* buffer, size_t size, const char* format,
                                     va_list arguments);
// (NUL-terminated text) -> nothing.
using tTraceOutputFunction = void (*)(const char* text);

// Process-wide hooks, holding the platform's bounded formatted print and its
// debugger output from load to unload. They are read without a lock because
// nothing changes them after load; only white-box tests swap them, while no
// other thread traces.
extern tTraceFormatFunction gTraceFormat;
extern tTraceOutputFunction gTraceOutput;

// Formats `format` and its arguments (formatted-print syntax) into a
// kTraceBufferSize-byte stack buffer, always NUL-terminated within it, and
// hands the text to gTraceOutput in one call.
void TracePrintf(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

}  // namespace nDORVANE100
