// Linux part of platform/debug_output.h; Linux code only.
//
// There is no debugger output channel here; the nearest counterpart is the
// process's diagnostic stream, standard error. The text goes out with one
// write(2): no stdio buffer (which could hold it back, or take the FILE lock
// and allocate), nothing appended, and, since a trace text is shorter than
// PIPE_BUF, concurrent traces to a pipe never interleave.
#include "platform/debug_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace nDORVANE100::platform {

int formatBounded(char* buffer, size_t size, const char* format, va_list arguments) {
  return vsnprintf(buffer, size, format, arguments);
}

void writeDebugOutput(const char* text) {
  const int callerErrno = errno;  // a trace leaves the caller's errno alone
  const size_t length = std::strlen(text);
  // Retried only when a signal interrupted the call before anything was
  // written; a closed or full stream loses the text, as an unwatched debugger
  // output would.
  while (write(STDERR_FILENO, text, length) < 0 && errno == EINTR) {
  }
  errno = callerErrno;
}

}  // namespace nDORVANE100::platform
