// Platform primitive: the debugger output, and the bounded formatted print
// that feeds it. Each operating system implements both in its own backend
// file.
//
// Contract:
//  - formatBounded writes at most size - 1 characters of the formatted text
//    and a terminating NUL into `buffer` (size > 0), cutting silently what
//    does not fit. Its result is the system's count and carries no promise.
//    It allocates nothing for formats whose widths and precisions stay within
//    the buffer.
//  - writeDebugOutput hands the NUL-terminated `text` to the place where a
//    developer watching the process sees it, as one unit, exactly as it is:
//    nothing is added before or after it. It takes no lock of the library and
//    allocates nothing.
#pragma once

#include <cstdarg>
#include <cstddef>

namespace nDORVANE100::platform {

int formatBounded(char* buffer, size_t size, const char* format, va_list arguments);
void writeDebugOutput(const char* text);

}  // namespace nDORVANE100::platform
