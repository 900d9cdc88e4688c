#include "support/shared_library.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

#include <cstdlib>

namespace dorvaneu_test {

std::string programFolder() {
  char path[4096] = {};
#ifdef _WIN32
  const DWORD length = GetModuleFileNameA(nullptr, path, sizeof(path));
  std::string folder(path, length);
  return folder.substr(0, folder.find_last_of("\\/") + 1);
#else
  const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
  std::string folder(path, length > 0 ? static_cast<size_t>(length) : 0);
  return folder.substr(0, folder.find_last_of('/') + 1);
#endif
}

SharedLibrary::SharedLibrary(const std::string& fileName) : fileName_(fileName) {
  const std::string path = programFolder() + fileName;
#ifdef _WIN32
  handle_ = reinterpret_cast<void*>(LoadLibraryA(path.c_str()));
  if (handle_ == nullptr) {
    ADD_FAILURE() << "LoadLibraryA(" << path << ") failed: " << GetLastError();
    std::abort();
  }
#else
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    ADD_FAILURE() << "dlopen(" << path << ") failed: " << dlerror();
    std::abort();
  }
#endif
}

SharedLibrary::~SharedLibrary() {
#ifdef _WIN32
  FreeLibrary(reinterpret_cast<HMODULE>(handle_));
#else
  dlclose(handle_);
#endif
}

void* SharedLibrary::symbol(const char* name) const {
#ifdef _WIN32
  return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(handle_), name));
#else
  return dlsym(handle_, name);
#endif
}

void SharedLibrary::missingExport(const char* name) const {
  ADD_FAILURE() << fileName_ << " does not export " << name;
  std::abort();
}

}  // namespace dorvaneu_test
