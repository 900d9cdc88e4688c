// Linux part of platform/fatal.h; Linux code only. There is no message box:
// the caption and the text go to standard error with plain write calls (no
// stdio lock, no allocation), then the process ends at once.
#include "platform/fatal.h"

#include <unistd.h>

#include <atomic>
#include <cstring>

namespace nDORVANE100::platform {
namespace {

void writeAll(const char* text) {
  size_t left = std::strlen(text);
  while (left > 0) {
    const ssize_t written = write(STDERR_FILENO, text, left);
    if (written <= 0) return;
    text += written;
    left -= static_cast<size_t>(written);
  }
}

int standardErrorMessage(void* /*owner*/, const char* text, const char* caption,
                         uint32_t /*style*/) {
  writeAll(caption);
  writeAll(": ");
  writeAll(text);
  writeAll("\n");
  return 0;
}

std::atomic<tMessageBoxFunction> gMessageBox{&standardErrorMessage};

}  // namespace

void replaceMessageBoxForTesting(tMessageBoxFunction function) noexcept {
  gMessageBox.store(function, std::memory_order_release);
}

void endProcessWithMessage(const char* text) noexcept {
  gMessageBox.load(std::memory_order_acquire)(nullptr, text, kFatalCaption, kFatalStyle);
  _exit(1);
}

}  // namespace nDORVANE100::platform
