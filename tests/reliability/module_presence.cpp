#include "module_presence.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <link.h>

#include <cstring>
#endif

#include "support/shared_library.h"

namespace dorvaneu_test {

#ifdef _WIN32

bool isModuleMapped(const std::string& fileName) {
  return GetModuleHandleA(fileName.c_str()) != nullptr;
}

#else

namespace {

int findByFileName(dl_phdr_info* info, size_t /*size*/, void* data) {
  const char* wanted = static_cast<const char*>(data);
  const char* path = info->dlpi_name != nullptr ? info->dlpi_name : "";
  const char* slash = std::strrchr(path, '/');
  return std::strcmp(slash != nullptr ? slash + 1 : path, wanted) == 0 ? 1 : 0;
}

}  // namespace

bool isModuleMapped(const std::string& fileName) {
  const std::string path = programFolder() + fileName;
  bool mapped = false;
  if (void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD)) {
    mapped = true;
    dlclose(handle);  // gives back only the reference the no-load open took
  }
  const bool listed = dl_iterate_phdr(&findByFileName, const_cast<char*>(fileName.c_str())) != 0;
  return mapped || listed;
}

#endif

}  // namespace dorvaneu_test
