// Linux part of platform/module.h (all but the stamp, module_stamp.cpp);
// Linux code only (glibc's dynamic loader, 2.35 or later).
//
// A module handle is the address where the module's first loadable segment
// is mapped (what dladdr reports as dli_fbase). Two sources say which
// modules are loaded, and a handle is compared with what they list, never
// followed unless the module is known to be loaded:
//  - _dl_find_object (loaded_module.h): the loader's lock-free table of every
//    module in every link namespace, answering for one address. What every
//    forwarded call may ask: whether the module at a handle is loaded and
//    which load it is.
//  - dl_iterate_phdr: the list of the calling module's own link namespace, in
//    load order, walked under the loader's list lock (which it takes
//    exclusively, so threads walking at once queue for it). Only for what
//    needs the list: the main program, the search by file name, and the
//    modules that the table does not find at their handle.
// Neither allocates nor loads anything.
//
// Symbols are read from the module's own tables (elf_image.h). Asking the
// loader instead (a no-load dlopen, then dlsym) allocates inside the loader,
// and under short memory that failure could not be told apart from a missing
// export.
#include "platform/module.h"

#include <dlfcn.h>
#include <link.h>

#include <atomic>
#include <cstring>

#include "platform/linux/elf_image.h"
#include "platform/linux/loaded_module.h"

namespace nDORVANE100::platform {
namespace {

// Calls `visit(image, info)` for each module of this link namespace in the
// loader's order until it answers true; answers whether one did.
template <typename tVisit>
bool walkModules(tVisit& visit) {
  return dl_iterate_phdr(
             [](dl_phdr_info* info, size_t, void* data) {
               const elf::tImage image{info->dlpi_addr, info->dlpi_phdr, info->dlpi_phnum};
               return (*static_cast<tVisit*>(data))(image, *info) ? 1 : 0;
             },
             &visit) != 0;
}

const char* fileNameOf(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash != nullptr ? slash + 1 : path;
}

// Calls `use(image)` with the image of the loaded module whose handle is
// `module`: found lock-free in the loader's table (any namespace) and read
// from its own headers, else in this namespace's list (under the list lock,
// which keeps the module mapped while `use` runs). False when no loaded
// module has that handle.
template <typename tUse>
bool withLoadedImage(tModule module, tUse use) {
  const auto base = reinterpret_cast<uintptr_t>(module);
  tLoadedModule loaded;
  elf::tImage image;
  if (findLoadedAt(base, &loaded) && elf::imageAt(base, &image)) {
    use(image);
    return true;
  }
  auto listed = [&](const elf::tImage& each, const dl_phdr_info&) {
    if (elf::handleOf(each) != base) return false;
    use(each);
    return true;
  };
  return walkModules(listed);
}

}  // namespace

const char* const kRuntimeModuleFileNames[2] = {"libzkrt.so", "libzkffrt.so"};

tModule mainExecutable() noexcept {
  // The executable never moves; a race only stores the same value twice.
  static std::atomic<uintptr_t> executable{0};
  uintptr_t base = executable.load(std::memory_order_relaxed);
  if (base == 0) {
    auto first = [&base](const elf::tImage& image, const dl_phdr_info&) {
      base = elf::handleOf(image);
      return true;
    };
    walkModules(first);
    executable.store(base, std::memory_order_relaxed);
  }
  return reinterpret_cast<void*>(base);
}

tModule findLoadedModule(const char* fileName) noexcept {
  uintptr_t found = 0;
  auto named = [&](const elf::tImage& image, const dl_phdr_info& info) {
    const char* path = info.dlpi_name != nullptr ? info.dlpi_name : "";
    if (path[0] == '\0' || std::strcmp(fileNameOf(path), fileName) != 0) return false;
    found = elf::handleOf(image);
    return true;
  };
  walkModules(named);
  return reinterpret_cast<void*>(found);
}

void* findModuleSymbol(tModule module, const char* name) noexcept {
  // Found in the table, the tables are read without the loader's lock: the
  // module looked up is the one about to be called, which the host keeps
  // loaded while the library may call it, or the main program.
  uintptr_t address = 0;
  withLoadedImage(module,
                  [&](const elf::tImage& image) { address = elf::findExport(image, name); });
  return reinterpret_cast<void*>(address);
}

bool isModuleLoaded(tModule module) noexcept {
  return withLoadedImage(module, [](const elf::tImage&) {});
}

uintptr_t moduleLoadIdentity(tModule module) noexcept {
  tLoadedModule loaded;
  if (!findLoadedAt(reinterpret_cast<uintptr_t>(module), &loaded)) return 0;
  return reinterpret_cast<uintptr_t>(loaded.record);
}

}  // namespace nDORVANE100::platform
