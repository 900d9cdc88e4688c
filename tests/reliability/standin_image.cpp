#include "standin_image.h"

#include "host_platform.h"
#include "support/allocation_control.h"
#include "support/standin_runtime.h"

namespace dorvaneu_test {

void* standinModuleHandle() { return StandinRuntime::instance().base(); }

void passStandinAllocations() {
  // On Windows nothing from the stand-in's image ever reaches this
  // program's allocation functions, so passing its range changes nothing.
  const void* begin = nullptr;
  const void* end = nullptr;
  if (dorvaneu_hostkit::moduleImageRange(
          reinterpret_cast<const void*>(StandinRuntime::instance().ZkAllocHandle), begin, end)) {
    passAllocationsFrom(begin, end);
  }
}

}  // namespace dorvaneu_test
