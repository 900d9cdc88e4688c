#include "trace/trace_printf.h"

#include "platform/debug_output.h"

namespace nDORVANE100 {

constinit tTraceFormatFunction gTraceFormat = &platform::formatBounded;
constinit tTraceOutputFunction gTraceOutput = &platform::writeDebugOutput;

// NOLINTNEXTLINE(cert-dcl50-cpp): a printf-style path, its arguments go on as a va_list
void TracePrintf(const char* format, ...) {
  char buffer[kTraceBufferSize];
  // A format hook that fails before writing anything must not let stale
  // stack bytes reach the output: start from the empty text.
  buffer[0] = '\0';
  va_list arguments;
  va_start(arguments, format);
  gTraceFormat(buffer, sizeof(buffer), format, arguments);
  va_end(arguments);
  // Whatever the hook did, the text ends inside the buffer.
  buffer[kTraceBufferSize - 1] = '\0';
  gTraceOutput(buffer);
}

}  // namespace nDORVANE100
