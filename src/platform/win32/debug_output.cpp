// Win32 part of platform/debug_output.h; Win32 code only.
#include "platform/debug_output.h"

#include <windows.h>

#include <cstdio>

namespace nDORVANE100::platform {

int formatBounded(char* buffer, size_t size, const char* format, va_list arguments) {
  // _TRUNCATE: cut to size - 1 characters instead of failing on a long text.
  return _vsnprintf_s(buffer, size, _TRUNCATE, format, arguments);
}

void writeDebugOutput(const char* text) { OutputDebugStringA(text); }

}  // namespace nDORVANE100::platform
