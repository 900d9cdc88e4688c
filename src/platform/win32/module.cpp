// Win32 part of platform/module.h; Win32 code only. A module handle is the
// image base, so the stamp is read straight from the image's PE headers.
#include "platform/module.h"

#include <windows.h>

#include <cstring>

namespace nDORVANE100::platform {
namespace {

// Offset of the NT headers' offset in the DOS header, and of the image
// version (major, then minor, 16 bits each) from the start of the NT headers.
constexpr size_t kNtHeadersOffsetField = 60;
constexpr size_t kImageVersionField = 68;

// Room for the longest file name GetModuleFileNameA writes (MAX_PATH + 1).
constexpr DWORD kFileNameRoom = 261;

}  // namespace

const char* const kRuntimeModuleFileNames[2] = {"zkrt.dll", "zkffrt.dll"};

tModule mainExecutable() noexcept { return reinterpret_cast<void*>(GetModuleHandleA(nullptr)); }

tModule findLoadedModule(const char* fileName) noexcept {
  return reinterpret_cast<void*>(GetModuleHandleA(fileName));
}

void* findModuleSymbol(tModule module, const char* name) noexcept {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

bool isModuleLoaded(tModule module) noexcept {
  // The loader answers from its own list of modules; the handle is never
  // followed. The name it writes is not wanted, only whether it wrote one:
  // the buffer lives on this thread's stack, so threads testing at the same time never share one.
  char fileName[kFileNameRoom];
  return GetModuleFileNameA(static_cast<HMODULE>(module), fileName, kFileNameRoom) != 0;
}

// The loader's records cannot be read without its lock, so a module found by
// its name is never remembered: every search by name is made afresh.
uintptr_t moduleLoadIdentity(tModule /*module*/) noexcept { return 0; }

bool moduleStampOfLoad(tModule /*module*/, uintptr_t /*load*/, uint32_t* /*stamp*/) noexcept {
  return false;
}

uint32_t moduleStamp(tModule module) noexcept {
  const auto* image = static_cast<const unsigned char*>(module);
  int32_t ntHeaders = 0;
  std::memcpy(&ntHeaders, image + kNtHeadersOffsetField, sizeof ntHeaders);
  uint32_t imageVersion = 0;
  std::memcpy(&imageVersion, image + ntHeaders + kImageVersionField, sizeof imageVersion);
  return imageVersion;
}

}  // namespace nDORVANE100::platform
