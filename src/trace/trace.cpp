/*
 * Destruction marks the trace inactive before its lock goes; the destination is left alone.
 */
#include "trace/trace.h"

namespace nDORVANE100::nKVOMAL000 {

tTrace::~tTrace() {
  active = 0;
  if (lockConstructed != 0) {
    lock.release();
    lockConstructed = 0;
  }
}

}  // namespace nDORVANE100::nKVOMAL000
