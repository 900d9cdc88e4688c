#include "trace/trace.h"

namespace nDORVANE100::nKVOMAL000 {

tTrace::~tTrace() {
  active_ = 0;
  if (lockConstructed_ != 0) {
    lock_.release();
    lockConstructed_ = 0;
  }
}

}  // namespace nDORVANE100::nKVOMAL000
