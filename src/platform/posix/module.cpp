// POSIX part of platform/module.h; POSIX code only (glibc's dynamic loader).
//
// A module handle is the address where the module's first loadable segment
// is mapped (what dladdr reports as dli_fbase). The loader's list, walked
// with dl_iterate_phdr under the loader's own lock, is the only source of
// truth: a handle is compared with the addresses it lists and never followed
// unless the module is known to be loaded.
#include "platform/module.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstring>

namespace nDORVANE100::platform {
namespace {

// Rounds an address down to the start of its page. The page size is asked
// for once: the stamp of a module is read on every forwarded runtime call,
// and asking the system each time cost more than the rest of that read.
uintptr_t pageMask() {
  static const uintptr_t mask = ~(static_cast<uintptr_t>(sysconf(_SC_PAGESIZE)) - 1);
  return mask;
}

// The address where this listed module's first loadable segment starts, as
// the loader maps it (segment start rounded down to the page).
uintptr_t mappedBase(const dl_phdr_info& info) {
  for (ElfW(Half) i = 0; i < info.dlpi_phnum; ++i) {
    if (info.dlpi_phdr[i].p_type == PT_LOAD) {
      return (info.dlpi_addr + info.dlpi_phdr[i].p_vaddr) & pageMask();
    }
  }
  return 0;
}

// What a walk over the loaded modules looks for and what it found.
struct tModuleQuery {
  uintptr_t base = 0;              // match by handle (when fileName is null)
  const char* fileName = nullptr;  // match by file name (without folder)
  bool first = false;              // take the first listed module (the executable)
  bool found = false;
  uintptr_t foundBase = 0;
  // Where the found module's path is copied while the loader's lock is held
  // (its own string may be freed as soon as the walk ends); null: no copy.
  char* pathCopy = nullptr;
  size_t pathCopyBytes = 0;
  bool pathCopied = false;
};

const char* fileNameOf(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash != nullptr ? slash + 1 : path;
}

int visitModule(dl_phdr_info* info, size_t /*size*/, void* data) {
  auto& query = *static_cast<tModuleQuery*>(data);
  const uintptr_t base = mappedBase(*info);
  const char* path = info->dlpi_name != nullptr ? info->dlpi_name : "";
  bool match = false;
  if (query.first) {
    match = true;
  } else if (query.fileName != nullptr) {
    match = path[0] != '\0' && std::strcmp(fileNameOf(path), query.fileName) == 0;
  } else {
    match = base == query.base;
  }
  if (!match) return 0;
  query.found = true;
  query.foundBase = base;
  if (query.pathCopy != nullptr) {
    const size_t length = std::strlen(path);
    query.pathCopied = length < query.pathCopyBytes;
    if (query.pathCopied) std::memcpy(query.pathCopy, path, length + 1);
  }
  return 1;  // stop the walk
}

tModuleQuery walkModules(tModuleQuery query) {
  dl_iterate_phdr(&visitModule, &query);
  return query;
}

// The executable never moves; computed once (a race only stores the same
// value twice).
std::atomic<uintptr_t> gMainExecutable{0};

// The build id note of a loaded module mapped at `base`, or null.
const unsigned char* buildIdOf(uintptr_t base, ElfW(Word) * length) {
  const auto* header = reinterpret_cast<const ElfW(Ehdr)*>(base);
  if (std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0) return nullptr;
  const auto* programHeaders = reinterpret_cast<const ElfW(Phdr)*>(base + header->e_phoff);
  // Load bias: the first loadable segment is mapped at `base`.
  uintptr_t bias = 0;
  for (ElfW(Half) i = 0; i < header->e_phnum; ++i) {
    if (programHeaders[i].p_type == PT_LOAD) {
      bias = base - (programHeaders[i].p_vaddr & pageMask());
      break;
    }
  }
  for (ElfW(Half) i = 0; i < header->e_phnum; ++i) {
    const ElfW(Phdr)& segment = programHeaders[i];
    if (segment.p_type != PT_NOTE) continue;
    auto cursor = bias + segment.p_vaddr;
    const auto end = cursor + segment.p_memsz;
    while (cursor + sizeof(ElfW(Nhdr)) <= end) {
      const auto* note = reinterpret_cast<const ElfW(Nhdr)*>(cursor);
      const uintptr_t name = cursor + sizeof(ElfW(Nhdr));
      const uintptr_t description = name + ((note->n_namesz + 3u) & ~3u);
      const uintptr_t next = description + ((note->n_descsz + 3u) & ~3u);
      if (next > end) break;
      if (note->n_type == NT_GNU_BUILD_ID && note->n_namesz == 4 &&
          std::memcmp(reinterpret_cast<const char*>(name), "GNU", 4) == 0) {
        *length = note->n_descsz;
        return reinterpret_cast<const unsigned char*>(description);
      }
      cursor = next;
    }
  }
  return nullptr;
}

}  // namespace

const char* const kRuntimeModuleFileNames[2] = {"libzkrt.so", "libzkffrt.so"};

tModule mainExecutable() noexcept {
  uintptr_t base = gMainExecutable.load(std::memory_order_relaxed);
  if (base == 0) {
    tModuleQuery query;
    query.first = true;
    base = walkModules(query).foundBase;
    gMainExecutable.store(base, std::memory_order_relaxed);
  }
  return reinterpret_cast<void*>(base);
}

tModule findLoadedModule(const char* fileName) noexcept {
  tModuleQuery query;
  query.fileName = fileName;
  const tModuleQuery answer = walkModules(query);
  return answer.found ? reinterpret_cast<void*>(answer.foundBase) : nullptr;
}

void* findModuleSymbol(tModule module, const char* name) noexcept {
  char path[PATH_MAX];
  tModuleQuery query;
  query.base = reinterpret_cast<uintptr_t>(module);
  query.pathCopy = path;
  query.pathCopyBytes = sizeof(path);
  const tModuleQuery answer = walkModules(query);
  if (!answer.found || !answer.pathCopied) return nullptr;
  // A handle of our own keeps the module loaded while we look; the
  // executable's handle (path "") searches the global scope, and any handle
  // also searches the module's dependencies, so the address must be checked
  // to lie in this very module.
  const bool executable = path[0] == '\0';
  void* handle = executable ? dlopen(nullptr, RTLD_LAZY) : dlopen(path, RTLD_LAZY | RTLD_NOLOAD);
  if (handle == nullptr) return nullptr;
  void* address = dlsym(handle, name);
  Dl_info where{};
  if (address != nullptr && (dladdr(address, &where) == 0 || where.dli_fbase != module)) {
    address = nullptr;
  }
  dlclose(handle);
  return address;
}

bool isModuleLoaded(tModule module) noexcept {
  tModuleQuery query;
  query.base = reinterpret_cast<uintptr_t>(module);
  return walkModules(query).found;
}

uint32_t moduleStamp(tModule module) noexcept {
  ElfW(Word) length = 0;
  const unsigned char* id = buildIdOf(reinterpret_cast<uintptr_t>(module), &length);
  uint32_t stamp = 0;
  for (ElfW(Word) i = 0; id != nullptr && i < length && i < 4; ++i) {
    stamp |= static_cast<uint32_t>(id[i]) << (8 * i);
  }
  return stamp;
}

}  // namespace nDORVANE100::platform
