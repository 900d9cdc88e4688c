// POSIX part of platform/module.h; POSIX code only.
#include "platform/module.h"

#include <dlfcn.h>

namespace nDORVANE100::platform {

tModule findLoadedModule(const char* fileName) {
  // RTLD_NOLOAD answers only an object that is already loaded (matched by
  // its name or its SONAME) but still counts a reference, which is given
  // back at once: the handle stays valid while the object stays loaded.
  void* module = dlopen(fileName, RTLD_LAZY | RTLD_NOLOAD);
  if (module != nullptr) dlclose(module);
  return module;
}

void* findModuleSymbol(tModule module, const char* name) {
  return module == nullptr ? nullptr : dlsym(module, name);
}

}  // namespace nDORVANE100::platform
