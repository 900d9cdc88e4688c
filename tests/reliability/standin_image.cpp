#include "standin_image.h"

#include <cstdint>

#include "support/allocation_control.h"
#include "support/standin_runtime.h"

#ifndef _WIN32
#include <dlfcn.h>
#include <link.h>
#endif

namespace dorvaneu_test {
namespace {

#ifndef _WIN32
const void* standinCode() {
  return reinterpret_cast<const void*>(StandinRuntime::instance().ZkAllocHandle);
}

// The lowest and highest address of the loadable segments of the module
// that holds `inside`.
struct ImageQuery {
  uintptr_t inside = 0;
  uintptr_t begin = 0;
  uintptr_t end = 0;
};

int findImage(dl_phdr_info* info, size_t, void* data) {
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
#endif

}  // namespace

void* standinModuleHandle() {
#ifdef _WIN32
  return StandinRuntime::instance().module().nativeHandle();
#else
  Dl_info info{};
  if (dladdr(standinCode(), &info) == 0) return nullptr;
  return info.dli_fbase;
#endif
}

void passStandinAllocations() {
#ifndef _WIN32
  ImageQuery query;
  query.inside = reinterpret_cast<uintptr_t>(standinCode());
  dl_iterate_phdr(&findImage, &query);
  passAllocationsFrom(reinterpret_cast<const void*>(query.begin),
                      reinterpret_cast<const void*>(query.end));
#endif
}

}  // namespace dorvaneu_test
