// Win32 part of host_platform.h; Win32 code only.
#include "host_platform.h"

#include <windows.h>

namespace dorvaneu_hostkit {

std::string moduleFileName(const std::string& baseName) { return baseName + ".dll"; }

std::string programFolder() {
  char path[4096] = {};
  const DWORD length = GetModuleFileNameA(nullptr, path, sizeof(path));
  const std::string program(path, length);
  return program.substr(0, program.find_last_of("\\/") + 1);
}

void* loadModule(const std::string& path, std::string& error) {
  HMODULE module = LoadLibraryA(path.c_str());
  if (module == nullptr) error = "LoadLibrary failed, error " + std::to_string(GetLastError());
  return reinterpret_cast<void*>(module);
}

void unloadModule(void* module) { FreeLibrary(static_cast<HMODULE>(module)); }

void* moduleSymbol(void* module, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

// The HMODULE is the base already.
void* moduleBase(void* module, const char* /*anyExport*/) { return module; }

bool moduleImageRange(const void* inside, const void*& begin, const void*& end) {
  HMODULE module = nullptr;
  if (!GetModuleHandleExA(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          static_cast<const char*>(inside), &module)) {
    return false;
  }
  // The image's extent is in its own headers: the DOS header points to the
  // PE header, whose optional header states the mapped size.
  const auto* image = reinterpret_cast<const unsigned char*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(image + dos->e_lfanew);
  begin = image;
  end = image + nt->OptionalHeader.SizeOfImage;
  return true;
}

bool isModuleMapped(const std::string& fileName) {
  return GetModuleHandleA(fileName.c_str()) != nullptr;
}

uint32_t createThreadSlot() { return TlsAlloc(); }
void setThreadSlot(uint32_t slot, void* value) { TlsSetValue(slot, value); }
void deleteThreadSlot(uint32_t slot) { TlsFree(slot); }

int64_t currentProcessId() { return static_cast<int64_t>(GetCurrentProcessId()); }

}  // namespace dorvaneu_hostkit
