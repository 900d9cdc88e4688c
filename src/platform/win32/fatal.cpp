// Win32 part of platform/fatal.h; Win32 code only.
#include "platform/fatal.h"

#include <windows.h>

#include <atomic>

namespace nDORVANE100::platform {
namespace {

int systemMessageBox(void* owner, const char* text, const char* caption, uint32_t style) {
  return MessageBoxA(static_cast<HWND>(owner), text, caption, style);
}

std::atomic<tMessageBoxFunction> gMessageBox{&systemMessageBox};

}  // namespace

void replaceMessageBoxForTesting(tMessageBoxFunction function) noexcept {
  gMessageBox.store(function, std::memory_order_release);
}

void endProcessWithMessage(const char* text) noexcept {
  gMessageBox.load(std::memory_order_acquire)(nullptr, text, kFatalCaption, kFatalStyle);
  ExitProcess(1);
}

}  // namespace nDORVANE100::platform
