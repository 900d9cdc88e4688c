/*
 * Opens a module by its full path beside the running executable, so the working directory does not
 * decide which copy is loaded. The constructor's handle serves every lookup until the destructor
 * gives it back; addresses obtained here must not be used after that.
 */
#include "module_loader.h"

#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

namespace {

std::string programFolder() {
  char path[4096] = {};
#ifdef _WIN32
  const DWORD length = GetModuleFileNameA(nullptr, path, sizeof(path));
  const std::string program(path, length);
  return program.substr(0, program.find_last_of("\\/") + 1);
#else
  // readlink adds no terminating NUL, so the returned length alone marks the end; -1 becomes an
  // empty path.
  const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
  const std::string program(path, length > 0 ? static_cast<size_t>(length) : 0);
  // Keeps the slash: "/opt/app/host" gives "/opt/app/". With no slash, npos + 1 wraps to 0 and the
  // folder is empty.
  return program.substr(0, program.find_last_of('/') + 1);
#endif
}

}  // namespace

ModuleLoader::ModuleLoader(const std::string& fileName) : path_(programFolder() + fileName) {
#ifdef _WIN32
  handle_ = reinterpret_cast<void*>(LoadLibraryA(path_.c_str()));
  if (handle_ == nullptr) error_ = "LoadLibrary failed, error " + std::to_string(GetLastError());
#else
  handle_ = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) error_ = dlerror();
#endif
}

ModuleLoader::~ModuleLoader() {
  if (handle_ == nullptr) return;
#ifdef _WIN32
  FreeLibrary(reinterpret_cast<HMODULE>(handle_));
#else
  dlclose(handle_);
#endif
}

void* ModuleLoader::symbol(const char* name) const {
  if (handle_ == nullptr) return nullptr;
#ifdef _WIN32
  return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(handle_), name));
#else
  return dlsym(handle_, name);
#endif
}

void* ModuleLoader::requiredSymbol(const char* name) const {
  void* address = symbol(name);
  if (address == nullptr) std::printf("  %s does not export %s\n", path_.c_str(), name);
  return address;
}

void* ModuleLoader::moduleHandle(const char* anyExport) const {
#ifdef _WIN32
  (void)anyExport;
  return handle_;
#else
  Dl_info where{};
  void* address = symbol(anyExport);
  // Unlike dlclose, dladdr reports failure with 0.
  if (address == nullptr || dladdr(address, &where) == 0) return nullptr;
  return where.dli_fbase;
#endif
}
