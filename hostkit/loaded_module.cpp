#include "loaded_module.h"

#include "host_platform.h"

namespace dorvaneu_hostkit {

LoadedModule::LoadedModule(const std::string& fileName)
    : path_(programFolder() + fileName), handle_(loadModule(path_, error_)) {}

LoadedModule::~LoadedModule() {
  if (handle_ != nullptr) unloadModule(handle_);
}

void* LoadedModule::symbol(const char* name) const {
  return handle_ != nullptr ? moduleSymbol(handle_, name) : nullptr;
}

void* LoadedModule::base(const char* anyExport) const {
  return handle_ != nullptr ? moduleBase(handle_, anyExport) : nullptr;
}

}  // namespace dorvaneu_hostkit
