// Linux part of host_platform.h; Linux code only (glibc's dynamic loader).
#include "host_platform.h"

#include <dlfcn.h>
#include <link.h>
#include <pthread.h>
#include <unistd.h>

#include <cstring>

namespace dorvaneu_hostkit {
namespace {

// dl_iterate_phdr callbacks: each answers non-zero to stop the walk at the
// module it was looking for.

int findByFileName(dl_phdr_info* info, size_t /*size*/, void* data) {
  const char* wanted = static_cast<const char*>(data);
  const char* path = info->dlpi_name != nullptr ? info->dlpi_name : "";
  const char* slash = std::strrchr(path, '/');
  return std::strcmp(slash != nullptr ? slash + 1 : path, wanted) == 0 ? 1 : 0;
}

// The lowest and highest address of the loadable segments of the module
// that holds `inside`.
struct ImageQuery {
  uintptr_t inside = 0;
  uintptr_t begin = 0;
  uintptr_t end = 0;
};

int findImage(dl_phdr_info* info, size_t /*size*/, void* data) {
  auto& query = *static_cast<ImageQuery*>(data);
  uintptr_t begin = UINTPTR_MAX;
  uintptr_t end = 0;
  for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
    if (segment.p_type != PT_LOAD) continue;
    const uintptr_t start = info->dlpi_addr + segment.p_vaddr;
    if (start < begin) begin = start;
    if (start + segment.p_memsz > end) end = start + segment.p_memsz;
  }
  if (query.inside < begin || query.inside >= end) return 0;
  query.begin = begin;
  query.end = end;
  return 1;
}

}  // namespace

std::string moduleFileName(const std::string& baseName) { return "lib" + baseName + ".so"; }

std::string programFolder() {
  char path[4096] = {};
  const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
  const std::string program(path, length > 0 ? static_cast<size_t>(length) : 0);
  return program.substr(0, program.find_last_of('/') + 1);
}

void* loadModule(const std::string& path, std::string& error) {
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) error = dlerror();
  return module;
}

void unloadModule(void* module) { dlclose(module); }

void* moduleSymbol(void* module, const char* name) { return dlsym(module, name); }

void* moduleBase(void* module, const char* anyExport) {
  Dl_info where{};
  void* address = dlsym(module, anyExport);
  if (address == nullptr || dladdr(address, &where) == 0) return nullptr;
  return where.dli_fbase;
}

bool moduleImageRange(const void* inside, const void*& begin, const void*& end) {
  ImageQuery query;
  query.inside = reinterpret_cast<uintptr_t>(inside);
  if (dl_iterate_phdr(&findImage, &query) == 0) return false;
  begin = reinterpret_cast<const void*>(query.begin);
  end = reinterpret_cast<const void*>(query.end);
  return true;
}

bool isModuleMapped(const std::string& fileName) {
  // A no-load open finds a module the loader still has; its list also names
  // one that is mapped without being open by that path.
  const std::string path = programFolder() + fileName;
  bool mapped = false;
  if (void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD)) {
    mapped = true;
    dlclose(handle);  // gives back only the reference the no-load open took
  }
  const bool listed = dl_iterate_phdr(&findByFileName, const_cast<char*>(fileName.c_str())) != 0;
  return mapped || listed;
}

uint32_t createThreadSlot() {
  pthread_key_t key{};
  return pthread_key_create(&key, nullptr) == 0 ? static_cast<uint32_t>(key) : kNoThreadSlot;
}
void setThreadSlot(uint32_t slot, void* value) {
  pthread_setspecific(static_cast<pthread_key_t>(slot), value);
}
void deleteThreadSlot(uint32_t slot) { pthread_key_delete(static_cast<pthread_key_t>(slot)); }

int64_t currentProcessId() { return static_cast<int64_t>(getpid()); }

}  // namespace dorvaneu_hostkit
