// Windows part of platform/module.h; Windows code only.
#include "platform/module.h"

#include <windows.h>

namespace nDORVANE100::platform {

tModule findLoadedModule(const char* fileName) {
  // Finds a module already mapped into the process; never loads one and
  // takes no reference.
  return reinterpret_cast<tModule>(GetModuleHandleA(fileName));
}

void* findModuleSymbol(tModule module, const char* name) {
  if (module == nullptr) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

}  // namespace nDORVANE100::platform
