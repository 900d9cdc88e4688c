#include "trace/console_trace_destination.h"

#include "trace/trace_printf.h"

namespace nDORVANE100::nKVOMAL000 {
namespace {

// Longest text a trace can carry; a larger precision would change nothing in
// the output, but precisions beyond INT_MAX make the formatted print fail and
// large ones can make it allocate work space.
constexpr uint32_t kLongestTraceText = kTraceBufferSize - 1;

// "%." + at most 10 decimal digits + "s" + NUL.
constexpr size_t kPrecisionFormatSize = 2 + 10 + 1 + 1;

// Builds "%.<maxLength>s" in `format`, the digits without leading zeros.
void buildPrecisionFormat(uint32_t maxLength, char (&format)[kPrecisionFormatSize]) {
  char digits[10];
  size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + maxLength % 10);
    maxLength /= 10;
  } while (maxLength != 0);
  size_t position = 0;
  format[position++] = '%';
  format[position++] = '.';
  while (count != 0) format[position++] = digits[--count];
  format[position++] = 's';
  format[position] = '\0';
}

}  // namespace

tConsoleTraceDestination::~tConsoleTraceDestination() = default;

iTraceDestination& tConsoleTraceDestination::write(const char* text, uint32_t maxLength) {
  if (text == nullptr) return *this;
  char format[kPrecisionFormatSize];
  buildPrecisionFormat(maxLength < kLongestTraceText ? maxLength : kLongestTraceText, format);
  TracePrintf(format, text);
  return *this;
}

iTraceDestination& tConsoleTraceDestination::write(const char* text) {
  if (text == nullptr) return *this;
  TracePrintf("%s", text);
  return *this;
}

void tConsoleTraceDestination::reserved1() {}

char* tConsoleTraceDestination::getConfiguration(char* buffer, uint32_t size,
                                                 uint32_t* requiredSize) {
  char* stop = buffer;
  if (buffer != nullptr && size > 0) {
    // Byte by byte, the NUL included, until the NUL is copied or the buffer
    // is full; `stop` ends on the copied NUL or just past the buffer.
    const char* source = kConfiguration;
    char* const end = buffer + size;
    while (stop != end) {
      const char byte = *source++;
      *stop = byte;
      if (byte == '\0') break;
      ++stop;
    }
    buffer[size - 1] = '\0';  // a cut copy is terminated too
  }
  if (requiredSize != nullptr) *requiredSize = sizeof(kConfiguration);
  return stop;
}

int32_t tConsoleTraceDestination::isAvailable() { return 1; }

void tConsoleTraceDestination::reserved2() {}

const char* tConsoleTraceDestination::getOutputFunctionName() { return kOutputFunctionName; }

}  // namespace nDORVANE100::nKVOMAL000
