/*
 * Passes the host kit's module handles and thread slots on to tests, recording a failure when one
 * is refused; ADD_FAILURE does not return, so the null or kNoThreadSlot still reaches the caller.
 */
#include "host_binding.h"

#include <gtest/gtest.h>

namespace dorvaneu_test {

void* moduleHandleForBinding(const dorvaneu_hostkit::LoadedModule& module, const char* anyExport) {
  void* handle = module.base(anyExport);
  if (handle == nullptr) ADD_FAILURE() << "no module handle for " << module.path();
  return handle;
}

uint32_t newThreadSlot() {
  const uint32_t slot = dorvaneu_hostkit::createThreadSlot();
  if (slot == dorvaneu_hostkit::kNoThreadSlot) ADD_FAILURE() << "no thread-local slot to be had";
  return slot;
}

}  // namespace dorvaneu_test
